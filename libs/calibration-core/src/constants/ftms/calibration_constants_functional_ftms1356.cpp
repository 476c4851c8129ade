#include "constants/ftms/calibration_constants_functional_ftms1356.hpp"

#include "constants/ftms/ftms_text.hpp"
#include "utilities/constants_text.hpp"

#include <qarn/diag/throw.hpp>

#include <boost/pointer_cast.hpp>

#include <sstream>
#include <stdexcept>
#include <utility>
#include <vector>

namespace qarn::calibration::Constants {

namespace {

bool isFTMS1356Mode(int calibMode) { return calibMode == 1 || calibMode == 3 || calibMode == 5 || calibMode == 6; }

}  // namespace

CalibrationConstantsFunctionalFTMS1356::CalibrationConstantsFunctionalFTMS1356() { SetTilt(false); }

CalibrationConstantsFunctionalFTMS1356::CalibrationConstantsFunctionalFTMS1356(double alpha, double beta, double frequencyHigh,
                                                                               int calibMode)
    : CalibrationConstantsFunctionalFTMS1356(alpha, beta, frequencyHigh, calibMode, 0) {}

CalibrationConstantsFunctionalFTMS1356::CalibrationConstantsFunctionalFTMS1356(double alpha, double beta, double frequencyHigh,
                                                                               int calibMode, int rawMode)
    : QuadraticFunctionalConstants(beta, frequencyHigh, alpha), rawMode_(rawMode), calibMode_(calibMode) {
  if (!isFTMS1356Mode(calibMode)) {
    QARN_THROW(std::invalid_argument("CalibrationConstantsFunctionalFTMS1356 c'tor: Invalid FTMS Mode: 1, 3, 5 and 6 are valid"));
  }
  SetTilt(calibMode == 3 || calibMode == 6);
}

std::unique_ptr<ICloneable> CalibrationConstantsFunctionalFTMS1356::Clone() const {
  return std::make_unique<CalibrationConstantsFunctionalFTMS1356>(*this);
}

void CalibrationConstantsFunctionalFTMS1356::SetCalibMode(int const& calibMode) {
  if (!isFTMS1356Mode(calibMode)) {
    QARN_THROW(std::invalid_argument(
        "CalibrationConstantsFunctionalFTMS1356::SetCalibMode: Invalid FTMS Mode: 1, 3, 5 and 6 are valid"));
  }
  calibMode_ = calibMode;
}

bool CalibrationConstantsFunctionalFTMS1356::Equals(ICalibrationConstantsFunctionalPtr const& other) const {
  auto const ftms = boost::dynamic_pointer_cast<ICalibrationConstantsFunctionalFTMS1356>(other);
  if (!ftms) return false;
  return detail::equalWithinTolerance(ftms->GetAlpha(), GetAlpha()) && detail::equalWithinTolerance(ftms->GetBeta(), GetBeta()) &&
         detail::equalWithinTolerance(ftms->GetFrequencyHigh(), GetFrequencyHigh()) &&
         ftms->GetFTMSRawMode() == GetFTMSRawMode() && ftms->GetCalibMode() == GetCalibMode() && ftms->GetTilt() == GetTilt();
}

std::string CalibrationConstantsFunctionalFTMS1356::ToString() const {
  // As the record has always written it: no line break between the values and the closing bracket.
  std::ostringstream os;
  os << "\tCalibrationConstantsFunctionalFTMS1356[ \n";
  os << "\t\talpha = " << GetAlpha() << ", beta = " << GetBeta() << ", freq high = " << GetFrequencyHigh()
     << ", calib mode = " << GetCalibMode() << ", ftms raw mode = " << GetFTMSRawMode();
  os << "\t] \n";
  return os.str();
}

void CalibrationConstantsFunctionalFTMS1356::SerializeToString(std::string& text) const {
  // 18 significant digits, as every other record: the frequencies need them to round-trip.
  std::ostringstream os;
  os.precision(18);
  os << GetAlpha() << ' ' << GetBeta() << ' ' << GetFrequencyHigh() << ' ' << (GetTilt() ? 1 : 0) << ' ';
  text += os.str();
}

ConstantsReadResult CalibrationConstantsFunctionalFTMS1356::DeserializeFromStringChecked(std::string text) {
  std::istringstream is(text);
  std::vector<double> v(3, 0.0);  // alpha, beta, frequency high
  bool complete = detail::readNumbers(is, v);
  int tiltWord = 0;
  if (complete) complete = detail::readInt(is, tiltWord);
  SetAlpha(v[0]);
  SetBeta(v[1]);
  SetFrequencyHigh(v[2]);
  SetTilt(tiltWord == 1);
  if (!complete) return {std::move(text), false};

  std::string rest = detail::restOfLine(is);
  int calibMode = 0;
  int rawMode = 0;
  if (!detail::peekPhysicalModes(rest, calibMode, rawMode)) return {std::move(rest), false};
  SetCalibMode(calibMode);
  SetFTMSRawMode(rawMode);
  return {std::move(rest), true};
}

}  // namespace qarn::calibration::Constants
