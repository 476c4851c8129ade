/*
 * Wraps a transformator and keeps the indices and D-indices it computes within two bounds.
 * Conversions toward an index run on the inner model and are clamped afterwards, so a value
 * outside is moved to the nearest bound rather than rejected. The bounds are stored as double:
 * D-indices are clamped against them directly, integer indices against their truncated values.
 * Setters go to the inner model and leave the bounds alone.
 */
#include <calibration-core/transformation/decorators/calibration_transformator_index_bounds_checker.hpp>

#include <calibration-core/serialization/transformation_text.hpp>

#include <calibration-core/interfaces/clone.hpp>
#include <calibration-core/transformation/sample_index.hpp>

#include <boost/throw_exception.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>
#include <stdexcept>

namespace qarn::calibration::Transformation {

namespace {

boost::shared_ptr<ICalibrationTransformator> deepCopy(boost::shared_ptr<ICalibrationTransformator> const& t) {
  return boost::shared_ptr<ICalibrationTransformator>(clone(t).release());
}

/// A bound truncated toward zero to an index, saturating at the int range. A NaN bound gives
/// `ifNaN`, the end that clamps nothing, as a NaN bound clamps no D-index either.
int truncatedBound(double bound, int ifNaN) {
  if (std::isnan(bound)) return ifNaN;
  // Converting a double outside the int range is undefined in C++, so both ends are caught before
  // the cast. Inside the range 200.6 gives 200 and -3.5 gives -3.
  if (bound >= 2147483647.0) return std::numeric_limits<int>::max();
  if (bound <= -2147483648.0) return std::numeric_limits<int>::min();
  return static_cast<int>(bound);
}

int lowerIndexBound(double lower) { return truncatedBound(lower, std::numeric_limits<int>::min()); }
int upperIndexBound(double upper) { return truncatedBound(upper, std::numeric_limits<int>::max()); }

}  // namespace

// Clones the given transformator, so later changes to the caller's object do not reach this one.
CalibrationTransformatorIndexBoundsChecker::CalibrationTransformatorIndexBoundsChecker(
    boost::shared_ptr<ICalibrationTransformator> const& transformator, double lowerBound, double upperBound)
    : Decorator(deepCopy(transformator)), lower_(lowerBound), upper_(upperBound) {}

// Takes over the object itself instead of cloning it.
CalibrationTransformatorIndexBoundsChecker::CalibrationTransformatorIndexBoundsChecker(
    std::unique_ptr<ICalibrationTransformator> transformator, double lowerBound, double upperBound)
    : Decorator(boost::shared_ptr<ICalibrationTransformator>(transformator.release())), lower_(lowerBound), upper_(upperBound) {}

CalibrationTransformatorIndexBoundsChecker::CalibrationTransformatorIndexBoundsChecker(
    CalibrationTransformatorIndexBoundsChecker const& other)
    : Decorator(other), lower_(other.lower_), upper_(other.upper_) {}

std::unique_ptr<ICloneable> CalibrationTransformatorIndexBoundsChecker::Clone() const {
  return std::make_unique<CalibrationTransformatorIndexBoundsChecker>(*this);
}

int CalibrationTransformatorIndexBoundsChecker::clampIndex(int index) const {
  // The upper bound is applied last and wins if the bounds are crossed: with lower 10 and upper 5,
  // index 7 becomes 10 and then 5.
  return std::min(upperIndexBound(upper_), std::max(lowerIndexBound(lower_), index));
}

void CalibrationTransformatorIndexBoundsChecker::clampDIndices(std::vector<double>& dIndices) const {
  for (double& d : dIndices) d = clampDIndex(d);
}

void CalibrationTransformatorIndexBoundsChecker::clampIndices(std::vector<int>& indices) const {
  // Both bounds are converted once, ahead of the loop, with the same rule as in clampIndex.
  int const lo = lowerIndexBound(lower_);
  int const hi = upperIndexBound(upper_);
  for (int& k : indices) k = std::min(hi, std::max(lo, k));
}

double CalibrationTransformatorIndexBoundsChecker::MassToDIndex(double mass) const {
  return clampDIndex(GetInternalTransformator().MassToDIndex(mass));
}

void CalibrationTransformatorIndexBoundsChecker::MassToDIndex(std::vector<double> const& masses,
                                                              std::vector<double>& dIndices) const {
  // The inner model fills the output first and the clamp then edits it in place, so number and
  // order of the elements stay as delivered.
  GetInternalTransformator().MassToDIndex(masses, dIndices);
  clampDIndices(dIndices);
}

void CalibrationTransformatorIndexBoundsChecker::MassToDIndex(std::vector<double>& values) const {
  GetInternalTransformator().MassToDIndex(values);
  clampDIndices(values);
}

double CalibrationTransformatorIndexBoundsChecker::RawToDIndex(double raw) const {
  return clampDIndex(GetInternalTransformator().RawToDIndex(raw));
}

void CalibrationTransformatorIndexBoundsChecker::RawToDIndex(std::vector<double> const& raws,
                                                             std::vector<double>& dIndices) const {
  GetInternalTransformator().RawToDIndex(raws, dIndices);
  clampDIndices(dIndices);
}

void CalibrationTransformatorIndexBoundsChecker::RawToDIndex(std::vector<double>& values) const {
  GetInternalTransformator().RawToDIndex(values);
  clampDIndices(values);
}

int CalibrationTransformatorIndexBoundsChecker::MassToIndex(double mass) const {
  // Rounding the clamped D-index can step past the truncated upper bound (200.6 + 0.5 gives 201):
  // the integer bounds hold for this form as for the others.
  return clampIndex(dIndexToSampleIndex(MassToDIndex(mass)));
}

void CalibrationTransformatorIndexBoundsChecker::MassToIndex(std::vector<double> const& masses,
                                                             std::vector<int>& indices) const {
  // Clamps the integers of the inner model, while the single form above rounds a clamped D-index.
  // Both end within the same integer bounds.
  GetInternalTransformator().MassToIndex(masses, indices);
  clampIndices(indices);
}

int CalibrationTransformatorIndexBoundsChecker::RawToIndex(double raw) const {
  return clampIndex(GetInternalTransformator().RawToIndex(raw));
}

void CalibrationTransformatorIndexBoundsChecker::RawToIndex(std::vector<double> const& raws,
                                                            std::vector<int>& indices) const {
  GetInternalTransformator().RawToIndex(raws, indices);
  clampIndices(indices);
}

// Mass span of an index window around `mass`. The centre is clamped through MassToDIndex, but the
// window ends are not: at a bound the window may reach beyond it and keeps its full width.
double CalibrationTransformatorIndexBoundsChecker::IndexWidthToMass(double mass, double indexWidth) const {
  double const d = MassToDIndex(mass);
  double lo = d - indexWidth / 2;
  double hi = d + indexWidth / 2;
  // Shifts at index 0, not at the lower bound: centre 2 and width 6 give -1 to 5, which becomes 0
  // to 6.
  if (lo < 0) {
    hi = hi - lo;
    lo = 0;
  }
  ICalibrationTransformator const& inner = GetInternalTransformator();
  return std::fabs(inner.DIndexToMass(hi) - inner.DIndexToMass(lo));
}

// Index span of a mass window around `mass`. A window that crosses the mass range between the
// bounds is moved inside with its width kept; one wider than that range is scaled in proportion.
double CalibrationTransformatorIndexBoundsChecker::MassWidthToIndex(double mass, double massWidth) const {
  ICalibrationTransformator const& inner = GetInternalTransformator();
  double const m1 = inner.IndexToMass(lowerIndexBound(lower_));
  double const m2 = inner.IndexToMass(upperIndexBound(upper_));
  // Mass may rise or fall with the index, so the two ends are sorted before use.
  double const mMin = std::min(m1, m2);
  double const mMax = std::max(m1, m2);
  // With bounds 0 and 101, a mass range of 100 to 200 and a width of 150, this gives 100 * 150 /
  // 100 = 150 indices. Measuring would not do here, as the clamp would cut the window at the
  // bounds.
  auto const proportional = [&] { return (upper_ - lower_ - 1) * massWidth / std::fabs(mMax - mMin); };
  auto const width = [&](double from, double to) { return std::fabs(MassToDIndex(to) - MassToDIndex(from)); };

  double result;
  double const lo = mass - massWidth / 2;
  if (lo < mMin) {
    // In a mass range of 100 to 200, mass 101 with width 4 would start at 99, so 100 to 104 is
    // measured instead.
    result = mMax < mMin + massWidth ? proportional() : width(mMin, mMin + massWidth);
  } else {
    double const hi = mass + massWidth / 2;
    if (hi <= mMax) {
      result = width(lo, hi);
    } else if (mMax < mMin + massWidth) {
      result = proportional();
    } else {
      // The same shift at the upper end: mass 199 with width 4 would end at 201, so 196 to 200 is
      // measured.
      result = width(mMax - massWidth, mMax);
    }
  }
  // The span is 0 when both ends clamp to the same D-index or the width is 0; the caller then gets
  // one index.
  return result == 0.0 ? 1.0 : result;
}

void CalibrationTransformatorIndexBoundsChecker::SetMeasurementModeInfo(boost::shared_ptr<IMeasurementModeInfo> const& info) {
  GetInternalTransformator().SetMeasurementModeInfo(info);
}
void CalibrationTransformatorIndexBoundsChecker::SetCalibMode(int const& calibMode) {
  GetInternalTransformator().SetCalibMode(calibMode);
}
void CalibrationTransformatorIndexBoundsChecker::SetIndexOffset(double indexOffset) {
  // The bounds do not move along with the offset; they keep their index values.
  GetInternalTransformator().SetIndexOffset(indexOffset);
}
void CalibrationTransformatorIndexBoundsChecker::AssimilateIndexOffset() { GetInternalTransformator().AssimilateIndexOffset(); }
void CalibrationTransformatorIndexBoundsChecker::AdaptRawIndexTransform(double raw, double rawSecond) {
  GetInternalTransformator().AdaptRawIndexTransform(raw, rawSecond);
}

std::pair<double, double> CalibrationTransformatorIndexBoundsChecker::monotonicMassRange(double massInside) const {
  // This is the range of the inner model; the index bounds do not narrow it.
  return GetInternalTransformator().monotonicMassRange(massInside);
}

bool CalibrationTransformatorIndexBoundsChecker::Equals(ICalibrationTransformator const& other) const {
  auto const* checker = dynamic_cast<ICalibrationTransformatorIndexBoundsChecker const*>(&other);
  if (checker == nullptr) return false;
  if (!GetInternalTransformator().Equals(checker->GetInternalTransformator())) return false;
  // Compared exactly, without tolerance. NaN equals nothing, so a checker with a NaN bound is
  // unequal even to its own copy.
  return lower_ == checker->GetLowerIndexBound() && upper_ == checker->GetUpperIndexBound();
}

std::string CalibrationTransformatorIndexBoundsChecker::ToString() const {
  std::ostringstream os;
  os << "CalibrationTransformatorIndexBoundsChecker[ " << GetTransformatorSerializePraefix() << "\n";
  os << GetInternalTransformator().ToString();
  os << "index bounds: [" << lower_ << "," << upper_ << "]\n";
  os << "] \n";
  return os.str();
}

void CalibrationTransformatorIndexBoundsChecker::SerializeToString(std::string& text) const {
  // Passes this object and not the inner one, because the header takes the bounds from the object
  // it is given.
  SerializeTransformatorTemplate(*this, text);
}

}  // namespace qarn::calibration::Transformation
