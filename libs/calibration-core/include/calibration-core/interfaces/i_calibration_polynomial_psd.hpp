#pragma once

#include <calibration-core/interfaces/i_calibration_polynomial.hpp>

#include <boost/shared_ptr.hpp>

#include <vector>

namespace qarn::calibration {

/// The calibration polynomial of PSD fragment spectra: coefficients in the square root of the
/// apparent mass that turn it into the fragment mass. The argument range is given in (fractional)
/// indices of the transformation the PSD model wraps.
class ICalibrationPolynomialPSD : public virtual ICalibrationPolynomial {
public:
  virtual double GetURefFull() const = 0;
  virtual void SetURefFull(double const& value) = 0;
  virtual double GetUSegment() const = 0;
  virtual void SetUSegment(double const& value) = 0;
  /// 1 classic, 2 fast (MODE_SPCOCP).
  virtual int GetPSDMode() const = 0;
};

using ICalibrationPolynomialPSDPtr = boost::shared_ptr<ICalibrationPolynomialPSD>;

/// The fast PSD polynomial: its coefficients follow from the SPC and OCP lists, the two voltages
/// and the ratio of parent mass and calibration mass.
class ICalibrationPolynomialPSDFAST : public virtual ICalibrationPolynomialPSD {
public:
  virtual std::vector<double> GetSPCCoefficients() const = 0;
  virtual void SetSPCCoefficients(std::vector<double> const& coefficients) = 0;
  virtual std::vector<double> GetOCPCoefficients() const = 0;
  virtual void SetOCPCoefficients(std::vector<double> const& coefficients) = 0;
  virtual double GetCalibMass() const = 0;
  virtual void SetCalibMass(double const& mass) = 0;
};

using ICalibrationPolynomialPSDFASTPtr = boost::shared_ptr<ICalibrationPolynomialPSDFAST>;

}  // namespace qarn::calibration
