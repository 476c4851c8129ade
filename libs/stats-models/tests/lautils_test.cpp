/*
 * Checks the singular value decomposition helpers and the fit built on them against small systems
 * with known answers. The tests cover solving, size checks with their exact messages, a failure
 * reported by LAPACK, reconstruction of the input, and fits with unique and with minimum-norm
 * solutions.
 */
#include <stats-models/la_utils.hpp>

#include <gtest/gtest.h>

#include <lapacke.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace la = qarn::math::LAUtils;

namespace {

// The list must hold rows * cols values, since its length is not checked.
la::Matrix matrix(std::size_t rows, std::size_t cols, std::vector<double> const& rowMajor) {
  la::Matrix m(rows, cols);
  for (std::size_t r = 0; r < rows; ++r)
    for (std::size_t c = 0; c < cols; ++c) m(r, c) = rowMajor[r * cols + c];
  return m;
}

la::Vector vec(std::vector<double> const& v) {
  la::Vector out(v.size());
  for (std::size_t i = 0; i < v.size(); ++i) out(i) = v[i];
  return out;
}

}  // namespace

TEST(LAUtils, ThinDecompositionSolves) {
  struct Case {
    std::size_t rows, cols;
    std::vector<double> a, b, x;
  };
  std::vector<Case> const cases{
      {2, 2, {2, 0, 0, 4}, {2, 4}, {1, 1}},
      {3, 3, {4, 1, 2, 1, 5, 3, 2, 3, 6}, {7, 9, 11}, {1, 1, 1}},
      // Overdetermined and consistent: the least-squares solution is exact.
      {4, 2, {1, 0, 1, 1, 1, 2, 1, 3}, {1, 3, 5, 7}, {1, 2}},
  };
  for (auto const& c : cases) {
    la::Matrix A = matrix(c.rows, c.cols, c.a);
    // The caller sizes the outputs for the thin form: a 4 x 2 matrix takes a 4 x 2 U, 2 singular
    // values and a 2 x 2 Vt.
    std::size_t const k = std::min(c.rows, c.cols);
    la::Matrix U(c.rows, k), Vt(k, c.cols);
    la::Vector s(k);
    la::ComputeSvdNumericBindings(A, U, s, Vt);
    la::Vector const x = la::SvdBackSubstitution(U, s, Vt, vec(c.b));
    ASSERT_EQ(x.size(), c.x.size());
    for (std::size_t i = 0; i < x.size(); ++i) EXPECT_NEAR(x(i), c.x[i], 1e-12);
  }
}

TEST(LAUtils, SizeChecks) {
  la::Matrix A(3, 2), U(3, 2), Vt(2, 2);
  la::Vector s(2);
  A.clear();
  la::Matrix badU(3, 3);
  EXPECT_THROW(la::ComputeSvdNumericBindings(A, badU, s, Vt), std::invalid_argument);

  try {
    // The right-hand side has 4 entries while U has 3 rows.
    la::SvdBackSubstitution(U, s, Vt, la::Vector(4));
    FAIL();
  } catch (std::invalid_argument const& e) {
    EXPECT_STREQ(e.what(), "Invalid dimensions:\nU=(3,2)\nS=(2)\nVtrans=(2, 2)\nb=4");
  }

  struct Case {
    std::size_t uRows, uCols, sLen, vRows, vCols;
    char const* message;
  };
  // The order of the checks shows in the middle rows: 3 singular values against 2 columns of U are
  // blamed on U, but with 3 columns of U the blame falls on s, as a 3 x 2 matrix has only 2.
  for (Case c : {Case{2, 2, 2, 2, 2, "U size mismatch."}, Case{3, 2, 3, 2, 2, "U size mismatch."},
                 Case{3, 3, 3, 2, 2, "s size mismatch."}, Case{3, 2, 2, 2, 3, "V size mismatch."}}) {
    la::Matrix a(3, 2), u(c.uRows, c.uCols), v(c.vRows, c.vCols);
    la::Vector sv(c.sLen);
    try {
      la::ComputeSvdMklDirect(a, u, sv, v);
      FAIL() << c.message;
    } catch (std::invalid_argument const& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

// A failure that LAPACK reports (here its check of the input for NaN) is an error, not a result.
TEST(LAUtils, LapackFailureIsReported) {
  // This switch is global to the process; setting it here makes the test independent of the
  // current setting, and it stays on for later tests.
  LAPACKE_set_nancheck(1);
  la::Matrix A = matrix(2, 2, {std::numeric_limits<double>::quiet_NaN(), 1, 2, 3});
  la::Matrix U(2, 2), Vt(2, 2);
  la::Vector s(2);
  try {
    la::ComputeSvdMklDirect(A, U, s, Vt);
    FAIL() << "no exception";
  } catch (std::runtime_error const& e) {
    EXPECT_STREQ(e.what(), "DGESVD failed.");
  }
}

// Compares the product and not the factors, because flipping the sign of a column of U together
// with the matching row of Vt gives an equally valid decomposition.
TEST(LAUtils, FullDecompositionReconstructs) {
  std::vector<double> const a{1, 2, 3, 4, 5, 6};  // 3 x 2
  la::Matrix A = matrix(3, 2, a);
  la::Matrix U(3, 2), Vt(2, 2);
  la::Vector s(2);
  la::ComputeSvdMklDirect(A, U, s, Vt);
  EXPECT_GE(s(0), s(1));
  for (std::size_t r = 0; r < 3; ++r) {
    for (std::size_t c = 0; c < 2; ++c) {
      double v = 0;
      for (std::size_t k = 0; k < 2; ++k) v += U(r, k) * s(k) * Vt(k, c);
      EXPECT_NEAR(v, a[r * 2 + c], 1e-12);
    }
  }
}

TEST(LAUtils, SvdFitLineAndCovariance) {
  std::vector<double> a(2), x{0, 1, 2}, y{1, 3, 5}, sig{1, 1, 1};
  std::vector<std::vector<double>> cov;
  // Starts at an impossible value, so a fit that never writes it fails the check.
  double chisq = -1;
  la::SvdFit(x, y, sig, a, chisq,
             [](double xv, std::vector<double>& f) {
               f[0] = 1;
               f[1] = xv;
             },
             1e-12, cov);
  EXPECT_NEAR(a[0], 1, 1e-12);
  EXPECT_NEAR(a[1], 2, 1e-12);
  EXPECT_NEAR(chisq, 0, 1e-20);
  // Covariance of a straight-line fit through x = 0, 1, 2 with unit errors: (X^T X)^-1.
  ASSERT_EQ(cov.size(), 2u);
  // Here X^T X is (3, 3; 3, 5) with determinant 6, so its inverse is (5/6, -1/2; -1/2, 1/2).
  EXPECT_NEAR(cov[0][0], 5.0 / 6, 1e-12);
  EXPECT_NEAR(cov[0][1], -0.5, 1e-12);
  EXPECT_NEAR(cov[1][0], -0.5, 1e-12);
  EXPECT_NEAR(cov[1][1], 0.5, 1e-12);
}

TEST(LAUtils, SvdFitMinimumNorm) {
  // Both basis functions are equal, so any pair with a[0] + a[1] = 2 fits the data. The shortest
  // such pair is (1, 1), and the covariance stays finite only if the zero singular value is not
  // inverted.
  auto twice = [](double xv, std::vector<double>& f) { f[0] = f[1] = xv; };
  std::vector<std::vector<double>> cov;
  double chisq = 0;
  std::vector<double> a(2);
  la::SvdFit(std::vector<double>{1, 2, 3}, std::vector<double>{2, 4, 6}, std::vector<double>{1, 1, 1}, a, chisq, twice,
             1e-12, cov);
  EXPECT_NEAR(a[0], 1, 1e-12);
  EXPECT_NEAR(a[1], 1, 1e-12);
  EXPECT_TRUE(std::isfinite(cov[0][0]));

  // Fewer points than parameters: the minimum-norm exact solution.
  std::vector<double> b(3);
  la::SvdFit(std::vector<double>{2}, std::vector<double>{6}, std::vector<double>{1}, b, chisq,
             [](double xv, std::vector<double>& f) {
               f[0] = 1;
               f[1] = xv;
               f[2] = xv * xv;
             },
             1e-12, cov);
  EXPECT_NEAR(b[0] + 2 * b[1] + 4 * b[2], 6, 1e-12);
  // The shortest solution is a multiple of the row (1, 2, 4), whose squared length is 21, so b = 6
  // / 21 * (1, 2, 4).
  EXPECT_NEAR(b[0], 6.0 / 21, 1e-12);
  EXPECT_NEAR(b[2], 24.0 / 21, 1e-12);

  EXPECT_THROW(la::SvdFit(std::vector<double>{1, 2}, std::vector<double>{1}, std::vector<double>{1, 1}, a, chisq, twice,
                          1e-12, cov),
               std::invalid_argument);
}
