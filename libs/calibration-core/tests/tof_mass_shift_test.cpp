// The mass-shift search of the TOF2 fits: shifts recovered from noise-free calibrants, the bounds
// that send a shift back to 0, the use of the weights, the errors of the objective and of the
// minimiser, and the dispatch by calibrant count of the two mass-shift routines.

#include "calibration/cdm_fit_functor.hpp"
#include "calibration/tof_tof2_calibration_core.hpp"
#include "fit_routine_support.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace qarn::calibration::test {
namespace {

using namespace qarn::calibration::tof;
using detail::CDMFitFunctor;

/// Flight times of a TOF2 model: t = c0 + k X + c2 X^2 + c3 X^3 with X = sqrt(m + dm).
struct Tof2Truth {
  double c0 = 200.0, k = 1581.1388300841897, c2 = 0.02, c3 = 2e-6, dm = 2.5;
  V times(V const& masses) const {
    V t;
    for (double const m : masses) {
      double const x = std::sqrt(m + dm);
      t.push_back(c0 + k * x + c2 * x * x + c3 * x * x * x);
    }
    return t;
  }
};

V const kMasses{118.09, 322.05, 622.03, 922.01, 1221.99, 1521.97, 2121.93};

V ones(std::size_t n) { return V(n, 1.0); }

/// The coefficients of the objective's fit at a shift, for comparing with a search's result.
V fitAt(V const& masses, V const& t, int degree, double dm) {
  CDMFitFunctor f;
  f.set(masses, t, ones(masses.size()), degree);
  f(dm);
  return f.coefficients();
}

TEST(MassShiftSearch, RecoversTheShiftOfNoiseFreeCalibrants) {
  struct Case {
    char const* name;
    Tof2Truth truth;
    bool cubic;
    double dmTolerance;
  };
  Tof2Truth quadratic;
  quadratic.c3 = 0.0;
  Tof2Truth negative = quadratic;
  negative.dm = -1.5;
  Tof2Truth cubicNegative;
  cubicNegative.dm = -4.0;
  std::vector<Case> const cases{
      {"cubic, dm 2.5", Tof2Truth{}, true, 1e-4},
      {"cubic, dm -4", cubicNegative, true, 1e-4},
      {"quadratic, dm 2.5", quadratic, false, 1e-3},
      {"quadratic, dm -1.5", negative, false, 1e-3},
  };
  for (Case const& c : cases) {
    V const t = c.truth.times(kMasses);
    K k{1, 2, 3, 4, 99};  // the dm passed in is not used
    bool const ran = c.cubic ? CalibrateCubicDM(k.c0, k.c1, k.c2, k.c3, k.dm, kMasses, t, ones(t.size()))
                             : CalibrateQuadraticDM(k.c0, k.c1, k.c2, k.dm, kMasses, t, ones(t.size()));
    ASSERT_TRUE(ran) << c.name;
    EXPECT_NEAR(k.dm, c.truth.dm, c.dmTolerance) << c.name;
    EXPECT_NEAR(k.c1, c.truth.k, 1e-4 * c.truth.k) << c.name;
    EXPECT_NEAR(k.c2, c.truth.c2, 2e-3) << c.name;
    if (!c.cubic) {
      EXPECT_EQ(k.c3, 4.0) << c.name << ": the quadratic search leaves c3 alone";
    }
    // The coefficients are those of the objective's fit at the shift found.
    V const at = fitAt(kMasses, t, c.cubic ? 3 : 2, k.dm);
    EXPECT_DOUBLE_EQ(k.c0, at[0]) << c.name;
    EXPECT_DOUBLE_EQ(k.c1, at[1]) << c.name;
  }
}

TEST(MassShiftSearch, ShiftsAtTheIntervalsEdgeOrAboveThreeTenthsOfTheSmallestMassBecomeZero) {
  struct Case {
    char const* name;
    V masses;
    double dm;
    double expected;
  };
  std::vector<Case> const cases{
      // Smallest mass 10: the start value is clamped to 1, the interval is [-4, 6] and the true
      // shift 40 lies beyond it: the best point lands at the upper bound.
      {"beyond the interval", {10, 60, 150, 400, 900, 1600}, 40.0, 0.0},
      // Smallest mass 100: interval [-40, 60]; 40 is found but exceeds 0.3 * 100.
      {"found, but above 0.3 * mmin", {100, 250, 500, 900, 1400, 2000}, 40.0, 0.0},
      // The same masses with a shift below 0.3 * 100 keep it.
      {"found, below 0.3 * mmin", {100, 250, 500, 900, 1400, 2000}, 25.0, 25.0},
  };
  for (Case const& c : cases) {
    Tof2Truth truth;
    truth.dm = c.dm;
    V const t = truth.times(c.masses);
    K k;
    ASSERT_TRUE(CalibrateCubicDM(k.c0, k.c1, k.c2, k.c3, k.dm, c.masses, t, ones(t.size()))) << c.name;
    EXPECT_NEAR(k.dm, c.expected, 1e-3) << c.name;
    if (c.expected == 0.0) {
      EXPECT_EQ(k.dm, 0.0) << c.name;
      V const atZero = fitAt(c.masses, t, 3, 0.0);
      EXPECT_DOUBLE_EQ(k.c0, atZero[0]) << c.name;
      EXPECT_DOUBLE_EQ(k.c1, atZero[1]) << c.name;
      EXPECT_DOUBLE_EQ(k.c3, atZero[3]) << c.name;
    }
  }
}

TEST(MassShiftSearch, WeightsDecideWhichCalibrantsCount) {
  Tof2Truth const truth;
  V masses = kMasses;
  masses.push_back(1821.95);
  V t = truth.times(masses);
  t[3] += 5.0;  // one calibrant 5 ns off
  V weights = ones(t.size());

  K spoilt;
  ASSERT_TRUE(CalibrateCubicDM(spoilt.c0, spoilt.c1, spoilt.c2, spoilt.c3, spoilt.dm, masses, t, weights));
  weights[3] = 0.0;
  K clean;
  ASSERT_TRUE(CalibrateCubicDM(clean.c0, clean.c1, clean.c2, clean.c3, clean.dm, masses, t, weights));
  EXPECT_NEAR(clean.dm, truth.dm, 1e-4);
  EXPECT_GT(std::fabs(spoilt.dm - truth.dm), 100 * std::fabs(clean.dm - truth.dm));
}

TEST(MassShiftSearch, UnusableInputChangesNothing) {
  Tof2Truth const truth;
  V const t = truth.times(kMasses);
  K const start{1, 2, 3, 4, 5};
  struct Case {
    char const* name;
    V masses, times, weights;
    bool ran;
    std::string error;
  };
  V alternating;
  for (std::size_t i = 0; i < kMasses.size() + 1; ++i) alternating.push_back(i % 2 == 0 ? 1.0 : -1.0);
  V masses8 = kMasses;
  masses8.push_back(1821.95);
  std::vector<Case> const cases{
      {"unequal lengths", kMasses, V(t.begin(), t.end() - 1), ones(t.size()), false, ""},
      {"weights of another length", kMasses, t, ones(3), false, ""},
      {"all weights zero: the start fit gives no start value", kMasses, t, V(t.size(), 0.0), false, ""},
      {"weights summing to zero", masses8, truth.times(masses8), alternating, false, "Sum of weights is zero."},
      {"no calibrants", {}, {}, {}, false, "Must specify at least one data point."},
  };
  for (Case const& c : cases) {
    K k = start;
    std::string error;
    bool ran = true;
    try {
      ran = CalibrateCubicDM(k.c0, k.c1, k.c2, k.c3, k.dm, c.masses, c.times, c.weights);
    } catch (std::exception const& e) {
      error = e.what();
    }
    EXPECT_EQ(error, c.error) << c.name;
    if (error.empty()) {
      EXPECT_EQ(ran, c.ran) << c.name;
    }
    EXPECT_EQ(k.c0, start.c0) << c.name;
    EXPECT_EQ(k.c1, start.c1) << c.name;
    EXPECT_EQ(k.c3, start.c3) << c.name;
    EXPECT_EQ(k.dm, start.dm) << c.name;
  }
  // A negative search tolerance is refused by the minimiser, before dm changes.
  CDMFitFunctor functor;
  double dm = 5;
  try {
    detail::CalibrateDMCommon(functor, 3, -1.0, dm, kMasses, t, ones(t.size()));
    ADD_FAILURE() << "no exception";
  } catch (std::runtime_error const& e) {
    EXPECT_STREQ(e.what(), "findMinimumInRange(): tol < 0.");
  }
  EXPECT_EQ(dm, 5.0);
}

TEST(MassShiftSearch, ObjectiveRefusesWhatItCannotFit) {
  struct Case {
    char const* name;
    V masses, times, weights;
    double d;
    std::string error;
  };
  std::vector<Case> const cases{
      {"lists of different length", {100, 200, 300}, {1, 2}, {1, 1, 1}, 0.0, "CDMFitFunctor::operator()"},
      {"weights summing to zero", {100, 200, 300}, {1, 2, 3}, {1, -2, 1}, 0.0, "Sum of weights is zero."},
      {"all masses equal: singular fit", {200, 200, 200}, {1, 2, 3}, {1, 1, 1}, 0.0, "cPoly.EvalCoefficients() failed."},
      {"shift below -m", {100, 200, 300}, {1, 2, 3}, {1, 1, 1}, -150.0, "c4 too small."},
  };
  for (Case const& c : cases) {
    CDMFitFunctor f;
    f.set(c.masses, c.times, c.weights, 2);
    EXPECT_EQ(f.coefficients(), V(3, 0.0));
    std::string error;
    try {
      f(c.d);
    } catch (std::exception const& e) {
      error = e.what();
    }
    EXPECT_EQ(error, c.error) << c.name;
    EXPECT_EQ(f.coefficients(), V(3, 0.0)) << c.name;
  }
  // The value is the weighted residual spread: 0 on exact data, positive elsewhere.
  Tof2Truth truth;
  truth.c3 = 0.0;
  CDMFitFunctor f;
  f.set(kMasses, truth.times(kMasses), ones(kMasses.size()), 2);
  EXPECT_LT(f(truth.dm), 1e-6);
  EXPECT_GT(f(truth.dm + 1.0), 1e-3);
}

TEST(MassShiftSearch, DispatchersChooseTheFitByCalibrantCount) {
  Tof2Truth truth;
  auto run = [&](std::size_t n, bool cubicRoutine) {
    V const m(kMasses.begin(), kMasses.begin() + static_cast<std::ptrdiff_t>(n));
    V const t = truth.times(m);
    V x;
    for (double const v : m) x.push_back(std::sqrt(v + 1.0));  // the caller's start shift: 1
    K k{0, 0, 7, 9, 1};
    if (cubicRoutine) {
      calibrateCubicC1DM(k.c0, k.c1, k.c2, k.c3, k.dm, x, m, t, ones(n));
    } else {
      CalibrateQuadraticC1DM(k.c0, k.c1, k.c2, k.dm, x, m, t, ones(n));
    }
    return k;
  };

  // Five calibrants: the cubic search, which finds the shift and a cubic term.
  K const five = run(5, true);
  EXPECT_NEAR(five.dm, truth.dm, 1e-3);
  EXPECT_NEAR(five.c3, truth.c3, 1e-6);
  // Four: c3 = 0, then the quadratic search.
  K const four = run(4, true);
  EXPECT_EQ(four.c3, 0.0);
  EXPECT_NE(four.dm, 1.0);
  EXPECT_NEAR(four.dm, truth.dm, 0.5);
  // Three: c3 = 0 and the quadratic fit on the x handed in; the shift stays.
  K const three = run(3, true);
  EXPECT_EQ(three.c3, 0.0);
  EXPECT_EQ(three.dm, 1.0);
  EXPECT_NE(three.c2, 7.0);
  // Two: c2 = 0 too, a straight line.
  K const two = run(2, true);
  EXPECT_EQ(two.c2, 0.0);
  EXPECT_EQ(two.c3, 0.0);
  EXPECT_EQ(two.dm, 1.0);

  // The quadratic dispatcher never touches c3.
  for (std::size_t n : {2u, 3u, 4u, 6u}) EXPECT_EQ(run(n, false).c3, 9.0) << n;
  EXPECT_NEAR(run(6, false).dm, truth.dm, 0.5);
  EXPECT_EQ(run(3, false).dm, 1.0);
}

}  // namespace
}  // namespace qarn::calibration::test
