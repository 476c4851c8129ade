#pragma once

#include <calibration-core/interfaces/constants/deserialization.hpp>
#include <calibration-core/interfaces/constants/serialization.hpp>
#include <calibration-core/interfaces/i_calibration_polynomial_zelt.hpp>

#include <memory>
#include <string>
#include <vector>

namespace qarn::calibration::Transformation {

/// The calibration of a ZELT1 fragment spectrum. It stores the ZELT coefficients calibrated at the
/// calibration parent mass PMcal, the calibrated time and index ranges, the time correction and
/// the current parent mass PM, and derives (InitInternalData) the polynomial coefficients that the
/// ZELT1 transformation evaluates in the square root of the corrected time:
///
///   p_i = z_i * |PM / PMcal| * |PMcal / PM|^(i/4),  i.e.  p(x) = (PM/PMcal) z(x sqrt(PMcal/PM)).
///
/// The argument range and the calibration time range are one pair of fields. Setters are plain
/// assignments; only InitInternalData recomputes the polynomial coefficients. A copy starts
/// without polynomial coefficients. GetOrder is their count (not the degree).
class CalibrationPolynomialZELT1 : public virtual ICalibrationPolynomialZELT1,
                                   public virtual ICalibrationSerializationConstants,
                                   public virtual ICalibrationDeserializationConstants {
public:
  CalibrationPolynomialZELT1() = default;
  /// Every field but the polynomial coefficients, which start empty.
  CalibrationPolynomialZELT1(CalibrationPolynomialZELT1 const& other);
  CalibrationPolynomialZELT1& operator=(CalibrationPolynomialZELT1 const&) = delete;

  std::unique_ptr<ICloneable> Clone() const override;

  double GetParentMass() const override { return parentMass_; }
  void SetParentMass(double const& parentMass) override { parentMass_ = parentMass; }
  double GetMinArg() const override { return minCalibTime_; }
  void SetMinArg(double const& minArg) override { minCalibTime_ = minArg; }
  double GetMaxArg() const override { return maxCalibTime_; }
  void SetMaxArg(double const& maxArg) override { maxCalibTime_ = maxArg; }
  /// Equal when `other` is a ZELT1 polynomial with the same ZELT coefficients (exactly) and, in
  /// this order, calibration parent mass, time correction, ZELT time (within a relative
  /// 3 * 2^-52), index range (exactly), calibration time range (within the tolerance), ignore flag,
  /// parent mass and argument range. The polynomial coefficients take no part.
  bool Equals(boost::shared_ptr<ICalibrationPolynomial> const& other) const override;
  std::vector<double> GetPolynomialCoefficients() const override { return polynomialCoefficients_; }
  void SetPolynomialCoefficients(std::vector<double> const& coefficients) override;
  std::string ToString() const override;
  int GetOrder() const override { return static_cast<int>(polynomialCoefficients_.size()); }

  int GetMinIndex() const override { return minIndex_; }
  void SetMinIndex(int const& minIndex) override { minIndex_ = minIndex; }
  int GetMaxIndex() const override { return maxIndex_; }
  void SetMaxIndex(int const& maxIndex) override { maxIndex_ = maxIndex; }
  bool GetIgnoreIndexBounds() const override { return ignoreIndexBounds_; }
  void SetIgnoreIndexBounds(bool const& ignore) override { ignoreIndexBounds_ = ignore; }
  double GetTimeCorr() const override { return timeCorr_; }
  void SetTimeCorr(double const& timeCorr) override { timeCorr_ = timeCorr; }
  double GetTimeZELT() const override { return timeZELT_; }
  void SetTimeZELT(double const& timeZELT) override { timeZELT_ = timeZELT; }
  /// Derives the polynomial coefficients for the current parent mass; leaves them as they are when
  /// either parent mass is not above 1e-12 (a NaN is not).
  void InitInternalData() override;

  std::vector<double> GetZELTCoefficients() const override { return zeltCoefficients_; }
  void SetZELTCoefficients(std::vector<double> const& coefficients) override;
  double GetParentMassCalib() const override { return parentMassCalib_; }
  void SetParentMassCalib(double const& parentMass) override { parentMassCalib_ = parentMass; }
  double GetMinCalibTime() const override { return minCalibTime_; }
  void SetMinCalibTime(double const& time) override { minCalibTime_ = time; }
  double GetMaxCalibTime() const override { return maxCalibTime_; }
  void SetMaxCalibTime(double const& time) override { maxCalibTime_ = time; }

  /// The polynomial has no text of its own: appends nothing.
  void SerializeToString(std::string& text) const override;
  /// Reads nothing and returns the text unchanged, complete.
  ConstantsReadResult DeserializeFromStringChecked(std::string text) override;

private:
  std::vector<double> polynomialCoefficients_;
  std::vector<double> zeltCoefficients_;
  double parentMassCalib_ = 0.0;
  double minCalibTime_ = 0.0;
  double maxCalibTime_ = 0.0;
  int minIndex_ = 0;
  int maxIndex_ = 0;
  bool ignoreIndexBounds_ = false;
  double timeCorr_ = 0.0;
  double timeZELT_ = 0.0;
  double parentMass_ = 0.0;
};

}  // namespace qarn::calibration::Transformation
