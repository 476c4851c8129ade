#pragma once

#include <calibration-core/interfaces/i_calibration_polynomial.hpp>

#include <boost/shared_ptr.hpp>

#include <vector>

namespace qarn::calibration {

/// The record of a high-precision calibration: the polynomial of the remaining mass error
/// (coefficients q0, q1, ... in ascending powers of m/z), the mass range it was fitted over, and two
/// constants of the fit, c0 and c2, that are carried, compared and written but take no part in the
/// correction.
class ICalibrationPolynomialHPC : public virtual ICalibrationPolynomial {
public:
  virtual double GetC0() const = 0;
  virtual void SetC0(double const& c0) = 0;
  virtual double GetC2() const = 0;
  virtual void SetC2(double const& c2) = 0;
  virtual double GetGlobalMinMass() const = 0;
  virtual void SetGlobalMinMass(double const& mass) = 0;
  virtual double GetGlobalMaxMass() const = 0;
  virtual void SetGlobalMaxMass(double const& mass) = 0;
  virtual void SetPolynomialCoefficients(std::vector<double> const& coefficients) = 0;
};

using ICalibrationPolynomialHPCPtr = boost::shared_ptr<ICalibrationPolynomialHPC>;

}  // namespace qarn::calibration
