#pragma once

#include <calibration-core/transformation/decorators/decorator.hpp>
#include <calibration-core/transformation/decorators/i_calibration_transformator_hpc.hpp>

#include <math-functions/c_function.hpp>

#include <boost/shared_ptr.hpp>

#include <cmath>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace qarn::calibration::Transformation {

namespace detail {

/// The correction function F of the HPC decorator evaluated inline: the formulas and floating-point
/// operations of the piecewise function's HPC element (mode 9), in the same order, so every result
/// is the element's bit for bit. It saves the piecewise function's dispatch (three virtual calls per
/// value), evaluates the polynomial at the range ends once, and skips the exponential where it
/// underflows to 0 (libm's slow path) by using that 0 directly.
class HpcCorrectionFunction {
public:
  /// y: the coefficients of F (ascending powers); [lo, hi] the calibrated range; k the decay
  /// constant.
  HpcCorrectionFunction(std::vector<double> y, double lo, double hi, double k);

  double operator()(double x) const {
    if (lo_ - 1e-10 <= x && x <= hi_ + 1e-10) return horner(x);
    bool const below = x < lo_;
    double const b = below ? lo_ : hi_;
    double const pb = below ? pLo_ : pHi_;
    double const d = x - b;
    double const exponent = -k_ * d * d;
    // exp of anything below -745.14 rounds to +0.
    double const fade = exponent < -746.0 ? 0.0 : std::exp(exponent);
    return (pb - b) * fade + x;
  }

private:
  double horner(double x) const {
    double v = 0;
    for (std::size_t i = y_.size(); i-- > 0;) v = v * x + y_[i];
    return v;
  }

  std::vector<double> y_;
  double lo_;
  double hi_;
  double k_;
  double pLo_;
  double pHi_;
};

}  // namespace detail

/// The high-precision correction decorator. The polynomial's coefficients q0..qn describe the mass
/// error D(m) = sum qi m^i of the inner model; the correction function is
///
///   F(m) = m + D(m)                               for lo - 1e-10 <= m <= hi + 1e-10,
///   F(m) = m + D(b) * exp(-k (m - b)^2)           outside, b the nearer end of [lo, hi],
///
/// [lo, hi] the polynomial's global mass range and k the decay constant: e/4 divided by the square
/// of the larger magnitude of the two end errors, at most 1. So far outside the calibrated range the
/// decorator answers like its inner model.
///
/// Every mass going in is corrected (m = F(mp)) before the inner model sees it, and every mass
/// coming out of the inner model is inverted back (mp with F(mp) = m): first the guess m - (F(m) - m),
/// kept when it misses by less than 1e-5; otherwise a root search of F in [m - w, m + w], w the
/// larger of the maximum mass correction (1.0 unless set) and twice the larger end-error magnitude.
/// A mass that is not finite (NaN, infinite) passes through both directions unchanged, in every
/// single-value, list and range form, as it passes through the plain models.
/// Raw and index arithmetic, constants and the mutating operations are the inner model's.
///
/// The decorator owns its inner model alone (constructors copy or take it over) and keeps its own
/// copy of the polynomial. Without `useHpc`, or with a polynomial without coefficients, it answers
/// exactly like the inner model.
///
/// Vector corrections split the values into one contiguous block per OpenMP thread (whatever the
/// length) unless the caller is already inside a parallel region, where they run serially and let an
/// element's exception through. In the parallel loop a failing element keeps its previous value and
/// the others go on; afterwards std::logic_error "HPC transformation failed, most likely due to bad
/// calibration constants" (PreciseMassesToMasses, source/destination) or "a transformation failed,
/// most likely due to bad calibration constants" (the other forms) is thrown.
///
/// Const operations may run on many threads at once; the setters are not synchronised.
class CalibrationTransformatorHPC : public virtual ICalibrationTransformatorHPC,
                                    public virtual ICalibrationTransformator,
                                    public Decorator,
                                    public ConstMethodsForwarder,
                                    public SerializationForwarder {
public:
  using Decorator::GetInternalTransformator;

  /// Deep-copies `inner` (an empty pointer throws std::invalid_argument "Decorator needs non-null
  /// decoratee."), switches the correction on and builds it from a copy of `polynomial` (an empty
  /// pointer throws std::invalid_argument "HPC correction needs a non-null polynomial.").
  CalibrationTransformatorHPC(boost::shared_ptr<ICalibrationTransformator> const& inner,
                              boost::shared_ptr<ICalibrationPolynomialHPC> const& polynomial);
  /// Takes `inner` over and gives it the correction, use flag and maximum mass correction of `like`.
  CalibrationTransformatorHPC(std::unique_ptr<ICalibrationTransformator> inner, ICalibrationTransformatorHPC const& like);
  CalibrationTransformatorHPC(CalibrationTransformatorHPC const& other);

  std::unique_ptr<ICloneable> Clone() const override;

  boost::shared_ptr<ICalibrationPolynomialHPC> GetHPCPolynomial() const override;
  /// Keeps a copy and rebuilds the correction with its decay constant; a polynomial without
  /// coefficients leaves no correction. An empty pointer throws std::invalid_argument.
  void SetHPCPolynomial(boost::shared_ptr<ICalibrationPolynomialHPC> const& polynomial) override;
  bool GetUseHPC() const override { return useHpc_; }
  void SetUseHPC(bool const& useHpc) override { useHpc_ = useHpc; }
  double GetMaxMassCorrection() const override { return maxMassCorrection_; }
  void SetMaxMassCorrection(double const& maxMassCorrection) override { maxMassCorrection_ = maxMassCorrection; }
  double PreciseMassToMass(double preciseMass) const override { return preciseMassToMassElement(preciseMass); }
  /// Throws std::logic_error "hpc polynomial could not be inverted in a unique way" when the root
  /// search fails.
  double MassToPreciseMass(double mass) const override { return massToPreciseMassElement(mass); }
  void PreciseMassesToMasses(std::vector<double> const& preciseMasses, std::vector<double>& masses) const override;
  void MassesToPreciseMasses(std::vector<double> const& masses, std::vector<double>& preciseMasses) const override;

  boost::shared_ptr<IMeasurementModeInfo> GetMeasurementModeInfo() const override;
  void SetMeasurementModeInfo(boost::shared_ptr<IMeasurementModeInfo> const& info) override;
  void SetCalibMode(int const& calibMode) override;
  /// False unless `other` is a decorator over an equal inner model and an HPC decorator with an equal
  /// polynomial; the use flag and the maximum mass correction take no part.
  bool Equals(ICalibrationTransformator const& other) const override;
  /// "CalibrationTransformatorHPC[ <inner prefix>, useHpc = <0|1>", the inner model's and the
  /// polynomial's descriptions, "] ".
  std::string ToString() const override;
  void SetIndexOffset(double indexOffset) override;
  void AssimilateIndexOffset() override;
  void AdaptRawIndexTransform(double raw, double rawSecond) override;

  double MassToRaw(double mass) const override;
  void MassToRaw(std::vector<double> const& masses, std::vector<double>& raws) const override;
  void MassToRaw(std::vector<double>& values) const override;
  double RawToMass(double raw) const override;
  void RawToMass(std::vector<double> const& raws, std::vector<double>& masses) const override;
  void RawToMass(std::vector<double>& values) const override;
  int MassToIndex(double mass) const override;
  void MassToIndex(std::vector<double> const& masses, std::vector<int>& indices) const override;
  double MassToDIndex(double mass) const override;
  void MassToDIndex(std::vector<double> const& masses, std::vector<double>& dIndices) const override;
  void MassToDIndex(std::vector<double>& values) const override;
  double DIndexToMass(double dIndex) const override;
  void DIndexToMass(std::vector<double> const& dIndices, std::vector<double>& masses) const override;
  void DIndexToMass(std::vector<double>& values) const override;
  double IndexToMass(int index) const override;
  void IndexToMass(std::vector<int> const& indices, std::vector<double>& masses) const override;
  void IndexToMass(int first, int last, std::vector<double>& masses) const override;
  /// As the models' forms, every conversion through this decorator.
  double IndexWidthToMass(double mass, double indexWidth) const override;
  double MassWidthToIndex(double mass, double massWidth) const override;

  /// Appends the inner model's legacy block, then the 40-byte HPC block (c0, c2, the global mass
  /// range, the use flag, the coefficient count and the offset 40) and the coefficients. More than
  /// 65535 coefficients (the count's 16 bits) throw std::invalid_argument; on any failure `blob`
  /// stays as it was.
  void SerializeToBlob(std::vector<unsigned char>& blob) const override;
  /// Replaces `text` by the complete text form (SerializeTransformatorTemplate): the header, this
  /// decorator's HPC block with its use flag, the inner model's constants.
  void SerializeToString(std::string& text) const override;
  /// The inner model's complete text form.
  void SerializeDataToString(std::string& text) const override;

private:
  bool correcting() const { return useHpc_ && correction_; }
  double preciseMassToMassElement(double preciseMass) const { return correcting() ? correct(preciseMass) : preciseMass; }
  double massToPreciseMassElement(double mass) const { return correcting() ? invert(mass) : mass; }
  /// F without the checks.
  double correct(double preciseMass) const { return (*evaluate_)(preciseMass); }
  double invert(double mass) const;
  void preciseMassesToMassesInPlace(std::vector<double>& values) const;
  void massesToPreciseMassesInPlace(std::vector<double>& values) const;

  double cachedMinMass_ = 0.0;
  double cachedMaxMass_ = 0.0;
  /// F as a single-element piecewise function (mode 9), whose inverse solves F(x) = m; empty: no
  /// correction.
  boost::shared_ptr<math::CFunction> correction_;
  /// The same F for the forward evaluations (set together with correction_).
  boost::shared_ptr<detail::HpcCorrectionFunction const> evaluate_;
  /// The larger magnitude of the correction at the two ends of the calibrated range.
  double largestEndCorrection_ = 0.0;
  boost::shared_ptr<ICalibrationPolynomialHPC> hpcPolynomial_;
  bool useHpc_ = true;
  double maxMassCorrection_ = 1.0;
};

}  // namespace qarn::calibration::Transformation
