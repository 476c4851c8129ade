#include <calibrator-ami-reader/status_helpers.hpp>

namespace qarn::io::ami_reader {

bool ComparePolarity(EPolarity a, EPolarity b) { return b == ePolarityEither || a == b || a == ePolarityEither; }

bool CompareDescriptionID(std::int32_t a, std::int32_t b) { return a == 6 ? b == 6 : b != 6; }

std::string ExpandCalibrationMode(CDAMethodMSRecalibrationParams::ECalibrationModes mode) {
  switch (static_cast<std::int32_t>(mode)) {
    case 0:
    case 11:
      return "Linear";
    case 1:
    case 10:
      return "Quadratic";
    case 2:
      return "HPC Calibration";
    case 3:
      return "SCC Calibration";
    case 4:
      return "Single Point Correction";
    case 5:
      return "Enhanced Quadratic";
    case 6:
      return "Enhanced Cubic";
    case 7:
      return "Enhanced Cubic Correction";
    case 8:
      return "Offset Correction";
    case 9:
      return "Linear Correction";
    case 100:
      return "Lock Mass";
    default:
      return "unknown";
  }
}

std::string ExpandCalibrationMode(unsigned int mode) {
  switch (mode) {
    case 0:
    case 4:
      return "Linear";
    case 1:
      return "Quadratic";
    case 2:
      return "HPC Calibration";
    case 5:
      return "Single Point";
    case 25:
      return "SCC Calibration";
    default:
      return "unknown";
  }
}

std::string SpecialRightAlignedFormat(std::string const& text, int width) {
  // The length as a 32-bit signed number, and the difference in 64 bits so that no width overflows.
  auto const length = static_cast<std::int32_t>(text.size());
  bool const minus = !text.empty() && text.front() == '-';
  if (length > width || (length == width && !minus)) return text;
  std::int64_t const blanks = 2 * (static_cast<std::int64_t>(width) - length) + (minus ? 1 : 0);
  return std::string(static_cast<std::size_t>(blanks), ' ') + text;
}

}  // namespace qarn::io::ami_reader
