#pragma once

#include <calibration-core/interfaces/i_calibration_polynomial_zelt.hpp>
#include <calibration-core/transformation/i_calibration_transformator.hpp>

#include <boost/shared_ptr.hpp>

#include <cstdint>

namespace qarn::calibration {

/// The transformation of ZELT fragment spectra (both generations): a base transformation for the
/// index and raw values, and a ZELT polynomial relating raw values to fragment masses.
class ICalibrationTransformatorZELT : public virtual ICalibrationTransformator {
public:
  /// The polynomial held (shared, not a copy).
  virtual ICalibrationPolynomialZELTPtr GetZELTPolynomial() const = 0;
  /// Holds a copy of the polynomial and rebuilds the conversions from it.
  virtual void SetZELTPolynomial(ICalibrationPolynomialZELTPtr const& polynomial) = 0;
  /// The parent mass and reference time of the spectrum at hand.
  virtual void setCurrentParentMass(double parentMass, double referenceTime) = 0;
  virtual double getCurrentParentMass() const = 0;
  virtual double getCurrentReferenceTime() const = 0;
  virtual void setInterpolationMode(std::int32_t mode) = 0;
  virtual std::int32_t getInterpolationMode() const = 0;
};

using ICalibrationTransformatorZELTPtr = boost::shared_ptr<ICalibrationTransformatorZELT>;

}  // namespace qarn::calibration
