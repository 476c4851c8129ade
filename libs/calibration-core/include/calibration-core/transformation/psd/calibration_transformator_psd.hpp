#pragma once

#include <calibration-core/interfaces/i_calibration_polynomial_psd.hpp>
#include <calibration-core/transformation/decorators/decorator.hpp>
#include <calibration-core/transformation/i_calibration_serialization_transformators.hpp>
#include <calibration-core/transformation/i_calibration_transformator_psd.hpp>

#include <memory>
#include <string>
#include <vector>

namespace qarn::calibration::Transformation {

/// The transformation of PSD fragment spectra (strategy 6): a decorator whose wrapped
/// transformation (in practice a time-of-flight model) turns raw values and indices into apparent
/// masses a, and whose PSD polynomial turns those into fragment masses with the coefficients c_i
/// it had when it was set:
///
///   F(a) = c_0 + c_1 a^(1/2) + c_2 a + ... + c_(n-1) a^((n-1)/2)   for a in [minAppMass, maxAppMass]
///          (0 for a < 0 inside the range)
///   F(a) = F(minAppMass) + dLowDeriv (a - minAppMass)                below the range
///   F(a) = F(maxAppMass) + dHighDeriv (a - maxAppMass)               above it
///
/// Setting a polynomial (SetPSDPolynomial) takes the apparent-mass range from the wrapped
/// transformation's masses at the polynomial's argument range (widened by 0.001); with URefFull
/// above 1e-12 it narrows a range on which F is not monotonic to one around the parent mass
/// (between [0.8, 1.0] and [0.6, 1.2] times it) and takes the two continuation slopes from F just
/// inside the range's ends; otherwise the slopes stay as they were (0 for a new transformation).
///
/// Mass to apparent mass is a safeguarded Newton iteration on the range (tolerance 1e-10 times the
/// mass): a single value starts with one bisection step from the middle, every further element of
/// a list from the previous element's result; a mass beyond what the range covers gives the range
/// end whose mass is closer (the upper end on a tie). It never fails.
///
/// Without a polynomial the transformation is its wrapped transformation: apparent mass and mass
/// are the same in both directions, and GetPSDMode is 3.
///
/// Raw values, indices, constants, the calibration mode reported and the index offset are the
/// wrapped transformation's; SetCalibMode only records the mode (ToString shows it). The ranges and
/// slopes are derived when a polynomial is set: later index-offset changes of the wrapped
/// transformation do not move them. The polynomial is shared with whoever set it, not copied (a
/// copy of the transformation copies it). Conversions read only this object, never the
/// polynomial, so they may run on several threads at once.
class CalibrationTransformatorPSD : public virtual ICalibrationTransformatorPSD,
                                    public virtual ICalibrationTransformator,
                                    public virtual ICalibrationSerializationTransformators,
                                    public Decorator,
                                    public ConstMethodsForwarder {
public:
  using Decorator::GetInternalTransformator;

  /// Deep-copies `base` (an empty pointer throws std::invalid_argument "clone(boost::shared_ptr<T>)
  /// expects a non-null pointer") and sets `polynomial`, which may be empty.
  CalibrationTransformatorPSD(ICalibrationTransformatorPtr const& base, ICalibrationPolynomialPSDPtr const& polynomial);
  /// Deep-copies the wrapped transformation and the polynomial; the derived values are copied.
  CalibrationTransformatorPSD(CalibrationTransformatorPSD const& other);

  std::unique_ptr<ICloneable> Clone() const override;

  /// 6 (the wrapped transformation reports its own model's id), so the text form of a PSD
  /// transformation reads back as one.
  int GetStrategyID() const override { return 6; }
  IMeasurementModeInfoPtr GetMeasurementModeInfo() const override { return {}; }
  /// Throws std::runtime_error "CalibrationTransformatorPSD::SetMeasurementModeInfo: PSD
  /// transformator does not have measurement modes.".
  void SetMeasurementModeInfo(IMeasurementModeInfoPtr const& info) override;
  /// Records the mode only; GetCalibMode keeps reporting the wrapped transformation's.
  void SetCalibMode(int const& calibMode) override { calibMode_ = calibMode; }
  /// False unless `other` is a decorator over a transformation equal to the wrapped one and a PSD
  /// transformation whose polynomial equals this one's (both without a polynomial also count).
  bool Equals(ICalibrationTransformator const& other) const override;
  void SetIndexOffset(double indexOffset) override;
  void AssimilateIndexOffset() override;
  void AdaptRawIndexTransform(double raw, double rawSecond) override;
  std::string ToString() const override;

  double RawToMass(double raw) const override;
  void RawToMass(std::vector<double> const& raws, std::vector<double>& masses) const override;
  void RawToMass(std::vector<double>& values) const override;
  double DIndexToMass(double dIndex) const override;
  void DIndexToMass(std::vector<double> const& dIndices, std::vector<double>& masses) const override;
  void DIndexToMass(std::vector<double>& values) const override;
  double IndexToMass(int index) const override;
  void IndexToMass(std::vector<int> const& indices, std::vector<double>& masses) const override;
  void IndexToMass(int first, int last, std::vector<double>& masses) const override;
  double MassToRaw(double mass) const override;
  void MassToRaw(std::vector<double> const& masses, std::vector<double>& raws) const override;
  void MassToRaw(std::vector<double>& values) const override;
  int MassToIndex(double mass) const override;
  void MassToIndex(std::vector<double> const& masses, std::vector<int>& indices) const override;
  double MassToDIndex(double mass) const override;
  void MassToDIndex(std::vector<double> const& masses, std::vector<double>& dIndices) const override;
  void MassToDIndex(std::vector<double>& values) const override;
  /// |DIndexToMass(hi) - DIndexToMass(lo)| for the window of `indexWidth` samples centred on the
  /// mass's D-index, moved up to start at 0 when it would start below.
  double IndexWidthToMass(double mass, double indexWidth) const override;
  /// |MassToDIndex(hi) - MassToDIndex(lo)| for the mass window centred on the mass, moved up to
  /// [mass of index 0, that + width] when it would start at or below the mass of index 0.
  double MassWidthToIndex(double mass, double massWidth) const override;

  ICalibrationPolynomialPSDPtr GetPSDPolynomial() const override { return polynomial_; }
  /// Stores the pointer and derives range, slopes and coefficients from it (see the class
  /// description); an empty pointer leaves the transformation without polynomial. SPC and OCP
  /// lists of different lengths throw std::invalid_argument and change nothing; apparent-mass
  /// bounds CheckMonotonicity refuses throw its std::invalid_argument.
  void SetPSDPolynomial(ICalibrationPolynomialPSDPtr const& polynomial) override;
  int GetPSDMode() const override;
  double ApparentMassToMass(double apparentMass) const override { return apparentMassToMassElement(apparentMass); }
  double MassToApparentMass(double mass) const override;
  void ApparentMassesToMasses(std::vector<double> const& apparentMasses, std::vector<double>& masses) const override;
  void MassesToApparentMasses(std::vector<double> const& masses, std::vector<double>& apparentMasses) const override;
  void ApparentMassesToMasses(std::vector<double>& values) const;
  void MassesToApparentMasses(std::vector<double>& values) const;

  /// F(a) and its slope: outside the range the value and the continuation's slope; inside, for
  /// a <= 1e-32 or without coefficients, 0 and 0 (result false); else sum c_i a^(i/2) and
  /// sum (i/2) c_i a^(i/2 - 1).
  bool ApparentMassToMassDer(double apparentMass, double& mass, double& slope) const;
  /// 1 when F(hi) > F(lo), F does not fall from one whole apparent mass to the next between
  /// floor(lo + 1) and floor(hi) - 2, and the slopes at lo, pm and hi are not negative; else 0.
  /// More than 2^20 steps (fewer for more than 16 coefficients: about 2^24 multiply-adds in all)
  /// are made with a stride instead. Bounds that are not finite, below -1 (lo) or 0 (hi), or at or
  /// above 2^32 throw std::invalid_argument.
  int CheckMonotonicity(double parentMass, double lo, double hi) const;
  /// The inverse of F for `mass` from `start` (start mode 1: Newton first; 0: one bisection step
  /// first; other: Newton on the whole range).
  double MassToApparentMassImpl(double mass, double start, int startMode) const;

  /// 6.
  int GetTransformatorSerializeType() const override { return 6; }
  std::string GetTransformatorSerializePraefix() const override { return "V3.0CPSDCalibrationConstants"; }
  /// Appends the 104-byte PSD record (the wrapped transformation's time-of-flight record, the fast
  /// polynomial's values, the argument range truncated to 32-bit integers, mode 2, the array offsets
  /// and counts) and the SPC and OCP coefficients behind it. The PSD mode must be 2; an argument
  /// that is not a number or lies outside the int range, more than 65535 coefficients per list, and
  /// a wrapped transformation without time-of-flight constants throw std::invalid_argument; on any
  /// failure `blob` stays as it was.
  void SerializeToBlob(std::vector<unsigned char>& blob) const override;
  /// Replaces `text` by the complete text form (SerializeTransformatorTemplate).
  void SerializeToString(std::string& text) const override;
  /// Appends the data block twice: the prefix, the wrapped transformation's prefix and constants,
  /// the PSD mode (2 with a fast polynomial, else 0), the fast polynomial's text and the calibration
  /// mode set on this transformation.
  void SerializeDataToString(std::string& text) const override;

  /// F without the virtual dispatch (the vector driver calls it inline).
  double apparentMassToMassElement(double a) const { return polynomial_ ? curve_.value(a) : a; }

private:
  /// What SetPSDPolynomial derives from the polynomial and the wrapped transformation.
  struct Curve {
    double minIndex = 0.0;
    double maxIndex = 0.0;
    double minAppMass = 0.0;
    double maxAppMass = 0.0;
    double minAppMassValue = 0.0;
    double maxAppMassValue = 0.0;
    double dLowDeriv = 0.0;
    double dHighDeriv = 0.0;
    std::vector<double> coefficients;
    /// F at the two range ends.
    double massAtMin = 0.0;
    double massAtMax = 0.0;

    double value(double a) const {
      if (a < minAppMass) return massAtMin + dLowDeriv * (a - minAppMass);
      if (a > maxAppMass) return massAtMax + dHighDeriv * (a - maxAppMass);
      return inside(a);
    }
    double inside(double a) const;
    bool valueAndSlope(double a, double& mass, double& slope) const;
    int checkMonotonicity(double parentMass, double lo, double hi) const;
    double inverse(double mass, double start, int startMode) const;
    /// Recomputes massAtMin and massAtMax after the range or the coefficients changed.
    void refreshEnds();
  };

  Curve curve_;
  int calibMode_ = -1;
  ICalibrationPolynomialPSDPtr polynomial_;
};

}  // namespace qarn::calibration::Transformation
