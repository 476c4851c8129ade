#include <math-functions/c_akima.hpp>
#include <math-functions/cubic_spline.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <stdexcept>
#include <vector>

using qarn::math::CAkima;
using qarn::math::CubicSpline;
using V = std::vector<double>;

TEST(Akima, DerivativeEstimateIsExactWhereAllStencilsLieOnTheCubic) {
  V x, y;
  for (int i = 0; i <= 6; ++i) {
    x.push_back(i);
    y.push_back(i * i * i);
  }
  V d;
  CAkima().CalcAkimaDerivatives(x, y, d);
  ASSERT_EQ(d.size(), 7u);
  EXPECT_NEAR(d[3], 27.0, 1e-9);
  EXPECT_GT(std::fabs(d[0] - 0.0), 1e-6) << "the quadratic continuation changes the end estimates";

  V two;
  CAkima().CalcAkimaDerivatives(V{0, 2}, V{1, 5}, two);
  EXPECT_EQ(two, (V{2, 2}));
  V one;
  CAkima().CalcAkimaDerivatives(V{3}, V{1}, one);
  EXPECT_EQ(one, (V{0}));
  EXPECT_THROW(CAkima().CalcAkimaDerivatives(V{0, 1, 2}, V{0, 1}, d), std::invalid_argument);
}

TEST(Akima, PointEvaluation) {
  CAkima const a;
  V const x{0, 1, 2, 3};
  V const y{0, 1, 0, 1};
  V const d{1, 0, 0, 1};
  struct Case {
    double at, value, slope;
  };
  for (Case c : {Case{-1, 0, 0}, Case{4, 1, 0}, Case{1, 1, 0}, Case{3, 1, 1}, Case{0, 0, 1}}) {
    double v = -9, dv = -9;
    a.CalcInterpolation(c.at, v, dv, x, y, d, 0);
    EXPECT_DOUBLE_EQ(v, c.value) << "at " << c.at;
    EXPECT_DOUBLE_EQ(dv, c.slope) << "at " << c.at;
  }
  // Two knots extrapolate linearly with slope d0.
  double v = 0, dv = 0;
  a.CalcInterpolation(5.0, v, dv, V{0, 1}, V{1, 2}, V{3, 3}, 0);
  EXPECT_DOUBLE_EQ(v, 16.0);
  EXPECT_DOUBLE_EQ(dv, 3.0);
}

TEST(Akima, ConstraintClampsSegment) {
  V const x{0, 1, 2};
  V const y{1, 0.5, 1};
  V const d{-5, -5, 5};
  double v = 0, dv = 0;
  CAkima().CalcInterpolation(1.1, v, dv, x, y, d, 0);
  EXPECT_LT(v, 0.5);
  CAkima().CalcInterpolation(1.1, v, dv, x, y, d, 1);
  EXPECT_EQ(v, 0.5);
  EXPECT_EQ(dv, 0.0);
  CAkima().CalcInterpolation(0.5, v, dv, x, V{0, 1, 0}, V{5, -5, 0}, -1);
  EXPECT_EQ(v, 1.0) << "a negative constraint lowers an overshoot to the larger knot value";
}

TEST(Akima, ManyPointsMatchSinglePointsInAnyOrder) {
  V x, y, d;
  for (int i = 0; i < 12; ++i) {
    x.push_back(i * 0.7);
    y.push_back(std::cos(i * 0.5));
  }
  CAkima const a;
  a.CalcAkimaDerivatives(x, y, d);
  V q{0.0, -0.5, 0.7, 8.0, 7.7};
  for (int i = 0; i < 60; ++i) q.push_back(i * 0.13);
  V desc(q.rbegin(), q.rend());
  V shuffled = q;
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(5));
  for (V const* xs : {&q, &desc, &shuffled}) {
    V ys, dys;
    a.CalcInterpolation(*xs, ys, dys, x, y, d, 1);
    for (std::size_t i = 0; i < xs->size(); ++i) {
      double v = 0, dv = 0;
      a.CalcInterpolation((*xs)[i], v, dv, x, y, d, 1);
      EXPECT_EQ(ys[i], v) << (*xs)[i];
      EXPECT_EQ(dys[i], dv) << (*xs)[i];
    }
  }
}

TEST(Akima, SizeErrors) {
  double v = 0, dv = 0;
  try {
    CAkima().CalcInterpolation(0.5, v, dv, V{0, 1, 2}, V{0, 1}, V{0, 0, 0}, 0);
    FAIL() << "no exception";
  } catch (std::invalid_argument const& e) {
    EXPECT_STREQ(e.what(), "CalcInterpolation failed because y.size() 2!= x.size() 3");
  }
  V ys, dys;
  EXPECT_THROW(CAkima().CalcInterpolation(V{0.5}, ys, dys, V{0, 1, 2}, V{0, 1}, V{0, 0, 0}, 0), std::invalid_argument);
  EXPECT_THROW(CAkima().CalcInterpolation(0.5, v, dv, V{0, 1, 2}, V{0, 1, 2}, V{0}, 0), std::invalid_argument)
      << "too few derivatives";
}

TEST(CubicSpline, NaturalAndClampedEnds) {
  CubicSpline const s;
  V y2;
  ASSERT_EQ(s.xy_spline(V{0, 1, 2, 3}, V{1, 3, 5, 7}, 1e30, 1e30, y2), 1);
  EXPECT_EQ(y2, (V{0, 0, 0, 0})) << "a straight line";

  V x, y;
  for (int i = 0; i <= 4; ++i) {
    x.push_back(i);
    y.push_back(i * i * i);
  }
  ASSERT_EQ(s.xy_spline(x, y, 1e30, 1e30, y2), 1);
  EXPECT_EQ(y2.front(), 0.0);
  EXPECT_EQ(y2.back(), 0.0);

  // With the exact end slopes a clamped spline reproduces a cubic.
  ASSERT_EQ(s.xy_spline(x, y, 0.0, 48.0, y2), 1);
  for (double t : {0.25, 1.5, 2.5, 3.9}) {
    double v = 0;
    EXPECT_EQ(s.xy_splint(x, y, y2, t, v), 1);
    EXPECT_NEAR(v, t * t * t, 1e-9) << t;
  }
  ASSERT_EQ(s.xy_spline(V{0, 1}, V{0, 1}, 2.0, 2.0, y2), 1);
  EXPECT_EQ(y2.size(), 2u);

  EXPECT_EQ(s.xy_spline(V{}, V{}, 0, 0, y2), 0);
  EXPECT_TRUE(y2.empty());
  EXPECT_EQ(s.xy_spline(V{0, 1}, V{0}, 0, 0, y2), 0);
}

TEST(CubicSpline, EvaluationForms) {
  CubicSpline const s;
  V x, y, y2;
  for (int i = 0; i < 9; ++i) {
    x.push_back(i * i * 0.1);
    y.push_back(std::sin(i * 0.4));
  }
  s.xy_spline(x, y, 1e30, 1e30, y2);
  V q{-0.5, 0.0, 0.05, 6.4, 7.0, 3.3, 0.9, 2.2, 2.3, 0.1};
  V vec(q.size()), arr(q.size());
  EXPECT_EQ(s.xy_splint(x, y, y2, q, vec), 1);
  s.xy_splint(x, y, y2, q.data(), arr.data(), q.size());
  for (std::size_t i = 0; i < q.size(); ++i) {
    double v = 0;
    s.xy_splint(x, y, y2, q[i], v);
    EXPECT_EQ(vec[i], v) << q[i];
    EXPECT_NEAR(arr[i], v, 1e-9) << q[i];
  }
  double v = 3;
  EXPECT_EQ(s.xy_splint(V{0, 1}, V{0}, V{0, 0}, 0.5, v), 0);
  EXPECT_EQ(v, 0.0);
  V out;
  EXPECT_EQ(s.xy_splint(x, y, y2, V{}, out), 0);
  EXPECT_EQ(s.xy_splint(V{}, V{}, V{}, V{1, 2}, out), 0);
  EXPECT_EQ(out, (V{0, 0}));
}
