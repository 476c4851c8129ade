/*
 * Holds one polynomial as a coefficient list, a parent mass and an argument range, and can clone,
 * compare, print and serialise it. Comparison and serialisation go through the interface getters,
 * so they also work with other implementations of ICalibrationPolynomialSimple. The member
 * SerializeToString delegates to the free function, which keeps the text format in one place.
 */
#include <calibration-core/transformation/zelt/calibration_polynomial_simple.hpp>

#include <calibration-core/utilities/serialize_vector.hpp>

#include "utilities/constants_text.hpp"

#include <sstream>

namespace qarn::calibration::Transformation {

CalibrationPolynomialSimple::CalibrationPolynomialSimple(std::vector<double> coefficients, double parentMass, double minArg,
                                                         double maxArg)
    : coefficients_(std::move(coefficients)), parentMass_(parentMass), minArg_(minArg), maxArg_(maxArg) {}

std::unique_ptr<ICloneable> CalibrationPolynomialSimple::Clone() const {
  return std::make_unique<CalibrationPolynomialSimple>(*this);
}

// Passing the object's own list back in is a no-op.
void CalibrationPolynomialSimple::SetPolynomialCoefficients(std::vector<double> const& coefficients) {
  if (&coefficients == &coefficients_) return;
  coefficients_ = coefficients;
}

// An empty pointer or a polynomial without the simple interface compares as unequal. Range and
// parent mass may differ within the tolerance, but the coefficients must match exactly.
bool CalibrationPolynomialSimple::Equals(boost::shared_ptr<ICalibrationPolynomial> const& other) const {
  auto const* simple = dynamic_cast<ICalibrationPolynomialSimple const*>(other.get());
  if (simple == nullptr) return false;
  using detail::equalWithinTolerance;
  if (!equalWithinTolerance(GetMinArg(), simple->GetMinArg()) || !equalWithinTolerance(GetMaxArg(), simple->GetMaxArg()) ||
      !equalWithinTolerance(GetParentMass(), simple->GetParentMass())) {
    return false;
  }
  return detail::exactlyEqual(coefficients_, simple->GetPolynomialCoefficients());
}

std::string CalibrationPolynomialSimple::ToString() const {
  std::ostringstream os;
  os << "\t\t\tCalibrationPolynomialSimple[ " << std::endl;
  os << "\t\t\t\tcoefficients = (";
  for (double c : coefficients_) os << c << ",";
  os << ") " << std::endl;
  os << "\t\t\t\tparent mass = " << parentMass_ << std::endl;
  os << "\t\t\t\tArg range = [" << minArg_ << "," << maxArg_ << "]" << std::endl;
  os << "\t\t\t]" << std::endl;
  return os.str();
}

// Appends to text and keeps what is already there.
void CalibrationPolynomialSimple::SerializeToString(std::string& text) const {
  std::ostringstream os;
  SerializePolynomialSimple(*this, os);
  text += os.str();
}

// Writes the type tag, the coefficients, the parent mass and the range, in that order. The last
// number is followed by a space too, so another record can be appended directly.
void SerializePolynomialSimple(ICalibrationPolynomialSimple const& polynomial, std::ostream& os) {
  os << "V1.0CCalibPolynomial ";
  SerializeVector(polynomial.GetPolynomialCoefficients(), os);
  os << polynomial.GetParentMass() << ' ' << polynomial.GetMinArg() << ' ' << polynomial.GetMaxArg() << ' ';
}

}  // namespace qarn::calibration::Transformation
