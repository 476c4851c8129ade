// The time-of-flight fit routines, one table per routine over no, one, two and more points: which
// coefficients each case writes, the slope guard (a singular or flat fit leaves the outputs alone),
// the zeroing that happens whatever the fit gives, and the errors of the fitter.

#include "calibration/tof_tof2_calibration_core.hpp"
#include "fit_routine_support.hpp"
#include "model_test_support.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace qarn::calibration::test {
namespace {

using namespace qarn::calibration::tof;

// Abscissae: one, two, four points, three equal ones (a singular fit) and none.
V const X1{10};
// Two points fix a line but leave a parabola open, so rows on X2 show which coefficient a routine
// holds or zeroes to make up for the missing point.
V const X2{10, 20};
V const X4{10, 20, 30, 40};
// With x the same at every point, slope and constant cannot be told apart, so a fit that leaves
// both free is singular.
V const XS{20, 20, 20};
V const X0{};

// Working coefficients handed in where their values only need to be recognisable.
K const S{7.0, 9.0, 0.25, 0.125, 3.0};

// Empty input is not handled alike: CalibrateLinearStandard and CalibrateQuadraticStandard write
// zeros, CalibrateLinearC1 (3) returns without a change, and the other routines with such a row
// fail with this message.
std::string const kNoPoints = "Must specify at least one data point.";
// Comes from CalibrateLinearC1 when x and t differ in length. CalibrateLinearStandard reports the
// same condition in the words of its regression, so the two texts are not interchangeable.
std::string const kMismatch = "Array-size mismatch.";
std::string const kTooFewPoints = "PolyFitAdvanced::EvalCoefficients(): iNumPara > size.";

// k is taken by value, so S and the other shared inputs stay as they are. c3 and dm are carried
// over from k, so an expected row keeps those of the input it is built from.
K with(K k, double c0, double c1, double c2) {
  k.c0 = c0;
  k.c1 = c1;
  k.c2 = c2;
  return k;
}
// Sets c0 to c2 through the shorter overload and then c3; dm still comes from k. An expected c3 of
// 0 has to be spelled out, since leaving the argument off keeps the 0.125 of S.
K with(K k, double c0, double c1, double c2, double c3) {
  k = with(k, c0, c1, c2);
  k.c3 = c3;
  return k;
}

// A single point keeps c0 and gives the slope (120 - 7) / 10 = 11.3, with no c2 term taken off. An
// ill-defined line is not refused here: it overwrites c0 and c1 with 0, where most later routines
// leave their inputs alone.
TEST(TofFitRoutines, LinearStandardFitsALineOrTheOnePointSlopeAndZeroesC2) {
  std::string log;
  expectFitTable("CalibrateLinearStandard", [](K& k, V const& x, V const& t) { CalibrateLinearStandard(k.c0, k.c1, k.c2, x, t); },
                 {
                     {"no points: ill-defined line", X0, {}, S, with(S, 0, 0, 0), ""},
                     {"one point: slope through it, c0 kept", X1, {120}, S, with(S, 7, 11.3, 0), ""},
                     {"two points", X2, timesOf(X2, 100, 2), S, with(S, 100, 2, 0), ""},
                     {"four points", X4, timesOf(X4, 100, 2), S, with(S, 100, 2, 0), ""},
                     {"all x equal: ill-defined line", XS, {1, 2, 3}, S, with(S, 0, 0, 0), ""},
                     {"unequal lengths", X4, {1, 2, 3}, S, {}, "linearRegression: x.size() != y.size()"},
                 });
  // The ill-defined line is reported through the logger, never on standard error.
  ::testing::internal::CaptureStderr();
  // The standard error capture has to be running before this call, or output written during the
  // fit would escape the check below.
  log = capturedLog([] {
    double c0 = 1, c1 = 1, c2 = 1;
    CalibrateLinearStandard(c0, c1, c2, XS, {1, 2, 3});
  });
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_NE(log.find("linearRegression: coefficients ill-defined."), std::string::npos) << log;
}

// Fewer than three distinct points do not fall back to a line: all three coefficients become 0.
// Unequal lengths raise nothing and change nothing, so a caller cannot tell that case from a fit
// by an exception.
TEST(TofFitRoutines, QuadraticStandardSwallowsTheRegressionsErrors) {
  expectFitTable("CalibrateQuadraticStandard",
                 [](K& k, V const& x, V const& t) { CalibrateQuadraticStandard(k.c0, k.c1, k.c2, x, t); },
                 {
                     {"no points", X0, {}, S, with(S, 0, 0, 0), ""},
                     {"one point", X1, {120}, S, with(S, 0, 0, 0), ""},
                     {"two points", X2, timesOf(X2, 100, 2), S, with(S, 0, 0, 0), ""},
                     {"four points", X4, timesOf(X4, 100, 2, 0.5), S, with(S, 100, 2, 0.5), ""},
                     {"all x equal: ill-defined", XS, {1, 2, 3}, S, with(S, 0, 0, 0), ""},
                     {"unequal lengths: unchanged", X4, {1, 2, 3}, S, S, ""},
                 });
}

TEST(TofFitRoutines, LinearC0RefitsTheConstantUnderTheHeldSlope) {
  // c1 = 9 is the squared slope: the slope held is 3.
  V const held = timesOf(X4, 50, 3, 0.25);
  // An exact 0 and a tiny c1 are separate cases: the tiny one is refused at both orders, while the
  // exact 0 is still fitted at order 3.
  K const zeroSlope = with(S, 7, 0, 0.25);
  K const tinySlope = with(S, 7, 1e-9, 0.25);
  for (int order : {2, 3}) {
    // One point gives c0 = 200 - 3 * 10 - 0.25 * 100 = 145. c1 comes back as 9, still the squared
    // slope, and not as the 3 used in the fit.
    std::vector<FitCase> cases{
        {"one point", X1, {200}, S, with(S, 145, 9, 0.25), ""},
        {"one point, t0 = 0", X1, {0}, S, S, ""},
        {"one point, slope too small", X1, {200}, tinySlope, tinySlope, ""},
        {"two points", X2, timesOf(X2, 50, 3, 0.25), S, with(S, 50, 9, 0.25), ""},
        {"four points", X4, held, S, with(S, 50, 9, 0.25), ""},
        {"no points", X0, {}, S, {}, kNoPoints},
    };
    // c1 exactly 0: at order 3 c0 is fitted with every other coefficient at 0 (the mean of t);
    // at order 2 nothing is done.
    V const q = timesOf(X4, 100, 2, 0.5);  // 170, 340, 610, 980
    // At order 3 the mean is (170 + 340 + 610 + 980) / 4 = 525. The fit ignores c2, yet c2 comes
    // back as the 0.25 handed in.
    cases.push_back({"c1 = 0", X4, q, zeroSlope, order == 3 ? with(zeroSlope, 525, 0, 0.25) : zeroSlope, ""});
    expectFitTable("CalibrateLinearC0 (3), order " + std::to_string(order),
                   [order](K& k, V const& x, V const& t) { CalibrateLinearC0(k.c0, k.c1, k.c2, x, t, order); }, cases);
  }

  K const zero4 = with(S, 7, 0, 0.25, 0.125);
  // With c3 in play one point gives 400 - 30 - 25 - 125 = 220. Here c1 = 0 does not drop the
  // higher terms: 400 - 25 - 125 = 250, and the four-point row recovers 50 in the same way. A c1
  // of 1e-9 is still refused.
  expectFitTable("CalibrateLinearC0 (4)",
                 [](K& k, V const& x, V const& t) { CalibrateLinearC0(k.c0, k.c1, k.c2, k.c3, x, t, 3); },
                 {
                     {"one point", X1, {400}, S, with(S, 220, 9, 0.25, 0.125), ""},
                     {"one point, c1 = 0", X1, {400}, zero4, with(zero4, 250, 0, 0.25, 0.125), ""},
                     {"one point, slope too small", X1, {400}, with(S, 7, 1e-9, 0.25), with(S, 7, 1e-9, 0.25), ""},
                     {"one point, t0 < 0", X1, {-1}, S, S, ""},
                     {"four points", X4, timesOf(X4, 50, 3, 0.25, 0.125), S, with(S, 50, 9, 0.25, 0.125), ""},
                     {"four points, c1 = 0", X4, timesOf(X4, 50, 0, 0.25, 0.125), zero4, with(zero4, 50, 0, 0.25, 0.125), ""},
                     {"no points", X0, {}, S, {}, kNoPoints},
                 });
}

// c0 and the higher terms are held and only the slope is free, so one point is enough: (170 - 100
// - 50) / 10 = 2. The slope is written as it is, not squared as CalibrateLinearC0 reads it.
TEST(TofFitRoutines, LinearC1FitsTheSlopeInClosedForm) {
  K const in = with(S, 100, 9, 0.5, 0.01);
  // Both refusals keep the old c1 of 9. In the flat row nothing is left for the slope once c0 and
  // 0.5 x^2 are taken off; in the row with x = 1e-6 the sum of squares is 1e-12, too small to
  // divide by.
  expectFitTable("CalibrateLinearC1 (3)", [](K& k, V const& x, V const& t) { CalibrateLinearC1(k.c0, k.c1, k.c2, x, t); },
                 {
                     {"no points: nothing", X0, {}, in, in, ""},
                     {"one point", X1, {170}, in, with(in, 100, 2, 0.5), ""},
                     {"four points", X4, timesOf(X4, 100, 2, 0.5), in, with(in, 100, 2, 0.5), ""},
                     {"flat data: slope refused", X4, timesOf(X4, 100, 0, 0.5), in, in, ""},
                     {"sum of x^2 too small", {1e-6}, {200}, in, in, ""},
                     {"unequal lengths", X4, {1, 2}, in, {}, kMismatch},
                 });
  // The cubic term is taken off as well: (180 - 100 - 50 - 10) / 10 = 2.
  expectFitTable("CalibrateLinearC1 (4)",
                 [](K& k, V const& x, V const& t) { CalibrateLinearC1(k.c0, k.c1, k.c2, k.c3, x, t); },
                 {
                     {"four points", X4, timesOf(X4, 100, 2, 0.5, 0.01), in, with(in, 100, 2, 0.5, 0.01), ""},
                     {"one point", X1, {180}, in, with(in, 100, 2, 0.5, 0.01), ""},
                 });
}

TEST(TofFitRoutines, LinearFitsSlopeAndConstantWithTheHigherTermsHeld) {
  K const in = with(S, 100, 9, 0.5);
  for (int order : {2, 3}) {
    // The cubic row shows what a held c2 means. After 0.25 x^2 is taken off, 0.125 x^3 leaves 125,
    // 1000, 3375 and 8000, whose least-squares line is -3375 + 260 x. Added to 100 + 2 x this
    // gives c0 = -3275 and c1 = 262. With one point c0 is held too, and a time of 150 leaves 150 -
    // 100 - 50 = 0, which is refused as a slope.
    expectFitTable("CalibrateLinear (3), order " + std::to_string(order),
                   [order](K& k, V const& x, V const& t) { CalibrateLinear(k.c0, k.c1, k.c2, x, t, order); },
                   {
                       {"one point", X1, {170}, in, with(in, 100, 2, 0.5), ""},
                       {"one point, t0 = 0", X1, {0}, in, in, ""},
                       {"one point, residual too small", X1, {150}, in, in, ""},
                       // Coefficient 2 is held at c2, which comes back unchanged, and there is no
                       // cubic term: the line is the one of the curve the model keeps.
                       {"four points", X4, timesOf(X4, 100, 2, 0.25), S, with(S, 100, 2, 0.25), ""},
                       {"four points, cubic data", X4, timesOf(X4, 100, 2, 0.25, 0.125), S,
                        with(S, -3275, 262, 0.25), ""},
                       {"singular", XS, {1, 2, 3}, S, S, ""},
                       {"no points", X0, {}, S, {}, kNoPoints},
                   });
  }
  // Two points: the line through them, at order 2 and at order 3 alike (only c0 and c1 are free).
  for (int order : {2, 3}) {
    K k = S;
    // The times are built with the c2 that k holds, so taking that term off leaves an exact line.
    // Any other curvature would shift c0 and c1.
    CalibrateLinear(k.c0, k.c1, k.c2, X2, timesOf(X2, 100, 2, S.c2), order);
    EXPECT_NEAR(k.c0, 100, 1e-9) << order;
    EXPECT_NEAR(k.c1, 2, 1e-12) << order;
    // Compared exactly, unlike the two fitted values: a held coefficient must not pass through the
    // solver and pick up rounding.
    EXPECT_EQ(k.c2, S.c2) << order;
  }

  K const in4 = with(S, 7, 9, 0.5, 0.01);
  // One point keeps c0 = 7 and gives (87 - 7 - 50 - 10) / 10 = 2. From two points on c0 is fitted
  // as well and moves from 7 to 100.
  expectFitTable("CalibrateLinear (4)",
                 [](K& q, V const& x, V const& t) { CalibrateLinear(q.c0, q.c1, q.c2, q.c3, x, t, 3); },
                 {
                     {"one point", X1, {87}, in4, with(in4, 7, 2, 0.5, 0.01), ""},
                     {"two points", X2, timesOf(X2, 100, 2, 0.5, 0.01), in4, with(in4, 100, 2, 0.5, 0.01), ""},
                     {"four points", X4, timesOf(X4, 100, 2, 0.5, 0.01), in4, with(in4, 100, 2, 0.5, 0.01), ""},
                     {"singular", XS, {1, 2, 3}, in4, in4, ""},
                 });
}

TEST(TofFitRoutines, LinearC0C1FitsAStraightLineAndZeroesC2WithIt) {
  K const in = with(S, 100, 9, 0.25);
  expectFitTable("CalibrateLinearC0C1", [](K& k, V const& x, V const& t) { CalibrateLinearC0C1(k.c0, k.c1, k.c2, x, t); },
                 {
                     {"one point", X1, {120}, in, with(in, 100, 2, 0), ""},
                     {"one point, t0 = 0: c2 still zeroed", X1, {0}, in, with(in, 100, 9, 0), ""},
                     {"one point, t0 = c0: c2 still zeroed", X1, {100}, in, with(in, 100, 9, 0), ""},
                     {"two points", X2, timesOf(X2, 100, 2), S, with(S, 100, 2, 0), ""},
                     {"four points", X4, timesOf(X4, 100, 2), S, with(S, 100, 2, 0), ""},
                     {"singular: c2 kept too", XS, {1, 2, 3}, S, S, ""},
                     {"flat: c2 kept too", X4, timesOf(X4, 100, 0), S, S, ""},
                     {"no points", X0, {}, S, {}, kNoPoints},
                 });
}

TEST(TofFitRoutines, QuadraticC0) {
  // The meaning of c1 changes with the count. One point reads 9 as a squared slope and moves only
  // c0, to 200 - 30 - 25 = 145; from two points on c1 is overwritten with the fitted slope itself.
  // c2 is free only from three points.
  expectFitTable("CalibrateQuadraticC0 (3)",
                 [](K& k, V const& x, V const& t) { CalibrateQuadraticC0(k.c0, k.c1, k.c2, x, t, 2); },
                 {
                     {"one point", X1, {200}, S, with(S, 145, 9, 0.25), ""},
                     {"one point, t0 = 0", X1, {0}, S, S, ""},
                     {"one point, slope too small", X1, {200}, with(S, 7, 1e-9, 0.25), with(S, 7, 1e-9, 0.25), ""},
                     {"two points: c2 held", X2, timesOf(X2, 100, 2, 0.25), S, with(S, 100, 2, 0.25), ""},
                     {"four points", X4, timesOf(X4, 100, 2, 0.5), S, with(S, 100, 2, 0.5), ""},
                     {"singular", XS, {1, 2, 3}, S, S, ""},
                     {"no points", X0, {}, S, {}, kNoPoints},
                 });
  // Two points are fitted as a plain line, and c2 and c3 are zeroed even if that fit is singular.
  // With four points 0.125 x^3 is taken off first, which is why c2 comes out as exactly 0.5, and
  // c3 is written as 0 afterwards. One point zeroes nothing.
  expectFitTable("CalibrateQuadraticC0 (4)",
                 [](K& k, V const& x, V const& t) { CalibrateQuadraticC0(k.c0, k.c1, k.c2, k.c3, x, t, 3); },
                 {
                     {"one point", X1, {400}, S, with(S, 220, 9, 0.25, 0.125), ""},
                     {"one point, t0 = 0", X1, {0}, S, S, ""},
                     {"two points: c2, c3 zeroed after", X2, timesOf(X2, 100, 2), S, with(S, 100, 2, 0, 0), ""},
                     {"two points singular: c2, c3 zeroed all the same", {20, 20}, {1, 2}, S, with(S, 7, 9, 0, 0), ""},
                     {"four points: c3 held, then zeroed", X4, timesOf(X4, 100, 2, 0.5, 0.125), S,
                      with(S, 100, 2, 0.5, 0), ""},
                     {"singular: c3 zeroed all the same", XS, {1, 2, 3}, S, with(S, 7, 9, 0.25, 0), ""},
                 });
}

TEST(TofFitRoutines, QuadraticC1) {
  K const in = with(S, 100, 9, 0.5);
  // With c2 held at 0.25 the two times 170 and 340 become 145 and 240, so the slope is 95 / 10 =
  // 9.5 and c0 is 145 - 95 = 50. A single point at x = 0 says nothing about the slope and is
  // refused.
  expectFitTable("CalibrateQuadraticC1 (3)", [](K& k, V const& x, V const& t) { CalibrateQuadraticC1(k.c0, k.c1, k.c2, x, t); },
                 {
                     {"one point", X1, {170}, in, with(in, 100, 2, 0.5), ""},
                     {"one point at x = 0", {0}, {170}, in, in, ""},
                     {"one point, t0 = 0", X1, {0}, in, in, ""},
                     // c2 is held at the value given: with 0.25 the line takes t - 0.25 x^2.
                     {"two points: c2 held at 0.25", X2, timesOf(X2, 100, 2, 0.5), S, with(S, 50, 9.5, 0.25), ""},
                     {"two points: c2 held at 0.5", X2, timesOf(X2, 100, 2, 0.5), in, with(in, 100, 2, 0.5), ""},
                     {"four points", X4, timesOf(X4, 100, 2, 0.5), S, with(S, 100, 2, 0.5), ""},
                     {"singular", XS, {1, 2, 3}, S, S, ""},
                     {"no points", X0, {}, S, {}, kNoPoints},
                 });
  // One point ignores c2 and c3 when it forms the slope, (120 - 7) / 10 = 11.3, and zeroes both
  // even if the slope is refused. Unlike CalibrateQuadraticC0 (4), the four-point case returns c3
  // as given, and a singular fit leaves all four coefficients alone.
  expectFitTable("CalibrateQuadraticC1 (4)",
                 [](K& k, V const& x, V const& t) { CalibrateQuadraticC1(k.c0, k.c1, k.c2, k.c3, x, t, 3); },
                 {
                     {"one point: c2, c3 zeroed", X1, {120}, S, with(S, 7, 11.3, 0, 0), ""},
                     {"one point, t0 = 0: c2, c3 zeroed", X1, {0}, S, with(S, 7, 9, 0, 0), ""},
                     {"two points: c2, c3 zeroed", X2, timesOf(X2, 100, 2), S, with(S, 100, 2, 0, 0), ""},
                     {"four points: c3 held and kept", X4, timesOf(X4, 100, 2, 0.5, 0.125), S, with(S, 100, 2, 0.5, 0.125),
                      ""},
                     {"singular", XS, {1, 2, 3}, S, S, ""},
                 });
}

TEST(TofFitRoutines, QuadraticC0C1C2) {
  K const in = with(S, 100, 9, 0.5);
  // With c0 held at 100, two points give (170 - 100) / 10 = 7 and (340 - 100) / 20 = 12. The
  // difference of 5 over 10 is the curvature 0.5, and 7 - 0.5 * 10 = 2 is the slope. One point
  // holds c2 as well.
  expectFitTable("CalibrateQuadraticC0C1C2 (3)",
                 [](K& k, V const& x, V const& t) { CalibrateQuadraticC0C1C2(k.c0, k.c1, k.c2, x, t, 2); },
                 {
                     {"one point", X1, {170}, in, with(in, 100, 2, 0.5), ""},
                     {"one point at x = 0", {0}, {170}, in, in, ""},
                     // Two points: c0 held, slope and curvature through them.
                     {"two points", X2, timesOf(X2, 100, 2, 0.5), with(S, 100, 9, 0.25), with(S, 100, 2, 0.5), ""},
                     {"two points singular", {20, 20}, {1, 2}, S, S, ""},
                     {"four points", X4, timesOf(X4, 100, 2, 0.5), S, with(S, 100, 2, 0.5), ""},
                     {"no points", X0, {}, S, {}, kNoPoints},
                 });
  K const in4 = with(S, 100, 9, 0.25, 0.125);
  // For two points the times are 295 and 1340; taking off 0.125 x^3 leaves 170 and 340, the same
  // pair as in the table above. c3 is zeroed after the fit and also when the fit is singular,
  // while c0 to c2 survive a singular fit.
  expectFitTable("CalibrateQuadraticC0C1C2 (4)",
                 [](K& k, V const& x, V const& t) { CalibrateQuadraticC0C1C2(k.c0, k.c1, k.c2, k.c3, x, t, 3); },
                 {
                     {"one point: c2, c3 zeroed", X1, {120}, in4, with(in4, 100, 2, 0, 0), ""},
                     {"two points: c0, c3 held, c3 zeroed after", X2, timesOf(X2, 100, 2, 0.5, 0.125), in4,
                      with(in4, 100, 2, 0.5, 0), ""},
                     {"two points singular: c3 zeroed", {20, 20}, {1, 2}, in4, with(in4, 100, 9, 0.25, 0), ""},
                     {"four points: c3 held, zeroed after", X4, timesOf(X4, 100, 2, 0.5, 0.125), in4,
                      with(in4, 100, 2, 0.5, 0), ""},
                 });
}

TEST(TofFitRoutines, IterativeRegressionDropsAnOutlier) {
  V x;
  for (int i = 1; i <= 12; ++i) x.push_back(10.0 * i);
  V t = timesOf(x, 100, 2, 0.5);
  // This is the point at x = 60, moved from 2020 to 2420. A single least-squares fit over all
  // twelve points would bend towards it, so 100, 2 and 0.5 come back only if it loses its
  // influence.
  t[5] += 400.0;
  expectFitTable("CalibrateIterativeRegression (3)",
                 [](K& k, V const& xs, V const& ts) { CalibrateIterativeRegression(k.c0, k.c1, k.c2, xs, ts, 2); },
                 {
                     {"outlier", x, t, S, with(S, 100, 2, 0.5), ""},
                     {"singular", XS, {1, 2, 3}, S, S, ""},
                     {"no points", X0, {}, S, {}, kNoPoints},
                 },
                 1e-6);
  // The displaced point is now x = 80 and lies below the curve, so both signs of deviation are
  // covered. The cubic term has to be taken off before points are judged, or the curve itself
  // would leave large deviations.
  V t3 = timesOf(x, 100, 2, 0.5, 0.125);
  t3[7] -= 400.0;
  expectFitTable("CalibrateIterativeRegression (4)",
                 [](K& k, V const& xs, V const& ts) { CalibrateIterativeRegression(k.c0, k.c1, k.c2, k.c3, xs, ts, 3); },
                 {
                     {"outlier, c3 held then zeroed", x, t3, S, with(S, 100, 2, 0.5, 0), ""},
                     {"singular: c3 zeroed", XS, {1, 2, 3}, S, with(S, 7, 9, 0.25, 0), ""},
                 },
                 1e-6);
}

TEST(TofFitRoutines, QuadraticC1DM0FitsWithoutMassShift) {
  // The routine takes masses: x = sqrt(m) = 10, 20, 30, 40.
  V const m1{100};
  V const m2{100, 400};
  // These are the squares of X4, so timesOf over X4 gives the times that belong to these masses.
  V const m4{100, 400, 900, 1600};
  // c3 and dm end at 0 in each row that returns, even when the fit is refused. c2 is less uniform:
  // one point zeroes it, with a slope of (120 - 100) / 10 = 2, while the singular three-point fit
  // keeps 0.25. A negative mass has no root and raises an error instead of being skipped.
  expectFitTable("CalibrateQuadraticC1DM0",
                 [](K& k, V const& m, V const& t) { CalibrateQuadraticC1DM0(k.c0, k.c1, k.c2, k.c3, k.dm, m, t, 3); },
                 {
                     {"one point", m1, {120}, with(S, 100, 9, 0.25), {100, 2, 0, 0, 0}, ""},
                     {"one point, t0 = 0", m1, {0}, S, {7, 9, 0, 0, 0}, ""},
                     {"two points", m2, timesOf(X2, 100, 2), S, {100, 2, 0, 0, 0}, ""},
                     {"four points: c3 held, zeroed", m4, timesOf(X4, 100, 2, 0.5, 0.125), S, {100, 2, 0.5, 0, 0}, ""},
                     {"singular: still no shift and no c3", {400, 400, 400}, {1, 2, 3}, S, {7, 9, 0.25, 0, 0}, ""},
                     {"negative mass", {100, -1, 400}, {1, 2, 3}, S, {}, "c4 too small."},
                 });
}

}  // namespace
}  // namespace qarn::calibration::test
