/*
 * Holds c0, c1, c2 and a calibration mode for a time-of-flight calibration and presents them as
 * quadratic coefficients. Only the C values are stored; A1 is the scaled reciprocal of c1,
 * converted in both directions on each access, so the two views cannot drift apart. Writer and
 * reader share one fixed order of four numbers, the mode last.
 */
#include "constants/tof/calibration_constants_functional_tof1.hpp"

#include "utilities/constants_text.hpp"

#include <calibration-core/utilities/remembered_cast.hpp>
#include <calibration-core/utilities/tof_reciprocal.hpp>

#include <boost/pointer_cast.hpp>

#include <sstream>
#include <utility>
#include <vector>

namespace qarn::calibration::Constants {

CalibrationConstantsFunctionalTOF1::CalibrationConstantsFunctionalTOF1() : CalibrationConstantsFunctionalTOF1(0.0, 1e12, 0.0, -1) {}

CalibrationConstantsFunctionalTOF1::CalibrationConstantsFunctionalTOF1(double c0, double c1, double c2)
    : CalibrationConstantsFunctionalTOF1(c0, c1, c2, -1) {}

CalibrationConstantsFunctionalTOF1::CalibrationConstantsFunctionalTOF1(double c0, double c1, double c2, int calibMode)
    : c0_(c0), c1_(c1), c2_(c2), calibMode_(calibMode) {}

std::unique_ptr<ICloneable> CalibrationConstantsFunctionalTOF1::Clone() const {
  return std::make_unique<CalibrationConstantsFunctionalTOF1>(*this);
}

// Only the TOF1 part is weighed: temperatures or correction factors that `other` may carry do not
// affect the result.
bool CalibrationConstantsFunctionalTOF1::Equals(ICalibrationConstantsFunctionalPtr const& other) const {
  auto const tof1 = rememberedPointerCast<ICalibrationConstantsFunctionalTOF1>(other);
  if (!tof1) return false;
  return detail::equalWithinTolerance(GetC0(), tof1->GetC0()) && detail::equalWithinTolerance(GetC1(), tof1->GetC1()) &&
         detail::equalWithinTolerance(GetC2(), tof1->GetC2()) && GetCalibMode() == tof1->GetCalibMode();
}

std::string CalibrationConstantsFunctionalTOF1::ToString() const {
  std::ostringstream os;
  os << "\tCalibrationConstantsFunctionalTOF1[ c0 = " << GetC0() << ", c1 = " << GetC1() << ", c2 = " << GetC2()
     << ", calibMode = " << GetCalibMode() << " (corresponding to a1 = " << GetA1() << ")] \n";
  return os.str();
}

double CalibrationConstantsFunctionalTOF1::GetA1() const { return tofReciprocal(GetC1()); }

// Stores the matching c1, not a1 itself: a1 = 4 becomes c1 = 2.5e11. Reading A1 back divides again
// and may differ in the last digits.
void CalibrationConstantsFunctionalTOF1::SetA1(double const& a1) { SetC1(tofReciprocal(a1)); }

// With c1 = 1e6 this returns 1, while A1 is 1e6 and its square 1e12; the two must not be
// interchanged.
double CalibrationConstantsFunctionalTOF1::GetA1Square() const {
  double const c1 = GetC1();
  return 1e12 / (c1 * c1);
}

void CalibrationConstantsFunctionalTOF1::SerializeToString(std::string& text) const {
  std::ostringstream os;
  os.precision(18);
  os << GetC0() << ' ' << GetC1() << ' ' << GetC2() << ' ' << GetCalibMode() << ' ';
  text += os.str();
}

ConstantsReadResult CalibrationConstantsFunctionalTOF1::DeserializeFromStringChecked(std::string text) {
  std::istringstream is(text);
  std::vector<double> v(4, 0.0);
  bool complete = detail::readNumbers(is, v);
  int calibMode = 0;
  // The mode is converted only when all four numbers were read; 2.9 becomes 2 and -1.5 becomes -1.
  // A mode that does not convert marks the read incomplete, while c0, c1 and c2 still take the
  // values read.
  if (complete) complete = detail::truncateToInt(v[3], calibMode);
  SetC0(v[0]);
  SetC1(v[1]);
  SetC2(v[2]);
  calibMode_ = calibMode;
  if (!complete) return {std::move(text), false};
  return {detail::restOfLine(is), true};
}

}  // namespace qarn::calibration::Constants
