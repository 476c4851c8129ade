#pragma once

#include <calibration-core/interfaces/i_cloneable.hpp>

#include <boost/shared_ptr.hpp>

#include <string>
#include <vector>

namespace qarn::calibration {

/// A calibration polynomial: coefficients in ascending powers, with a parent mass and an argument
/// range that every calibration polynomial carries (some only store them).
class ICalibrationPolynomial : public virtual ICloneable {
public:
  virtual double GetParentMass() const = 0;
  virtual void SetParentMass(double const& parentMass) = 0;
  virtual double GetMinArg() const = 0;
  virtual void SetMinArg(double const& minArg) = 0;
  virtual double GetMaxArg() const = 0;
  virtual void SetMaxArg(double const& maxArg) = 0;
  /// False for an empty pointer and for a polynomial of another kind.
  virtual bool Equals(boost::shared_ptr<ICalibrationPolynomial> const& other) const = 0;
  /// A copy of the coefficients, constant term first.
  virtual std::vector<double> GetPolynomialCoefficients() const = 0;
  /// A readable multi-line description.
  virtual std::string ToString() const = 0;
  /// Number of coefficients - 1 (-1 without coefficients).
  virtual int GetOrder() const = 0;
};

using ICalibrationPolynomialPtr = boost::shared_ptr<ICalibrationPolynomial>;

}  // namespace qarn::calibration
