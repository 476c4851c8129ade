#pragma once

#include <math-functions/c_function.hpp>

#include <cstdint>
#include <memory>
#include <vector>

namespace qarn::math {

/// Result code of a fit: 1 success, 0 failure (the system could not be solved).
using ERRORCODE = int;

/// Weighted least-squares fit of y = c0 + c1 x + ... + cN x^N with coefficients that can be held
/// fixed, and an iterative robust mode that lowers the weight of points with large residuals and
/// drops outliers. Works on the normal equations in the scaled variable x / max|x|; up to three
/// free coefficients are solved in closed form, more through a singular-value decomposition
/// whose exactly-zero singular values drop out (the minimum-norm solution of a rank-deficient
/// system). A fit that cannot be solved (a closed-form pivot of at most 1e-16, a failed
/// decomposition, a solution that is not finite) leaves the free coefficients at 0.0 and reports 0.
/// One thread at a time per fitter.
class PolyFitAdvanced {
public:
  static constexpr ERRORCODE kSuccess = 1;
  static constexpr ERRORCODE kFailure = 0;

  PolyFitAdvanced() = default;
  PolyFitAdvanced(PolyFitAdvanced const&) = delete;
  PolyFitAdvanced& operator=(PolyFitAdvanced const&) = delete;

  /// Sets the data points (equal lengths, at least one) and the order; every weight becomes 1.
  /// A changed order resets the coefficients to 0 and marks them all free.
  void Set_Data(std::vector<double> const& x, std::vector<double> const& y, std::uint32_t order);
  void Set_Weights(std::vector<double> const& w);
  /// Returns 0 and changes nothing unless coeffs has order + 1 entries.
  int Set_Coefficients(std::vector<double> const& coeffs);
  /// Returns 0 when index > order.
  int Set_Coefficients(double value, std::uint32_t index);
  /// A flag > 0 marks a free coefficient, 0 or less a fixed one.
  int Set_CoefficientFlags(std::vector<int> const& flags);
  int Set_CoefficientFlags(int flag, std::uint32_t index);
  void Set_Order(std::uint32_t order);
  void Set_MaxNumberOfIterations(int maxIterations) { m_nMaxIterations = maxIterations; }
  void Set_FactorMedianLevel(double factor) { m_dFactorMedian = factor; }

  /// One weighted fit.
  ERRORCODE EvalCoefficients();
  ERRORCODE EvalCoefficients(std::vector<double>& coeffs);
  ERRORCODE EvalCoefficients(std::vector<double> const& x, std::vector<double> const& y, std::uint32_t order,
                             std::vector<double>& coeffs);
  /// The robust fit: reweights until the weights settle or the iteration bound is reached.
  void IterateEvalCoefficients();

  ERRORCODE Get_Coefficients(std::vector<double>& coeffs) const;
  ERRORCODE Get_Weights(std::vector<double>& w) const;
  ERRORCODE Get_NumberOfIterations(int& count) const;

  /// The fitted polynomial at x; 0 while not fitted.
  double operator()(double x) const;
  void operator()(std::vector<double> const& xs, std::vector<double>& ys) const;

  /// Prediction half-width t * s * sqrt(1 + v M^-1 v) at x; -1 when it cannot be given.
  double ConfidenceWidth_Y(double x, double t) const;
  /// The prediction half-width mapped to x through the slope; -1 when it cannot be given.
  double ConfidenceWidth_X(int k, double x, double t) const;

  /// Solves the reduced normal system of the last fit; 1 on success, 0 on failure.
  int MatrixSolve(std::vector<double> const& rhs, std::vector<double>& solution) const;

  bool IsFitted() const { return m_nFitted != 0; }
  ERRORCODE Status() const { return m_eStatus; }

private:
  void resetCoefficients();
  static bool normalise(std::vector<double>& w);

  std::vector<double> m_vX;
  std::vector<double> m_vY;
  std::vector<double> m_vWeights;
  // A new fitter has order 0 with one free coefficient, so an order-0 fit is a weighted mean.
  std::vector<double> m_vCoeffs{0.0};
  std::vector<int> m_vFlags{1};
  std::vector<double> m_vPowerSums;
  std::vector<double> m_vMomentSums;
  std::vector<double> m_vMatrix;
  std::vector<double> m_vResiduals;
  double m_dScale = 1.0;
  ERRORCODE m_eStatus = kSuccess;
  std::uint32_t m_nOrder = 0;
  std::uint32_t m_nFree = 0;
  int m_nMaxIterations = 100;
  int m_nFitted = 0;
  double m_dFactorMedian = 2.0;
  int m_nIterations = 0;
  std::unique_ptr<CFunction> m_pPolynomial;
};

}  // namespace qarn::math
