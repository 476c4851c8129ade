#include <stats-models/poly_fit_advanced.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

using qarn::math::PolyFitAdvanced;
using V = std::vector<double>;

namespace {

V polyAt(V const& c, V const& xs) {
  V ys;
  for (double x : xs) {
    double v = 0;
    for (std::size_t i = c.size(); i-- > 0;) v = v * x + c[i];
    ys.push_back(v);
  }
  return ys;
}

std::string messageOf(std::function<void()> const& fn) {
  try {
    fn();
  } catch (std::exception const& e) {
    return e.what();
  }
  return "<no exception>";
}

}  // namespace

TEST(PolyFit, ExactFitsWithFixedCoefficients) {
  V const x{-3, -1, 0, 0.5, 2, 4, 7, 10};
  struct Case {
    char const* name;
    V truth;
    std::vector<int> flags;
    V start;  // fixed coefficients keep these values
  };
  std::vector<Case> const cases{
      {"line", {1, 2}, {1, 1}, {0, 0}},
      {"quadratic fixed", {1, 2, 0.5}, {1, 1, 0}, {0, 0, 0.5}},
      {"intercept fixed", {3, -1, 0.25}, {0, 1, 1}, {3, 0, 0}},
      {"cubic, closed form", {1, -2, 0.3, 0}, {1, 1, 1, 0}, {0, 0, 0, 0}},
      {"cubic, decomposition", {1, -2, 0.3, 0.01}, {1, 1, 1, 1}, {0, 0, 0, 0}},
      {"quintic", {0.5, 1, -0.2, 0.03, -0.001, 1e-5}, {1, 1, 1, 1, 1, 1}, V(6, 0.0)},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    PolyFitAdvanced fit;
    fit.Set_Data(x, polyAt(c.truth, x), static_cast<std::uint32_t>(c.truth.size() - 1));
    ASSERT_EQ(fit.Set_CoefficientFlags(c.flags), 1);
    ASSERT_EQ(fit.Set_Coefficients(c.start), 1);
    V coeffs;
    ASSERT_EQ(fit.EvalCoefficients(coeffs), 1);
    for (std::size_t i = 0; i < c.truth.size(); ++i) EXPECT_NEAR(coeffs[i], c.truth[i], 1e-8) << "c" << i;
    EXPECT_NEAR(fit(3.0), polyAt(c.truth, {3.0})[0], 1e-8);
  }
}

// The same quadratic data fitted with three free coefficients (closed form) and with a free
// cubic term (decomposition) give the same polynomial.
TEST(PolyFit, ClosedFormAndDecompositionAgree) {
  V x, y;
  std::mt19937 rng(11);
  std::normal_distribution<double> noise(0, 0.05);
  for (int i = 0; i < 30; ++i) {
    x.push_back(100 + i * 3.0);
    y.push_back(2 + 0.1 * x.back() + 1e-4 * x.back() * x.back() + noise(rng));
  }
  PolyFitAdvanced three, four;
  three.Set_Data(x, y, 2);
  four.Set_Data(x, y, 3);
  four.Set_CoefficientFlags(0, 3);
  V a, b;
  ASSERT_EQ(three.EvalCoefficients(a), 1);
  ASSERT_EQ(four.EvalCoefficients(b), 1);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(a[i], b[i], 1e-7 * (1 + std::fabs(a[i])));

  PolyFitAdvanced cubicBySvd;
  cubicBySvd.Set_Data(x, polyAt(a, x), 3);
  V c;
  ASSERT_EQ(cubicBySvd.EvalCoefficients(c), 1);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(c[i], a[i], 1e-6 * (1 + std::fabs(a[i])));
  EXPECT_NEAR(c[3], 0, 1e-10);
}

TEST(PolyFit, AllFixedLeavesFitterUnfitted) {
  PolyFitAdvanced fit;
  fit.Set_Data(V{0, 1, 2}, V{1, 2, 3}, 1);
  fit.Set_Coefficients(V{5, 6});
  fit.Set_CoefficientFlags(std::vector<int>{0, 0});
  V coeffs;
  EXPECT_EQ(fit.EvalCoefficients(coeffs), 1);
  EXPECT_EQ(coeffs, (V{5, 6}));
  EXPECT_FALSE(fit.IsFitted());
  EXPECT_EQ(fit(1.0), 0.0);
}

TEST(PolyFit, SizeRules) {
  PolyFitAdvanced fit;
  EXPECT_EQ(messageOf([&] { fit.Set_Data(V{1, 2}, V{1}, 1); }), "Array-size mismatch.");
  EXPECT_EQ(messageOf([&] { fit.Set_Data(V{}, V{}, 1); }), "Must specify at least one data point.");
  fit.Set_Data(V{1, 2}, V{1, 2}, 2);
  EXPECT_EQ(messageOf([&] { fit.EvalCoefficients(); }), "PolyFitAdvanced::EvalCoefficients(): iNumPara > size.");
  fit.Set_Weights(V{1});
  EXPECT_EQ(messageOf([&] { fit.EvalCoefficients(); }), "PolyFitAdvanced::EvalCoefficients(): array-size mismatch.");
  EXPECT_EQ(messageOf([&] { fit.IterateEvalCoefficients(); }),
            "PolyFitAdvanced::IterateEvalCoefficients(): array-size mismatch.");
  EXPECT_EQ(fit.Set_Coefficients(V{1, 2}), 0);
  EXPECT_EQ(fit.Set_Coefficients(1.0, 3), 0);
  EXPECT_EQ(fit.Set_CoefficientFlags(std::vector<int>{1}), 0);
  EXPECT_EQ(fit.Set_CoefficientFlags(1, 3), 0);

  // As many points as free coefficients: through the points.
  PolyFitAdvanced exact;
  V c;
  ASSERT_EQ(exact.EvalCoefficients(V{1, 2, 4}, V{1, 4, 16}, 2, c), 1);
  EXPECT_NEAR(c[2], 1, 1e-12);
  EXPECT_NEAR(c[1], 0, 1e-12);
  // A new fitter fits order 0 as the weighted mean.
  PolyFitAdvanced mean;
  ASSERT_EQ(mean.EvalCoefficients(V{1, 2, 3}, V{2, 4, 9}, 0, c), 1);
  EXPECT_NEAR(c[0], 5, 1e-12);
}

// An unsolvable system leaves the free coefficients at zero and reports failure.
TEST(PolyFit, SingularSystemsReportFailure) {
  for (std::uint32_t order : {0u, 1u, 2u}) {
    PolyFitAdvanced fit;
    fit.Set_Data(V{2, 2, 2, 2, 2, 2}, V{1, 2, 3, 4, 5, 6}, order);
    if (order == 0) fit.Set_Weights(V(6, 0.0));
    fit.Set_Coefficients(V(order + 1, 7.0));
    V c{-1};
    EXPECT_EQ(fit.EvalCoefficients(), 0) << "order " << order;
    fit.Get_Coefficients(c);
    EXPECT_EQ(c, V(order + 1, 0.0)) << "order " << order;
    EXPECT_FALSE(fit.IsFitted());
    EXPECT_EQ(fit(2.0), 0.0);
  }
}

// Four or more free coefficients go through the decomposition, in which exactly-zero singular
// values drop out: all x equal give the minimum-norm solution, which meets the mean there.
TEST(PolyFit, RankDeficientDecompositionGivesTheMinimumNormSolution) {
  PolyFitAdvanced fit;
  fit.Set_Data(V{2, 2, 2, 2, 2, 2}, V{1, 2, 3, 4, 5, 6}, 4);
  V c;
  ASSERT_EQ(fit.EvalCoefficients(c), 1);
  // In the scaled variable x / 2 every coefficient is 3.5 / 5.
  for (std::size_t k = 0; k < c.size(); ++k) EXPECT_NEAR(c[k], 0.7 / std::pow(2.0, k), 1e-12) << k;
  EXPECT_NEAR(fit(2.0), 3.5, 1e-12);

  PolyFitAdvanced broken;
  broken.Set_Data(V{1, 2, 3, 4, 5, 6}, V{1, 2, std::nan(""), 4, 5, 6}, 4);
  EXPECT_EQ(broken.EvalCoefficients(c), 0);
}

// The least-squares polynomial through (x, y), computed in the centred variable (x - mid) / half
// with long double normal equations, evaluated at every x: a reference the scaled, uncentred
// normal equations of the fitter can be compared with.
V leastSquaresValues(V const& x, V const& y, std::size_t order) {
  std::size_t const g = order + 1;
  auto [lo, hi] = std::minmax_element(x.begin(), x.end());
  long double const mid = (*lo + *hi) / 2.0L, half = (*hi - *lo) / 2.0L;
  std::vector<std::vector<long double>> m(g, std::vector<long double>(g + 1, 0.0L));
  auto powers = [&](double xi) {
    std::vector<long double> p(g, 1.0L);
    for (std::size_t k = 1; k < g; ++k) p[k] = p[k - 1] * ((xi - mid) / half);
    return p;
  };
  for (std::size_t i = 0; i < x.size(); ++i) {
    auto const p = powers(x[i]);
    for (std::size_t r = 0; r < g; ++r) {
      for (std::size_t q = 0; q < g; ++q) m[r][q] += p[r] * p[q];
      m[r][g] += p[r] * y[i];
    }
  }
  for (std::size_t col = 0; col < g; ++col) {  // Gauss-Jordan with partial pivoting
    std::size_t pivot = col;
    for (std::size_t r = col + 1; r < g; ++r)
      if (std::fabs(m[r][col]) > std::fabs(m[pivot][col])) pivot = r;
    std::swap(m[col], m[pivot]);
    for (std::size_t r = 0; r < g; ++r) {
      if (r == col) continue;
      long double const f = m[r][col] / m[col][col];
      for (std::size_t q = col; q <= g; ++q) m[r][q] -= f * m[col][q];
    }
  }
  V values;
  for (double xi : x) {
    auto const p = powers(xi);
    long double v = 0;
    for (std::size_t k = 0; k < g; ++k) v += m[k][g] / m[k][k] * p[k];
    values.push_back(static_cast<double>(v));
  }
  return values;
}

// A calibration-like fit of order 4 over a narrow, uncentred range: the normal equations are
// ill-conditioned, but solved through the decomposition they still give the least-squares fit.
TEST(PolyFit, NarrowUncentredRangeOfOrderFourIsSolved) {
  V x, y;
  std::mt19937 rng(5);
  std::normal_distribution<double> noise(0, 1e-3);
  for (int i = 0; i <= 100; ++i) {
    x.push_back(1000.0 + i);
    double const u = (x.back() - 1050.0) / 50.0;
    y.push_back(20 + 3 * u + 0.02 * u * u - 0.01 * u * u * u + 0.005 * std::sin(3 * u) + noise(rng));
  }
  V const optimum = leastSquaresValues(x, y, 4);

  PolyFitAdvanced fit;
  fit.Set_Data(x, y, 4);
  V c;
  ASSERT_EQ(fit.EvalCoefficients(c), 1);
  EXPECT_NE(c, V(5, 0.0));
  V fitted;
  fit(x, fitted);
  for (std::size_t i = 0; i < x.size(); ++i) EXPECT_NEAR(fitted[i], optimum[i], 1e-4) << "x = " << x[i];

  // The robust fit of the same data keeps (nearly) every point and fits as well.
  PolyFitAdvanced robust;
  robust.Set_Data(x, y, 4);
  robust.IterateEvalCoefficients();
  EXPECT_TRUE(robust.IsFitted());
  EXPECT_NEAR(robust(1050.0), optimum[50], 1e-3);
}

TEST(PolyFit, RobustFitOfExactData) {
  V const x{0, 1, 2, 3, 4};
  PolyFitAdvanced fit;
  fit.Set_Data(x, polyAt({1, 2}, x), 1);
  fit.IterateEvalCoefficients();
  int it = 0;
  fit.Get_NumberOfIterations(it);
  EXPECT_EQ(it, 1);
  V w;
  fit.Get_Weights(w);
  for (double v : w) EXPECT_DOUBLE_EQ(v, 0.2);
}

TEST(PolyFit, RobustFitDropsOutlier) {
  V x, y;
  for (int i = 0; i < 15; ++i) {
    x.push_back(i);
    y.push_back(3 + 0.5 * i);
  }
  y[9] += 40;
  PolyFitAdvanced fit;
  fit.Set_Data(x, y, 1);
  fit.IterateEvalCoefficients();
  V w, c;
  fit.Get_Weights(w);
  ASSERT_EQ(fit.Get_Coefficients(c), 1);
  EXPECT_EQ(w[9], 0.0);
  EXPECT_NEAR(std::accumulate(w.begin(), w.end(), 0.0), 1.0, 1e-12);
  EXPECT_NEAR(c[0], 3, 1e-6);
  EXPECT_NEAR(c[1], 0.5, 1e-7);
}

// With residuals far below 1e-6 but spread around the median, points above the limit keep
// weights within [0, 1].
TEST(PolyFit, RobustWeightsStayInUnitRange) {
  V x, y;
  std::mt19937 rng(2);
  std::uniform_real_distribution<double> noise(-1e-5, 1e-5);
  for (int i = 0; i < 40; ++i) {
    x.push_back(i * 0.25);
    y.push_back(1 + 2 * x.back() + noise(rng));
  }
  PolyFitAdvanced fit;
  fit.Set_Data(x, y, 1);
  fit.Set_MaxNumberOfIterations(1);
  fit.IterateEvalCoefficients();
  V w;
  fit.Get_Weights(w);
  for (double v : w) {
    EXPECT_GE(v, 0.0);
    EXPECT_LE(v, 1.0);
  }
  EXPECT_NEAR(std::accumulate(w.begin(), w.end(), 0.0), 1.0, 1e-12);
}

TEST(PolyFit, RobustWithoutIterationsUsesCallerWeights) {
  PolyFitAdvanced fit;
  fit.Set_Data(V{0, 1, 2, 3}, V{0, 1, 2, 10}, 1);
  fit.Set_Weights(V{1, 1, 2, 0});
  fit.Set_MaxNumberOfIterations(0);
  fit.IterateEvalCoefficients();
  V w, c;
  fit.Get_Weights(w);
  EXPECT_EQ(w, (V{0.25, 0.25, 0.5, 0}));
  fit.Get_Coefficients(c);
  EXPECT_NEAR(c[1], 1, 1e-12);
}

TEST(PolyFit, PredictionWidths) {
  PolyFitAdvanced fit;
  EXPECT_EQ(fit.ConfidenceWidth_Y(1, 2), -1.0);
  V const x{0, 1, 2, 3, 4, 5};
  V const y{0.1, 2.0, 3.9, 6.1, 8.0, 9.9};
  fit.Set_Data(x, y, 1);
  ASSERT_EQ(fit.EvalCoefficients(), 1);
  double const wy = fit.ConfidenceWidth_Y(2.5, 2.0);
  EXPECT_GT(wy, 0);
  V c;
  fit.Get_Coefficients(c);
  EXPECT_NEAR(fit.ConfidenceWidth_X(1, 2.5, 2.0), wy / std::fabs(c[1]), 1e-12);
  EXPECT_EQ(fit.ConfidenceWidth_X(0, 2.5, 2.0), -1.0);
  // Wider away from the data's centre.
  EXPECT_GT(fit.ConfidenceWidth_Y(20, 2.0), wy);

  PolyFitAdvanced exact;
  exact.Set_Data(V{0, 1}, V{0, 1}, 1);
  ASSERT_EQ(exact.EvalCoefficients(), 1);
  EXPECT_EQ(exact.ConfidenceWidth_Y(0.5, 2.0), -1.0) << "no degrees of freedom";
}
