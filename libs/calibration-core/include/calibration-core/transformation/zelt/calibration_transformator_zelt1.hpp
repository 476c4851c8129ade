#pragma once

#include <calibration-core/interfaces/i_calibration_polynomial_zelt.hpp>
#include <calibration-core/transformation/zelt/zelt_transformator.hpp>

#include <math-functions/real_power_polynomial.hpp>

#include <memory>
#include <string>
#include <vector>

namespace qarn::calibration::Transformation {

class CalibrationTransformatorZELT1;
extern template class ZeltTransformator<CalibrationTransformatorZELT1>;

/// The transformation of ZELT1 fragment spectra (strategy 7). Raw values and indices are the base
/// transformation's; the mass is a polynomial in the square root of the corrected time
/// x = raw - time correction:
///
///   f(x) = sum p_i x^(i/2)                   for lo - 1e-10 <= x <= hi + 1e-10 (p_0 for x <= 0)
///   f(x) = f(e) + (x - e) f'(e)              outside, e the nearer end of [lo, hi]
///
/// with the polynomial coefficients p_i of the held ZELT1 polynomial and [lo, hi] its calibration
/// time range (each end raised to 0 when negative). MassToRaw inverts f in a bracket of corrected
/// times: from the raw value of the polynomial's minimum index - 1 to that of its maximum index + 1
/// (both less the time correction), computed when the polynomial is set. With the polynomial's
/// ignore-index-bounds flag set, a mass outside f of the bracket widens it for that call: the upper
/// end doubles (or grows by 1000 while at most 1) and the lower end halves (to 0 at most 1) until
/// the mass is inside or the function stops rising or falling there, in at most 200 steps per end.
/// The widening is the call's own: no conversion writes to the transformation, so any number of
/// threads may share it and every result is that of a sequential run. A mass the bracket does not
/// reach, or an inversion that does not come within 1e-6 of it, throws std::runtime_error
/// "Zelt1 MassToRaw: unable to invert polynomial." (from MassToDIndex and MassToIndex too).
///
/// RawToMass and MassToRaw read the polynomial's time correction on every call; everything else
/// derived from the polynomial is rebuilt only by SetZELTPolynomial.
class CalibrationTransformatorZELT1 : public ZeltTransformator<CalibrationTransformatorZELT1> {
public:
  /// Holds deep copies of both; an empty base, or a polynomial that is empty or not a ZELT1
  /// polynomial, throws std::invalid_argument "clone(boost::shared_ptr<T>) expects a non-null
  /// pointer".
  CalibrationTransformatorZELT1(ICalibrationPolynomialZELT1Ptr const& polynomial, ICalibrationTransformatorPtr const& base);
  /// Copies the base and the polynomial again (the copy's polynomial has no polynomial
  /// coefficients until InitInternalData runs on it) and the mass function and bracket as they are.
  CalibrationTransformatorZELT1(CalibrationTransformatorZELT1 const& other);

  std::unique_ptr<ICloneable> Clone() const override;

  int GetStrategyID() const override { return 7; }
  int GetCalibMode() const override { return calibMode_; }
  void SetCalibMode(int const& calibMode) override { calibMode_ = calibMode; }
  /// Throws std::runtime_error "CalibrationTransformatorZELT::SetMeasurementModeInfo: ZELT
  /// transformator does not have measurement modes.".
  void SetMeasurementModeInfo(IMeasurementModeInfoPtr const& info) override;
  /// False unless `other` is a ZELT transformation whose physical constants equal the base's and
  /// whose polynomial equals this one's (so never a ZELT2). Functional constants, calibration mode
  /// and index offset take no part.
  bool Equals(ICalibrationTransformator const& other) const override;
  /// "CalibrationTransformatorZELT1[ " and the prefix, the base's and the polynomial's texts, "] ".
  std::string ToString() const override;

  /// The held polynomial (shared: changes made through it reach only the time correction until
  /// the polynomial is set again).
  ICalibrationPolynomialZELTPtr GetZELTPolynomial() const override { return polynomial_; }
  /// Holds a copy, derives its coefficients (InitInternalData) and rebuilds mass function and
  /// bracket. A polynomial that is empty or not a ZELT1 polynomial throws std::invalid_argument
  /// "clone(boost::shared_ptr<T>) expects a non-null pointer" and changes nothing.
  void SetZELTPolynomial(ICalibrationPolynomialZELTPtr const& polynomial) override;
  /// The five operations of the ZELT2 model throw std::runtime_error "Not implemented yet.".
  void setCurrentParentMass(double parentMass, double referenceTime) override;
  double getCurrentParentMass() const override;
  double getCurrentReferenceTime() const override;
  void setInterpolationMode(std::int32_t mode) override;
  std::int32_t getInterpolationMode() const override;

  /// 7.
  int GetTransformatorSerializeType() const override { return 7; }
  std::string GetTransformatorSerializePraefix() const override { return "V3.0CZELTCalibrationConstants"; }
  /// Appends the 104-byte ZELT record (the base's time delay and time base, c0 0, c1 1, c2 0, the
  /// polynomial's values) and the ZELT coefficients behind it (offset 104). More than 65535
  /// coefficients (the count's 16 bits) and a base without time-of-flight physical constants throw
  /// std::invalid_argument; on any failure `blob` stays as it was.
  void SerializeToBlob(std::vector<unsigned char>& blob) const override;
  /// Replaces `text` by the complete text form (SerializeTransformatorTemplate).
  void SerializeToString(std::string& text) const override;
  /// Appends the version-3 data part, once: the prefix, the base's prefix and constants, then the
  /// number of ZELT coefficients, the index range, the ignore flag (1 or 0), the calibration time
  /// range, ZELT time, time correction, calibration parent mass, parent mass, the ZELT and the
  /// polynomial coefficients (vector text form), "1 1" and the calibration mode; reals with 18
  /// significant digits. A base without the serialisation interface throws std::invalid_argument.
  void SerializeDataToString(std::string& text) const override;

  /// The element formulas (the vector drivers call them inline).
  double rawToMassElement(double raw) const { return massFunction_(raw - polynomial_->GetTimeCorr()); }
  double massToRawElement(double mass) const;

private:
  /// Builds the mass function and the bracket from the held polynomial and the base.
  void initData();

  ICalibrationPolynomialZELT1Ptr polynomial_;
  math::RealPowerPolynomial massFunction_;
  int calibMode_ = 0;
  double lowerRaw_ = 0.0;
  double upperRaw_ = 0.0;
};

}  // namespace qarn::calibration::Transformation
