#pragma once

#include <calibration-core/interfaces/i_calibration_polynomial_zelt2.hpp>

#include <qarn/logging/logger.hpp>

#include <memory>
#include <string>
#include <vector>

namespace qarn::calibration::Transformation {

/// The calibration of ZELT2 fragment spectra. InitInternalData derives, for the measured parent
/// mass pm, the ZELT2 polynomial (raw value less the time correction as a polynomial in w, the
/// square root of the fragment mass) and the measured global polynomial (a mass-to-mass
/// correction):
///
/// 1. The parent polynomial P1 nearest in parent mass (the first of equal distances), scaled to pm:
///    with s = sqrt(pm / M1) coefficients c_j s^(1-j), argument range times s, parent mass pm.
/// 2. The global polynomial G scaled to pm: with q = pm / M_G coefficients g_j q^(1-j), argument
///    range times q, parent mass pm.
/// 3. Unless the interpolation mode is 3, the constant coefficient becomes
///    v = sum vc0_j sqrt(pm)^j (when there are VC0 coefficients).
/// 4. With two parents or more: mode 0 blends linearly in pm with the neighbouring parent (only
///    between two parents, only for equal coefficient counts) and sets v again; mode 10 replaces
///    the result by the interpolation linear in sqrt(pm) between two neighbours, also beyond the
///    outermost parents, unless pm equals the nearest parent's mass (see
///    zelt2_interpolate_pirell_prototype.hpp); any other mode keeps steps 1 to 3.
///
/// A scaling takes place only when both masses are above 1e-12; otherwise the derived polynomial
/// keeps its previous contents. The parent, global, ZELT2 and measured global polynomials are
/// shared: the setters store the caller's pointers and the getters hand out the objects held, so a
/// caller keeping the ZELT2 polynomial sees every later InitInternalData. The own coefficient list
/// of the simple-polynomial interface is only carried. GetOrder is its count - 1.
///
/// Not synchronised: InitInternalData rewrites the shared derived polynomials in place.
class CalibrationPolynomialZELT2 : public virtual ICalibrationPolynomialZELT2 {
public:
  /// Empty global, ZELT2 and measured global polynomials, no parents, every number 0.
  CalibrationPolynomialZELT2();
  /// Clones every parent and the three other polynomials; the own coefficient list starts empty.
  CalibrationPolynomialZELT2(CalibrationPolynomialZELT2 const& other);
  CalibrationPolynomialZELT2& operator=(CalibrationPolynomialZELT2 const&) = delete;

  std::unique_ptr<ICloneable> Clone() const override;

  double GetParentMass() const override { return parentMass_; }
  void SetParentMass(double const& parentMass) override { parentMass_ = parentMass; }
  double GetMinArg() const override { return minArg_; }
  void SetMinArg(double const& minArg) override { minArg_ = minArg; }
  double GetMaxArg() const override { return maxArg_; }
  void SetMaxArg(double const& maxArg) override { maxArg_ = maxArg; }
  /// Equal when `other` is a ZELT2 polynomial and, in this order: parent mass and argument range
  /// (within a relative 3 * 2^-52), interpolation mode, global polynomials (Equals), ZELT time,
  /// time correction and measured parent mass (tolerant), the ZELT2 and measured global polynomials
  /// (Equals), index range and ignore flag, the VC0 lists (exactly) and the parent lists (pairwise
  /// Equals). The own coefficient list takes no part.
  bool Equals(boost::shared_ptr<ICalibrationPolynomial> const& other) const override;
  std::vector<double> GetPolynomialCoefficients() const override { return coefficients_; }
  void SetPolynomialCoefficients(std::vector<double> const& coefficients) override;
  std::string ToString() const override;
  int GetOrder() const override { return static_cast<int>(coefficients_.size()) - 1; }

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
  /// Derives the ZELT2 and measured global polynomials (see the class description). Mode 10 with
  /// the two parents used not in ascending parent mass throws std::invalid_argument "Parent mass M2
  /// must be greater than M1." after steps 1 to 3.
  void InitInternalData() override;

  std::vector<ICalibrationPolynomialSimplePtr> const& GetParentPolynomials() const override { return parents_; }
  void SetParentPolynomials(std::vector<ICalibrationPolynomialSimplePtr> const& parents) override;
  ICalibrationPolynomialSimplePtr GetGlobalPolynomial() const override { return global_; }
  void SetGlobalPolynomial(ICalibrationPolynomialSimplePtr const& global) override;
  int GetInterpolationMode() const override { return interpolationMode_; }
  void SetInterpolationMode(int const& mode) override { interpolationMode_ = mode; }
  double GetParentMassMeas() const override { return parentMassMeas_; }
  void SetParentMassMeas(double const& parentMass) override { parentMassMeas_ = parentMass; }
  ICalibrationPolynomialSimplePtr GetZelt2Polynomial() const override { return zelt2_; }
  ICalibrationPolynomialSimplePtr GetMeasGlobalPolynomial() const override { return measGlobal_; }
  std::vector<double> GetVC0Coeffs() const override { return vc0_; }
  void SetVC0Coeffs(std::vector<double> const& coefficients) override;

private:
  logging::Logger log_;
  std::vector<double> coefficients_;
  std::vector<ICalibrationPolynomialSimplePtr> parents_;
  ICalibrationPolynomialSimplePtr global_;
  int interpolationMode_ = 0;
  double parentMassMeas_ = 0.0;
  ICalibrationPolynomialSimplePtr zelt2_;
  ICalibrationPolynomialSimplePtr measGlobal_;
  std::vector<double> vc0_;
  int minIndex_ = 0;
  int maxIndex_ = 0;
  bool ignoreIndexBounds_ = false;
  double timeCorr_ = 0.0;
  double timeZELT_ = 0.0;
  double parentMass_ = 0.0;
  double minArg_ = 0.0;
  double maxArg_ = 0.0;
};

}  // namespace qarn::calibration::Transformation
