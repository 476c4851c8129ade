#pragma once

#include <calibration-core/interfaces/i_calibration_polynomial_simple.hpp>

#include <boost/shared_ptr.hpp>

#include <vector>

namespace qarn::calibration {

/// What both ZELT polynomial generations carry besides their coefficients: the calibrated index
/// range with the flag that lets conversions leave it, the time correction subtracted from every
/// raw value, and the ZELT time. The coefficients a model evaluates are derived from the rest by
/// InitInternalData; no setter recomputes them.
class ICalibrationPolynomialZELT : public virtual ICalibrationPolynomialSimple {
public:
  virtual int GetMinIndex() const = 0;
  virtual void SetMinIndex(int const& minIndex) = 0;
  virtual int GetMaxIndex() const = 0;
  virtual void SetMaxIndex(int const& maxIndex) = 0;
  virtual bool GetIgnoreIndexBounds() const = 0;
  virtual void SetIgnoreIndexBounds(bool const& ignore) = 0;
  virtual double GetTimeCorr() const = 0;
  virtual void SetTimeCorr(double const& timeCorr) = 0;
  virtual double GetTimeZELT() const = 0;
  virtual void SetTimeZELT(double const& timeZELT) = 0;
  /// Derives the coefficients the model evaluates from the polynomial's current values.
  virtual void InitInternalData() = 0;
};

using ICalibrationPolynomialZELTPtr = boost::shared_ptr<ICalibrationPolynomialZELT>;

/// The first-generation ZELT polynomial: ZELT coefficients calibrated at one parent mass, scaled to
/// the current parent mass by InitInternalData. Coefficient i multiplies the (i/2)-th power of the
/// corrected time. The argument range and the calibration time range are one pair of fields.
class ICalibrationPolynomialZELT1 : public virtual ICalibrationPolynomialZELT {
public:
  /// The number of polynomial coefficients (not the degree, unlike the other polynomials' order);
  /// no writer takes a count from it.
  int GetOrder() const override = 0;
  virtual std::vector<double> GetZELTCoefficients() const = 0;
  virtual void SetZELTCoefficients(std::vector<double> const& coefficients) = 0;
  virtual double GetParentMassCalib() const = 0;
  virtual void SetParentMassCalib(double const& parentMass) = 0;
  virtual double GetMinCalibTime() const = 0;
  virtual void SetMinCalibTime(double const& time) = 0;
  virtual double GetMaxCalibTime() const = 0;
  virtual void SetMaxCalibTime(double const& time) = 0;
};

using ICalibrationPolynomialZELT1Ptr = boost::shared_ptr<ICalibrationPolynomialZELT1>;

}  // namespace qarn::calibration
