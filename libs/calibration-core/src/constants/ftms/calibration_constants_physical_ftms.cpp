#include "constants/ftms/calibration_constants_physical_ftms.hpp"

#include "constants/ftms/ftms_text.hpp"
#include "utilities/constants_text.hpp"

#include <qarn/diag/throw.hpp>

#include <boost/pointer_cast.hpp>

#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace qarn::calibration::Constants {

namespace {

[[noreturn]] void throwUnknownMode(char const* operation, int calibMode) {
  QARN_THROW(std::invalid_argument(std::string("CalibrationConstantsPhysicalFTMS::") + operation +
                                   "(): invalid calibration constants: icr mode unknown. Expected 0..6, but got " +
                                   std::to_string(calibMode)));
}

bool stepOverSizeMinusOne(int calibMode) { return calibMode == 0 || calibMode == 1 || calibMode == 3; }
bool stepOverSize(int calibMode) { return calibMode == 4 || calibMode == 5 || calibMode == 6; }

}  // namespace

CalibrationConstantsPhysicalFTMS::CalibrationConstantsPhysicalFTMS(double frequencyLow, double frequencyWidth, int size)
    : frequencyLow_(frequencyLow), frequencyWidth_(frequencyWidth), size_(size) {}

std::unique_ptr<ICloneable> CalibrationConstantsPhysicalFTMS::Clone() const {
  return std::make_unique<CalibrationConstantsPhysicalFTMS>(*this);
}

double CalibrationConstantsPhysicalFTMS::lowOrigin() const { return GetFTMSRawMode() == 1 ? 0.0 : GetFrequencyLow(); }

double CalibrationConstantsPhysicalFTMS::GetA0() const {
  int const mode = GetCalibMode();
  if (mode == 2) return 0.0;
  if (!stepOverSizeMinusOne(mode) && !stepOverSize(mode)) throwUnknownMode("GetA0", mode);
  return GetFrequencyWidth() + lowOrigin();
}

double CalibrationConstantsPhysicalFTMS::GetA1() const {
  int const mode = GetCalibMode();
  double const n = static_cast<double>(GetSize());
  if (stepOverSizeMinusOne(mode)) return -GetFrequencyWidth() / (n - 1);
  if (stepOverSize(mode)) return -GetFrequencyWidth() / n;
  if (mode == 2) return 1.0;
  throwUnknownMode("GetA1", mode);
}

void CalibrationConstantsPhysicalFTMS::AssimilateIndexOffset(double indexOffset) {
  int const mode = GetCalibMode();
  double const n = static_cast<double>(GetSize());
  if (stepOverSizeMinusOne(mode) || stepOverSize(mode)) {
    double const divisor = stepOverSize(mode) ? n : n - 1;
    SetFrequencyLow(lowOrigin() - (GetFrequencyWidth() * indexOffset) / divisor);
    SetFTMSRawMode(0);
  } else if (mode == 2) {
    SetFrequencyLow(lowOrigin());
  } else {
    throwUnknownMode("AssimilateIndexOffset", mode);
  }
}

void CalibrationConstantsPhysicalFTMS::AdaptRawIndexTransform(double raw, double rawSecond) {
  SetFrequencyLow(raw > rawSecond ? rawSecond : raw);
}

bool CalibrationConstantsPhysicalFTMS::Equals(ICalibrationConstantsPhysicalPtr const& other) const {
  auto const ftms = boost::dynamic_pointer_cast<ICalibrationConstantsPhysicalFTMS>(other);
  if (!ftms) return false;
  return detail::equalWithinTolerance(GetFrequencyLow(), ftms->GetFrequencyLow()) &&
         detail::equalWithinTolerance(GetFrequencyWidth(), ftms->GetFrequencyWidth()) && GetSize() == ftms->GetSize() &&
         GetCalibMode() == ftms->GetCalibMode() && GetFTMSRawMode() == ftms->GetFTMSRawMode();
}

std::string CalibrationConstantsPhysicalFTMS::ToString() const {
  std::ostringstream os;
  os << "\tCalibrationConstantsPhysicalFTMS[ \n";
  os << "\t\tfreq low = " << GetFrequencyLow() << ", freq width = " << GetFrequencyWidth() << ", size = " << GetSize() << "\n";
  os << "\t\tcalib mode = " << GetCalibMode() << ", ftms raw mode = " << GetFTMSRawMode() << "\n";
  os << "\t\ta0 = " << GetA0() << ", a1 = " << GetA1() << "\n";
  os << "\t] \n";
  return os.str();
}

void CalibrationConstantsPhysicalFTMS::SerializeToString(std::string& text) const {
  std::ostringstream os;
  os.precision(18);
  os << GetSize() << ' ' << GetCalibMode() << ' ' << GetFTMSRawMode() << ' ' << GetFrequencyLow() << ' ' << GetFrequencyWidth()
     << ' ';
  text += os.str();
}

ConstantsReadResult CalibrationConstantsPhysicalFTMS::DeserializeFromStringChecked(std::string text) {
  std::istringstream is(text);
  int ints[3] = {0, 0, 0};
  std::vector<double> doubles(2, 0.0);
  bool complete = true;
  for (int& value : ints) {
    if (complete) complete = detail::readInt(is, value);
  }
  if (complete) {
    complete = detail::readNumbers(is, doubles);
  }
  SetSize(ints[0]);
  SetCalibMode(ints[1]);
  SetFTMSRawMode(ints[2]);
  SetFrequencyLow(doubles[0]);
  SetFrequencyWidth(doubles[1]);
  if (!complete) return {std::move(text), false};
  return {detail::restOfLine(is), true};
}

}  // namespace qarn::calibration::Constants
