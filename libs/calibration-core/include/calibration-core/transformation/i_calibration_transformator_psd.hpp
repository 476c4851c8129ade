#pragma once

#include <calibration-core/interfaces/i_calibration_polynomial_psd.hpp>
#include <calibration-core/transformation/decorators/i_calibration_transformator_decorator.hpp>
#include <calibration-core/transformation/i_calibration_transformator.hpp>

#include <boost/shared_ptr.hpp>

#include <vector>

namespace qarn::calibration {

/// The transformation of PSD fragment spectra: a decorator whose wrapped transformation turns raw
/// values and indices into apparent masses, and whose PSD polynomial turns apparent masses into
/// fragment masses.
class ICalibrationTransformatorPSD : public virtual ICalibrationTransformator,
                                     public virtual ICalibrationTransformatorDecorator {
public:
  /// The polynomial held (shared with whoever set it), or an empty pointer.
  virtual ICalibrationPolynomialPSDPtr GetPSDPolynomial() const = 0;
  virtual void SetPSDPolynomial(ICalibrationPolynomialPSDPtr const& polynomial) = 0;
  /// The polynomial's PSD mode, 3 without a polynomial.
  virtual int GetPSDMode() const = 0;
  virtual double ApparentMassToMass(double apparentMass) const = 0;
  virtual double MassToApparentMass(double mass) const = 0;
  virtual void ApparentMassesToMasses(std::vector<double> const& apparentMasses, std::vector<double>& masses) const = 0;
  virtual void MassesToApparentMasses(std::vector<double> const& masses, std::vector<double>& apparentMasses) const = 0;
};

using ICalibrationTransformatorPSDPtr = boost::shared_ptr<ICalibrationTransformatorPSD>;

}  // namespace qarn::calibration
