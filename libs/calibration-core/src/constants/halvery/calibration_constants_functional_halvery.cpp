/*
 * Holds the coefficients c0, c1 and c2 with a calibration mode, and compares, prints, writes and
 * reads them. The numbers live in the quadratic holder, so the C and A accessors reach the same
 * storage and only the mode is kept here. The text has no names or markers, so reader and writer
 * must keep the same order.
 */
#include "constants/halvery/calibration_constants_functional_halvery.hpp"

#include "utilities/constants_text.hpp"

#include <boost/pointer_cast.hpp>

#include <sstream>
#include <utility>
#include <vector>

namespace qarn::calibration::Constants {

CalibrationConstantsFunctionalHalvery::CalibrationConstantsFunctionalHalvery(double c0, double c1)
    : CalibrationConstantsFunctionalHalvery(c0, c1, 0.0, -1) {}

CalibrationConstantsFunctionalHalvery::CalibrationConstantsFunctionalHalvery(double c0, double c1, double c2)
    : CalibrationConstantsFunctionalHalvery(c0, c1, c2, -1) {}

// The quadratic holder is a virtual base: a class derived from this one must initialise it itself,
// or it starts at 0, 1, 0.
CalibrationConstantsFunctionalHalvery::CalibrationConstantsFunctionalHalvery(double c0, double c1, double c2, int calibMode)
    : QuadraticFunctionalConstants(c0, c1, c2), calibMode_(calibMode) {}

std::unique_ptr<ICloneable> CalibrationConstantsFunctionalHalvery::Clone() const {
  return std::make_unique<CalibrationConstantsFunctionalHalvery>(*this);
}

bool CalibrationConstantsFunctionalHalvery::Equals(ICalibrationConstantsFunctionalPtr const& other) const {
  auto const trap = boost::dynamic_pointer_cast<ICalibrationConstantsFunctionalHalvery>(other);
  if (!trap) return false;
  return GetC0() == trap->GetC0() && GetC1() == trap->GetC1() && GetC2() == trap->GetC2() &&
         GetCalibMode() == trap->GetCalibMode();
}

std::string CalibrationConstantsFunctionalHalvery::ToString() const {
  std::ostringstream os;
  os << "\tCalibrationConstantsFunctionalHalvery[ c0 = " << GetC0() << ", c1 = " << GetC1() << ", c2 = " << GetC2()
     << ", calibMode = " << GetCalibMode() << "] \n";
  return os.str();
}

void CalibrationConstantsFunctionalHalvery::SerializeToString(std::string& text) const {
  std::ostringstream os;
  // 17 significant digits identify a double, so 18 lose nothing, which the exact comparison in
  // Equals depends on.
  os.precision(18);
  os << GetA0() << ' ' << GetA1() << ' ' << GetA2() << ' ';
  text += os.str();
}

ConstantsReadResult CalibrationConstantsFunctionalHalvery::DeserializeFromStringChecked(std::string text) {
  std::istringstream is(text);
  // Starting from zeros gives unread values their 0: "1.5 x 2" leaves c0 = 1.5 and c1 = c2 = 0.
  std::vector<double> v(3, 0.0);
  bool const complete = detail::readNumbers(is, v);
  SetA0(v[0]);
  SetA1(v[1]);
  SetA2(v[2]);
  if (!complete) return {std::move(text), false};
  return {detail::restOfLine(is), true};
}

}  // namespace qarn::calibration::Constants
