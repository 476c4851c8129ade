/*
 * Holds the coefficients, mass range and further parameters of an HPC correction, and compares,
 * prints, writes and reads them. It does not evaluate the polynomial. The text form is shared with
 * the transformator text: writing goes through SerializeHPCBlock and reading through
 * deserializeFromStringHPC.
 */
#include <calibration-core/transformation/calibration_polynomial_hpc.hpp>

#include <calibration-core/serialization/transformation_text.hpp>

#include "utilities/constants_text.hpp"

#include <cstdint>
#include <sstream>

namespace qarn::calibration::Transformation {

CalibrationPolynomialHPC::CalibrationPolynomialHPC(std::vector<double> coefficients, double c0, double c2,
                                                   double globalMinMass, double globalMaxMass)
    : coefficients_(std::move(coefficients)), c0_(c0), c2_(c2), globalMinMass_(globalMinMass), globalMaxMass_(globalMaxMass) {}

std::unique_ptr<ICloneable> CalibrationPolynomialHPC::Clone() const {
  return std::make_unique<CalibrationPolynomialHPC>(*this);
}

// An empty coefficient list gives order -1, a single constant gives 0.
int CalibrationPolynomialHPC::GetOrder() const { return static_cast<int>(coefficients_.size()) - 1; }

void CalibrationPolynomialHPC::SetPolynomialCoefficients(std::vector<double> const& coefficients) {
  if (&coefficients == &coefficients_) return;
  coefficients_ = coefficients;  // only the allocation can fail, before the old list changes
}

// Works through the interface, so another implementation with the same values is equal. A null
// pointer or a polynomial of another kind is unequal.
bool CalibrationPolynomialHPC::Equals(boost::shared_ptr<ICalibrationPolynomial> const& other) const {
  auto const* hpc = dynamic_cast<ICalibrationPolynomialHPC const*>(other.get());
  if (hpc == nullptr) return false;
  using detail::equalWithinTolerance;
  if (!equalWithinTolerance(c0_, hpc->GetC0()) || !equalWithinTolerance(c2_, hpc->GetC2()) ||
      !equalWithinTolerance(globalMinMass_, hpc->GetGlobalMinMass()) ||
      !equalWithinTolerance(globalMaxMass_, hpc->GetGlobalMaxMass()) ||
      !equalWithinTolerance(parentMass_, hpc->GetParentMass()) || !equalWithinTolerance(minArg_, hpc->GetMinArg()) ||
      !equalWithinTolerance(maxArg_, hpc->GetMaxArg())) {
    return false;
  }
  if (GetOrder() != hpc->GetOrder()) return false;
  std::vector<double> const theirs = hpc->GetPolynomialCoefficients();
  // The loop below indexes both lists, so the sizes are compared themselves and not just the
  // reported orders.
  if (theirs.size() != coefficients_.size()) return false;
  for (std::size_t i = 0; i < coefficients_.size(); ++i) {
    if (!equalWithinTolerance(coefficients_[i], theirs[i])) return false;
  }
  return true;
}

// Uses the default stream precision of six significant digits, so this text is for people and
// cannot restore the values.
std::string CalibrationPolynomialHPC::ToString() const {
  std::ostringstream os;
  os << "\tCalibrationPolynomialHPC[ \n";
  os << "\t\tc0 = " << c0_ << ", c2 = " << c2_ << ", global mass range = [" << globalMinMass_ << "," << globalMaxMass_ << "]\n";
  os << "\t\tparent mass = " << parentMass_ << ", arg range = [" << minArg_ << "," << maxArg_ << "]\n";
  os << "\t\torder = " << GetOrder() << ", coefficients = (";
  for (std::size_t i = 0; i < coefficients_.size(); ++i) {
    if (i > 0) os << ",";
    os << coefficients_[i];
  }
  os << ")\n";
  os << "\t] \n";
  return os.str();
}

void CalibrationPolynomialHPC::SerializeToString(std::string& text) const {
  std::ostringstream os;
  // The polynomial has no use flag of its own, so the block says bUse 0. The flag belongs to the
  // decorator, which passes its own.
  SerializeHPCBlock(*this, false, os);
  text += os.str();
}

ConstantsReadResult CalibrationPolynomialHPC::DeserializeFromStringChecked(std::string text) {
  std::istringstream is(text);
  bool useHpc = false;
  // Reads into a separate object first: if the reader throws or returns null, the fields here keep
  // their values. The use flag it reports is dropped.
  ICalibrationPolynomialHPCPtr const read = deserializeFromStringHPC(is, useHpc);
  if (read) {
    coefficients_ = read->GetPolynomialCoefficients();
    // Parent mass and argument range are not among the fields SerializeHPCBlock writes; they are
    // taken over as the reader's object holds them.
    parentMass_ = read->GetParentMass();
    minArg_ = read->GetMinArg();
    maxArg_ = read->GetMaxArg();
    c0_ = read->GetC0();
    c2_ = read->GetC2();
    globalMinMass_ = read->GetGlobalMinMass();
    globalMaxMass_ = read->GetGlobalMaxMass();
  }
  // Hands back the text behind the block, so the caller can go on reading from there.
  return {detail::restOfLine(is), true};
}

}  // namespace qarn::calibration::Transformation
