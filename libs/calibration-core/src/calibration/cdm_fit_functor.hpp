#pragma once

// The objective and the driver of the mass-shift search of the TOF2 fits.

#include <vector>

namespace qarn::calibration::tof::detail {

/// For a trial mass shift d: the weighted least-squares polynomial of the stored degree of the
/// times t in sqrt(m + d), and its weighted residual spread sqrt(sum w (p - t)^2 / sum w). A call
/// keeps that polynomial's coefficients (constant first) in the functor.
class CDMFitFunctor {
public:
  /// Stores copies of the lists and the degree (2 or 3) and sizes the coefficients to degree + 1.
  void set(std::vector<double> const& masses, std::vector<double> const& times, std::vector<double> const& weights, int degree);

  /// Errors, each with function, file, line and stack trace: lists of different length
  /// std::domain_error "CDMFitFunctor::operator()"; weights summing to exactly zero std::logic_error
  /// "Sum of weights is zero."; a fit that does not report success std::runtime_error
  /// "cPoly.EvalCoefficients() failed."; m + d < 0 std::invalid_argument "c4 too small.". The
  /// coefficients change only on success.
  double operator()(double d);

  std::vector<double> const& coefficients() const { return coefficients_; }

private:
  std::vector<double> masses_;
  std::vector<double> times_;
  std::vector<double> weights_;
  std::vector<double> coefficients_;
  int degree_ = 2;
};

/// The mass-shift search: a start value from the fit of t * sqrt(m) in sqrt(m) (dm0 = 2 a0 / a2,
/// clamped to +-0.1 mmin), Brent minimisation of the functor over an interval around dm0 bounded
/// below by -mmin, a result beyond 99 % of either bound or above 0.3 mmin in magnitude taken as 0,
/// and a last evaluation of `functor` at the result, whose coefficients are the fit. Returns false
/// with nothing changed when the lists differ in length or the start fit fails or gives 0 / 0;
/// true otherwise, dm then written. Errors inside the search leave dm unchanged.
bool CalibrateDMCommon(CDMFitFunctor& functor, int degree, double tolerance, double& dm, std::vector<double> const& masses,
                       std::vector<double> const& times, std::vector<double> const& weights);

}  // namespace qarn::calibration::tof::detail
