/*
 * Finds the roots of a polynomial of degree m as the eigenvalues of its m x m companion matrix:
 * the coefficients are checked, the matrix is filled by columns, and the real and imaginary parts
 * are joined.
 */
#include <math-base/polynomial_roots.hpp>

#include <math-base/lapack.hpp>

#include <qarn/diag/throw.hpp>

#include <boost/throw_exception.hpp>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace qarn::math {

void polynomialRoots(std::size_t n, double const* coefficients, std::vector<std::complex<double>>& roots) {
  if (n < 2) QARN_THROW(std::out_of_range("Too few coefficients."));
  // The workspace length 6 * m is passed as an int and must not overflow.
  if (n - 1 > static_cast<std::size_t>(std::numeric_limits<int>::max() / 6)) {
    QARN_THROW(std::out_of_range("Too many coefficients."));
  }
  std::size_t const m = n - 1;
  std::vector<double> matrix(m * m, 0.0);
  std::vector<double> wr(m), wi(m), work(6 * m);
  for (std::size_t i = 0; i < n; ++i) {
    // Written as a negated comparison so that NaN fails too.
    if (!(std::fabs(coefficients[i]) <= std::numeric_limits<double>::max())) {
      BOOST_THROW_EXCEPTION(std::invalid_argument("all polynomial coefficients must be finite numbers"));
    }
  }
  double const lead = coefficients[m];
  if (lead == 0.0) QARN_THROW(std::runtime_error("Highest-order coefficient must not be zero."));
  for (std::size_t j = 0; j + 1 < m; ++j) matrix[(j + 1) + j * m] = 1.0;
  // For -6, 11, -6, 1 the last column is 6, -11, 6, giving eigenvalues 1, 2, 3.
  for (std::size_t j = 0; j < m; ++j) matrix[j + (m - 1) * m] = -coefficients[j] / lead;

  int const dim = static_cast<int>(m);
  int const info = lapack::dgeevValues(dim, matrix.data(), dim, wr.data(), wi.data(), work.data(), 6 * dim);
  if (info != 0) QARN_THROW(std::runtime_error("DGEEV failed."));
  // Resized only after success, so an error leaves the caller's roots alone.
  roots.resize(m);
  for (std::size_t i = 0; i < m; ++i) roots[i] = {wr[i], wi[i]};
}

}  // namespace qarn::math
