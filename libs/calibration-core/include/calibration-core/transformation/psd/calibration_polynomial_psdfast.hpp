#pragma once

#include <calibration-core/interfaces/constants/deserialization.hpp>
#include <calibration-core/interfaces/constants/serialization.hpp>
#include <calibration-core/interfaces/i_calibration_polynomial_psd.hpp>

#include <memory>
#include <string>
#include <vector>

namespace qarn::calibration::Transformation {

/// The calibration polynomial of PSD fragment spectra in the fast mode (mode 2). From the SPC and
/// OCP lists (of equal length n), the voltage USegment, the parent mass PM and the calibration mass
/// CM it computes the coefficients of a polynomial in the square root of the apparent mass:
///
///   S = sum_i OCP[i] (1000 USegment)^(i/2),   X = 0.001 S + USegment,
///   c_i = (X SPC[i]) (PM / CM)^(1 - i/2),     i = 0 .. n-1.
///
/// URefFull and the argument range (fractional indices of the wrapped transformation) take no
/// part. A calibration mass of 0 or a negative mass ratio give infinite or NaN coefficients
/// without an error.
///
/// The object keeps a copy of the coefficients, which the constructors and every setter of a value
/// they depend on bring up to date (a setter that leaves SPC and OCP of different lengths keeps the
/// previous copy); ToString, SerializeToString and Equals read it. No const operation writes to the
/// object, so const operations may run on several threads at once.
class CalibrationPolynomialPSDFAST : public virtual ICalibrationPolynomialPSDFAST,
                                     public virtual ICalibrationSerializationConstants,
                                     public virtual ICalibrationDeserializationConstants {
public:
  /// Every number 0, every list empty.
  CalibrationPolynomialPSDFAST() = default;
  /// SPC and OCP lists of different lengths throw std::invalid_argument
  /// "CalibrationPolynomialPSDFAST::ComputePolynomialCoefficients: Number of SPC and OCP coefficients
  /// differ".
  CalibrationPolynomialPSDFAST(std::vector<double> spc, std::vector<double> ocp, double uRefFull, double uSegment,
                               double parentMass, double calibMass, double minArg, double maxArg);
  /// The same with argument range 0.
  CalibrationPolynomialPSDFAST(std::vector<double> spc, std::vector<double> ocp, double uRefFull, double uSegment,
                               double parentMass, double calibMass);
  CalibrationPolynomialPSDFAST(CalibrationPolynomialPSDFAST const&) = default;
  CalibrationPolynomialPSDFAST& operator=(CalibrationPolynomialPSDFAST const&) = delete;

  std::unique_ptr<ICloneable> Clone() const override;

  double GetParentMass() const override { return parentMass_; }
  void SetParentMass(double const& parentMass) override;
  double GetMinArg() const override { return minArg_; }
  void SetMinArg(double const& minArg) override { minArg_ = minArg; }
  double GetMaxArg() const override { return maxArg_; }
  void SetMaxArg(double const& maxArg) override { maxArg_ = maxArg; }
  /// Equal when `other` is a fast PSD polynomial with exactly equal parent mass, argument range,
  /// URefFull, USegment and PSD mode (a NaN equals nothing), and the same coefficient, SPC and OCP
  /// lists (this object's coefficients against the other's GetPolynomialCoefficients). The
  /// calibration mass enters only through the coefficients. The other's coefficients of SPC and OCP
  /// lists of different lengths throw as GetPolynomialCoefficients does.
  bool Equals(boost::shared_ptr<ICalibrationPolynomial> const& other) const override;
  /// The coefficients computed from the current values; SPC and OCP lists of different lengths
  /// throw the constructors' std::invalid_argument.
  std::vector<double> GetPolynomialCoefficients() const override;
  /// "CalibrationPolynomialPSDFAST[ ", the coefficients, SPC and OCP lists, the masses, voltages and
  /// argument range, "]", one line each, six significant digits.
  std::string ToString() const override;
  /// Number of coefficients - 1.
  int GetOrder() const override { return static_cast<int>(coefficients_.size()) - 1; }

  double GetURefFull() const override { return uRefFull_; }
  void SetURefFull(double const& value) override { uRefFull_ = value; }
  double GetUSegment() const override { return uSegment_; }
  void SetUSegment(double const& value) override;
  /// 2, the fast mode.
  int GetPSDMode() const override { return 2; }

  std::vector<double> GetSPCCoefficients() const override { return spc_; }
  void SetSPCCoefficients(std::vector<double> const& coefficients) override;
  std::vector<double> GetOCPCoefficients() const override { return ocp_; }
  void SetOCPCoefficients(std::vector<double> const& coefficients) override;
  double GetCalibMass() const override { return calibMass_; }
  void SetCalibMass(double const& mass) override;

  /// Writes the coefficients of the values into `coefficients` (see the class description).
  void ComputePolynomialCoefficients(std::vector<double>& coefficients) const;

  /// Appends URefFull, USegment, parent mass, calibration mass, minimum and maximum argument, then
  /// four lists in the "V1.0VectorDouble" form: the coefficients, an empty list, SPC, OCP; every
  /// number with 18 significant digits, followed by a blank.
  void SerializeToString(std::string& text) const override;
  /// Reads nothing: the transformation text reader reads these values itself. Returns the text
  /// unchanged, complete.
  ConstantsReadResult DeserializeFromStringChecked(std::string text) override;

private:
  /// Brings the coefficient copy up to date when SPC and OCP have the same length.
  void refresh();

  double parentMass_ = 0.0;
  double minArg_ = 0.0;
  double maxArg_ = 0.0;
  std::vector<double> spc_;
  std::vector<double> ocp_;
  std::vector<double> coefficients_;
  double calibMass_ = 0.0;
  double uRefFull_ = 0.0;
  double uSegment_ = 0.0;
};

}  // namespace qarn::calibration::Transformation
