#pragma once

#include <calibration-core/transformation/i_calibration_serialization_transformators.hpp>
#include <calibration-core/transformation/i_calibration_transformator_zelt.hpp>

#include <boost/shared_ptr.hpp>

#include <vector>

namespace qarn::calibration::Transformation {

/// What the two ZELT transformations share: a private deep copy of a base transformation that
/// answers everything about indices and raw values, and the compositions of the model's own
/// raw-to-mass and mass-to-raw conversions with it. Derived supplies the element formulas
/// massToRawElement and rawToMassElement (non-virtual, so the vector drivers call them inline),
/// Clone, Equals, ToString, the calibration mode and the serialisation operations.
///
///   DIndexToMass(d) = RawToMass(base DIndexToRaw(d))     MassToDIndex(m) = base RawToDIndex(MassToRaw(m))
///   IndexToMass(i)  = DIndexToMass(i)                    MassToIndex(m)  = MassToDIndex(m) + 0.5, truncated
///
/// The vector forms convert with the base's vector forms into a temporary list (or in place) and
/// the model's own vector forms, which run the element formulas through the vector drivers
/// (parallel for 100 values or more, see utilities/transformation_functors.hpp); the index range
/// turns the indices into raw values with the base first and then converts them through the range
/// driver (parallel from 8 indices). Each element gives the scalar conversion's result.
///
/// Every index and raw operation and the index-offset operations are the base's; the physical and
/// functional constants are the base's. No measurement mode: GetMeasurementModeInfo is empty.
template <class Derived>
class ZeltTransformator : public virtual ICalibrationTransformatorZELT, public virtual ICalibrationSerializationTransformators {
public:
  double GetIndexOffset() const override;
  void SetIndexOffset(double indexOffset) override;
  void AssimilateIndexOffset() override;
  void AdaptRawIndexTransform(double raw, double rawSecond) override;
  ICalibrationConstantsFunctionalPtr GetFunctionalConstants() const override;
  ICalibrationConstantsPhysicalPtr GetPhysicalConstants() const override;
  IMeasurementModeInfoPtr GetMeasurementModeInfo() const override { return {}; }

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
  /// last < first throws std::invalid_argument, more than 2^31 - 1 indices the element-count
  /// error, both before anything is converted.
  void IndexToMass(int first, int last, std::vector<double>& masses) const override;
  /// |DIndexToMass(hi) - DIndexToMass(lo)| for the window of `indexWidth` samples centred on the
  /// mass's D-index, moved up to start at 0 when it would start below.
  double IndexWidthToMass(double mass, double indexWidth) const override;
  /// |MassToDIndex(hi) - MassToDIndex(lo)| for the mass window centred on the mass, moved up to
  /// [mass of index 0, that + width] when it would start at or below the mass of index 0.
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

protected:
  /// Holds a deep copy of `base` (an empty pointer throws std::invalid_argument
  /// "clone(boost::shared_ptr<T>) expects a non-null pointer").
  explicit ZeltTransformator(ICalibrationTransformatorPtr const& base);
  /// Deep-copies the other's base.
  ZeltTransformator(ZeltTransformator const& other);
  ZeltTransformator& operator=(ZeltTransformator const&) = delete;

  ICalibrationTransformator const& base() const { return *base_; }
  ICalibrationTransformator& base() { return *base_; }

private:
  Derived const& derived() const { return static_cast<Derived const&>(*this); }

  ICalibrationTransformatorPtr base_;
};

}  // namespace qarn::calibration::Transformation
