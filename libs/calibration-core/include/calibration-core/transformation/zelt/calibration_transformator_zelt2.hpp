#pragma once

#include <calibration-core/interfaces/i_calibration_polynomial_zelt2.hpp>
#include <calibration-core/transformation/zelt/zelt_transformator.hpp>

#include <math-functions/real_power_polynomial.hpp>
#include <math-functions/thread_slot.hpp>

#include <qarn/logging/logger.hpp>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qarn::calibration::Transformation {

class CalibrationTransformatorZELT2;
extern template class ZeltTransformator<CalibrationTransformatorZELT2>;

/// The transformation of ZELT2 fragment spectra (strategy 10). Raw values and indices are the base
/// transformation's; the raw value of a mass m is
///
///   raw = B(sqrt(|A(m)|)) + t_corr
///
/// with B the polynomial's ZELT2 polynomial, A its measured global polynomial (both evaluated as
/// plain polynomials inside their argument range and continued by the tangent at the nearer end
/// outside it) and t_corr its time correction. RawToMass inverts B for w in [0, DBL_MAX] and, when
/// the global polynomial is enabled (anything but the identity 0, 1, 0, ...), A for the mass (of
/// any sign) whose corrected mass is w^2, so that MassToRaw and RawToMass are inverses with and
/// without it wherever the corrected mass is not negative. A raw
/// value without such a w, or a corrected mass without such a mass, throws std::runtime_error
/// "Zelt2 RawToMass: unable to invert polynomial." (respectively "... unable to invert the global
/// polynomial.").
///
/// The inversion of B starts from the calling thread's last solution on this object
/// (44.721359549995796, the w of mass 2000, on a thread's first call), so raw values arriving in
/// order converge in a few steps; results therefore agree between threads within the inversion's
/// tolerance (1e-6 in raw units), not bit for bit. The start values are hints kept in a small
/// fixed table per thread: the object allocates nothing per thread, and a new object never sees an
/// old one's values.
///
/// The evaluated polynomials are built from the held polynomial when it is set and whenever the
/// parent mass or the interpolation mode changes; changes made through GetZELTPolynomial take no
/// effect before that.
class CalibrationTransformatorZELT2 : public ZeltTransformator<CalibrationTransformatorZELT2> {
public:
  /// Holds deep copies of both and derives the polynomial (InitInternalData). An empty base or an
  /// empty polynomial throws std::invalid_argument "clone(boost::shared_ptr<T>) expects a non-null
  /// pointer", a polynomial of another kind std::invalid_argument; a global polynomial with fewer
  /// than two coefficients std::runtime_error "Bad global-poly coefficients.".
  CalibrationTransformatorZELT2(ICalibrationPolynomialZELT2Ptr const& polynomial, ICalibrationTransformatorPtr const& base);
  /// Copies the base and the polynomial (with its derived state) and rebuilds the evaluated
  /// polynomials; the copy starts without start values.
  CalibrationTransformatorZELT2(CalibrationTransformatorZELT2 const& other);

  std::unique_ptr<ICloneable> Clone() const override;

  int GetStrategyID() const override { return 10; }
  /// The base's, after a WARN that the model has no functional constants of its own.
  ICalibrationConstantsFunctionalPtr GetFunctionalConstants() const override;
  int GetCalibMode() const override { return calibMode_; }
  /// Stores the mode; any mode but 0 logs a WARN first. No conversion depends on it.
  void SetCalibMode(int const& calibMode) override;
  /// Throws std::runtime_error "Zelt2 transformator does not have measurement modes.".
  void SetMeasurementModeInfo(IMeasurementModeInfoPtr const& info) override;
  /// False unless `other` is a ZELT transformation whose physical constants equal the base's and
  /// whose polynomial equals this one's (so never a ZELT1).
  bool Equals(ICalibrationTransformator const& other) const override;
  /// "CalibrationTransformatorZELT2[ " and the prefix, the base's and the polynomial's texts, "]".
  std::string ToString() const override;
  /// (0, +infinity) for m0 >= 0. With the global polynomial enabled std::runtime_error
  /// "Zelt2: monotonicMassRange() available only for disabled global polynomial."; m0 < 0
  /// std::runtime_error "m0 argument out of expected range.".
  std::pair<double, double> monotonicMassRange(double m0) const override;
  /// monotonicMassRange of the mass.
  std::pair<double, double> usableMassRange(double mass, double acceptableError) const override;

  ICalibrationPolynomialZELTPtr GetZELTPolynomial() const override { return polynomial_; }
  /// Holds a copy, derives it and rebuilds the evaluated polynomials. An empty pointer throws
  /// std::invalid_argument "clone(boost::shared_ptr<T>) expects a non-null pointer", a polynomial
  /// of another kind std::invalid_argument; a failure leaves the transformation as it was.
  void SetZELTPolynomial(ICalibrationPolynomialZELTPtr const& polynomial) override;
  /// Sets ZELT time and time correction to the reference time, parent mass and measured parent
  /// mass to the parent mass, then derives and rebuilds.
  void setCurrentParentMass(double parentMass, double referenceTime) override;
  double getCurrentParentMass() const override;
  double getCurrentReferenceTime() const override;
  void setInterpolationMode(std::int32_t mode) override;
  std::int32_t getInterpolationMode() const override;

  /// 8.
  int GetTransformatorSerializeType() const override { return 8; }
  std::string GetTransformatorSerializePraefix() const override { return "V1.0CZelt2CalibrationConstants"; }
  /// Appends the ZELT2 block: the 100-byte record (the base's time delay and time base, 0, 1, 0, the
  /// polynomial's scalars, the calibration mode, the counts and offsets), the global polynomial
  /// record at 100 with its coefficients, each parent's record with its coefficients, the VC0
  /// coefficients. More parents, VC0 or polynomial coefficients than 65535 (their 16-bit counts)
  /// and a base without time-of-flight physical constants throw std::invalid_argument; on any
  /// failure `blob` stays as it was.
  void SerializeToBlob(std::vector<unsigned char>& blob) const override;
  /// Replaces `text` by the complete text form (SerializeTransformatorTemplate).
  void SerializeToString(std::string& text) const override;
  /// Appends the data block twice: prefix, the base's prefix and constants, the number of parents
  /// and each parent, the global polynomial, the VC0 coefficients, interpolation and calibration
  /// mode, ZELT time, time correction, measured parent mass, the ZELT2 and measured global
  /// polynomials, the index range, the ignore flag, "1 1" and the calibration mode. A base without
  /// the serialisation interface throws std::invalid_argument "CalibrationTransformatorZELT2::
  /// DumpData: the transformator is not serializable".
  void SerializeDataToString(std::string& text) const override;

  /// The element formulas (the vector drivers call them inline).
  double massToRawElement(double mass) const { return zelt2_(std::sqrt(std::fabs(global_(mass)))) + timeCorr_; }
  double rawToMassElement(double raw) const;

  /// The calling thread's start value of the inversion on this object (for tests).
  double startValueOfThisThread() const { return startValues_.local().w; }

private:
  struct StartValue {
    double w = 44.721359549995796;
  };
  struct Evaluated {
    math::RealPowerPolynomial zelt2;
    math::RealPowerPolynomial global;
    bool globalEnabled = false;
  };

  /// The evaluated polynomials of `polynomial` (WARNs on suspicious data; "Bad global-poly
  /// coefficients." for a global polynomial with fewer than two coefficients).
  Evaluated evaluate(ICalibrationPolynomialZELT2 const& polynomial) const;
  void install(ICalibrationPolynomialZELT2Ptr const& polynomial, Evaluated const& evaluated);
  /// Derives `polynomial` after a change and rebuilds; on failure the evaluated polynomials stay.
  void rederive();
  double invertGlobal(double correctedMass) const;

  mutable logging::Logger log_;
  ICalibrationPolynomialZELT2Ptr polynomial_;
  int calibMode_ = 0;
  math::RealPowerPolynomial global_;
  math::RealPowerPolynomial zelt2_;
  bool globalEnabled_ = false;
  double timeCorr_ = 0.0;
  math::detail::ThreadSlot<StartValue> startValues_;
};

}  // namespace qarn::calibration::Transformation
