#pragma once

// A table runner for the time-of-flight fit routines: each case hands the routine a set of
// coefficients and calibrants and states the coefficients that must come back (or the error).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>
#include <string>
#include <vector>

namespace qarn::calibration::test {

using V = std::vector<double>;

/// The working coefficients of one fit.
struct K {
  double c0 = 0.0, c1 = 0.0, c2 = 0.0, c3 = 0.0, dm = 0.0;
};

/// t = a0 + a1 x + a2 x^2 + a3 x^3 at every x.
inline V timesOf(V const& x, double a0, double a1, double a2 = 0.0, double a3 = 0.0) {
  V t;
  for (double const v : x) t.push_back(a0 + a1 * v + a2 * v * v + a3 * v * v * v);
  return t;
}

struct FitCase {
  std::string name;
  V x, t;
  K in;
  K out;              // ignored when an error is expected
  std::string error;  // the expected what() of a std::exception, or empty
};

using FitRoutine = std::function<void(K&, V const&, V const&)>;

inline bool closeTo(double actual, double expected, double relative) {
  if (std::isnan(expected)) return std::isnan(actual);
  return std::fabs(actual - expected) <= relative * std::max(1.0, std::fabs(expected));
}

/// Runs every case; on an error the coefficients must be those handed in.
inline void expectFitTable(std::string const& routine, FitRoutine const& fit, std::vector<FitCase> const& cases,
                           double relative = 1e-9) {
  for (FitCase const& c : cases) {
    K k = c.in;
    std::string error;
    try {
      fit(k, c.x, c.t);
    } catch (std::exception const& e) {
      error = e.what();
    }
    std::string const label = routine + " / " + c.name;
    EXPECT_EQ(error, c.error) << label;
    K const& expected = c.error.empty() ? c.out : c.in;
    EXPECT_PRED3(closeTo, k.c0, expected.c0, relative) << label << " (c0)";
    EXPECT_PRED3(closeTo, k.c1, expected.c1, relative) << label << " (c1)";
    EXPECT_PRED3(closeTo, k.c2, expected.c2, relative) << label << " (c2)";
    EXPECT_PRED3(closeTo, k.c3, expected.c3, relative) << label << " (c3)";
    EXPECT_PRED3(closeTo, k.dm, expected.dm, relative) << label << " (dm)";
  }
}

}  // namespace qarn::calibration::test
