#pragma once

#include <calibration-core/interfaces/constants/deserialization.hpp>
#include <calibration-core/interfaces/constants/serialization.hpp>
#include <calibration-core/interfaces/i_calibration_polynomial_hpc.hpp>

#include <memory>
#include <string>
#include <vector>

namespace qarn::calibration::Transformation {

/// The high-precision calibration polynomial: a plain value record. Getters and setters are plain
/// field access; the parent mass and the argument range are only stored.
///
/// Its text form is the high-precision block of the transformation text form.
class CalibrationPolynomialHPC : public virtual ICalibrationPolynomialHPC,
                                 public virtual ICalibrationSerializationConstants,
                                 public virtual ICalibrationDeserializationConstants {
public:
  /// No coefficients, every number 0.
  CalibrationPolynomialHPC() = default;
  /// Parent mass and argument range 0.
  CalibrationPolynomialHPC(std::vector<double> coefficients, double c0, double c2, double globalMinMass,
                           double globalMaxMass);
  CalibrationPolynomialHPC(CalibrationPolynomialHPC const&) = default;

  std::unique_ptr<ICloneable> Clone() const override;

  double GetParentMass() const override { return parentMass_; }
  void SetParentMass(double const& parentMass) override { parentMass_ = parentMass; }
  double GetMinArg() const override { return minArg_; }
  void SetMinArg(double const& minArg) override { minArg_ = minArg; }
  double GetMaxArg() const override { return maxArg_; }
  void SetMaxArg(double const& maxArg) override { maxArg_ = maxArg; }
  /// Equal when `other` is an HPC polynomial whose c0, c2, global mass range, parent mass and
  /// argument range agree within a relative 3 * 2^-52 (a NaN agrees with nothing), with the same
  /// order and each coefficient agreeing likewise.
  bool Equals(boost::shared_ptr<ICalibrationPolynomial> const& other) const override;
  std::vector<double> GetPolynomialCoefficients() const override { return coefficients_; }
  /// "\tCalibrationPolynomialHPC[ ", then c0, c2 and the global mass range; parent mass and
  /// argument range; order and coefficients; "\t] ", one line each, six significant digits.
  std::string ToString() const override;
  int GetOrder() const override;

  double GetC0() const override { return c0_; }
  void SetC0(double const& c0) override { c0_ = c0; }
  double GetC2() const override { return c2_; }
  void SetC2(double const& c2) override { c2_ = c2; }
  double GetGlobalMinMass() const override { return globalMinMass_; }
  void SetGlobalMinMass(double const& mass) override { globalMinMass_ = mass; }
  double GetGlobalMaxMass() const override { return globalMaxMass_; }
  void SetGlobalMaxMass(double const& mass) override { globalMaxMass_ = mass; }
  void SetPolynomialCoefficients(std::vector<double> const& coefficients) override;

  /// Appends " V1.0CHPCData  Order <n> vCoeff <vector> c2 <c2> c0 <c0> minMass <min> maxMass <max>
  /// bUse 0 endCHPCData " (n = number of coefficients - 1 as an unsigned 64-bit number, numbers with
  /// 18 significant digits, the vector in the "V1.0VectorDouble" form). The use flag is always 0:
  /// switching the correction on belongs to the decorator.
  void SerializeToString(std::string& text) const override;
  /// Reads one HPC block from the front of `text` (deserializeFromStringHPC, whose errors pass
  /// through and leave the polynomial as it was) and copies the polynomial it holds; the empty block
  /// (order 0, no coefficients) changes nothing. Returns the rest of the line behind the block.
  ConstantsReadResult DeserializeFromStringChecked(std::string text) override;

private:
  std::vector<double> coefficients_;
  double parentMass_ = 0.0;
  double minArg_ = 0.0;
  double maxArg_ = 0.0;
  double c0_ = 0.0;
  double c2_ = 0.0;
  double globalMinMass_ = 0.0;
  double globalMaxMass_ = 0.0;
};

}  // namespace qarn::calibration::Transformation
