#pragma once

#include <calibration-core/interfaces/constants/functional.hpp>
#include <calibration-core/interfaces/constants/physical.hpp>
#include <calibration-core/interfaces/i_measurement_mode_info.hpp>
#include <calibration-core/transformation/i_calibration_serialization_transformators.hpp>
#include <calibration-core/transformation/i_calibration_transformator.hpp>
#include <calibration-core/transformation/sample_index.hpp>

#include <cstdint>
#include <vector>

namespace qarn::calibration::Transformation {

/// The degree of a model's mass polynomial (1 linear, 2 quadratic, 3 cubic), fixed at construction.
class TransformatorFunctionalDegree {
public:
  explicit TransformatorFunctionalDegree(std::uint64_t degree) : degree_(degree) {}
  virtual ~TransformatorFunctionalDegree() = default;

  std::uint64_t GetFunctionalDegree() const { return degree_; }

private:
  std::uint64_t degree_;
};

/// The m/z calibration model composed from policies. It owns deep copies of its functional and
/// physical constants (and of the measurement-mode information, when set), keeps the numbers its
/// policies derive from them, and implements every conversion of ICalibrationTransformator once:
///
///   DIndexToRaw(d) = (d + offset) * step + origin        RawToDIndex(t) = (t - origin) / step - offset
///   RawToMass(t)   = MassRawPolicy::RawToMass(t)          MassToRaw(m)   = MassRawPolicy::MassToRaw(m)
///   index forms    = dIndexToSampleIndex of the D-index (D-index + 0.5 truncated toward zero)
///
/// - TransformatorType: the concrete model class deriving from this template; it supplies Clone,
///   ToString, the serialisation operations and, if it can, the mass ranges.
/// - MassRawPolicy: RMLinear, RMQuadratic, RMCubic, RMShift<...> (policies/raw_mass_policies.hpp).
/// - RawIndexPolicy: RILinear (policies/raw_index_policies.hpp).
/// - ConstantsSettingPolicy: applied once to the freshly copied records before the conversion
///   policies read them (ConstantsSettingNoAction for the time-of-flight models).
///
/// Vector and range forms convert with the same element formulas (bit for bit), serially or in one
/// OpenMP parallel loop; see the drivers in src/utilities/transformation_functors.hpp for the
/// element-count limit (2^31 - 1) and how element failures are reported.
///
/// The const operations read only the object's own state, so one model may be shared by any number
/// of threads; the setters are not synchronised.
///
/// The member definitions live in the library (src/transformation/transformator_base_impl.hpp);
/// each model instantiates the template explicitly in its own source file.
template <class TransformatorType, class MassRawPolicy, class RawIndexPolicy, class ConstantsSettingPolicy>
class Transformator : public virtual ICalibrationTransformator, public virtual ICalibrationSerializationTransformators {
public:
  using MassRawPolicyType = MassRawPolicy;
  using RawIndexPolicyType = RawIndexPolicy;

  /// Copies both records (an empty pointer throws std::invalid_argument "clone(boost::shared_ptr<T>)
  /// expects a non-null pointer"), applies the constants-setting policy, lets the raw-to-mass
  /// policy read the functional copy, the raw-to-index policy the physical copy (each may throw),
  /// then stores a copy of the measurement-mode information (or none) and the index offset.
  Transformator(ICalibrationConstantsFunctionalPtr const& functional, ICalibrationConstantsPhysicalPtr const& physical,
                double indexOffset, IMeasurementModeInfoPtr const& measurementModeInfo);

  int GetStrategyID() const override;
  double GetIndexOffset() const override { return indexOffset_; }
  void SetIndexOffset(double indexOffset) override { indexOffset_ = indexOffset; }
  ICalibrationConstantsFunctionalPtr GetFunctionalConstants() const override;
  ICalibrationConstantsPhysicalPtr GetPhysicalConstants() const override;
  IMeasurementModeInfoPtr GetMeasurementModeInfo() const override;
  void SetMeasurementModeInfo(IMeasurementModeInfoPtr const& info) override;
  int GetCalibMode() const override;
  void SetCalibMode(int const& calibMode) override;
  /// False unless `other` is a TransformatorType; then its functional and physical constants,
  /// comparing themselves with this model's, decide. Index offset and measurement mode take no
  /// part. Other constants that are absent throw std::logic_error.
  bool Equals(ICalibrationTransformator const& other) const override;
  /// Folds the index offset into the physical (and functional) constants and sets it to 0; every
  /// index-to-raw result stays the same up to rounding.
  void AssimilateIndexOffset() override;
  /// Hands both values to the physical constants (time-of-flight constants snap their delay onto
  /// the sampling grid at or below `raw`) and re-reads them; the index offset stays.
  void AdaptRawIndexTransform(double raw, double rawSecond) override;

  // Element conversions: the policies' formulas without virtual dispatch. The vector drivers and
  // the scalar operations below use exactly these.
  double massToRawElement(double mass) const { return massRaw_.MassToRaw(mass); }
  double rawToMassElement(double raw) const { return massRaw_.RawToMass(raw); }
  double dIndexToRawElement(double dIndex) const { return rawIndex_.DIndexToRaw(dIndex, indexOffset_); }
  double indexToRawElement(int index) const { return dIndexToRawElement(static_cast<double>(index)); }
  double rawToDIndexElement(double raw) const { return rawIndex_.RawToDIndex(raw, indexOffset_); }
  int rawToIndexElement(double raw) const { return dIndexToSampleIndex(rawToDIndexElement(raw)); }
  double massToDIndexElement(double mass) const { return rawToDIndexElement(massToRawElement(mass)); }
  int massToIndexElement(double mass) const { return dIndexToSampleIndex(massToDIndexElement(mass)); }
  double dIndexToMassElement(double dIndex) const { return rawToMassElement(dIndexToRawElement(dIndex)); }
  double indexToMassElement(int index) const { return rawToMassElement(indexToRawElement(index)); }

  double MassToRaw(double mass) const override { return massToRawElement(mass); }
  void MassToRaw(std::vector<double> const& masses, std::vector<double>& raws) const override;
  void MassToRaw(std::vector<double>& values) const override;

  double RawToMass(double raw) const override { return rawToMassElement(raw); }
  void RawToMass(std::vector<double> const& raws, std::vector<double>& masses) const override;
  void RawToMass(std::vector<double>& values) const override;

  int MassToIndex(double mass) const override { return massToIndexElement(mass); }
  void MassToIndex(std::vector<double> const& masses, std::vector<int>& indices) const override;

  double MassToDIndex(double mass) const override { return massToDIndexElement(mass); }
  void MassToDIndex(std::vector<double> const& masses, std::vector<double>& dIndices) const override;
  void MassToDIndex(std::vector<double>& values) const override;

  double DIndexToMass(double dIndex) const override { return dIndexToMassElement(dIndex); }
  void DIndexToMass(std::vector<double> const& dIndices, std::vector<double>& masses) const override;
  void DIndexToMass(std::vector<double>& values) const override;
  MassOrder DIndexToMassInOrder(std::vector<double>& values) const override;
  MassOrder DIndexToMassInOrder(std::vector<double> const& dIndices, std::vector<double>& masses) const override;

  double IndexToMass(int index) const override { return indexToMassElement(index); }
  void IndexToMass(std::vector<int> const& indices, std::vector<double>& masses) const override;
  void IndexToMass(int first, int last, std::vector<double>& masses) const override;

  /// |DIndexToMass(hi) - DIndexToMass(lo)| for the window of `indexWidth` samples centred on the
  /// mass's D-index, moved up to start at 0 when it would start below. Calls the conversions
  /// through the interface, so a subclass that overrides them is honoured.
  double IndexWidthToMass(double mass, double indexWidth) const override;
  /// |MassToDIndex(hi) - MassToDIndex(lo)| for the mass window centred on the mass, moved up to
  /// start at the mass of index 0 when it would start at or below it. Through the interface too.
  double MassWidthToIndex(double mass, double massWidth) const override;

  double IndexToRaw(int index) const override { return indexToRawElement(index); }
  void IndexToRaw(std::vector<int> const& indices, std::vector<double>& raws) const override;

  double DIndexToRaw(double dIndex) const override { return dIndexToRawElement(dIndex); }
  void DIndexToRaw(std::vector<double> const& dIndices, std::vector<double>& raws) const override;
  void DIndexToRaw(std::vector<double>& values) const override;

  int RawToIndex(double raw) const override { return rawToIndexElement(raw); }
  void RawToIndex(std::vector<double> const& raws, std::vector<int>& indices) const override;

  double RawToDIndex(double raw) const override { return rawToDIndexElement(raw); }
  void RawToDIndex(std::vector<double> const& raws, std::vector<double>& dIndices) const override;
  void RawToDIndex(std::vector<double>& values) const override;

  /// Re-reads the raw-to-index numbers from the physical constants held.
  void UpdatePhysicalConstants();

protected:
  /// The records held (never empty after construction), for the model's own reading; callers
  /// outside get copies through the getters.
  ICalibrationConstantsFunctional const& functionalConstants() const { return *functional_; }
  ICalibrationConstantsPhysical const& physicalConstants() const { return *physical_; }
  /// The measurement-mode information held, or null.
  IMeasurementModeInfo const* measurementModeInfo() const { return measurementModeInfo_.get(); }
  MassRawPolicy const& massRawPolicy() const { return massRaw_; }
  RawIndexPolicy const& rawIndexPolicy() const { return rawIndex_; }
  /// The functional record held, for a model operation that changes it in place; such an operation
  /// calls ReapplyConstants afterwards.
  ICalibrationConstantsFunctional& functionalConstantsForChange() { return *functional_; }
  /// Runs the constants-setting policy and both conversion policies again on the records held, as
  /// construction does, so that a model converts exactly as a copy made from its records would.
  void ReapplyConstants();

private:
  ICalibrationConstantsFunctionalPtr functional_;
  ICalibrationConstantsPhysicalPtr physical_;
  IMeasurementModeInfoPtr measurementModeInfo_;
  MassRawPolicy massRaw_;
  RawIndexPolicy rawIndex_;
  ConstantsSettingPolicy constantsSetting_;
  double indexOffset_ = 0.0;
};

}  // namespace qarn::calibration::Transformation
