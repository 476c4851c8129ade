#pragma once

#include <calibration-core/interfaces/i_calibration_polynomial_zelt.hpp>

#include <boost/shared_ptr.hpp>

#include <vector>

namespace qarn::calibration {

/// The second-generation ZELT polynomial: parent polynomials calibrated at their own parent
/// masses, a global mass-to-mass polynomial, VC0 coefficients and an interpolation mode, from
/// which InitInternalData derives, for the measured parent mass, the ZELT2 polynomial (raw value
/// less the time correction as a polynomial in the square root of the mass) and the measured
/// global polynomial. The polynomials are shared, not copied, by the setters and getters.
class ICalibrationPolynomialZELT2 : public virtual ICalibrationPolynomialZELT {
public:
  virtual std::vector<ICalibrationPolynomialSimplePtr> const& GetParentPolynomials() const = 0;
  /// Stores the pointers; an empty one throws std::invalid_argument and changes nothing.
  virtual void SetParentPolynomials(std::vector<ICalibrationPolynomialSimplePtr> const& parents) = 0;
  virtual ICalibrationPolynomialSimplePtr GetGlobalPolynomial() const = 0;
  /// Stores the pointer; an empty one throws std::invalid_argument and changes nothing.
  virtual void SetGlobalPolynomial(ICalibrationPolynomialSimplePtr const& global) = 0;
  virtual int GetInterpolationMode() const = 0;
  virtual void SetInterpolationMode(int const& mode) = 0;
  virtual double GetParentMassMeas() const = 0;
  virtual void SetParentMassMeas(double const& parentMass) = 0;
  /// Derived by InitInternalData; the shared object, never empty.
  virtual ICalibrationPolynomialSimplePtr GetZelt2Polynomial() const = 0;
  /// Derived by InitInternalData; the shared object, never empty.
  virtual ICalibrationPolynomialSimplePtr GetMeasGlobalPolynomial() const = 0;
  virtual std::vector<double> GetVC0Coeffs() const = 0;
  virtual void SetVC0Coeffs(std::vector<double> const& coefficients) = 0;
};

using ICalibrationPolynomialZELT2Ptr = boost::shared_ptr<ICalibrationPolynomialZELT2>;

}  // namespace qarn::calibration
