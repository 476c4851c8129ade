/*
 * Fits a polynomial to weighted points by solving the normal equations for the coefficients whose
 * flag is positive, while the others stay at their stored values. Set_Data has to come first,
 * because it puts all weights back to 1.0 and clears coefficients and flags when the order
 * changes. EvalCoefficients builds the system, lets MatrixSolve solve it, and keeps the residuals
 * and the polynomial for evaluation and confidence widths. IterateEvalCoefficients repeats that
 * with weights derived from the residuals, so that outliers lose influence. The evaluators rely on
 * m_nFitted, which becomes 1 only at the end of a successful fit.
 */
#include <stats-models/poly_fit_advanced.hpp>

#include <stats-models/la_utils.hpp>

#include <math-base/median.hpp>

#include <qarn/diag/throw.hpp>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace qarn::math {

namespace {

// The limit is absolute and is compared with raw determinants, so both the scaling of x and the
// size of the weights influence which systems pass.
constexpr double kPivot = 1e-16;              // smallest usable pivot of the closed-form solves
constexpr double kConverged = 1e-6;           // change measure that ends the robust loop
constexpr double kExactFit = 1e-16;           // mean squared residual of an exact fit
constexpr double kSmallResidual = 1e-6;       // squared residual that still counts as an inlier
constexpr double kWeightFloor = 1e-6;         // previous weights below this are not compared
// A flatter curve gets no width in x, since that width is a division by the slope.
constexpr double kSlopeFloor = 1e-16;

}  // namespace

void PolyFitAdvanced::resetCoefficients() {
  m_vCoeffs.assign(m_nOrder + 1, 0.0);
  m_vFlags.assign(m_nOrder + 1, 1);
}

void PolyFitAdvanced::Set_Data(std::vector<double> const& x, std::vector<double> const& y, std::uint32_t order) {
  // Both checks run before the first assignment, so a throw leaves the previous data in place.
  if (x.size() != y.size()) QARN_THROW(std::runtime_error("Array-size mismatch."));
  if (x.empty()) QARN_THROW(std::runtime_error("Must specify at least one data point."));
  if (order != m_nOrder) {
    m_nOrder = order;
    resetCoefficients();
  }
  m_nFitted = 0;
  m_vX = x;
  m_vY = y;
  m_vWeights.assign(x.size(), 1.0);
  // Scaling brings x into [-1, 1], which keeps the high powers in the matrix from dwarfing the low
  // ones. For x = 0, 5, 10 the scale is 0.1.
  double maxAbs = 0;
  for (double v : x) maxAbs = std::max(maxAbs, std::fabs(v));
  // All-zero (or non-finite) abscissae would give an infinite scale; leave them unscaled.
  m_dScale = (maxAbs > 0 && std::isfinite(maxAbs)) ? 1.0 / maxAbs : 1.0;
}

void PolyFitAdvanced::Set_Weights(std::vector<double> const& w) {
  // The length is not compared here; a wrong one makes the next fit throw.
  m_vWeights = w;
  m_nFitted = 0;
}

int PolyFitAdvanced::Set_Coefficients(std::vector<double> const& coeffs) {
  if (coeffs.size() != m_nOrder + 1) return 0;
  m_nFitted = 0;
  m_vCoeffs = coeffs;
  return 1;
}

int PolyFitAdvanced::Set_Coefficients(double value, std::uint32_t index) {
  if (index > m_nOrder || index >= m_vCoeffs.size()) return 0;
  m_vCoeffs[index] = value;
  return 1;
}

// A flag above 0 frees a coefficient for the fit; 0 or less holds it at its stored value. A list
// of the wrong length is refused with 0 and changes nothing.
int PolyFitAdvanced::Set_CoefficientFlags(std::vector<int> const& flags) {
  if (flags.size() != m_nOrder + 1) return 0;
  m_nFitted = 0;
  m_vFlags = flags;
  return 1;
}

int PolyFitAdvanced::Set_CoefficientFlags(int flag, std::uint32_t index) {
  if (index > m_nOrder || index >= m_vFlags.size()) return 0;
  m_vFlags[index] = flag;
  return 1;
}

void PolyFitAdvanced::Set_Order(std::uint32_t order) {
  // An unchanged order keeps the coefficients, the flags and the current fit.
  if (order == m_nOrder) return;
  m_nFitted = 0;
  m_nOrder = order;
  resetCoefficients();
}

ERRORCODE PolyFitAdvanced::EvalCoefficients() {
  std::size_t const n = m_vX.size();
  std::size_t const nc = static_cast<std::size_t>(m_nOrder) + 1;
  if (n == 0 || m_vY.size() != n || m_vWeights.size() != n || m_vCoeffs.size() != nc || m_vFlags.size() != nc) {
    QARN_THROW(std::runtime_error("PolyFitAdvanced::EvalCoefficients(): array-size mismatch."));
  }
  m_nFitted = 0;
  std::uint32_t g = 0;
  for (int f : m_vFlags) g += f > 0 ? 1 : 0;
  m_nFree = g;
  // With nothing to solve, the status of an earlier fit is returned and m_nFitted stays 0, so
  // success alone does not prove that a fit took place.
  if (g == 0) return m_eStatus;
  if (n < g) QARN_THROW(std::runtime_error("PolyFitAdvanced::EvalCoefficients(): iNumPara > size."));

  std::size_t const N = m_nOrder;
  // Entry (row, v) of the normal matrix is the sum of w * x^(row + v), which depends on row + v
  // alone. So 2N + 1 sums are enough for the whole matrix.
  m_vPowerSums.assign(2 * N + 1, 0.0);
  m_vMomentSums.assign(N + 1, 0.0);
  for (std::size_t i = 0; i < n; ++i) {
    double a = m_vWeights[i];
    double const xi = m_vX[i];
    double const yi = m_vY[i];
    for (std::size_t k = 0; k <= 2 * N; ++k) {
      if (k > 0) a *= xi;
      m_vPowerSums[k] += a;
      if (k <= N) m_vMomentSums[k] += yi * a;
    }
  }
  std::vector<double> t(2 * N + 1);
  t[0] = 1.0;
  for (std::size_t k = 1; k <= 2 * N; ++k) t[k] = t[k - 1] * m_dScale;

  m_vMatrix.clear();
  m_vMatrix.reserve(static_cast<std::size_t>(g) * g);
  std::vector<double> rhs;
  rhs.reserve(g);
  // Fixed coefficients move to the right-hand side in unscaled units, before the row is scaled.
  // Example: points (1, 3) and (2, 5), c0 fixed at 1, scale 0.5. Row 1 has r = 13 - 3 * 1 = 10,
  // matrix entry 5 * 0.25 = 1.25 and right side 10 * 0.5 = 5. The solution 4 times t[1] = 0.5
  // gives the slope 2.
  for (std::size_t row = 0; row <= N; ++row) {
    if (m_vFlags[row] <= 0) continue;
    double r = m_vMomentSums[row];
    for (std::size_t v = 0; v <= N; ++v) {
      if (m_vFlags[v] > 0) {
        m_vMatrix.push_back(m_vPowerSums[row + v] * t[row + v]);
      } else {
        r -= m_vPowerSums[row + v] * m_vCoeffs[v];
      }
    }
    rhs.push_back(r * t[row]);
  }

  std::vector<double> solution;
  int const solved = MatrixSolve(rhs, solution);
  // The solution is packed: with flags 1, 0, 1 its entry 1 belongs to coefficient 2. Hence j
  // advances on free coefficients only.
  std::size_t j = 0;
  for (std::size_t v = 0; v <= N; ++v) {
    if (m_vFlags[v] > 0) m_vCoeffs[v] = solved ? solution[j++] * t[v] : 0.0;
  }
  if (!solved) {
    // Callers judge a fit by its coefficients: the free ones stay 0.0, and the fit reports failure.
    m_eStatus = kFailure;
    return m_eStatus;
  }

  // The old polynomial goes first, so a failed Init cannot leave one that contradicts the new
  // coefficients.
  m_pPolynomial.reset();
  auto poly = std::make_unique<CFunction>();
  try {
    if (poly->Init(CFunction::E_MODE_POLYNOM_XALL, std::vector<double>{m_vX.front(), m_vX.back()}, m_vCoeffs) != 1) {
      QARN_THROW(std::runtime_error("PolyFitAdvanced::EvalCoefficients: failed to initialize polynomial CFunction."));
    }
  } catch (std::exception const&) {
    QARN_THROW(std::runtime_error("PolyFitAdvanced::EvalCoefficients: failed to initialize polynomial CFunction."));
  }
  m_pPolynomial = std::move(poly);

  m_eStatus = kSuccess;
  std::vector<double> fitted;
  (*m_pPolynomial)(m_vX, fitted);
  m_vResiduals.resize(n);
  for (std::size_t i = 0; i < n; ++i) m_vResiduals[i] = m_vY[i] - fitted[i];
  if (m_eStatus == kSuccess) m_nFitted = 1;
  return m_eStatus;
}

ERRORCODE PolyFitAdvanced::EvalCoefficients(std::vector<double>& coeffs) {
  ERRORCODE const r = EvalCoefficients();
  if (r == kSuccess) coeffs = m_vCoeffs;
  return r;
}

ERRORCODE PolyFitAdvanced::EvalCoefficients(std::vector<double> const& x, std::vector<double> const& y,
                                            std::uint32_t order, std::vector<double>& coeffs) {
  // This drops weights set earlier, but flags and fixed coefficients survive if the order is the
  // same.
  Set_Data(x, y, order);
  return EvalCoefficients(coeffs);
}

// Solves the stored matrix for any right-hand side and returns 1, or 0 if there is no usable
// solution. ConfidenceWidth_Y calls it again after the fit, so m_vMatrix and m_nFree must stay as
// the fit left them.
int PolyFitAdvanced::MatrixSolve(std::vector<double> const& rhs, std::vector<double>& solution) const {
  std::size_t const g = m_nFree;
  solution.assign(g, 0.0);
  if (g == 0 || rhs.size() != g || m_vMatrix.size() != g * g) return 0;
  auto M = [this, g](std::size_t r, std::size_t c) { return m_vMatrix[r * g + c]; };
  if (g == 1) {
    if (std::fabs(M(0, 0)) <= kPivot) return 0;
    solution[0] = rhs[0] / M(0, 0);
    return 1;
  }
  if (g == 2) {
    double const det = M(0, 0) * M(1, 1) - M(0, 1) * M(1, 0);
    if (std::fabs(det) <= kPivot) return 0;
    // For rows (4, 2) and (2, 2) with right side (10, 6), det is 4, x1 = (24 - 20) / 4 = 1 and x0
    // = (10 - 2) / 4 = 2. Dividing by the larger entry of column 0 limits rounding and avoids a
    // zero divisor.
    double const x1 = (M(0, 0) * rhs[1] - M(1, 0) * rhs[0]) / det;
    double const x0 = std::fabs(M(0, 0)) > std::fabs(M(1, 0)) ? (rhs[0] - x1 * M(0, 1)) / M(0, 0)
                                                             : (rhs[1] - x1 * M(1, 1)) / M(1, 0);
    solution[0] = x0;
    solution[1] = x1;
    return 1;
  }
  if (g == 3) {
    // Elimination without divisions until the end: p2 is the upper left 2 x 2 determinant and p3
    // is M(0, 0) times the full one. Rows are not exchanged; with non-negative weights a zero in
    // M(0, 0) already means a singular system.
    double const p1 = M(0, 0);
    if (std::fabs(p1) <= kPivot) return 0;
    double const p2 = M(0, 0) * M(1, 1) - M(0, 1) * M(1, 0);
    if (std::fabs(p2) <= kPivot) return 0;
    double const a = M(0, 0) * M(1, 2) - M(1, 0) * M(0, 2);
    double const b = M(0, 0) * M(2, 1) - M(0, 1) * M(2, 0);
    double const p3 = (M(0, 0) * M(2, 2) - M(0, 2) * M(2, 0)) * p2 - a * b;
    if (std::fabs(p3) <= kPivot) return 0;
    double const e1 = M(0, 0) * rhs[1] - M(1, 0) * rhs[0];
    double const e2 = M(0, 0) * rhs[2] - M(2, 0) * rhs[0];
    double const x2 = (e2 * p2 - b * e1) / p3;
    double const x1 = (e1 - a * x2) / p2;
    solution[2] = x2;
    solution[1] = x1;
    solution[0] = (rhs[0] - x2 * M(0, 2) - x1 * M(0, 1)) / M(0, 0);
    return 1;
  }
  LAUtils::Matrix A(g, g), U(g, g), Vt(g, g);
  LAUtils::Vector s(g), b(g);
  for (std::size_t r = 0; r < g; ++r) {
    b(r) = rhs[r];
    for (std::size_t c = 0; c < g; ++c) A(r, c) = M(r, c);
  }
  // The decomposition and its back substitution, in which a singular value of exactly 0 drops its
  // direction out (a rank-deficient system gets the minimum-norm solution). A system that is
  // merely ill-conditioned, as the normal equations of a narrow, uncentred range of x are, is
  // solved too: its tiny singular values still carry the fit. Only a failed decomposition, or a
  // solution that is not finite (data with NaN or infinity), fails.
  try {
    LAUtils::ComputeSvdNumericBindings(A, U, s, Vt);
    LAUtils::Vector const x = LAUtils::SvdBackSubstitution(U, s, Vt, b);
    for (std::size_t j = 0; j < g; ++j) {
      if (!std::isfinite(x(j))) return 0;
    }
    for (std::size_t j = 0; j < g; ++j) solution[j] = x(j);
  } catch (std::exception const&) {
    return 0;
  }
  return 1;
}

bool PolyFitAdvanced::normalise(std::vector<double>& w) {
  double sum = 0;
  for (double v : w) sum += v;
  // Written as a negation so that a NaN sum is refused too. A refused list is left unchanged.
  if (!(sum > 0) || !std::isfinite(sum)) return false;
  double const f = 1.0 / sum;
  for (double& v : w) v *= f;
  return true;
}

void PolyFitAdvanced::IterateEvalCoefficients() {
  std::size_t const n = m_vX.size();
  if (n == 0 || m_vY.size() != n || m_vWeights.size() != n) {
    QARN_THROW(std::runtime_error("PolyFitAdvanced::IterateEvalCoefficients(): array-size mismatch."));
  }
  m_nFitted = 0;
  m_nIterations = 0;
  double change = 1.0;
  std::vector<double> previous;
  std::vector<double> q(n);
  std::vector<double> work(n);
  while (change > kConverged && m_nIterations < m_nMaxIterations) {
    ++m_nIterations;
    m_nFitted = 0;
    // Copied before normalising, because the new weights below are compared on their raw scale of
    // 0 to 1.
    previous = m_vWeights;
    // Every weight dropped (possible with a median factor below 1): keep the last usable ones.
    if (!normalise(m_vWeights)) {
      m_vWeights = previous;
      break;
    }
    // m_nFitted is tested as well, since a fit without free coefficients can return an old
    // success.
    if (EvalCoefficients() != kSuccess || !m_nFitted) break;

    double mean = 0;
    for (std::size_t i = 0; i < n; ++i) {
      q[i] = m_vResiduals[i] * m_vResiduals[i];
      mean += q[i];
    }
    mean /= static_cast<double>(n);
    // The median works on a copy, so q keeps matching the points by index.
    work = q;
    double const limit = m_dFactorMedian * median(work.begin(), work.end());
    // Zeroing marks the points under the limit as inliers for the test against kSmallResidual
    // below.
    for (double& v : q) {
      if (v < limit) v = 0.0;
    }
    // Residuals this small are rounding noise, and weights derived from them would mean nothing.
    if (mean <= kExactFit) {
      change = 0.0;
      break;
    }
    change = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
      // The weight falls linearly with the size of the residual: a squared residual of 0.04 under
      // a limit of 0.25 gives 1 - sqrt(0.16) = 0.6. Points that fail the test keep 0.
      double w = 0.0;
      if (q[i] < kSmallResidual) {
        double const r2 = m_vResiduals[i] * m_vResiduals[i];
        // A point above the limit whose squared residual is itself tiny would get a negative
        // weight from the linear fall-off; weights stay within [0, 1].
        w = std::clamp(1.0 - std::sqrt(r2 / (std::fabs(limit) + 1e-16)), 0.0, 1.0);
      }
      // A mean relative change: if one of four weights goes from 0.5 to 0.6 and the rest stay, it
      // is 0.2 / 4 = 0.05, and the loop goes on.
      if (std::fabs(previous[i]) > kWeightFloor) change += std::fabs(w / previous[i] - 1.0);
      m_vWeights[i] = w;
    }
    change /= static_cast<double>(n);
  }
  if (!normalise(m_vWeights) && !previous.empty()) {
    m_vWeights = previous;
    normalise(m_vWeights);
  }
  // The loop may have changed the weights after its last solve, so a final fit brings coefficients
  // and residuals in line with them.
  m_nFitted = 0;
  EvalCoefficients();
}

// The output is filled whatever the status, which the setters do not reset.
ERRORCODE PolyFitAdvanced::Get_Coefficients(std::vector<double>& coeffs) const {
  coeffs = m_vCoeffs;
  return m_eStatus;
}

ERRORCODE PolyFitAdvanced::Get_Weights(std::vector<double>& w) const {
  w = m_vWeights;
  return m_eStatus;
}

ERRORCODE PolyFitAdvanced::Get_NumberOfIterations(int& count) const {
  count = m_nIterations;
  return m_eStatus;
}

double PolyFitAdvanced::operator()(double x) const {
  return (m_nFitted && m_pPolynomial) ? (*m_pPolynomial)(x) : 0.0;
}

void PolyFitAdvanced::operator()(std::vector<double> const& xs, std::vector<double>& ys) const {
  if (m_nFitted && m_pPolynomial) {
    (*m_pPolynomial)(xs, ys);
  } else {
    ys.assign(xs.size(), 0.0);
  }
}

// Half-width in y for the factor t, or -1.0 when none can be given. The powers use the scaled x
// because the stored matrix does. The 1.0 under the root adds the scatter of a single point to the
// uncertainty of the curve: for a line through x = 0, 1, 2 with unit weights, vu at x = 1 is 1/3.
double PolyFitAdvanced::ConfidenceWidth_Y(double x, double t) const {
  if (!m_nFitted) return -1.0;
  std::size_t const n = m_vX.size();
  if (n <= m_nFree) return -1.0;  // no degrees of freedom left for the variance estimate
  double s2 = 0;
  for (std::size_t i = 0; i < n; ++i) s2 += m_vWeights[i] * m_vResiduals[i] * m_vResiduals[i];
  s2 /= static_cast<double>(n - m_nFree);
  std::vector<double> v;
  double xp = 1.0;
  double const xs = x * m_dScale;
  for (std::size_t k = 0; k <= m_nOrder; ++k) {
    if (m_vFlags[k] > 0) v.push_back(xp);
    xp *= xs;
  }
  std::vector<double> u;
  if (!MatrixSolve(v, u)) return -1.0;
  double vu = 0;
  for (std::size_t i = 0; i < v.size(); ++i) vu += v[i] * u[i];
  return t * std::sqrt(s2) * std::sqrt(1.0 + vu);
}

double PolyFitAdvanced::ConfidenceWidth_X(int k, double x, double t) const {
  if (!m_nFitted || k == 0 || m_vCoeffs.size() < 2) return -1.0;
  double slope = 0;
  // Horner's scheme for the derivative, stopping before the constant term: coefficients 1, 2, 3 at
  // x = 2 give 6, then 6 * 2 + 2 = 14.
  for (std::size_t i = m_vCoeffs.size(); i-- > 1;) slope = slope * x + static_cast<double>(i) * m_vCoeffs[i];
  if (std::fabs(slope) < kSlopeFloor || m_nFree >= m_vX.size()) return -1.0;
  double const wy = ConfidenceWidth_Y(x, t);
  // A failure must stay exactly -1.0, so it is not divided by the slope.
  return wy < 0 ? -1.0 : wy / std::fabs(slope);
}

}  // namespace qarn::math
