/*
 * Wraps LAPACK's dgesvd for uBLAS matrices and builds a linear least-squares fit on top of it.
 * SvdFit fills a design matrix from the basis functions, decomposes it with
 * ComputeSvdNumericBindings, sets small singular values to exactly 0 and hands the factors to
 * SvdBackSubstitution. That exact 0 is the signal between the steps: back substitution and
 * SvdFitCovariance both skip such a direction instead of dividing by it. The std::vector overload
 * copies its data into uBLAS types, runs the same fit and adds the covariance.
 */
#include <stats-models/la_utils.hpp>

#include <math-base/lapack.hpp>

#include <qarn/diag/throw.hpp>

#include <boost/numeric/conversion/cast.hpp>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>

namespace qarn::math::LAUtils {

namespace {

// LAPACK takes int dimensions here; a plain cast of a larger size would wrap to a wrong or
// negative value.
int toLapackInt(std::size_t v) {
  if (v > static_cast<std::size_t>(INT_MAX)) QARN_THROW(std::invalid_argument("matrix dimension too large for LAPACK"));
  return static_cast<int>(v);
}

// Indexing element 0 of an empty vector is undefined, so an empty matrix yields a null pointer
// instead.
double* dataOf(Matrix& m) { return m.data().empty() ? nullptr : &m.data()[0]; }
double* dataOf(Vector& v) { return v.data().empty() ? nullptr : &v.data()[0]; }

}  // namespace

void ComputeSvdNumericBindings(Matrix& A, Matrix& U, Vector& s, Matrix& Vtrans) {
  std::size_t const m = A.size1();
  std::size_t const n = A.size2();
  std::size_t const k = std::min(m, n);
  // For a 3 x 5 matrix k is 3, so U must be 3 x 3, s have 3 entries and Vtrans be 3 x 5. LAPACK
  // writes through raw pointers, so a smaller output would be overrun.
  if (U.size1() != m || U.size2() != k || s.size() != k || Vtrans.size1() != k || Vtrans.size2() != n) {
    QARN_THROW(std::invalid_argument("ComputeSvdNumericBindings: output sizes do not match a thin decomposition of a " +
                                     std::to_string(m) + " x " + std::to_string(n) + " matrix"));
  }
  // With k = 0 there is nothing to compute, and LAPACK would reject the leading dimension 0.
  if (k == 0) return;
  int const M = toLapackInt(m), N = toLapackInt(n), K = toLapackInt(k);

  double query = 0;
  // A workspace length of -1 makes dgesvd a pure query: it stores the best length in query and
  // leaves the matrices as they are.
  int info = lapack::dgesvd('S', 'S', M, N, dataOf(A), M, dataOf(s), dataOf(U), M, dataOf(Vtrans), K, &query, -1);
  if (info != 0) QARN_THROW(std::runtime_error("DGESVD failed."));
  double const want = std::max(query, 1.0);
  // Written as a negation so that a NaN, for which every comparison is false, is refused as well
  // as a length beyond int.
  if (!(want <= static_cast<double>(INT_MAX))) QARN_THROW(std::runtime_error("DGESVD workspace too large."));
  auto const lwork = static_cast<std::size_t>(want);
  // With nothrow a failed allocation gives null and becomes the runtime_error below instead of
  // std::bad_alloc. The array stays uninitialised, as dgesvd uses it as scratch space.
  std::unique_ptr<double[]> work(new (std::nothrow) double[lwork]);
  if (!work) QARN_THROW(std::runtime_error("DGESVD workspace could not be allocated."));
  info = lapack::dgesvd('S', 'S', M, N, dataOf(A), M, dataOf(s), dataOf(U), M, dataOf(Vtrans), K, work.get(),
                        static_cast<int>(lwork));
  if (info != 0) QARN_THROW(std::runtime_error("DGESVD failed."));
}

void ComputeSvdMklDirect(Matrix& A, Matrix& U, Vector& s, Matrix& Vtrans) {
  std::size_t const m = A.size1();
  std::size_t const n = A.size2();
  if (U.size1() != m) QARN_THROW(std::invalid_argument("U size mismatch."));
  // U's columns are compared with s here and s with k below, which together force U to be m x k.
  if (s.size() != U.size2()) QARN_THROW(std::invalid_argument("U size mismatch."));
  std::size_t const k = std::min(m, n);
  // An empty matrix still needs one entry in s, just as the leading dimensions below are raised to
  // at least 1.
  if (s.size() != std::max<std::size_t>(k, 1)) QARN_THROW(std::invalid_argument("s size mismatch."));
  if (Vtrans.size1() != n || Vtrans.size2() != n) QARN_THROW(std::invalid_argument("V size mismatch."));
  int const M = boost::numeric_cast<int>(m);
  int const N = boost::numeric_cast<int>(n);
  // Receives the unconverged superdiagonal, min(m, n) - 1 values, so the length of s is enough.
  std::vector<double> superb(s.size(), 0.0);
  // 'S' asks for the first k columns of U, 'A' for all n rows of V^T. A 2 x 5 matrix thus gives a
  // 2 x 2 U and a 5 x 5 Vtrans.
  int const info = lapack::dgesvdC('S', 'A', M, N, dataOf(A), std::max(M, 1), dataOf(s), dataOf(U), std::max(M, 1),
                                   dataOf(Vtrans), std::max(N, 1), superb.data());
  if (info != 0) QARN_THROW(std::runtime_error("DGESVD failed."));
}

Vector SvdBackSubstitution(Matrix const& U, Vector const& s, Matrix const& Vtrans, Vector const& b) {
  // Vtrans must be square and as large as s, so the thin factors of a matrix with fewer rows than
  // columns are refused. SvdFit avoids that case by adding zero rows.
  if (U.size2() != s.size() || s.size() != Vtrans.size1() || s.size() != Vtrans.size2() || U.size1() != b.size()) {
    std::ostringstream msg;
    msg << "Invalid dimensions:\n"
        << "U=(" << U.size1() << "," << U.size2() << ")\n"
        << "S=(" << s.size() << ")\n"
        << "Vtrans=(" << Vtrans.size1() << ", " << Vtrans.size2() << ")\n"
        << "b=" << b.size();
    QARN_THROW(std::invalid_argument(msg.str()));
  }
  std::size_t const k = s.size();
  Vector t(k);
  for (std::size_t j = 0; j < k; ++j) {
    double sum = 0;
    for (std::size_t r = 0; r < U.size1(); ++r) sum += U(r, j) * b(r);
    // t = diag(1/s) U^T b. Dropping the directions with s = 0 is what makes the result the
    // solution of smallest norm.
    t(j) = s(j) == 0.0 ? 0.0 : sum / s(j);
  }
  Vector x(Vtrans.size2());
  for (std::size_t c = 0; c < Vtrans.size2(); ++c) {
    double sum = 0;
    for (std::size_t r = 0; r < k; ++r) sum += Vtrans(r, c) * t(r);
    x(c) = sum;
  }
  return x;
}

void SvdFit(Vector const& x, Vector const& y, Vector const& sig, Vector& a, double& chisq, BasisFunction const& funcs,
            double tol, Matrix& Vtrans, Vector& w) {
  std::size_t const n = x.size();
  std::size_t const p = a.size();
  if (y.size() != n || sig.size() != n) {
    QARN_THROW(std::invalid_argument("SvdFit: x, y and sig must have the same length"));
  }
  if (p == 0) QARN_THROW(std::invalid_argument("SvdFit: no parameters to fit"));
  // Fewer points than parameters: zero rows leave the least-squares problem unchanged and make
  // the thin decomposition square, so the truncated back substitution gives the minimum-norm solution.
  std::size_t const rows = std::max(n, p);
  Matrix A(rows, p);
  Vector b(rows);
  // In uBLAS clear() sets the elements to zero and keeps the size; the rows from n on depend on
  // it, since the loop below does not write them.
  A.clear();
  b.clear();
  std::vector<double> f(p);
  auto basis = [&](double xv) {
    // Reset for each point, so an entry the basis function leaves unwritten counts as 0 and not as
    // the value from the previous point.
    f.assign(p, 0.0);
    funcs(xv, f);
    if (f.size() != p) QARN_THROW(std::invalid_argument("SvdFit: the basis function changed the length of its vector"));
  };
  for (std::size_t i = 0; i < n; ++i) {
    basis(x(i));
    // Dividing row and target by sig turns the weighted problem into an ordinary one: the squared
    // residuals of A a = b add up to chi-square.
    for (std::size_t j = 0; j < p; ++j) A(i, j) = f[j] / sig(i);
    b(i) = y(i) / sig(i);
  }
  Matrix U(rows, p);
  // The caller's sizes do not matter: both outputs are resized and their old contents discarded.
  Vtrans.resize(p, p, false);
  w.resize(p, false);
  ComputeSvdNumericBindings(A, U, w, Vtrans);
  double wmax = 0;
  for (std::size_t j = 0; j < p; ++j) wmax = std::max(wmax, w(j));
  // The cut is relative to the largest value: with w = (10, 1, 1e-9) and tol = 1e-6 the threshold
  // is 1e-5 and the third becomes 0. If all are 0 the threshold is 0 too, and every parameter
  // comes out as 0.
  double const threshold = tol * wmax;
  for (std::size_t j = 0; j < p; ++j) {
    if (w(j) < threshold) w(j) = 0.0;
  }
  a = SvdBackSubstitution(U, w, Vtrans, b);
  chisq = 0;
  for (std::size_t i = 0; i < n; ++i) {
    // The basis is evaluated again because the decomposition has overwritten A. The loop stops at
    // n, so the padding rows are left out.
    basis(x(i));
    double model = 0;
    for (std::size_t j = 0; j < p; ++j) model += a(j) * f[j];
    double const r = (y(i) - model) / sig(i);
    chisq += r * r;
  }
}

void SvdFit(std::vector<double> const& x, std::vector<double> const& y, std::vector<double> const& sig,
            std::vector<double>& a, double& chisq, BasisFunction const& funcs, double tol,
            std::vector<std::vector<double>>& covariance) {
  Vector ux(x.size()), uy(y.size()), us(sig.size()), ua(a.size());
  std::copy(x.begin(), x.end(), ux.begin());
  std::copy(y.begin(), y.end(), uy.begin());
  std::copy(sig.begin(), sig.end(), us.begin());
  std::copy(a.begin(), a.end(), ua.begin());
  std::size_t const p = a.size();
  Matrix vt(p, p);
  Vector w(p);
  SvdFit(ux, uy, us, ua, chisq, funcs, tol, vt, w);
  Matrix cov(p, p);
  SvdFitCovariance(cov, vt, w);
  // Copied back after the fit and the covariance have succeeded, so an exception from either
  // leaves a unchanged. Its incoming values are not used as a starting point; its length sets p.
  std::copy(ua.begin(), ua.end(), a.begin());
  covariance.assign(p, std::vector<double>(p));
  for (std::size_t i = 0; i < p; ++i) {
    for (std::size_t j = 0; j < p; ++j) covariance[i][j] = cov(i, j);
  }
}

void SvdFitCovariance(Matrix& covariance, Matrix const& Vtrans, Vector const& w) {
  std::size_t const p = w.size();
  if (Vtrans.size1() != p || Vtrans.size2() != p) {
    QARN_THROW(std::invalid_argument("SvdFitCovariance: Vtrans must be " + std::to_string(p) + " x " +
                                     std::to_string(p)));
  }
  covariance.resize(p, p, false);
  std::vector<double> q(p);
  // A truncated direction adds nothing here, although the data do not determine it, so the
  // variances leave that uncertainty out. A value w = 2 gives the factor 0.25.
  for (std::size_t k = 0; k < p; ++k) q[k] = w(k) != 0.0 ? 1.0 / (w(k) * w(k)) : 0.0;
  for (std::size_t i = 0; i < p; ++i) {
    for (std::size_t j = 0; j <= i; ++j) {
      double sum = 0;
      for (std::size_t k = 0; k < p; ++k) sum += Vtrans(k, i) * Vtrans(k, j) * q[k];
      // The matrix is symmetric, so the lower triangle is computed and mirrored. The sum is not
      // scaled by chi-square: its size rests on the sig values given to the fit.
      covariance(i, j) = covariance(j, i) = sum;
    }
  }
}

}  // namespace qarn::math::LAUtils
