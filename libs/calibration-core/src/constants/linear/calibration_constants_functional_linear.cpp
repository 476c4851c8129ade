/*
 * Holds the two coefficients of a linear function with a calibration mode, and compares, prints,
 * writes and reads them. The linear holder stores the coefficients, and both the C and the A
 * accessors work on it. The mode stays outside the text, so a reader has to get it from elsewhere.
 */
#include "constants/linear/calibration_constants_functional_linear.hpp"

#include "utilities/constants_text.hpp"

#include <boost/pointer_cast.hpp>

#include <sstream>
#include <utility>
#include <vector>

namespace qarn::calibration::Constants {

CalibrationConstantsFunctionalLinear::CalibrationConstantsFunctionalLinear(double c0, double c1)
    : CalibrationConstantsFunctionalLinear(c0, c1, -1) {}

CalibrationConstantsFunctionalLinear::CalibrationConstantsFunctionalLinear(double c0, double c1, int calibMode)
    : LinearFunctionalConstants(c0, c1), calibMode_(calibMode) {}

std::unique_ptr<ICloneable> CalibrationConstantsFunctionalLinear::Clone() const {
  return std::make_unique<CalibrationConstantsFunctionalLinear>(*this);
}

// The mode counts here but is not in the text: a record with mode 3, written and read into a
// default record, compares unequal until the mode is set to 3 as well.
bool CalibrationConstantsFunctionalLinear::Equals(ICalibrationConstantsFunctionalPtr const& other) const {
  auto const linear = boost::dynamic_pointer_cast<ICalibrationConstantsFunctionalLinear>(other);
  if (!linear) return false;
  return detail::equalWithinTolerance(GetC0(), linear->GetC0()) && detail::equalWithinTolerance(GetC1(), linear->GetC1()) &&
         GetCalibMode() == linear->GetCalibMode();
}

std::string CalibrationConstantsFunctionalLinear::ToString() const {
  std::ostringstream os;
  os << "\tCalibrationConstantsFunctionalLinear[ c0 = " << GetC0() << ", c1 = " << GetC1() << ", calibMode = " << GetCalibMode()
     << "] \n";
  return os.str();
}

void CalibrationConstantsFunctionalLinear::SerializeToString(std::string& text) const {
  std::ostringstream os;
  os.precision(18);
  os << GetA0() << ' ' << GetA1() << ' ';
  text += os.str();
}

ConstantsReadResult CalibrationConstantsFunctionalLinear::DeserializeFromStringChecked(std::string text) {
  // The stream works on its own copy, so `text` is still whole when a failed read hands it back.
  std::istringstream is(text);
  std::vector<double> v(2, 0.0);
  bool const complete = detail::readNumbers(is, v);
  // Assigned before the check, so a failed read also replaces the old coefficients.
  SetA0(v[0]);
  SetA1(v[1]);
  if (!complete) return {std::move(text), false};
  return {detail::restOfLine(is), true};
}

}  // namespace qarn::calibration::Constants
