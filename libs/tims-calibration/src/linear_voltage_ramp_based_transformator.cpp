#include "linear_voltage_ramp_based_transformator.hpp"

#include "scan_range.hpp"

#include <qarn/diag/throw.hpp>

#include <cmath>
#include <limits>
#include <sstream>
#include <stdexcept>

namespace qarn::calibration::tims {

namespace {

double polarityOf(LinearVoltageRamp const& ramp) { return ramp.isNegativeMode() ? -1.0 : 1.0; }

/// Rounds into the int32 range; values beyond it become its ends.
std::int32_t clampToInt32(double v) {
  constexpr double lo = std::numeric_limits<std::int32_t>::min();
  constexpr double hi = std::numeric_limits<std::int32_t>::max();
  if (v <= lo) return std::numeric_limits<std::int32_t>::min();
  if (v >= hi) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(v);
}

}  // namespace

LinearVoltageRampBasedTransformator::LinearVoltageRampBasedTransformator(LinearVoltageRamp const& ramp,
                                                                         double transitTime)
    : ramp_(ramp), polarity_(polarityOf(ramp)), transitTime_(transitTime) {}

void LinearVoltageRampBasedTransformator::setVoltageRamp(LinearVoltageRamp const& ramp) {
  ramp_ = ramp;
  polarity_ = polarityOf(ramp);
}

void LinearVoltageRampBasedTransformator::setCoefficients(std::vector<double> const& v) {
  if (v.size() != 4) QARN_THROW(std::invalid_argument("Only polynomials of degree 1 supported currently."));
  double const c0 = v[0];
  double const c1 = v[1];
  double const vmin = v[2];
  double const vmax = v[3];
  if (c1 <= 0 || vmin <= 0 || vmax <= 0)
    QARN_THROW(std::invalid_argument("c1, vmin and vmax must be strictly positive."));
  if (!(vmin < vmax)) QARN_THROW(std::invalid_argument("vmax must be larger than vmin."));
  // For c0 < 0 the model has its pole at x = -c1 / c0; the range must end before it.
  if (c0 < 0 && vmax >= -c1 / c0) QARN_THROW(std::invalid_argument("vmax is too large."));
  InverseMobilityModel const next{c0, c1};
  double const slopeMin = next.slope(vmin);
  double const slopeMax = next.slope(vmax);
  if (slopeMin <= 0 || slopeMax <= 0) {
    QARN_THROW(std::invalid_argument("Slopes at vmin and vmax must be strictly positive."));
  }
  // The continuation reads the model through a reference, so the new model is put in place before
  // it is built; if it refuses the slopes (their product can underflow to 0) the old model comes
  // back and the old continuation, untouched, still matches it.
  InverseMobilityModel const previous = model_;
  model_ = next;
  try {
    math::LinearlyContinuedFunction<InverseMobilityModel> const built(model_, vmin, vmax, slopeMin, slopeMax);
    continuation_ = built;
  } catch (...) {
    model_ = previous;
    throw;
  }
  vmin_ = vmin;
  vmax_ = vmax;
}

double LinearVoltageRampBasedTransformator::scanNumberToVoltage(double s) const {
  return ramp_.scanNumToVoltageNonClipped(s - transitTime_);
}

double LinearVoltageRampBasedTransformator::voltageToScanNumber(double v) const {
  return (v - ramp_.intercept()) / ramp_.slope() + transitTime_;
}

double LinearVoltageRampBasedTransformator::scanNumberToOneOverK0(double s) const {
  return magnitudeToOneOverK0(polarity_ * ramp_.scanNumToVoltageNonClipped(s - transitTime_));
}

double LinearVoltageRampBasedTransformator::voltageToOneOverK0(double v) const {
  return magnitudeToOneOverK0(polarity_ * v);
}

double LinearVoltageRampBasedTransformator::oneOverK0ToVoltage(double k) const {
  return polarity_ * oneOverK0ToMagnitude(k);
}

double LinearVoltageRampBasedTransformator::oneOverK0ToScanNumber(double k) const {
  return (polarity_ * oneOverK0ToMagnitude(k) - ramp_.intercept()) / ramp_.slope() + transitTime_;
}

// The class is final, so these calls are the scalar forms of this class, bound without a virtual call.
void LinearVoltageRampBasedTransformator::scanNumberToOneOverK0(std::vector<double>& out, int begin, int end) const {
  detail::fillOverScans(out, begin, end, [this](double s) { return scanNumberToOneOverK0(s); });
}

void LinearVoltageRampBasedTransformator::scanNumberToVoltage(std::vector<double>& out, int begin, int end) const {
  detail::fillOverScans(out, begin, end, [this](double s) { return scanNumberToVoltage(s); });
}

std::pair<std::int32_t, std::int32_t> LinearVoltageRampBasedTransformator::getSignificantScanNumberRange() const {
  if (std::isnan(transitTime_)) {
    QARN_THROW(std::domain_error("Significant scan-number range undefined: the transit time is NaN."));
  }
  // The scan numbers are summed in 64 bits (ndelay + ncycles may exceed int32), the bounds clamped to int32.
  double const first = static_cast<double>(ramp_.ndelay()) + transitTime_;
  double const last = static_cast<double>(std::int64_t{ramp_.ndelay()} + ramp_.ncycles()) + transitTime_;
  return {clampToInt32(std::floor(first)), clampToInt32(std::ceil(last))};
}

std::string LinearVoltageRampBasedTransformator::toString() const {
  std::ostringstream s;
  s << "[ ILinearVoltageRampBasedTransformator: transit time = " << transitTime_ << " TOF scans"
    << "\n  " << tims::toString(ramp_) << "\n  [ coeffs = " << model_.c0 << ", " << model_.c1 << ", " << vmin_ << ", "
    << vmax_ << " ] ]";
  return s.str();
}

}  // namespace qarn::calibration::tims
