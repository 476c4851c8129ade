// The Fourier-transform models: the frequency axis of the physical constants with its index clamps,
// the reciprocal linear and quadratic policies, the flipped continued quadratic solver (its four
// branches, continuity across the vertex and its two degenerate errors), the modes kept in step
// between the functional and physical records, the model's own tilt, and the data strings and
// legacy blocks.

#include "calibration_test_support.hpp"
#include "model_test_support.hpp"
#include "trap_ftms_model_test_support.hpp"

#include <calibration-core/factories/measurement_mode_info_factory.hpp>
#include <calibration-core/factories/tof_constants_factory.hpp>
#include <calibration-core/interfaces/clone.hpp>
#include <calibration-core/interfaces/constants/physical_ftms.hpp>
#include <calibration-core/transformation/policies/ftms_policies.hpp>
#include <calibration-core/transformation/policies/flipped_quadratic.hpp>

#include <boost/make_shared.hpp>
#include <boost/pointer_cast.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

using namespace qarn::calibration;
using namespace qarn::calibration::test;
using namespace qarn::calibration::Transformation;

namespace {

double const kNaN = std::numeric_limits<double>::quiet_NaN();
// The first two texts are raised when the quadratic coefficient is 0: a slope below 0, and a slope
// of 0 or NaN. The third is what the vector form of RawToMass reports in place of them.
char const* const kNegativeSlope = "Case b*x + c with negative slope.";
char const* const kConstant = "Polynomial is constant.";
char const* const kFailed = "Transformation failed, most likely due to bad calibration constants.";
std::string const kPrefix = "V3.0CICRCalibrationConstants";

// The cast gives a null pointer when the physical constants are not of the FTMS kind. Callers
// below dereference the result at once, so pass FTMS models here.
ICalibrationConstantsPhysicalFTMSPtr physicalOf(ICalibrationTransformator const& t) {
  return boost::dynamic_pointer_cast<ICalibrationConstantsPhysicalFTMS>(t.GetPhysicalConstants());
}

/// Every index, D-index, raw and mass conversion of `a` and `b` gives the same bits.
void expectConvertAlike(ICalibrationTransformator const& a, ICalibrationTransformator const& b, char const* what) {
  // The helper is called for several pairs of models, so the trace puts the caller's text into the
  // failure message. An ASSERT in here ends the helper, not the calling test.
  SCOPED_TRACE(what);
  std::vector<double> ma;
  std::vector<double> mb;
  // The range runs past both ends of the axis 0 to 1000, so the clamped indices are compared too.
  // Both bounds are included, which gives 1009 masses.
  a.IndexToMass(-3, 1005, ma);
  b.IndexToMass(-3, 1005, mb);
  ASSERT_EQ(ma.size(), mb.size());
  // Comparing bits is stricter than ==, because it tells 0 from -0. The index in the message is
  // shifted by 3 since element 0 belongs to index -3.
  for (std::size_t i = 0; i < ma.size(); ++i) ASSERT_EQ(bitsOf(ma[i]), bitsOf(mb[i])) << "index " << static_cast<int>(i) - 3;
  // On the raw mode 0 axis from 1e5 to 1e6 the first and last values lie outside, so the clamp of
  // the index is compared as well.
  for (double f : {5e4, 1e5, 4.5e5, 1e6, 2e6}) {
    EXPECT_EQ(bitsOf(a.RawToDIndex(f)), bitsOf(b.RawToDIndex(f))) << f;
    EXPECT_EQ(a.RawToIndex(f), b.RawToIndex(f)) << f;
  }
  for (double m : {120.0, 150.5, 700.0, 999.0}) {
    EXPECT_EQ(bitsOf(a.MassToDIndex(m)), bitsOf(b.MassToDIndex(m))) << m;
    EXPECT_EQ(bitsOf(a.MassToRaw(m)), bitsOf(b.MassToRaw(m))) << m;
  }
}

}  // namespace

TEST(FTMSModels, FrequencyAxisAndIndexClamps) {
  // Mode 0: index 0 at the top frequency 1e6, index 1000 = size - 1 at frequency low 1e5.
  CalibrationTransformatorFTMS04 const t = ftms04(0, 1e8);
  // The step is 9e5 / (1001 - 1) = 900, so index i stands for 1e6 - 900 i. These are whole numbers
  // a double holds exactly, hence the exact comparisons.
  EXPECT_EQ(t.IndexToRaw(0), 1e6);
  EXPECT_EQ(t.IndexToRaw(1000), 1e5);
  CalibrationTransformatorFTMS04 const rawMode1 = ftms04(0, 1e8, 0, 1);
  EXPECT_EQ(rawMode1.IndexToRaw(0), 9e5) << "raw mode 1 counts frequencies from frequency low";
  EXPECT_EQ(rawMode1.IndexToRaw(1000), 0.0);

  struct Clamp {
    double dIndex;
    double like;
  };
  // Rows outside the axis name the end they are moved to: -0.5 goes to 0, and NaN counts as 0. The
  // values 2147483647 and 1e300 show that an index at or beyond the limit of int still ends at
  // 1000. Fractions inside the axis keep their value.
  std::vector<Clamp> const clamps{{1001, 1000}, {5000, 1000}, {2147483647.0, 1000}, {1e300, 1000}, {-3, 0},
                                  {-0.5, 0},    {-1e300, 0},  {kNaN, 0},            {1000.5, 1000.5}, {999.25, 999.25}};
  for (Clamp const& c : clamps) {
    EXPECT_EQ(t.DIndexToRaw(c.dIndex), t.DIndexToRaw(c.like)) << c.dIndex;
    EXPECT_EQ(t.DIndexToMass(c.dIndex), t.DIndexToMass(c.like)) << c.dIndex;
  }
  // The integer forms must clamp before doing arithmetic that could overflow at the limits of int.
  EXPECT_EQ(t.IndexToRaw(std::numeric_limits<int>::max()), 1e5);
  EXPECT_EQ(t.IndexToRaw(std::numeric_limits<int>::min()), 1e6);

  // Raw values and masses beyond the spectrum come back clamped. Frequency = 1e8 / m, so the
  // spectrum spans m/z 100 (index 0) to 1000 (index 1000).
  EXPECT_EQ(t.RawToDIndex(2e6), 0.0);
  // Unclamped, (1e6 - 1e3) / 900 would be 1110.
  EXPECT_EQ(t.RawToDIndex(1e3), 1000.0);
  EXPECT_EQ(t.RawToIndex(kNaN), 0);
  EXPECT_EQ(t.MassToIndex(50), 0) << "below the spectrum's range";
  // m/z 5000 gives f = 1e8 / 5000 = 2e4, which lies below frequency low, so the index stops at
  // 1000.
  EXPECT_EQ(t.MassToIndex(5000), 1000) << "above it";
  EXPECT_EQ(t.MassToIndex(200), 556) << "f = 1e8 / 200 = 5e5, D-index (1e6 - 5e5) / 900 = 555.6";
  EXPECT_DOUBLE_EQ(t.MassToDIndex(200), (1e6 - 5e5) / 900.0);

  // The clamp acts on the index before the offset is added.
  CalibrationTransformatorFTMS04 shifted = ftms04(0, 1e8);
  shifted.SetIndexOffset(2.5);
  // This is 1e6 - 902250 = 97750, below frequency low. A clamp applied after adding the offset
  // would give 1e5 instead.
  EXPECT_EQ(shifted.IndexToRaw(1000), (2.5 + 1000) * -900.0 + 1e6);
  EXPECT_EQ(shifted.IndexToRaw(4000), shifted.IndexToRaw(1000));

  // Size 0: every index is 0.
  CalibrationTransformatorFTMS04 const empty = ftms04(0, 1e8, 0, 0, {1e5, 9e5, 0});
  EXPECT_EQ(empty.RawToDIndex(123456.0), 0.0);
  EXPECT_EQ(empty.IndexToRaw(77), empty.IndexToRaw(0));

  // The vector and range forms clamp as the scalar ones do.
  std::vector<double> range;
  t.IndexToMass(-5, 1010, range);
  // Indices -5 to 1010 with both ends included make 1010 + 5 + 1 = 1016 masses, one for each
  // requested index, clamped or not.
  ASSERT_EQ(range.size(), 1016u);
  for (int i = -5; i <= 1010; ++i) ASSERT_EQ(bitsOf(range[static_cast<std::size_t>(i + 5)]), bitsOf(t.IndexToMass(i))) << i;
}

TEST(FTMSModels, FTMS04IsLinearInTheReciprocalMass) {
  CalibrationTransformatorFTMS04 const zeroBeta = ftms04(0, 1e8);
  // 333333 does not divide 1e8 evenly, so rounding takes part. That is why these checks allow the
  // few last-place units of EXPECT_DOUBLE_EQ.
  for (double f : {1e5, 333333.0, 1e6}) {
    EXPECT_DOUBLE_EQ(zeroBeta.RawToMass(f), 1e8 / f) << f;
    EXPECT_DOUBLE_EQ(zeroBeta.MassToRaw(zeroBeta.RawToMass(f)), f) << f;
  }
  CalibrationTransformatorFTMS04 const t = ftms04(2.5, 1e8);
  // The value is 5e5 - 2.5 = 499997.5. FTMS04 subtracts beta, whereas FTMS15 adds it.
  EXPECT_EQ(t.MassToRaw(200), 1e8 / 200 - 2.5) << "f = -beta + frequency high / m";
  EXPECT_DOUBLE_EQ(t.RawToMass(t.MassToRaw(456.75)), 456.75);
  EXPECT_EQ(t.GetStrategyID(), 3);
  EXPECT_EQ(t.GetCalibMode(), 0);
}

TEST(FTMSModels, FTMS15SolvesTheQuadraticInTheReciprocalMass) {
  // alpha = 0 reduces to FTMS04 with beta of the opposite sign, bit for bit.
  CalibrationTransformatorFTMS15 const degenerate = ftms15(0, -2.5, 1e8);
  CalibrationTransformatorFTMS04 const linear = ftms04(2.5, 1e8);
  // Both models hold f = -2.5 + 1e8 / m. Equal bits need the same rounding in both, so a regrouped
  // formula in one model can fail here even if it is equal on paper.
  for (double f : {1e5, 250000.5, 1e6}) EXPECT_EQ(bitsOf(degenerate.RawToMass(f)), bitsOf(linear.RawToMass(f))) << f;
  for (int i : {0, 17, 1000}) EXPECT_EQ(bitsOf(degenerate.IndexToMass(i)), bitsOf(linear.IndexToMass(i))) << i;

  // A real quadratic term: f = beta + fh / m + alpha / m^2.
  CalibrationTransformatorFTMS15 const t = ftms15(1e7, 3.0, 1e8);
  // With 1 / m = 0.005 the terms are 5e5 + 3 + 250 = 500253. The expression is grouped on purpose,
  // because an exact comparison depends on the order of the rounded operations.
  EXPECT_EQ(t.MassToRaw(200), (1e8 * (1 / 200.0) + 3.0) + (1 / 200.0) * (1 / 200.0) * 1e7);
  for (double m : {100.0, 123.456, 500.0, 1000.0}) EXPECT_NEAR(t.RawToMass(t.MassToRaw(m)), m, 1e-12 * m) << m;

  // Degenerate errors: alpha = 0 with a falling or flat frequency.
  for (auto const& [high, message] : std::vector<std::pair<double, char const*>>{{-1e8, kNegativeSlope}, {0.0, kConstant}}) {
    CalibrationTransformatorFTMS15 const bad = ftms15(0, 3.0, high);
    EXPECT_EQ(messageOf<std::runtime_error>([&] { bad.RawToMass(5e5); }), message);
    // The index forms first turn the index into a frequency and then solve the same equation, so
    // they fail with the same text as the raw form.
    EXPECT_EQ(messageOf<std::runtime_error>([&] { bad.IndexToMass(3); }), message);
    EXPECT_EQ(messageOf<std::runtime_error>([&] { bad.DIndexToMass(3.5); }), message);
    EXPECT_NO_THROW(bad.MassToRaw(200)) << "the forward direction never fails";
    // messageOf hands back just the text, so the exception is raised again here to look at its
    // stack trace. That it is thrown at all was checked above.
    try {
      bad.RawToMass(5e5);
    } catch (std::runtime_error const& e) {
      EXPECT_TRUE(hasStackTrace(e));
    }
    // Under OpenMP an exception must be caught inside the parallel region that threw it. The
    // vector form is therefore expected to report one general text, whatever the reason was for
    // the single values.
    ScopedOmpThreads threads(4);
    std::vector<double> raws(400, 5e5);
    std::vector<double> masses;
    EXPECT_EQ(messageOf<std::runtime_error>([&] { bad.RawToMass(raws, masses); }), kFailed);
  }
}

// A frequency below the vertex belongs to two masses: m/z 50 and m/z 12.5 both give 1.6e6. The
// model returns the heavier one, on the rising side, so round trips work for masses above 20 here.
TEST(FTMSModels, FTMS15ContinuesTheRootBeyondTheVertex) {
  // alpha < 0: f(x) = fh x + alpha x^2 peaks at x = -fh / (2 alpha) = 0.05 (m/z 20) with f = 2.5e6.
  CalibrationTransformatorFTMS15 const t = ftms15(-1e9, 0.0, 1e8);
  double const vertex = 2.5e6;
  // At f = 2.5e6 the discriminant is 1e16 - 4 * 1e9 * 2.5e6 = 0, which leaves x = 1e8 / 2e9 =
  // 0.05.
  EXPECT_NEAR(1.0 / t.RawToMass(vertex), 0.05, 1e-9);
  double previous = -std::numeric_limits<double>::infinity();
  // The sweep covers both branches. At 2e6 the discriminant is 2e15 and x is about 0.0276; at 3e6
  // it is -2e15 and x is about 0.0724, the mirror image around 0.05. The step of 997 passes over
  // the vertex without landing on it.
  for (double f = 2.0e6; f <= 3.0e6; f += 997.0) {
    double const m = t.RawToMass(f);
    ASSERT_TRUE(std::isfinite(m)) << f;
    double const x = 1.0 / m;
    ASSERT_GT(x, previous) << "1/m grows with the frequency, across the vertex too: " << f;
    previous = x;
  }
  // Near the vertex 1/m moves like the root of the distance, +-sqrt(d / |alpha|), on both sides.
  for (double d : {1e-3, 1e-7}) {
    double const below = 1.0 / t.RawToMass(vertex - d);
    double const above = 1.0 / t.RawToMass(vertex + d);
    EXPECT_LT(below, above) << d;
    // For d = 1e-3 the root of d / 1e9 is 1e-6. The two sides are then about 2e-6 apart, within
    // the allowed 3e-6.
    EXPECT_NEAR(below, above, 3 * std::sqrt(d / 1e9)) << "no jump at the vertex: " << d;
  }
  // Below the vertex the model inverts its forward direction.
  for (double m : {25.0, 100.0, 1000.0}) EXPECT_NEAR(t.RawToMass(t.MassToRaw(m)), m, 1e-9 * m) << m;
}

TEST(FlippedQuadraticSolver, FourBranchesWithoutCancellation) {
  // Reference in long double: the root (-b + sqrt(D)) / 2a, and (-b - sqrt(-D)) / 2a beyond it.
  auto reference = [](long double a, long double b, long double c) {
    long double const d = b * b - 4 * a * c;
    // Below D = 0 the root of -D is taken with the opposite sign, so the result stays real and
    // moves on in the same direction as c changes.
    return d >= 0 ? (-b + std::sqrt(d)) / (2 * a) : (-b - std::sqrt(-d)) / (2 * a);
  };
  struct Case {
    char const* branch;
    double a, b, c;
  };
  // Row 2, 5, -3 has D = 49 and gives (-5 + 7) / 4 = 0.5. Row 1, 2, 5 has D = -16 and gives (-2 -
  // 4) / 2 = -3. The last row has roots near 1 and 1e20, and the rule for the sign picks 1e20.
  std::vector<Case> const cases{
      {"D >= 0, b >= 0", 2, 5, -3},         {"D >= 0, b >= 0, b = 0", 2, 0, -8},   {"D >= 0, b < 0", 2, -5, -3},
      {"D >= 0, b < 0, a < 0", -2, -5, 1},  {"D < 0, b > 0", 1, 2, 5},            {"D < 0, b > 0, a < 0", -1, 2, -5},
      {"D < 0, b <= 0", 1, -2, 5},          {"D < 0, b = 0", 3, 0, 7},            {"D < 0, b <= 0, a < 0", -1, -2, -5},
      {"tiny a, b < 0: the large root", 1e-20, -1, 1},
  };
  for (Case const& c : cases) {
    double const x = solveFlippedContinuedQuadraticEquation(c.a, c.b, c.c);
    double const expected = static_cast<double>(reference(c.a, c.b, c.c));
    // The bound is relative and less than two machine epsilons of a double, so losing a few digits
    // to cancellation is enough to fail.
    EXPECT_NEAR(x, expected, 4e-16 * std::fabs(expected)) << c.branch;
  }
  // In double, D = 1 + 4e-20 rounds to 1, so -b + sqrt(D) becomes 0. The equal form -2c / (b +
  // sqrt(D)) gives 2 / 2 = 1. The expected value is written out because the reference subtracts in
  // the same way.
  EXPECT_NEAR(solveFlippedContinuedQuadraticEquation(1e-20, 1, -1), 1.0, 1e-15) << "the textbook formula gives 0 here";

  // Continuous and strictly decreasing in c across D = 0 (c = b^2 / 4a), for every sign of b.
  for (double b : {3.0, -3.0, 0.0}) {
    for (double a : {0.5, -0.5}) {
      double const cVertex = b * b / (4 * a);
      // For a = 0.5 and b = 3 the vertex is at c = 4.5 with x = -3. One step of c away D is 2e-6
      // in size, so x moves by about 1.4e-3. That is the steepest place, and it stays below the
      // limit of 1e-2.
      double const step = 1e-6;
      double previous = std::numeric_limits<double>::infinity();
      for (int k = -50; k <= 50; ++k) {
        double const c = cVertex + k * step;
        double const x = solveFlippedContinuedQuadraticEquation(a, b, c);
        ASSERT_TRUE(std::isfinite(x)) << "a " << a << " b " << b << " c " << c;
        // The first point has no predecessor. The infinite start value would pass the order check
        // but fail the bound on the jump.
        if (k > -50) {
          ASSERT_LT(x, previous) << "a " << a << " b " << b << " k " << k;
          ASSERT_LT(previous - x, 1e-2) << "continuous: a " << a << " b " << b << " k " << k;
        }
        previous = x;
      }
    }
  }

  // Degenerate: a = 0.
  EXPECT_EQ(solveFlippedContinuedQuadraticEquation(0.0, 4, -8), 2.0);
  // 4x + 8 = 0 gives -2. A negative zero must count as zero too, or the solver would go on to
  // divide by it.
  EXPECT_EQ(solveFlippedContinuedQuadraticEquation(-0.0, 4, 8), -2.0);
  EXPECT_EQ(messageOf<std::runtime_error>([] { solveFlippedContinuedQuadraticEquation(0, -4, 8); }), kNegativeSlope);
  EXPECT_EQ(messageOf<std::runtime_error>([] { solveFlippedContinuedQuadraticEquation(0, 0, 8); }), kConstant);
  // A NaN slope is neither above nor below 0, so it is reported with the constant case and not as
  // a negative slope.
  EXPECT_EQ(messageOf<std::runtime_error>([] { solveFlippedContinuedQuadraticEquation(0, kNaN, 8); }), kConstant);
  EXPECT_TRUE(std::isnan(solveFlippedContinuedQuadraticEquation(kNaN, 1, 1))) << "a NaN a is not the degenerate case";
  // b = c = 0: the root is 0, not 0 / 0.
  EXPECT_EQ(solveFlippedContinuedQuadraticEquation(0.5, 0, 0), 0.0);
  // EXPECT_EQ treats 0 and -0 as equal, so the sign of the zero root is left open.
  EXPECT_EQ(solveFlippedContinuedQuadraticEquation(-0.5, -0.0, 0), 0.0);
}

// The mode is held in the functional and in the physical constants. The setters must change both,
// or a copy built from the constants could convert differently from its source. The cases check
// the physical record first and then compare conversions.
TEST(FTMSModels, ModeChangesKeepThePhysicalCopyInStepSoAcloneConvertsLikeItsSource) {
  // The raw mode: the frequencies of every index drop by frequency low at once, and a clone agrees.
  CalibrationTransformatorFTMS04 t = ftms04(2.5, 1e8);
  std::vector<double> before(1001);
  for (int i = 0; i <= 1000; ++i) before[static_cast<std::size_t>(i)] = t.IndexToRaw(i);
  t.SetFTMSRawMode(1);
  EXPECT_EQ(t.GetFTMSRawMode(), 1);
  EXPECT_EQ(physicalOf(t)->GetFTMSRawMode(), 1);
  // The old values are the whole numbers 1e6 - 900 i, so subtracting frequency low of 1e5 is exact
  // and no tolerance is needed.
  for (int i = 0; i <= 1000; ++i) ASSERT_EQ(t.IndexToRaw(i), before[static_cast<std::size_t>(i)] - 1e5) << i;
  auto copy = clone<ICalibrationTransformator>(t);
  expectConvertAlike(*copy, t, "clone after SetFTMSRawMode");
  EXPECT_TRUE(copy->Equals(t));

  // The calibration mode: mode 4 divides the width by size instead of size - 1.
  CalibrationTransformatorFTMS04 u = ftms04(2.5, 1e8);
  // The step becomes 9e5 / 1001, about 899.1 where mode 0 has 900. Index 1000 then stands for
  // about 100899.1 and no longer reaches frequency low.
  u.SetCalibMode(4);
  EXPECT_EQ(u.GetCalibMode(), 4);
  EXPECT_EQ(physicalOf(u)->GetCalibMode(), 4);
  EXPECT_EQ(u.IndexToRaw(1001), u.IndexToRaw(1000)) << "still clamped to size - 1";
  EXPECT_EQ(u.IndexToRaw(1), 1e6 - 9e5 / 1001);
  // This goes through the copy constructor, while the raw mode above is checked through clone.
  expectConvertAlike(CalibrationTransformatorFTMS04(u), u, "copy after SetCalibMode");

  // A refused mode changes nothing.
  CalibrationTransformatorFTMS04 const reference = ftms04(2.5, 1e8);
  CalibrationTransformatorFTMS04 refused = ftms04(2.5, 1e8);
  // The setter refuses mode 1 on FTMS04 although such a model can be constructed, as the block
  // test further down does. The mode has to be checked before either record is written, or the two
  // would disagree after the throw.
  EXPECT_THROW(refused.SetCalibMode(1), std::invalid_argument);
  EXPECT_EQ(refused.GetCalibMode(), 0);
  EXPECT_EQ(physicalOf(refused)->GetCalibMode(), 0);
  expectConvertAlike(refused, reference, "after a refused mode");

  // The same for the quadratic model.
  CalibrationTransformatorFTMS15 q = ftms15(1e7, 3.0, 1e8);
  q.SetCalibMode(5);
  EXPECT_EQ(physicalOf(q)->GetCalibMode(), 5);
  EXPECT_EQ(q.IndexToRaw(1), 1e6 - 9e5 / 1001);
  // FTMS15 takes mode 5 and refuses 0, while FTMS04 takes 4 and refuses 1.
  EXPECT_THROW(q.SetCalibMode(0), std::invalid_argument);
  EXPECT_EQ(q.GetCalibMode(), 5);
  q.SetFTMSRawMode(1);
  EXPECT_EQ(q.IndexToRaw(0), 9e5);
  expectConvertAlike(*clone<ICalibrationTransformator>(q), q, "FTMS15 clone after both setters");

  // Folding the offset resets both raw modes and keeps every conversion.
  CalibrationTransformatorFTMS15 folded = ftms15(1e7, 3.0, 1e8, 5, 1);
  folded.SetIndexOffset(2.5);
  std::vector<double> masses;
  // The masses are taken while the offset of 2.5 and raw mode 1 are still in force, as the
  // reference for the folded model.
  folded.IndexToMass(0, 1000, masses);
  folded.AssimilateIndexOffset();
  EXPECT_EQ(folded.GetIndexOffset(), 0.0);
  EXPECT_EQ(folded.GetFTMSRawMode(), 0);
  EXPECT_EQ(physicalOf(folded)->GetFTMSRawMode(), 0);
  std::vector<double> after;
  // Indices up to 997 are compared, which leaves out the last three. The tolerance is relative
  // because folding recomputes constants and may round differently.
  folded.IndexToMass(0, 997, after);
  for (std::size_t i = 0; i < after.size(); ++i) ASSERT_NEAR(after[i], masses[i], 1e-12 * masses[i]) << i;
  expectConvertAlike(*clone<ICalibrationTransformator>(folded), folded, "clone after folding");
}

TEST(FTMSModels, TheModelsOwnTiltStartsFalseAndIsCopied) {
  CalibrationTransformatorFTMS15 t = ftms15(1e7, 3.0, 1e8, 3);
  EXPECT_FALSE(t.GetTilt()) << "independent of the constants, whose mode 3 sets theirs";
  EXPECT_TRUE(boost::dynamic_pointer_cast<ICalibrationConstantsFunctionalFTMS1356>(t.GetFunctionalConstants())->GetTilt());
  EXPECT_FALSE(CalibrationTransformatorFTMS15().GetTilt());
  // The flag belongs to the model object. Both the copy constructor and clone take it over, and
  // clearing it later in the source must not reach the copy.
  t.SetTilt(true);
  EXPECT_TRUE(CalibrationTransformatorFTMS15(t).GetTilt());
  auto copy = clone<ICalibrationTransformatorFTMSQuadratic>(t);
  EXPECT_TRUE(copy->GetTilt());
  t.SetTilt(false);
  EXPECT_TRUE(copy->GetTilt());

  // Nothing but GetTilt reads it: the text shows the constants' flag.
  std::string withTilt;
  std::string without;
  copy->SetTilt(true);
  // A cast to a reference throws if the clone lacks the serialization interface, so the test
  // cannot go on with a null pointer.
  dynamic_cast<ICalibrationSerializationTransformators const&>(*copy).SerializeDataToString(withTilt);
  t.SerializeDataToString(without);
  EXPECT_EQ(withTilt, without);
}

TEST(FTMSModels, DataStringsAndBlocks) {
  // 0.1 has no exact binary value. Written with 18 significant digits it reads
  // 0.100000000000000006, which fixes the precision of the text as well as the order of the
  // fields.
  Axis const axis{0.1, 9e5, 1001};
  CalibrationTransformatorFTMS04 const f04 = ftms04(2.5, 1e8, 4, 0, axis);
  std::string text = "head ";
  f04.SerializeDataToString(text);
  // The fields after the prefix are alpha, beta, frequency high, tilt, size, calibration mode, raw
  // mode, frequency low and frequency width. FTMS04 has no alpha or tilt and writes 0 for them.
  std::string const group04 = kPrefix + " 0 2.5 100000000 0 1001 4 0 0.100000000000000006 900000 ";
  // The text is appended, so "head " stays in front. The group appears twice and is followed by
  // one more blank.
  EXPECT_EQ(text, "head " + group04 + group04 + " ");

  CalibrationTransformatorFTMS15 const f15 = ftms15(-1e9, 0.1, 123456.789, 3, 1, axis);
  text.clear();
  f15.SerializeDataToString(text);
  std::string const group15 = kPrefix + " -1000000000 0.100000000000000006 123456.789000000004 1 1001 3 1 0.100000000000000006 900000 ";
  EXPECT_EQ(text, group15 + group15 + " ");

  std::vector<unsigned char> blob{1, 2, 3};
  f04.SerializeToBlob(blob);
  // The block is packed without padding: 4 bytes of mode, three doubles, three 32-bit integers and
  // two doubles, so 4 + 24 + 12 + 16 = 56. It is appended after the 3 bytes already there, which
  // the next step cuts off so that offsets count from the block's start.
  ASSERT_EQ(blob.size(), 3u + 56u);
  std::vector<unsigned char> const block04(blob.begin() + 3, blob.end());
  EXPECT_EQ(blockInt32(block04, 0), 4);
  EXPECT_EQ(blockDouble(block04, 4), 0.0) << "no alpha in modes 0 and 4";
  EXPECT_EQ(blockDouble(block04, 12), 2.5);
  EXPECT_EQ(blockDouble(block04, 20), 1e8);
  EXPECT_EQ(blockInt32(block04, 28), 0);
  EXPECT_EQ(blockInt32(block04, 32), 1001);
  EXPECT_EQ(blockInt32(block04, 36), 0);
  EXPECT_EQ(blockDouble(block04, 40), 0.1);
  EXPECT_EQ(blockDouble(block04, 48), 9e5);

  std::vector<unsigned char> block15;
  f15.SerializeToBlob(block15);
  ASSERT_EQ(block15.size(), 56u);
  EXPECT_EQ(blockInt32(block15, 0), 3);
  EXPECT_EQ(blockDouble(block15, 4), -1e9);
  EXPECT_EQ(blockDouble(block15, 12), 0.1);
  EXPECT_EQ(blockDouble(block15, 20), 123456.789);
  EXPECT_EQ(blockInt32(block15, 28), 1) << "the constants' tilt";
  EXPECT_EQ(blockInt32(block15, 36), 1) << "the raw mode";

  EXPECT_EQ(f04.GetTransformatorSerializeType(), 257);
  EXPECT_EQ(f15.GetTransformatorSerializeType(), 257);
  EXPECT_EQ(f04.GetTransformatorSerializePraefix(), kPrefix);

  // Blocks that cannot be written leave the bytes as they were.
  std::vector<unsigned char> untouched{9};
  CalibrationTransformatorFTMS04 const mode2 = ftms04(2.5, 1e8, 2);
  // The two refusals differ in type: mode 2 is a runtime_error, while mode 1 on FTMS04 constants
  // is an invalid_argument. Both must come before the first byte is appended.
  EXPECT_EQ(messageOf<std::runtime_error>([&] { mode2.SerializeToBlob(untouched); }), "MapCCO2QDX: CalibMode 2 not implemented");
  CalibrationTransformatorFTMS04 const mode1 = ftms04(2.5, 1e8, 1);
  EXPECT_EQ(messageOf<std::invalid_argument>([&] { mode1.SerializeToBlob(untouched); }),
            "MapCCO2QDX: calibration mode 1 needs FTMS1356 functional constants");
  EXPECT_EQ(untouched, std::vector<unsigned char>{9});
}

TEST(FTMSModels, EqualityDescriptionAndConstructionErrors) {
  CalibrationTransformatorFTMS04 a = ftms04(2.5, 1e8);
  CalibrationTransformatorFTMS04 b = ftms04(2.5, 1e8);
  // Neither the index offset nor the measurement mode info takes part in Equals, so b stays equal
  // to a.
  b.SetIndexOffset(3);
  b.SetMeasurementModeInfo(createMeasurementModeInfo(1, 0, 2, 1));
  EXPECT_TRUE(a.Equals(b));
  EXPECT_FALSE(a.Equals(ftms04(2.5, 1e8, 0, 1)));
  // These two convert alike bit for bit, as an earlier test shows, yet differ in kind. Equality is
  // checked from both sides, since each class has its own say.
  EXPECT_FALSE(a.Equals(ftms15(0, -2.5, 1e8)));
  EXPECT_FALSE(ftms15(0, -2.5, 1e8).Equals(a));

  EXPECT_EQ(CalibrationTransformatorFTMS04().ToString(),
            "CalibrationTransformatorFTMS04[ V3.0CICRCalibrationConstants\n"
            "\tCalibrationConstantsFunctionalFTMS04[ \n\t\tbeta = -0, freq high = 1, calib mode = 0, ftms raw mode = 0\n\t] \n"
            "\tCalibrationConstantsPhysicalFTMS[ \n\t\tfreq low = 0, freq width = 0, size = 0\n\t\tcalib mode = 0, ftms raw mode = 0\n"
            "\t\ta0 = 0, a1 = 0\n\t] \n"
            "\tIndex offset[0] \n"
            "] \n");
  std::string const description = b.ToString();
  EXPECT_NE(description.find("\tMeasurementModeInfo[ "), std::string::npos);
  EXPECT_NE(description.find("\tIndex offset[3] \n] \n"), std::string::npos);
  // rfind with position 0 can match just at the start of the text, so this tests for a prefix.
  EXPECT_EQ(CalibrationTransformatorFTMS15().ToString().rfind("CalibrationTransformatorFTMS15[ V3.0CICRCalibrationConstants\n", 0), 0u);

  char const* const kNull = "clone(boost::shared_ptr<T>) expects a non-null pointer";
  EXPECT_EQ(messageOf<std::invalid_argument>([] { CalibrationTransformatorFTMS04(nullptr, ftmsPhysical({})); }), kNull);
  EXPECT_EQ(messageOf<std::invalid_argument>(
                [] { CalibrationTransformatorFTMS15(createCalibrationConstantsFunctionalFTMS1356(), nullptr); }),
            kNull);
  EXPECT_EQ(messageOf<std::invalid_argument>([] { ftms04(2.5, 1e8, 7); }),
            "CalibrationConstantsPhysicalFTMS::GetA0(): invalid calibration constants: icr mode unknown. Expected 0..6, but got 7");

  // The index check needs FTMS physical constants; the raw-index part reports a missing linear view first.
  IndexCheck<RILinear, FTMSIndexChecker> check;
  try {
    // TOF constants pass the raw-index part, which asks for a linear view, so the refusal comes
    // from the index checker. FAIL is needed because without an exception the catch block would be
    // skipped unnoticed.
    check.UpdatePhysicalConstants(createCalibrationConstantsPhysicalTOF(1, 2));
    FAIL();
  } catch (std::logic_error const& e) {
    EXPECT_STREQ(e.what(),
                 "qarn::calibration::Transformation::FTMSIndexChecker::UpdatePhysicalConstants(ICalibrationConstantsPhysicalPtr "
                 "physConsts): This function can only be used with ICalibrationConstantsPhysicalFTMSPtr objects.");
    EXPECT_TRUE(hasStackTrace(e));
  }
  EXPECT_NE(messageOf<std::invalid_argument>(
                [&] { check.UpdatePhysicalConstants(boost::make_shared<NonLinearPhysicalConstants>()); })
                .find("funConsts is not of type ICalibrationConstantsPhysicalLinearPtr."),
            std::string::npos);
  // The reciprocal wrapper passes the constants on to the quadratic policy inside it, and the
  // error text names that inner policy.
  RMReciprocal<RMQuadraticTilt> quadratic;
  EXPECT_NE(messageOf<std::invalid_argument>([&] { quadratic.UpdateFunctionalConstants(createCalibrationConstantsFunctionalFTMS04()); })
                .find("RMQuadraticTilt::UpdateFunctionalConstants"),
            std::string::npos)
      << "FTMS04 constants offer only the linear view";
}
