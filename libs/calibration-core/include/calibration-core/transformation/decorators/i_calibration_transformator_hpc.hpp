#pragma once

#include <calibration-core/interfaces/i_calibration_polynomial_hpc.hpp>
#include <calibration-core/transformation/decorators/i_calibration_transformator_decorator.hpp>
#include <calibration-core/transformation/i_calibration_transformator.hpp>

#include <boost/shared_ptr.hpp>

#include <vector>

namespace qarn::calibration {

/// A transformation with a high-precision (HPC) correction on top of an inner model: a precise mass
/// mp and the inner model's mass m are related by m = F(mp), F the correction function of the HPC
/// polynomial. Reached from an ICalibrationTransformator by dynamic cast.
class ICalibrationTransformatorHPC : public virtual ICalibrationTransformator, public virtual ICalibrationTransformatorDecorator {
public:
  /// A new copy of the polynomial.
  virtual boost::shared_ptr<ICalibrationPolynomialHPC> GetHPCPolynomial() const = 0;
  /// Keeps a copy of the polynomial and rebuilds the correction from it.
  virtual void SetHPCPolynomial(boost::shared_ptr<ICalibrationPolynomialHPC> const& polynomial) = 0;
  virtual bool GetUseHPC() const = 0;
  virtual void SetUseHPC(bool const& useHpc) = 0;
  /// The smallest half-width (m/z) of the interval the inverse correction is searched in.
  virtual double GetMaxMassCorrection() const = 0;
  virtual void SetMaxMassCorrection(double const& maxMassCorrection) = 0;
  /// F(mp): the inner model's mass of a precise mass (mp itself without correction).
  virtual double PreciseMassToMass(double preciseMass) const = 0;
  /// The inverse: the precise mass of an inner model's mass (m itself without correction).
  virtual double MassToPreciseMass(double mass) const = 0;
  virtual void PreciseMassesToMasses(std::vector<double> const& preciseMasses, std::vector<double>& masses) const = 0;
  virtual void MassesToPreciseMasses(std::vector<double> const& masses, std::vector<double>& preciseMasses) const = 0;
};

using ICalibrationTransformatorHPCPtr = boost::shared_ptr<ICalibrationTransformatorHPC>;

}  // namespace qarn::calibration
