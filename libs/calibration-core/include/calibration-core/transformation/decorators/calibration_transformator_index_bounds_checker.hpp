#pragma once

#include <calibration-core/transformation/decorators/decorator.hpp>
#include <calibration-core/transformation/decorators/i_calibration_transformator_index_bounds_checker.hpp>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qarn::calibration::Transformation {

/// Confines the answers of a transformation to the samples a spectrum has:
///
/// - MassToDIndex and RawToDIndex (every form): the decoratee's D-index clamped to [lower, upper]
///   (first raised to lower, then lowered to upper, so with lower > upper every answer is upper; a
///   NaN D-index passes unchanged).
/// - MassToIndex and RawToIndex (every form): integer indices clamped to [int(lower), int(upper)],
///   int() truncating toward zero (saturating at the int range; a NaN bound does not clamp). The
///   scalar MassToIndex rounds the clamped D-index (+ 0.5, truncated) and clamps that too, so it
///   never leaves the integer bounds either.
/// - Index-to-mass and index-to-raw, MassToRaw, RawToMass and the getters: the decoratee's answers
///   unchanged, also for indices outside the bounds.
/// - The mutating operations reach the decoratee, which this checker owns alone: it is built from,
///   and copied with, a deep copy.
///
/// Nothing checks lower <= upper. Const operations may run on many threads at once; the setters are
/// not synchronised.
class CalibrationTransformatorIndexBoundsChecker : public virtual ICalibrationTransformatorIndexBoundsChecker,
                                                   public virtual ICalibrationTransformator,
                                                   public Decorator,
                                                   public ConstMethodsForwarder,
                                                   public SerializationForwarder {
public:
  using Decorator::GetInternalTransformator;

  /// Deep-copies `transformator` (an empty pointer throws std::invalid_argument
  /// "clone(boost::shared_ptr<T>) expects a non-null pointer"); stores the bounds unchanged.
  CalibrationTransformatorIndexBoundsChecker(boost::shared_ptr<ICalibrationTransformator> const& transformator,
                                             double lowerBound, double upperBound);
  /// Takes `transformator` over without a copy (an empty pointer throws std::invalid_argument
  /// "Decorator needs non-null decoratee."); stores the bounds unchanged.
  CalibrationTransformatorIndexBoundsChecker(std::unique_ptr<ICalibrationTransformator> transformator, double lowerBound,
                                             double upperBound);
  CalibrationTransformatorIndexBoundsChecker(CalibrationTransformatorIndexBoundsChecker const& other);

  std::unique_ptr<ICloneable> Clone() const override;

  double GetLowerIndexBound() const override { return lower_; }
  void SetLowerIndexBound(double const& bound) override { lower_ = bound; }
  double GetUpperIndexBound() const override { return upper_; }
  void SetUpperIndexBound(double const& bound) override { upper_ = bound; }

  double MassToDIndex(double mass) const override;
  void MassToDIndex(std::vector<double> const& masses, std::vector<double>& dIndices) const override;
  void MassToDIndex(std::vector<double>& values) const override;
  double RawToDIndex(double raw) const override;
  void RawToDIndex(std::vector<double> const& raws, std::vector<double>& dIndices) const override;
  void RawToDIndex(std::vector<double>& values) const override;
  int MassToIndex(double mass) const override;
  void MassToIndex(std::vector<double> const& masses, std::vector<int>& indices) const override;
  int RawToIndex(double raw) const override;
  void RawToIndex(std::vector<double> const& raws, std::vector<int>& indices) const override;

  /// |DIndexToMass(hi) - DIndexToMass(lo)| (the decoratee's, unclamped) over the window of
  /// `indexWidth` samples centred on the clamped D-index of the mass, moved up to start at 0 when it
  /// would start below.
  double IndexWidthToMass(double mass, double indexWidth) const override;
  /// The clamped D-index width of the mass window, slid inside the mass range of the integer bounds
  /// when it runs past either end; a window wider than that range is answered in proportion,
  /// (upper - lower - 1) * massWidth / |mass range|. An answer of 0 becomes 1.
  double MassWidthToIndex(double mass, double massWidth) const override;

  void SetMeasurementModeInfo(boost::shared_ptr<IMeasurementModeInfo> const& info) override;
  void SetCalibMode(int const& calibMode) override;
  void SetIndexOffset(double indexOffset) override;
  void AssimilateIndexOffset() override;
  void AdaptRawIndexTransform(double raw, double rawSecond) override;

  /// The decoratee's answer.
  std::pair<double, double> monotonicMassRange(double massInside) const override;

  /// True when `other` is also an index-bounds checker, the decoratees are equal and both bounds are
  /// equal exactly (a NaN bound is never equal).
  bool Equals(ICalibrationTransformator const& other) const override;
  /// "CalibrationTransformatorIndexBoundsChecker[ <decoratee prefix>", the decoratee's description,
  /// "index bounds: [<lower>,<upper>]", "] ", one line each.
  std::string ToString() const override;
  /// Replaces `text` by the complete text form of the checker (SerializeTransformatorTemplate),
  /// whose header records the bounds.
  void SerializeToString(std::string& text) const override;

private:
  double clampDIndex(double dIndex) const {
    double x = lower_ > dIndex ? lower_ : dIndex;
    return upper_ < x ? upper_ : x;
  }
  int clampIndex(int index) const;
  void clampDIndices(std::vector<double>& dIndices) const;
  void clampIndices(std::vector<int>& indices) const;

  double lower_;
  double upper_;
};

}  // namespace qarn::calibration::Transformation
