/*
 * Turns unusable fit input or coefficients into std::runtime_error, with the caller's prefix in
 * front so that the message names its source.
 */
#include "calibration/linear_fit_checks.hpp"

#include <qarn/diag/throw.hpp>

#include <cstdint>
#include <stdexcept>

namespace qarn::calibration::Calibration::detail {

namespace {
std::string const kIndent = std::string(11, '\t') + "  ";
}

void checkLinearFitCounts(std::string const& prefix, std::size_t referenceCount, std::size_t rawCount,
                          ICalibrationMode const& mode) {
  // Equality is tested first, so the minimum below has to be compared with only one of the counts.
  if (rawCount != referenceCount) {
    QARN_THROW(std::runtime_error(prefix + kIndent +
                                  "Invalid calibration data: different number of reference and raw values: refSize = " +
                                  std::to_string(referenceCount) + ", inputData->GetRawValues() = " + std::to_string(rawCount)));
  }
  // The minimal count is read as a signed 32-bit value and compared as an unsigned 64-bit one.
  std::int32_t const minimal = static_cast<std::int32_t>(mode.GetMinimalNumberOfPoints());
  // A count equal to the minimum passes. The sign extension matters for a negative minimum: -1
  // becomes 18446744073709551615 as an unsigned value, so practically every count is refused.
  if (static_cast<std::uint64_t>(rawCount) < static_cast<std::uint64_t>(static_cast<std::int64_t>(minimal))) {
    QARN_THROW(std::runtime_error(
        prefix + kIndent +
        "Invalid calibration data: number of referemce values <= minimal number of points for this mode: dataSize = " +
        std::to_string(rawCount) + ", mode->GetMinimalNumberOfPoints() = " + std::to_string(minimal)));
  }
}

void throwIllDefined(std::string const& prefix, std::string const& why) {
  QARN_THROW(std::runtime_error(prefix + " Invalid calibration data: coefficients ill-defined: " + why));
}

}  // namespace qarn::calibration::Calibration::detail
