#pragma once

#include <calibration-core/interfaces/i_calibration_polynomial.hpp>

#include <boost/shared_ptr.hpp>

#include <vector>

namespace qarn::calibration {

/// A calibration polynomial whose coefficients can be set: the plain polynomial of the fragment
/// models and the base of both ZELT polynomial generations.
class ICalibrationPolynomialSimple : public virtual ICalibrationPolynomial {
public:
  /// Stores a copy of the coefficients (ascending powers); nothing is recomputed.
  virtual void SetPolynomialCoefficients(std::vector<double> const& coefficients) = 0;
};

using ICalibrationPolynomialSimplePtr = boost::shared_ptr<ICalibrationPolynomialSimple>;

}  // namespace qarn::calibration
