#pragma once

// The frame every decorator is assembled from: the two decoratee holders (Decorator owns a
// decoratee it may change, ConstDecorator shares one it only reads) and two mix-ins that implement
// whole groups of operations by handing them to the decoratee (ConstMethodsForwarder: every read
// and conversion; SerializationForwarder: the text and legacy binary forms). ThrowingSetters
// (throwing_setters.hpp) refuses the mutating operations. A decorator combines them with virtual
// inheritance, so it has one ICalibrationTransformator and one ICalibrationTransformatorDecorator
// whatever mix-ins it uses, and overrides what it changes itself.

#include <calibration-core/transformation/decorators/i_calibration_transformator_decorator.hpp>
#include <calibration-core/transformation/i_calibration_serialization_transformators.hpp>
#include <calibration-core/transformation/i_calibration_transformator.hpp>

#include <boost/shared_ptr.hpp>

#include <string>
#include <utility>
#include <vector>

namespace qarn::calibration::Transformation {

namespace detail {

/// Holds the decoratee, never empty once constructed.
template <class TransformatorPtr>
class DecoratorBase : public virtual ICalibrationTransformatorDecorator {
public:
  using ICalibrationTransformatorDecorator::GetInternalTransformator;

  /// The decoratee; an empty holder throws std::invalid_argument "Currently no internal
  /// transformator available.".
  ICalibrationTransformator const& GetInternalTransformator() const override;
  /// Follows nested decorators down to the first transformation that is not one and returns its
  /// GetCalibMode, whatever the decorators on the way report themselves.
  int GetInternalTransformatorCalibMode() const override;

protected:
  /// Takes over the pointer; an empty one throws std::invalid_argument "Decorator needs non-null
  /// decoratee.".
  explicit DecoratorBase(TransformatorPtr decoratee);
  DecoratorBase(DecoratorBase const&) = default;
  DecoratorBase& operator=(DecoratorBase const&) = delete;

  TransformatorPtr const& decorateePtr() const { return decoratee_; }

private:
  TransformatorPtr decoratee_;
};

extern template class DecoratorBase<boost::shared_ptr<ICalibrationTransformator>>;
extern template class DecoratorBase<boost::shared_ptr<ICalibrationTransformator const>>;

}  // namespace detail

/// A decorator that owns a decoratee it may change. A copy owns a deep copy of the source's
/// decoratee, so changing one never changes the other.
class Decorator : public detail::DecoratorBase<boost::shared_ptr<ICalibrationTransformator>> {
public:
  using detail::DecoratorBase<boost::shared_ptr<ICalibrationTransformator>>::GetInternalTransformator;

  /// Mutable access to the decoratee.
  ICalibrationTransformator& GetInternalTransformator() override;

protected:
  explicit Decorator(boost::shared_ptr<ICalibrationTransformator> decoratee);
  /// Clones the source's decoratee (a copy that comes back empty throws "Decorator needs non-null
  /// decoratee.").
  Decorator(Decorator const& other);
};

/// A decorator over a decoratee it never changes; copies share the decoratee.
class ConstDecorator : public detail::DecoratorBase<boost::shared_ptr<ICalibrationTransformator const>> {
public:
  using detail::DecoratorBase<boost::shared_ptr<ICalibrationTransformator const>>::GetInternalTransformator;

  /// Always throws std::logic_error "ConstDecoratorBase has no mutable decoratee.".
  ICalibrationTransformator& GetInternalTransformator() override;

protected:
  explicit ConstDecorator(boost::shared_ptr<ICalibrationTransformator const> decoratee);
  ConstDecorator(ConstDecorator const&) = default;

  /// The shared decoratee, for handing it on.
  boost::shared_ptr<ICalibrationTransformator const> const& sharedDecoratee() const { return decorateePtr(); }
};

/// Implements every read and conversion of ICalibrationTransformator by calling the same operation
/// with the same arguments on the decoratee. Leaves Clone, the setters, Equals, the two range
/// operations and ToString to the decorator.
class ConstMethodsForwarder : public virtual ICalibrationTransformator, public virtual ICalibrationTransformatorDecorator {
public:
  int GetStrategyID() const override;
  double GetIndexOffset() const override;
  boost::shared_ptr<ICalibrationConstantsFunctional> GetFunctionalConstants() const override;
  boost::shared_ptr<ICalibrationConstantsPhysical> GetPhysicalConstants() const override;
  boost::shared_ptr<IMeasurementModeInfo> GetMeasurementModeInfo() const override;
  int GetCalibMode() const override;

  double MassToRaw(double mass) const override;
  void MassToRaw(std::vector<double> const& masses, std::vector<double>& raws) const override;
  void MassToRaw(std::vector<double>& values) const override;
  double RawToMass(double raw) const override;
  void RawToMass(std::vector<double> const& raws, std::vector<double>& masses) const override;
  void RawToMass(std::vector<double>& values) const override;
  int MassToIndex(double mass) const override;
  void MassToIndex(std::vector<double> const& masses, std::vector<int>& indices) const override;
  double MassToDIndex(double mass) const override;
  void MassToDIndex(std::vector<double> const& masses, std::vector<double>& dIndices) const override;
  void MassToDIndex(std::vector<double>& values) const override;
  double DIndexToMass(double dIndex) const override;
  void DIndexToMass(std::vector<double> const& dIndices, std::vector<double>& masses) const override;
  void DIndexToMass(std::vector<double>& values) const override;
  double IndexToMass(int index) const override;
  void IndexToMass(std::vector<int> const& indices, std::vector<double>& masses) const override;
  void IndexToMass(int first, int last, std::vector<double>& masses) const override;
  double IndexWidthToMass(double mass, double indexWidth) const override;
  double MassWidthToIndex(double mass, double massWidth) const override;
  double IndexToRaw(int index) const override;
  void IndexToRaw(std::vector<int> const& indices, std::vector<double>& raws) const override;
  double DIndexToRaw(double dIndex) const override;
  void DIndexToRaw(std::vector<double> const& dIndices, std::vector<double>& raws) const override;
  void DIndexToRaw(std::vector<double>& values) const override;
  int RawToIndex(double raw) const override;
  void RawToIndex(std::vector<double> const& raws, std::vector<int>& indices) const override;
  double RawToDIndex(double raw) const override;
  void RawToDIndex(std::vector<double> const& raws, std::vector<double>& dIndices) const override;
  void RawToDIndex(std::vector<double>& values) const override;
};

/// Implements the five serialisation operations by calling them on the decoratee, so a decorator
/// is written exactly as what it wraps. A decoratee without them makes each throw std::bad_cast.
class SerializationForwarder : public virtual ICalibrationSerializationTransformators,
                               public virtual ICalibrationTransformatorDecorator {
public:
  void SerializeToBlob(std::vector<unsigned char>& blob) const override;
  int GetTransformatorSerializeType() const override;
  void SerializeToString(std::string& text) const override;
  std::string GetTransformatorSerializePraefix() const override;
  void SerializeDataToString(std::string& text) const override;

protected:
  /// The decoratee seen as serialisable; std::bad_cast when it is not.
  ICalibrationSerializationTransformators const& getDestination() const;
};

}  // namespace qarn::calibration::Transformation
