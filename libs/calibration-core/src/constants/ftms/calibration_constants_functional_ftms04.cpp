#include "constants/ftms/calibration_constants_functional_ftms04.hpp"

#include "constants/ftms/ftms_text.hpp"
#include "utilities/constants_text.hpp"

#include <qarn/diag/throw.hpp>

#include <boost/pointer_cast.hpp>

#include <sstream>
#include <stdexcept>
#include <utility>
#include <vector>

namespace qarn::calibration::Constants {

CalibrationConstantsFunctionalFTMS04::CalibrationConstantsFunctionalFTMS04(double beta, double frequencyHigh)
    : CalibrationConstantsFunctionalFTMS04(beta, frequencyHigh, 0, 0) {}

CalibrationConstantsFunctionalFTMS04::CalibrationConstantsFunctionalFTMS04(double beta, double frequencyHigh, int calibMode)
    : CalibrationConstantsFunctionalFTMS04(beta, frequencyHigh, calibMode, 0) {}

CalibrationConstantsFunctionalFTMS04::CalibrationConstantsFunctionalFTMS04(double beta, double frequencyHigh, int calibMode,
                                                                           int rawMode)
    : LinearFunctionalConstants(-beta, frequencyHigh), rawMode_(rawMode), calibMode_(calibMode) {}

std::unique_ptr<ICloneable> CalibrationConstantsFunctionalFTMS04::Clone() const {
  return std::make_unique<CalibrationConstantsFunctionalFTMS04>(*this);
}

void CalibrationConstantsFunctionalFTMS04::SetCalibMode(int const& calibMode) {
  if (calibMode != 0 && calibMode != 4) {
    QARN_THROW(std::invalid_argument("CalibrationConstantsFunctionalFTMS04::SetCalibMode: Invalid FTMS mode: 0 or 4 are possible"));
  }
  calibMode_ = calibMode;
}

bool CalibrationConstantsFunctionalFTMS04::Equals(ICalibrationConstantsFunctionalPtr const& other) const {
  auto const ftms = boost::dynamic_pointer_cast<ICalibrationConstantsFunctionalFTMS04>(other);
  if (!ftms) return false;
  return detail::equalWithinTolerance(GetBeta(), ftms->GetBeta()) &&
         detail::equalWithinTolerance(GetFrequencyHigh(), ftms->GetFrequencyHigh()) &&
         GetCalibMode() == ftms->GetCalibMode() && GetFTMSRawMode() == ftms->GetFTMSRawMode();
}

std::string CalibrationConstantsFunctionalFTMS04::ToString() const {
  std::ostringstream os;
  os << "\tCalibrationConstantsFunctionalFTMS04[ \n";
  os << "\t\tbeta = " << GetBeta() << ", freq high = " << GetFrequencyHigh() << ", calib mode = " << GetCalibMode()
     << ", ftms raw mode = " << GetFTMSRawMode() << "\n";
  os << "\t] \n";
  return os.str();
}

void CalibrationConstantsFunctionalFTMS04::SerializeToString(std::string& text) const {
  std::ostringstream os;
  os.precision(18);
  os << 0.0 << ' ' << GetBeta() << ' ' << GetFrequencyHigh() << ' ' << false << ' ';
  text += os.str();
}

ConstantsReadResult CalibrationConstantsFunctionalFTMS04::DeserializeFromStringChecked(std::string text) {
  std::istringstream is(text);
  std::vector<double> v(3, 0.0);  // alpha place, beta, frequency high
  bool complete = detail::readNumbers(is, v);
  int tiltPlace = 0;
  if (complete) complete = detail::readInt(is, tiltPlace);
  SetBeta(v[1]);
  SetFrequencyHigh(v[2]);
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
