#pragma once

#include <calibration-core/interfaces/constants/serialization.hpp>
#include <calibration-core/interfaces/i_calibration_polynomial_simple.hpp>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace qarn::calibration::Transformation {

/// A plain list of polynomial coefficients with a parent mass and an argument range: the parent
/// and global polynomials of the ZELT2 polynomial. Every setter is a plain assignment.
class CalibrationPolynomialSimple : public virtual ICalibrationPolynomialSimple, public virtual ICalibrationSerializationConstants {
public:
  /// No coefficients, every number 0.
  CalibrationPolynomialSimple() = default;
  CalibrationPolynomialSimple(std::vector<double> coefficients, double parentMass, double minArg, double maxArg);
  CalibrationPolynomialSimple(CalibrationPolynomialSimple const&) = default;

  std::unique_ptr<ICloneable> Clone() const override;

  double GetParentMass() const override { return parentMass_; }
  void SetParentMass(double const& parentMass) override { parentMass_ = parentMass; }
  double GetMinArg() const override { return minArg_; }
  void SetMinArg(double const& minArg) override { minArg_ = minArg; }
  double GetMaxArg() const override { return maxArg_; }
  void SetMaxArg(double const& maxArg) override { maxArg_ = maxArg; }
  /// Equal when `other` is a simple polynomial (ZELT polynomials are) whose argument range and
  /// parent mass agree within a relative 3 * 2^-52 and whose coefficients are the same number of
  /// exactly equal values (a NaN equals nothing).
  bool Equals(boost::shared_ptr<ICalibrationPolynomial> const& other) const override;
  std::vector<double> GetPolynomialCoefficients() const override { return coefficients_; }
  void SetPolynomialCoefficients(std::vector<double> const& coefficients) override;
  /// "CalibrationPolynomialSimple[ ", the coefficients each followed by ",", the parent mass and
  /// the argument range, "]", one line each, indented by three tabs (the lines inside by four).
  std::string ToString() const override;
  /// Number of coefficients - 1.
  int GetOrder() const override { return static_cast<int>(coefficients_.size()) - 1; }

  /// Appends the text of SerializePolynomialSimple.
  void SerializeToString(std::string& text) const override;

private:
  std::vector<double> coefficients_;
  double parentMass_ = 0.0;
  double minArg_ = 0.0;
  double maxArg_ = 0.0;
};

/// Writes "V1.0CCalibPolynomial ", the coefficients in the vector text form ("V1.0VectorDouble",
/// count, values; the stream's precision becomes 18), then the parent mass, the minimum and the
/// maximum argument, each followed by a blank.
void SerializePolynomialSimple(ICalibrationPolynomialSimple const& polynomial, std::ostream& os);

}  // namespace qarn::calibration::Transformation
