/*
 * Keeps the six TOF2 values, c0 to c3, dm and the calibration mode, and converts them to and from
 * one line of text. The coefficient c1 is what is stored; A1 and its square are computed from it
 * on each call, and setting A1 rewrites c1. The temperature-compensated record derives from this
 * class and puts its own fields after the text written here, so the field order and the returned
 * rest of the line matter to it too.
 */
#include "constants/tof2/calibration_constants_functional_tof2.hpp"

#include "utilities/constants_text.hpp"

#include <calibration-core/utilities/tof_reciprocal.hpp>

#include <boost/pointer_cast.hpp>

#include <sstream>
#include <utility>
#include <vector>

namespace qarn::calibration::Constants {

// The default c1 is the reciprocal form of A1 = 1, not 1 itself; the calibration mode starts at
// -1.
CalibrationConstantsFunctionalTOF2::CalibrationConstantsFunctionalTOF2()
    : CalibrationConstantsFunctionalTOF2(0.0, tofReciprocal(1.0), 0.0, 0.0, 0.0, -1) {}

CalibrationConstantsFunctionalTOF2::CalibrationConstantsFunctionalTOF2(double c0, double c1, double c2, double c3, double dm)
    : CalibrationConstantsFunctionalTOF2(c0, c1, c2, c3, dm, -1) {}

CalibrationConstantsFunctionalTOF2::CalibrationConstantsFunctionalTOF2(double c0, double c1, double c2, double c3, double dm,
                                                                       int calibMode)
    : c0_(c0), c1_(c1), c2_(c2), c3_(c3), dm_(dm), calibMode_(calibMode) {}

std::unique_ptr<ICloneable> CalibrationConstantsFunctionalTOF2::Clone() const {
  return std::make_unique<CalibrationConstantsFunctionalTOF2>(*this);
}

bool CalibrationConstantsFunctionalTOF2::Equals(ICalibrationConstantsFunctionalPtr const& other) const {
  // The cast asks for the interface, so a derived record with temperature data qualifies too, and
  // just the six shared values are compared.
  auto const tof2 = boost::dynamic_pointer_cast<ICalibrationConstantsFunctionalTOF2>(other);
  if (!tof2) return false;
  using detail::equalWithinTolerance;
  return equalWithinTolerance(GetC0(), tof2->GetC0()) && equalWithinTolerance(GetC1(), tof2->GetC1()) &&
         equalWithinTolerance(GetC2(), tof2->GetC2()) && equalWithinTolerance(GetC3(), tof2->GetC3()) &&
         equalWithinTolerance(GetDM(), tof2->GetDM()) && GetCalibMode() == tof2->GetCalibMode();
}

std::string CalibrationConstantsFunctionalTOF2::ToString() const {
  std::ostringstream os;
  os.precision(15);
  // The value labelled c4 is dm.
  os << "\tCalibrationConstantsFunctionalTOF2[ c0 = " << GetC0() << ", c1 = " << GetC1() << ", c2 = " << GetC2()
     << ", c3 = " << GetC3() << ", c4 = " << GetDM() << ", calibMode = " << GetCalibMode() << "] \n";
  return os.str();
}

double CalibrationConstantsFunctionalTOF2::GetA1Square() const {
  double const c1 = GetC1();
  // Works from c1 directly, without calling GetA1: c1 = 1000 gives 1e12 / 1e6 = 1e6. A c1 of 0
  // gives infinity.
  return 1e12 / (c1 * c1);
}

double CalibrationConstantsFunctionalTOF2::GetA1() const { return tofReciprocal(GetC1()); }

void CalibrationConstantsFunctionalTOF2::SetA1(double const& a1) { SetC1(tofReciprocal(a1)); }

void CalibrationConstantsFunctionalTOF2::SerializeToString(std::string& text) const {
  std::ostringstream os;
  // A double needs at most 17 significant digits to be read back unchanged, so 18 lose nothing.
  os.precision(18);
  os << GetC0() << ' ' << GetC1() << ' ' << GetC2() << ' ' << GetC3() << ' ' << GetDM() << ' ' << GetCalibMode() << ' ';
  text += os.str();
}

ConstantsReadResult CalibrationConstantsFunctionalTOF2::DeserializeFromStringChecked(std::string text) {
  std::istringstream is(text);
  std::vector<double> v(6, 0.0);
  bool complete = detail::readNumbers(is, v);
  int calibMode = 0;
  // The mode is read as a double with the other numbers and converted here. If a number was
  // missing, the conversion is skipped and the mode becomes 0.
  if (complete) complete = detail::truncateToInt(v[5], calibMode);
  SetC0(v[0]);
  SetC1(v[1]);
  SetC2(v[2]);
  SetC3(v[3]);
  SetDM(v[4]);
  calibMode_ = calibMode;
  if (!complete) return {std::move(text), false};
  return {detail::restOfLine(is), true};
}

}  // namespace qarn::calibration::Constants
