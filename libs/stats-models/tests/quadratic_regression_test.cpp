// The closed-form parabola fit: exact and least-squares coefficients, the errors with their
// effect on the outputs, and the ill-defined case reported through the logger (this test program's
// global environment, set up in linear_regression_test.cpp, sends every logger to standard output).

#include <stats-models/regression/quadratic.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using qarn::math::centredQuadraticRegression;
using qarn::math::quadraticRegression;
using V = std::vector<double>;
using Solver = void (*)(V const&, V const&, double&, double&, double&);
struct NamedSolver {
  char const* name;
  Solver solve;
};
/// Both solvers: the sums of the normal equations and the centred, scaled abscissa.
NamedSolver const kSolvers[] = {{"normal equations", quadraticRegression}, {"centred", centredQuadraticRegression}};

TEST(QuadraticRegression, RecoversParabolasAndLeastSquaresFits) {
  struct Case {
    char const* name;
    V x, y;
    double c0, c1, c2;
    double tol;
  };
  std::vector<Case> const cases{
      {"exact, three points", {1, 2, 3}, {6, 11, 18}, 3, 2, 1, 1e-12},
      {"exact, unsorted, negative curvature", {4, -1, 0, 2}, {-15, -2.5, 1, -1}, 1, 2, -1.5, 1e-12},
      // y = x^2 plus the residuals -1, 3, -3, 1, which are orthogonal to every parabola on
      // x = 0, 1, 2, 3: the least-squares parabola is x^2 itself.
      {"least squares", {0, 1, 2, 3}, {-1, 4, 1, 10}, 0, 0, 1, 1e-12},
      {"reciprocal masses", {1.0 / 100, 1.0 / 200, 1.0 / 400}, {1100.0 + 5e5 / 1e4, 600.0 + 5e5 / 4e4, 350.0 + 5e5 / 16e4},
       100, 1e5, 5e5, 1e-6},
  };
  for (NamedSolver const& solver : kSolvers)
  for (Case const& c : cases) {
    SCOPED_TRACE(solver.name);
    double c0 = -7, c1 = -7, c2 = -7;
    solver.solve(c.x, c.y, c0, c1, c2);
    EXPECT_NEAR(c0, c.c0, c.tol * std::max(1.0, std::fabs(c.c0))) << c.name;
    EXPECT_NEAR(c1, c.c1, c.tol * std::max(1.0, std::fabs(c.c1))) << c.name;
    EXPECT_NEAR(c2, c.c2, c.tol * std::max(1.0, std::fabs(c.c2))) << c.name;
  }
}

TEST(QuadraticRegression, ErrorsSayWhatWasWrongAndSetTheOutputsAsDocumented) {
  struct Case {
    char const* name;
    V x, y;
    bool invalidArgument;  // else runtime_error
    char const* message;
    bool zeroed;           // else unchanged
    bool logged;
  };
  std::vector<Case> const cases{
      {"different lengths", {1, 2, 3}, {1, 2}, true, "quadraticRegression: x.size() != y.size()", false, false},
      {"no points", {}, {}, true, "quadraticRegression: x.size() must be >= 3", true, false},
      {"two points", {1, 2}, {1, 4}, true, "quadraticRegression: x.size() must be >= 3", true, false},
      {"all x equal", {2, 2, 2}, {1, 2, 3}, false, "quadraticRegression: coefficients ill-defined", true, true},
      {"two distinct x", {1, 1, 2}, {1, 2, 3}, false, "quadraticRegression: coefficients ill-defined", true, true},
      // Reciprocal masses: the determinants come out a little off 0.
      {"two distinct x, rounded", {0.01, 0.01, 0.005, 0.005}, {1, 2, 3, 4}, false, "quadraticRegression: coefficients ill-defined",
       true, true},
      {"all x equal, rounded", {0.01, 0.01, 0.01}, {1, 2, 3}, false, "quadraticRegression: coefficients ill-defined", true, true},
  };
  for (NamedSolver const& solver : kSolvers)
  for (Case const& c : cases) {
    SCOPED_TRACE(solver.name);
    double c0 = -7, c1 = -8, c2 = -9;
    std::string message = "<no exception>";
    bool invalidArgument = false;
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    try {
      solver.solve(c.x, c.y, c0, c1, c2);
    } catch (std::invalid_argument const& e) {
      message = e.what();
      invalidArgument = true;
    } catch (std::runtime_error const& e) {
      message = e.what();
    }
    std::string const out = ::testing::internal::GetCapturedStdout();
    std::string const err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(message, c.message) << c.name;
    EXPECT_EQ(invalidArgument, c.invalidArgument) << c.name;
    if (c.zeroed) {
      EXPECT_EQ(c0, 0.0) << c.name;
      EXPECT_EQ(c1, 0.0) << c.name;
      EXPECT_EQ(c2, 0.0) << c.name;
    } else {
      EXPECT_EQ(c0, -7.0) << c.name;
      EXPECT_EQ(c1, -8.0) << c.name;
      EXPECT_EQ(c2, -9.0) << c.name;
    }
    EXPECT_EQ(out.find("qarn.math.regression: quadraticRegression: coefficients ill-defined.") != std::string::npos, c.logged)
        << c.name << ": " << out;
    EXPECT_EQ(err, "") << c.name;
  }
}

}  // namespace
