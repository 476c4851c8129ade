#include "scan_number_linear_transformator.hpp"

#include "scan_range.hpp"

namespace qarn::calibration::tims {

namespace {
constexpr double kVoltsPerOneOverK0 = 42.0;
}

std::string ScanNumberLinearTransformator::toString() const { return "[ ScanNumberLinearTransformator ]"; }

double ScanNumberLinearTransformator::scanNumberToOneOverK0(double s) const { return s * slope_ + intercept_; }

double ScanNumberLinearTransformator::scanNumberToVoltage(double s) const {
  return (s * slope_ + intercept_) * kVoltsPerOneOverK0;
}

double ScanNumberLinearTransformator::oneOverK0ToScanNumber(double k) const { return (k - intercept_) / slope_; }

double ScanNumberLinearTransformator::voltageToScanNumber(double v) const {
  return (v / kVoltsPerOneOverK0 - intercept_) / slope_;
}

// Both go through the scan number on purpose, so that they agree with the scan-number forms to the last bit.
double ScanNumberLinearTransformator::voltageToOneOverK0(double v) const {
  return scanNumberToOneOverK0(voltageToScanNumber(v));
}

double ScanNumberLinearTransformator::oneOverK0ToVoltage(double k) const {
  return scanNumberToVoltage(oneOverK0ToScanNumber(k));
}

// The class is final, so these calls are the scalar forms of this class, bound without a virtual call.
void ScanNumberLinearTransformator::scanNumberToOneOverK0(std::vector<double>& out, int begin, int end) const {
  detail::fillOverScans(out, begin, end, [this](double s) { return scanNumberToOneOverK0(s); });
}

void ScanNumberLinearTransformator::scanNumberToVoltage(std::vector<double>& out, int begin, int end) const {
  detail::fillOverScans(out, begin, end, [this](double s) { return scanNumberToVoltage(s); });
}

}  // namespace qarn::calibration::tims
