// The closed-form straight-line fit: coefficients of exact and noisy lines, the ill-defined cases
// (reported through the logger, never on standard error), and unequal lengths.

#include <stats-models/regression/linear.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using qarn::math::centredLinearRegression;
using qarn::math::linearRegression;
using V = std::vector<double>;

// Sends every logger's output to standard output so a test can read it. Must run before the first
// logger is made, hence a global environment.
class RegressionLogToStdout : public ::testing::Environment {
public:
  void SetUp() override {
    path_ = "/tmp/stats-models-regression-logconf-" + std::to_string(::getpid()) + ".xml";
    std::ofstream(path_) << "<qarn-logconf><sink name=\"out\" class=\"qarn.logging.StdOutSink\"/>"
                            "<root level=\"TRACE\"><sink ref=\"out\"/></root></qarn-logconf>";
    ::setenv("QARN_LOGGING_LOGCONF_PATH", path_.c_str(), 1);
  }
  void TearDown() override { std::remove(path_.c_str()); }

private:
  std::string path_;
};

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new RegressionLogToStdout);

/// Both solvers of the least-squares line: the normal equations and the centred form.
using Solver = bool (*)(V const&, V const&, double&, double&);
struct NamedSolver {
  char const* name;
  Solver solve;
};
NamedSolver const kSolvers[] = {{"normal equations", linearRegression}, {"centred", centredLinearRegression}};

TEST(LinearRegression, RecoversLinesAndLeastSquaresFits) {
  struct Case {
    char const* name;
    V x, y;
    double c0, c1;
  };
  std::vector<Case> const cases{
      {"exact line", {0, 1, 2, 3}, {1, 3, 5, 7}, 1.0, 2.0},
      {"negative slope, unsorted", {3, -1, 10}, {-5, 3, -19}, 1.0, -2.0},
      // y = 1 + x with residuals +1, -1, -1, +1 (symmetric, so the line is unchanged).
      {"noisy symmetric", {0, 1, 2, 3}, {2, 1, 2, 5}, 1.0, 1.0},
      {"two points", {100.0, 200.0}, {0.5, 0.25}, 0.75, -0.0025},
  };
  for (NamedSolver const& solver : kSolvers) {
    SCOPED_TRACE(solver.name);
    for (Case const& c : cases) {
      double c0 = -7, c1 = -7;
      ASSERT_TRUE(solver.solve(c.x, c.y, c0, c1)) << c.name;
      EXPECT_NEAR(c0, c.c0, 1e-12) << c.name;
      EXPECT_NEAR(c1, c.c1, 1e-12) << c.name;
    }
  }
}

// Raw values close together far from 0: the centred form keeps the line the points define, where
// the normal equations lose their digits to cancellation.
TEST(LinearRegression, TheCentredFormKeepsNarrowWindowsFarFromZero) {
  V x, y;
  for (int k = 0; k < 7; ++k) {
    x.push_back(4.6e5 + 0.25 * k);
    y.push_back(1439.85 + 1e-3 * (x.back() - 4.6e5) + 1e-6 * ((k * 5) % 3 - 1));
  }
  double c0 = 0, c1 = 0;
  ASSERT_TRUE(centredLinearRegression(x, y, c0, c1));
  // Residuals of the exact line (slope 1e-3 through the centre) stay at the 1e-6 scatter.
  for (std::size_t i = 0; i < x.size(); ++i) EXPECT_NEAR(c0 + c1 * x[i], y[i], 2e-6) << i;
  EXPECT_NEAR(c1, 1e-3, 1e-5);
}

TEST(LinearRegression, IllDefinedLinesGiveZerosAndALogLineButNothingOnStandardError) {
  struct Case {
    char const* name;
    V x, y;
  };
  // With x = 1/100 three times the sums leave D at about 1e-19 instead of 0.
  std::vector<Case> const cases{{"no points", {}, {}},
                                {"one point", {2.0}, {5.0}},
                                {"all x equal", {3, 3, 3}, {1, 2, 3}},
                                {"all x equal, D rounded off 0", {0.01, 0.01, 0.01}, {1100, 1200, 1300}}};
  for (NamedSolver const& solver : kSolvers)
  for (Case const& c : cases) {
    SCOPED_TRACE(solver.name);
    double c0 = -7, c1 = -7;
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    bool const defined = solver.solve(c.x, c.y, c0, c1);
    std::string const out = ::testing::internal::GetCapturedStdout();
    std::string const err = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(defined) << c.name;
    EXPECT_EQ(c0, 0.0) << c.name;
    EXPECT_EQ(c1, 0.0) << c.name;
    EXPECT_NE(out.find("qarn.math.regression: linearRegression: coefficients ill-defined."), std::string::npos)
        << c.name << ": " << out;
    EXPECT_EQ(out.find(".hpp"), std::string::npos) << out;
    EXPECT_EQ(out.find(".cpp"), std::string::npos) << out;
    EXPECT_EQ(err, "") << c.name;
  }
}

TEST(LinearRegression, NonFiniteDataIsNotHiddenAsAnIllDefinedLine) {
  double c0 = 0, c1 = 0;
  EXPECT_TRUE(linearRegression({0, 1, std::numeric_limits<double>::quiet_NaN()}, {0, 1, 2}, c0, c1));
  EXPECT_TRUE(std::isnan(c1));
}

TEST(LinearRegression, UnequalLengthsThrowWithoutTheSourcePath) {
  double c0 = 1, c1 = 2;
  try {
    linearRegression({1, 2, 3}, {1, 2}, c0, c1);
    FAIL() << "no exception";
  } catch (std::runtime_error const& e) {
    EXPECT_STREQ(e.what(), "linearRegression: x.size() != y.size()");
  }
  EXPECT_EQ(c0, 1.0);
  EXPECT_EQ(c1, 2.0);
}

}  // namespace
