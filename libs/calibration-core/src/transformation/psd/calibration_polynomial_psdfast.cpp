/*
 * Derives the coefficients of a PSD polynomial from two equally long lists, SPC and OCP, together
 * with the segment voltage and the parent and calibration masses. The result is cached in
 * coefficients_; the constructor fills it and the setters here renew it through refresh().
 * Comparison, description and text output read that cache, while GetPolynomialCoefficients
 * computes afresh.
 */
#include <calibration-core/transformation/psd/calibration_polynomial_psdfast.hpp>

#include <calibration-core/utilities/serialize_vector.hpp>

#include "utilities/constants_text.hpp"

#include <qarn/diag/throw.hpp>

#include <cmath>
#include <sstream>
#include <stdexcept>

namespace qarn::calibration::Transformation {

namespace {

void writeList(std::ostream& os, std::vector<double> const& values) {
  for (double v : values) os << v << ",";
}

}  // namespace

CalibrationPolynomialPSDFAST::CalibrationPolynomialPSDFAST(std::vector<double> spc, std::vector<double> ocp, double uRefFull,
                                                           double uSegment, double parentMass, double calibMass, double minArg,
                                                           double maxArg)
    : parentMass_(parentMass),
      minArg_(minArg),
      maxArg_(maxArg),
      spc_(std::move(spc)),
      ocp_(std::move(ocp)),
      calibMass_(calibMass),
      uRefFull_(uRefFull),
      uSegment_(uSegment) {
  // Runs in the body because it reads the members set above; lists of different length make the
  // construction throw.
  ComputePolynomialCoefficients(coefficients_);
}

// Without a given argument range both bounds are 0.
CalibrationPolynomialPSDFAST::CalibrationPolynomialPSDFAST(std::vector<double> spc, std::vector<double> ocp, double uRefFull,
                                                           double uSegment, double parentMass, double calibMass)
    : CalibrationPolynomialPSDFAST(std::move(spc), std::move(ocp), uRefFull, uSegment, parentMass, calibMass, 0.0, 0.0) {}

std::unique_ptr<ICloneable> CalibrationPolynomialPSDFAST::Clone() const {
  return std::make_unique<CalibrationPolynomialPSDFAST>(*this);
}

// Coefficient i is x * spc[i] * (parentMass / calibMass)^(1 - i/2), where x is the segment value
// plus a thousandth of the OCP sum. The length check comes before the clear, so a mismatch leaves
// the output vector as it was.
void CalibrationPolynomialPSDFAST::ComputePolynomialCoefficients(std::vector<double>& coefficients) const {
  std::size_t const n = spc_.size();
  if (ocp_.size() != n) {
    QARN_THROW(std::invalid_argument(
        "CalibrationPolynomialPSDFAST::ComputePolynomialCoefficients: Number of SPC and OCP coefficients differ"));
  }
  coefficients.clear();
  coefficients.reserve(n);
  if (n == 0) return;
  double s = 0.0;
  // The OCP list is a polynomial in the square root of 1000 * uSegment_. With uSegment_ = 0.4 and
  // OCP {1, 0.5}, s = 1 + 0.5 * 20 = 11 and x = 0.011 + 0.4 = 0.411.
  for (std::size_t i = 0; i < n; ++i) s += ocp_[i] * std::pow(1000.0 * uSegment_, 0.5 * static_cast<double>(i));
  double const x = s * 0.001 + uSegment_;
  for (std::size_t i = 0; i < n; ++i) {
    // The mass ratio loses half a power per index: a ratio of 4 scales coefficients 0, 1, 2 and 3
    // by 4, 2, 1 and 0.5.
    coefficients.push_back((x * spc_[i]) * std::pow(parentMass_ / calibMass_, 1.0 - 0.5 * static_cast<double>(i)));
  }
}

std::vector<double> CalibrationPolynomialPSDFAST::GetPolynomialCoefficients() const {
  std::vector<double> coefficients;
  ComputePolynomialCoefficients(coefficients);
  return coefficients;
}

void CalibrationPolynomialPSDFAST::refresh() {
  // Lets the two lists change length one after the other: after the first setter the old
  // coefficients stay, and the second setter renews them. In between, GetPolynomialCoefficients
  // throws.
  if (spc_.size() != ocp_.size()) return;
  std::vector<double> coefficients;
  ComputePolynomialCoefficients(coefficients);
  // The swap comes last, so an exception during the computation keeps the previous cache.
  coefficients_.swap(coefficients);
}

void CalibrationPolynomialPSDFAST::SetParentMass(double const& parentMass) {
  parentMass_ = parentMass;
  refresh();
}

void CalibrationPolynomialPSDFAST::SetUSegment(double const& value) {
  uSegment_ = value;
  refresh();
}

void CalibrationPolynomialPSDFAST::SetSPCCoefficients(std::vector<double> const& coefficients) {
  // The caller may pass this object's own list; the copy is then skipped, but the refresh still
  // runs.
  if (&coefficients != &spc_) spc_ = coefficients;
  refresh();
}

void CalibrationPolynomialPSDFAST::SetOCPCoefficients(std::vector<double> const& coefficients) {
  if (&coefficients != &ocp_) ocp_ = coefficients;
  refresh();
}

void CalibrationPolynomialPSDFAST::SetCalibMass(double const& mass) {
  calibMass_ = mass;
  refresh();
}

bool CalibrationPolynomialPSDFAST::Equals(boost::shared_ptr<ICalibrationPolynomial> const& other) const {
  // A null pointer gives a null cast result and so compares unequal.
  auto const* fast = dynamic_cast<ICalibrationPolynomialPSDFAST const*>(other.get());
  if (fast == nullptr) return false;
  // The comparison is exact, without tolerance; a NaN in one of these five numbers makes even an
  // object unequal to itself.
  if (!(GetParentMass() == fast->GetParentMass()) || !(GetMinArg() == fast->GetMinArg()) ||
      !(GetMaxArg() == fast->GetMaxArg()) || !(GetURefFull() == fast->GetURefFull()) ||
      !(GetUSegment() == fast->GetUSegment()) || GetPSDMode() != fast->GetPSDMode()) {
    return false;
  }
  bool const sameCoefficients = detail::exactlyEqual(coefficients_, fast->GetPolynomialCoefficients());
  bool const sameSpc = detail::exactlyEqual(spc_, fast->GetSPCCoefficients());
  bool const sameOcp = detail::exactlyEqual(ocp_, fast->GetOCPCoefficients());
  return sameCoefficients && sameSpc && sameOcp;
}

std::string CalibrationPolynomialPSDFAST::ToString() const {
  std::ostringstream os;
  os << "CalibrationPolynomialPSDFAST[ \n";
  os << "\t\tPolynomial coefficients[";
  writeList(os, coefficients_);
  os << "]\n";
  os << "\t\tSPC coefficients[";
  writeList(os, spc_);
  os << "] \n";
  os << "\t\tOCP coefficients[";
  writeList(os, ocp_);
  os << "] \n";
  os << "\t\tCalibration mass = " << calibMass_ << ", parent mass = " << parentMass_ << "\n";
  os << "\t\tURefFull = " << uRefFull_ << ", USegment = " << uSegment_ << "\n";
  os << "\t\tminArg = " << minArg_ << ", maxArg = " << maxArg_ << "\n";
  os << "\t]\n";
  return os.str();
}

void CalibrationPolynomialPSDFAST::SerializeToString(std::string& text) const {
  std::ostringstream os;
  os.precision(18);
  // The order is part of the format: six numbers, then the derived coefficients, an empty list,
  // SPC and OCP.
  os << uRefFull_ << ' ' << uSegment_ << ' ' << parentMass_ << ' ' << calibMass_ << ' ' << minArg_ << ' ' << maxArg_ << ' ';
  // 18 significant digits, as everywhere else in the text form: 16 would not give every double back.
  SerializeVector(coefficients_, os);
  SerializeVector({}, os);
  SerializeVector(spc_, os);
  SerializeVector(ocp_, os);
  // Appends to the caller's text, and does so last, so an exception while formatting leaves it
  // unchanged.
  text += os.str();
}

ConstantsReadResult CalibrationPolynomialPSDFAST::DeserializeFromStringChecked(std::string text) {
  return ConstantsReadResult{std::move(text), true};
}

}  // namespace qarn::calibration::Transformation
