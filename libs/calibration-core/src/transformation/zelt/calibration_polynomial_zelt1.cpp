/*
 * Keeps a set of ZELT coefficients valid for a calibration parent mass and derives from it the
 * polynomial for the current parent mass. InitInternalData performs that derivation, so it has to
 * run after the ZELT coefficients or either mass change. Copying and comparing deal with the
 * inputs and leave the derived polynomial out, and the text serialisation carries no data.
 */
#include <calibration-core/transformation/zelt/calibration_polynomial_zelt1.hpp>

#include "utilities/constants_text.hpp"

#include <cmath>
#include <sstream>

namespace qarn::calibration::Transformation {

// The derived polynomialCoefficients_ is not carried over, so a copy or clone needs
// InitInternalData before its polynomial can be used.
CalibrationPolynomialZELT1::CalibrationPolynomialZELT1(CalibrationPolynomialZELT1 const& other)
    : ICloneable(),
      ICalibrationPolynomial(),
      ICalibrationPolynomialSimple(),
      ICalibrationPolynomialZELT(),
      ICalibrationPolynomialZELT1(),
      ICalibrationSerializationConstants(),
      ICalibrationDeserializationConstants(),
      zeltCoefficients_(other.zeltCoefficients_),
      parentMassCalib_(other.parentMassCalib_),
      minCalibTime_(other.minCalibTime_),
      maxCalibTime_(other.maxCalibTime_),
      minIndex_(other.minIndex_),
      maxIndex_(other.maxIndex_),
      ignoreIndexBounds_(other.ignoreIndexBounds_),
      timeCorr_(other.timeCorr_),
      timeZELT_(other.timeZELT_),
      parentMass_(other.parentMass_) {}

std::unique_ptr<ICloneable> CalibrationPolynomialZELT1::Clone() const {
  return std::make_unique<CalibrationPolynomialZELT1>(*this);
}

// Replaces the derived polynomial directly; the next successful InitInternalData overwrites it.
void CalibrationPolynomialZELT1::SetPolynomialCoefficients(std::vector<double> const& coefficients) {
  if (&coefficients == &polynomialCoefficients_) return;
  polynomialCoefficients_ = coefficients;
}

void CalibrationPolynomialZELT1::SetZELTCoefficients(std::vector<double> const& coefficients) {
  if (&coefficients == &zeltCoefficients_) return;
  zeltCoefficients_ = coefficients;
}

// Coefficient i becomes z_i * (pm / pmCalib) * (pmCalib / pm)^(i/4). For pmCalib = 100 and pm =
// 1600, s starts at 16 and q is 0.5, so the first factors are 16, 8, 4 and 2, and the factor for i
// = 4 is 1.
void CalibrationPolynomialZELT1::InitInternalData() {
  double const pm = parentMass_;
  double const pmCalib = parentMassCalib_;
  // Both masses serve as divisors. Written as a negated comparison, the test also rejects NaN; on
  // return the earlier polynomial stays in place.
  if (!(pm > 1e-12) || !(pmCalib > 1e-12)) return;
  // Two square roots give the fourth root of the mass ratio, the step from one coefficient to the
  // next.
  double const q = std::sqrt(std::sqrt(std::fabs(pmCalib / pm)));
  polynomialCoefficients_.resize(zeltCoefficients_.size());
  double s = std::fabs(pm / pmCalib);
  for (std::size_t i = 0; i < zeltCoefficients_.size(); ++i) {
    polynomialCoefficients_[i] = zeltCoefficients_[i] * s;
    s *= q;
  }
}

// Compares coefficients, index bounds and the ignore flag exactly, and the real-valued settings
// within the tolerance. The derived polynomial is not compared, so two objects can be equal
// although only one has been initialised. An empty pointer gives false.
bool CalibrationPolynomialZELT1::Equals(boost::shared_ptr<ICalibrationPolynomial> const& other) const {
  auto const* zelt1 = dynamic_cast<ICalibrationPolynomialZELT1 const*>(other.get());
  if (zelt1 == nullptr) return false;
  using detail::equalWithinTolerance;
  return detail::exactlyEqual(zeltCoefficients_, zelt1->GetZELTCoefficients()) &&
         equalWithinTolerance(GetParentMassCalib(), zelt1->GetParentMassCalib()) &&
         equalWithinTolerance(GetTimeCorr(), zelt1->GetTimeCorr()) &&
         equalWithinTolerance(GetTimeZELT(), zelt1->GetTimeZELT()) && GetMinIndex() == zelt1->GetMinIndex() &&
         GetMaxIndex() == zelt1->GetMaxIndex() && equalWithinTolerance(GetMinCalibTime(), zelt1->GetMinCalibTime()) &&
         equalWithinTolerance(GetMaxCalibTime(), zelt1->GetMaxCalibTime()) &&
         GetIgnoreIndexBounds() == zelt1->GetIgnoreIndexBounds() &&
         equalWithinTolerance(GetParentMass(), zelt1->GetParentMass()) &&
         equalWithinTolerance(GetMinArg(), zelt1->GetMinArg()) && equalWithinTolerance(GetMaxArg(), zelt1->GetMaxArg());
}

std::string CalibrationPolynomialZELT1::ToString() const {
  std::ostringstream os;
  os << "CalibrationPolynomialZELT1[ " << std::endl;
  os << "\t\tPolynomial coefficients[";
  for (double c : polynomialCoefficients_) os << c << ",";
  os << "]" << std::endl;
  os << "\t\tZELT coefficients[";
  for (double c : zeltCoefficients_) os << c << ",";
  os << "] " << std::endl;
  os << "\t\tCalibration parent mass = " << parentMassCalib_ << ", calib time range = [" << minCalibTime_ << ","
     << maxCalibTime_ << "]" << std::endl;
  os << "\t\tidx range = [" << minIndex_ << "," << maxIndex_ << "] ignore? " << (ignoreIndexBounds_ ? "yes" : "no")
     << std::endl;
  os << "\t\tparent mass = " << parentMass_ << ", correction time  = " << timeCorr_ << ", zelt time = " << timeZELT_
     << std::endl;
  os << "\t]" << std::endl;
  return os.str();
}

// Adds nothing to text. The reader below matches this: it takes nothing from its input and hands
// the text back whole.
void CalibrationPolynomialZELT1::SerializeToString(std::string&) const {}

ConstantsReadResult CalibrationPolynomialZELT1::DeserializeFromStringChecked(std::string text) {
  return ConstantsReadResult{std::move(text), true};
}

}  // namespace qarn::calibration::Transformation
