// The ion-trap and linear constants records and their factories: defaults, coefficient views
// without the time-of-flight reciprocal, exact against tolerant equality, text forms with the
// rest-of-line protocol, and the index-offset and re-gridding operations of the physical records.

#include "calibration_test_support.hpp"

#include "constants/halvery/calibration_constants_functional_halvery.hpp"
#include "constants/halvery/calibration_constants_physical_halvery.hpp"
#include "constants/linear/calibration_constants_functional_linear.hpp"
#include "constants/linear/calibration_constants_physical_linear.hpp"
#include "constants/tof/calibration_constants_functional_tof1.hpp"
#include "constants/tof/calibration_constants_physical_tof.hpp"

#include <calibration-core/factories/halvery_constants_factory.hpp>
#include <calibration-core/factories/linear_constants_factory.hpp>
#include <calibration-core/interfaces/clone.hpp>
#include <calibration-core/interfaces/constants/functional_computation_linear.hpp>

#include <boost/make_shared.hpp>
#include <boost/pointer_cast.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace qarn::calibration;
using namespace qarn::calibration::Constants;
using qarn::calibration::test::bitsOf;

namespace {
// NaN compares unequal even to itself, so results that should be NaN are tested with std::isnan
// and not with EXPECT_EQ.
double const kNaN = std::numeric_limits<double>::quiet_NaN();
double const kInf = std::numeric_limits<double>::infinity();
}  // namespace

// Default records describe the identity: offset 0, slope 1 and, for the trap, no quadratic term.
// The A getters and the C getters are two views of one set of stored values.
TEST(TrapLinearConstants, DefaultsAndCoefficientViewsWithoutReciprocal) {
  CalibrationConstantsFunctionalHalvery const trap;
  EXPECT_EQ(trap.GetStrategyID(), 2);
  EXPECT_EQ(trap.GetC0(), 0.0);
  EXPECT_EQ(trap.GetC1(), 1.0);
  EXPECT_EQ(trap.GetC2(), 0.0);
  EXPECT_EQ(trap.GetCalibMode(), -1);
  EXPECT_TRUE(trap.GetTilt());
  EXPECT_EQ(trap.GetA1Square(), 1.0);

  CalibrationConstantsFunctionalLinear const linear;
  EXPECT_EQ(linear.GetStrategyID(), 4);
  EXPECT_EQ(linear.GetC0(), 0.0);
  EXPECT_EQ(linear.GetC1(), 1.0);
  EXPECT_EQ(linear.GetCalibMode(), -1);

  // c1 is A1 itself, not 1e12 / c1 as in the time-of-flight records.
  CalibrationConstantsFunctionalHalvery t(1.5, -3.0, 0.25, 6);
  // The values are exact in binary, so EXPECT_EQ can compare without a tolerance.
  EXPECT_EQ(t.GetA0(), 1.5);
  EXPECT_EQ(t.GetA1(), -3.0);
  EXPECT_EQ(t.GetA2(), 0.25);
  // The square follows A1 and loses its sign: (-3)^2 = 9.
  EXPECT_EQ(t.GetA1Square(), 9.0);
  // Written through one view and read through the other, in both directions: SetA1 shows up in
  // GetC1, and SetC2 below in GetA2.
  t.SetA1(7.0);
  EXPECT_EQ(t.GetC1(), 7.0);
  t.SetC2(-1.0);
  EXPECT_EQ(t.GetA2(), -1.0);
  CalibrationConstantsFunctionalLinear l(2.0, 0.5, 3);
  EXPECT_EQ(l.GetA0(), 2.0);
  EXPECT_EQ(l.GetA1(), 0.5);
  l.SetC0(-4.0);
  EXPECT_EQ(l.GetA0(), -4.0);

  CalibrationConstantsPhysicalHalvery const p(10, 2);
  // The trap stores b and m but is read as raw = A0 + A1 * index = (b + index) / m. With b = 10
  // and m = 2, index 4 lies at raw 5 + 4 * 0.5 = 7.
  EXPECT_EQ(p.GetA0(), 5.0) << "b / m";
  EXPECT_EQ(p.GetA1(), 0.5) << "1 / m";
  CalibrationConstantsPhysicalHalvery const p0;
  EXPECT_EQ(p0.GetA0(), 0.0);
  EXPECT_EQ(p0.GetA1(), 1.0);
  CalibrationConstantsPhysicalLinear const q0;
  EXPECT_EQ(q0.GetA0(), 0.0);
  EXPECT_EQ(q0.GetA1(), 1.0);
}

TEST(TrapLinearConstants, FactoriesPassTheirArgumentsThrough) {
  // Each shorter argument list has to fill in the same defaults as the class itself: c2 = 0 and
  // calibration mode -1.
  auto const two = createCalibrationConstantsFunctionalHalvery(4, 5);
  EXPECT_EQ(two->GetC2(), 0.0);
  EXPECT_EQ(two->GetCalibMode(), -1);
  auto const three = createCalibrationConstantsFunctionalHalvery(4, 5, 6);
  EXPECT_EQ(three->GetC2(), 6.0);
  EXPECT_EQ(three->GetCalibMode(), -1);
  EXPECT_EQ(createCalibrationConstantsFunctionalHalvery(4, 5, 6, 7)->GetCalibMode(), 7);
  EXPECT_EQ(createCalibrationConstantsFunctionalHalvery()->GetC1(), 1.0);

  auto const trapPhysical = createCalibrationConstantsPhysicalHalvery(100, 4);
  EXPECT_EQ(trapPhysical->GetBeginRawMass(), 100.0) << "begin raw mass first";
  EXPECT_EQ(trapPhysical->GetMeasurementsPerRawMass(), 4.0);
  // Code that knows just the linear interface must be able to take a trap's physical record.
  EXPECT_TRUE(boost::dynamic_pointer_cast<ICalibrationConstantsPhysicalLinear>(trapPhysical));

  auto const linear = createCalibrationConstantsFunctionalLinear(0.5, 2);
  EXPECT_EQ(linear->GetCalibMode(), -1);
  EXPECT_EQ(createCalibrationConstantsFunctionalLinear(0.5, 2, 9)->GetCalibMode(), 9);
  auto const view = boost::dynamic_pointer_cast<ICalibrationConstantsFunctionalComputationLinear>(linear);
  // ASSERT rather than EXPECT, because the next check dereferences the view.
  ASSERT_TRUE(view) << "the linear model reads the record through the linear coefficient view";
  EXPECT_EQ(view->GetA1(), 2.0);
  EXPECT_EQ(createCalibrationConstantsPhysicalLinear(3, 2)->GetA0(), 3.0);
  EXPECT_EQ(createCalibrationConstantsPhysicalLinear()->GetA1(), 1.0);

  // Copies through the interface are independent records of the same class.
  auto copy = clone(three);
  // If the copy shared its values with the source, c0 of `three` would become 99 here instead of
  // staying 4.
  copy->SetC0(99);
  EXPECT_EQ(three->GetC0(), 4.0);
  EXPECT_TRUE(three->Equals(clone(three)));
}

TEST(TrapLinearConstants, FunctionalEqualityIsExactForTheTrapAndTolerantForLinear) {
  double const c1 = 2.5;
  // The smallest possible step: near 2.5 neighbouring doubles are 2^-51 apart, about 1.8e-16
  // relative. The 1e-14 row is some 56 such steps away, so the two rows enclose the tolerance of
  // the linear record from both sides.
  double const up = std::nextafter(c1, kInf);
  struct Case {
    // One row feeds both families. Each has its own expected result, because the trap rejects the
    // one-step difference that the linear record accepts.
    char const* name;
    ICalibrationConstantsFunctionalPtr trapOther;
    bool trapEqual;
    ICalibrationConstantsFunctionalPtr linearOther;
    bool linearEqual;
  };
  // The mode has no default in these helpers, so a row that should match has to repeat the mode of
  // the record it is compared with.
  auto trap = [](double a, double b, double c, int mode) { return boost::make_shared<CalibrationConstantsFunctionalHalvery>(a, b, c, mode); };
  auto linear = [](double a, double b, int mode) { return boost::make_shared<CalibrationConstantsFunctionalLinear>(a, b, mode); };
  CalibrationConstantsFunctionalHalvery const trapSelf(-3.5, c1, 1e-7, 2);
  CalibrationConstantsFunctionalLinear const linearSelf(-3.5, c1, 2);
  std::vector<Case> const cases{
      {"copy", trap(-3.5, c1, 1e-7, 2), true, linear(-3.5, c1, 2), true},
      {"c1 one ulp off", trap(-3.5, up, 1e-7, 2), false, linear(-3.5, up, 2), true},
      {"c1 off by 1e-14 relative", trap(-3.5, c1 * (1 + 1e-14), 1e-7, 2), false, linear(-3.5, c1 * (1 + 1e-14), 2), false},
      {"calibration mode differs", trap(-3.5, c1, 1e-7, 3), false, linear(-3.5, c1, 3), false},
      {"empty", nullptr, false, nullptr, false},
      {"the other family", linear(-3.5, c1, 2), false, trap(-3.5, c1, 0.0, 2), false},
      {"time-of-flight record", boost::make_shared<CalibrationConstantsFunctionalTOF1>(-3.5, c1, 1e-7, 2), false,
       boost::make_shared<CalibrationConstantsFunctionalTOF1>(-3.5, c1, 0.0, 2), false},
  };
  // The last two rows carry the same c values in another class and still have to be unequal, so
  // matching numbers are not enough. The empty row shows that a null pointer gives false instead
  // of being dereferenced.
  for (Case const& c : cases) {
    EXPECT_EQ(trapSelf.Equals(c.trapOther), c.trapEqual) << c.name;
    EXPECT_EQ(linearSelf.Equals(c.linearOther), c.linearEqual) << c.name;
  }
  // Exact comparison: both zeros are equal, a NaN equals nothing, infinities equal themselves.
  EXPECT_TRUE(CalibrationConstantsFunctionalHalvery(0.0, 1, 0).Equals(trap(-0.0, 1, 0, -1)));
  EXPECT_FALSE(CalibrationConstantsFunctionalHalvery(kNaN, 1, 0).Equals(trap(kNaN, 1, 0, -1)));
  EXPECT_TRUE(CalibrationConstantsFunctionalHalvery(kInf, 1, 0).Equals(trap(kInf, 1, 0, -1)));
  // The tolerant comparison must reject NaN too; a test written as "not farther apart than the
  // tolerance" does so, while "not different by more" would let it pass.
  EXPECT_FALSE(CalibrationConstantsFunctionalLinear(kNaN, 1).Equals(linear(kNaN, 1, -1)));
}

TEST(TrapLinearConstants, PhysicalEquality) {
  // Unlike the functional trap record, the physical one is tolerant: a neighbouring double of b
  // passes, while a relative change of 1e-14 in m does not.
  CalibrationConstantsPhysicalHalvery const trap(12.5, 4);
  EXPECT_TRUE(trap.Equals(boost::make_shared<CalibrationConstantsPhysicalHalvery>(std::nextafter(12.5, 13.0), 4)));
  EXPECT_FALSE(trap.Equals(boost::make_shared<CalibrationConstantsPhysicalHalvery>(12.5, 4 * (1 + 1e-14))));
  EXPECT_FALSE(trap.Equals(ICalibrationConstantsPhysicalPtr()));
  // Same A0 and A1 but not an ion-trap record.
  EXPECT_FALSE(trap.Equals(boost::make_shared<CalibrationConstantsPhysicalLinear>(12.5 / 4, 0.25)));

  // The linear record compares A0 and A1 of any record with the linear view.
  CalibrationConstantsPhysicalLinear const linear(3, 2);
  // The class does not matter in this direction, so equality is not symmetric between the
  // families: a linear record can equal a trap, while the trap above refuses a linear record with
  // the same A0 and A1.
  EXPECT_TRUE(linear.Equals(boost::make_shared<CalibrationConstantsPhysicalTOF>(3, 2)));
  // b = 1.5 and m = 0.5 give A0 = 1.5 / 0.5 = 3 and A1 = 1 / 0.5 = 2, the values of the linear
  // record.
  EXPECT_TRUE(linear.Equals(boost::make_shared<CalibrationConstantsPhysicalHalvery>(1.5, 0.5)));
  EXPECT_TRUE(linear.Equals(boost::make_shared<CalibrationConstantsPhysicalLinear>(std::nextafter(3.0, 4.0), 2)));
  EXPECT_FALSE(linear.Equals(boost::make_shared<CalibrationConstantsPhysicalTOF>(3, 2.001)));
  EXPECT_FALSE(linear.Equals(ICalibrationConstantsPhysicalPtr()));
}

TEST(TrapLinearConstantsText, WrittenAtEighteenDigitsWithoutTheCalibrationMode) {
  // The text starts non-empty to show that writing appends. Each value is followed by a blank,
  // which lets the next record be written straight after it.
  std::string text = "head ";
  CalibrationConstantsFunctionalHalvery(0.1, 2, -2.5e-7, 5).SerializeToString(text);
  EXPECT_EQ(text, "head 0.100000000000000006 2 -2.49999999999999989e-07 ");
  CalibrationConstantsFunctionalHalvery back;
  // Skips the five characters of "head ". The returned blank is the separator after the last
  // value, which reading does not consume.
  EXPECT_EQ(back.DeserializeFromString(text.substr(5)), " ");
  EXPECT_EQ(back.GetCalibMode(), -1) << "the calibration mode is not part of the text";
  // Exact equality holds because 17 significant digits already identify a double, and the text has
  // 18.
  EXPECT_EQ(back.GetC0(), 0.1);

  text = "x ";
  CalibrationConstantsPhysicalHalvery().SerializeToString(text);
  // Begin raw mass 0 comes first, then 1 measurement per raw mass, the order in which the record
  // is read back.
  EXPECT_EQ(text, "x 0 1 ");

  text.clear();
  CalibrationConstantsFunctionalLinear(0.5, 2, 8).SerializeToString(text);
  EXPECT_EQ(text, "0.5 2 ");

  text = "kept";
  CalibrationConstantsPhysicalLinear(3, 2).SerializeToString(text);
  EXPECT_EQ(text, "kept") << "the linear physical record has no text";
  CalibrationConstantsPhysicalLinear reader(3, 2);
  ConstantsReadResult const r = reader.DeserializeFromStringChecked("7 8 9\nnext");
  EXPECT_EQ(r.rest, "7 8 9\nnext");
  // A record without text needs no values, so reading counts as complete although nothing was
  // taken. The input comes back whole, including the second line that the other records cut off.
  EXPECT_TRUE(r.complete);
  EXPECT_EQ(reader.GetA0(), 3.0);
}

TEST(TrapLinearConstantsText, ReadingReturnsTheRestOfTheLineAndNeverLeavesUndefinedValues) {
  struct Case {
    char const* text;
    // The values expected after reading, also when reading fails: those found before the failure
    // are stored and the others become 0.
    std::vector<double> values;  // c0, c1, c2
    char const* rest;
    bool complete;
  };
  std::vector<Case> const cases{
      {"1.5 2 3 4 5\nsecond line", {1.5, 2, 3}, " 4 5", true},
      {"1 2 3", {1, 2, 3}, "", true},
      {"1 2 3\nb", {1, 2, 3}, "", true},
      {"1 2 x 4", {1, 2, 0}, "1 2 x 4", false},
      {"1", {1, 0, 0}, "1", false},
      {"", {0, 0, 0}, "", false},
  };
  // In the first row three values are taken, " 4 5" is the rest, and the newline with what follows
  // is dropped. In "1 2 x 4" the values 1 and 2 are stored, but the rest is the whole line again,
  // because the record was incomplete.
  for (Case const& c : cases) {
    SCOPED_TRACE(c.text);
    // Starts from 9s so that a coefficient left over from before the reading would be noticed.
    // Mode 4 is not in the text and must survive, after failures as well.
    CalibrationConstantsFunctionalHalvery trap(9, 9, 9, 4);
    ConstantsReadResult const r = trap.DeserializeFromStringChecked(c.text);
    EXPECT_EQ(trap.GetC0(), c.values[0]);
    EXPECT_EQ(trap.GetC1(), c.values[1]);
    EXPECT_EQ(trap.GetC2(), c.values[2]);
    EXPECT_EQ(trap.GetCalibMode(), 4);
    EXPECT_EQ(r.rest, c.rest);
    EXPECT_EQ(r.complete, c.complete);
  }

  // The two-value records on the same texts.
  CalibrationConstantsFunctionalLinear linear(9, 9, 4);
  ConstantsReadResult r = linear.DeserializeFromStringChecked("1.5 2 3 4\nx");
  EXPECT_EQ(linear.GetC1(), 2.0);
  EXPECT_EQ(r.rest, " 3 4");
  // The record still holds 1.5 and 2 from the reading before, so c1 = 0 shows that the missing
  // value was cleared and not kept.
  r = linear.DeserializeFromStringChecked("7 y");
  EXPECT_FALSE(r.complete);
  EXPECT_EQ(linear.GetC0(), 7.0);
  EXPECT_EQ(linear.GetC1(), 0.0);
  EXPECT_EQ(linear.GetCalibMode(), 4);

  CalibrationConstantsPhysicalHalvery p;
  r = p.DeserializeFromStringChecked("100 4 -1 next\nline");
  EXPECT_EQ(p.GetBeginRawMass(), 100.0) << "begin raw mass first";
  EXPECT_EQ(p.GetMeasurementsPerRawMass(), 4.0);
  EXPECT_EQ(r.rest, " -1 next");
  // The earlier 4 is replaced by 0. As m is a divisor in A0 and A1, a caller has to look at
  // `complete` before using the record.
  r = p.DeserializeFromStringChecked("100");
  EXPECT_FALSE(r.complete);
  EXPECT_EQ(p.GetMeasurementsPerRawMass(), 0.0);
}

TEST(TrapLinearConstantsText, ChainedWriteAndReadGiveIdenticalBits) {
  std::vector<double> const pool = test::finiteDoubles(2000);
  std::mt19937_64 rng(11);
  std::uniform_int_distribution<std::size_t> pick(0, pool.size() - 1);
  // The order in which arguments are evaluated is unspecified, so the checks compare with the
  // getters of the built records and not with the drawn numbers.
  auto any = [&] { return pool[pick(rng)]; };
  for (int round = 0; round < 300; ++round) {
    CalibrationConstantsFunctionalHalvery const trap(any(), any(), any(), 1);
    CalibrationConstantsPhysicalHalvery const trapPhysical(any(), any());
    CalibrationConstantsFunctionalLinear const linear(any(), any(), 2);
    std::string line;
    // Three records go into one line as 3 + 2 + 2 = 7 values. Nothing in the text marks where one
    // record ends, so the reading below must follow the same order.
    trap.SerializeToString(line);
    trapPhysical.SerializeToString(line);
    linear.SerializeToString(line);

    CalibrationConstantsFunctionalHalvery trapBack(0, 0, 0, 1);
    CalibrationConstantsPhysicalHalvery trapPhysicalBack;
    CalibrationConstantsFunctionalLinear linearBack(0, 0, 2);
    std::string rest = trapBack.DeserializeFromString(line);
    // Each reader continues with the rest left by the one before; after the trap's three values,
    // four remain here.
    rest = trapPhysicalBack.DeserializeFromString(rest);
    rest = linearBack.DeserializeFromString(rest);
    EXPECT_EQ(rest, " ");
    // Bits are compared because == would accept 0.0 for -0.0 and hide a lost sign.
    EXPECT_EQ(bitsOf(trapBack.GetC0()), bitsOf(trap.GetC0())) << line;
    EXPECT_EQ(bitsOf(trapBack.GetC1()), bitsOf(trap.GetC1())) << line;
    EXPECT_EQ(bitsOf(trapBack.GetC2()), bitsOf(trap.GetC2())) << line;
    EXPECT_EQ(bitsOf(trapPhysicalBack.GetBeginRawMass()), bitsOf(trapPhysical.GetBeginRawMass())) << line;
    EXPECT_EQ(bitsOf(trapPhysicalBack.GetMeasurementsPerRawMass()), bitsOf(trapPhysical.GetMeasurementsPerRawMass())) << line;
    EXPECT_EQ(bitsOf(linearBack.GetC0()), bitsOf(linear.GetC0())) << line;
    EXPECT_EQ(bitsOf(linearBack.GetC1()), bitsOf(linear.GetC1())) << line;
  }
}

TEST(TrapLinearConstants, DescriptionTexts) {
  // Descriptions are for reading, not for restoring a record: numbers are cut to six significant
  // digits (1.23456789 becomes 1.23457), but the calibration mode is included.
  EXPECT_EQ(CalibrationConstantsFunctionalHalvery(1, 2.5, 1.23456789, 3).ToString(),
            "\tCalibrationConstantsFunctionalHalvery[ c0 = 1, c1 = 2.5, c2 = 1.23457, calibMode = 3] \n");
  EXPECT_EQ(CalibrationConstantsFunctionalLinear().ToString(), "\tCalibrationConstantsFunctionalLinear[ c0 = 0, c1 = 1, calibMode = -1] \n");
  // The measurements are named first here, the reverse of the constructor and of the serialized
  // text.
  EXPECT_EQ(CalibrationConstantsPhysicalHalvery(10, 2).ToString(),
            "\tCalibrationConstantsPhysicalHalvery[ measurements per raw mass = 2, begin raw mass = 10] \n");
  EXPECT_EQ(CalibrationConstantsPhysicalLinear(3, 0.25).ToString(), "\tCalibrationConstantsPhysicalLinear[ a0 = 3, a1 = 0.25] \n");
}

TEST(TrapLinearPhysicalConstants, IndexOffsetAndRegridding) {
  CalibrationConstantsPhysicalLinear linear(3, 2);
  // Moves the origin so that the new index 0 is the old index 4: 3 + 4 * 2 = 11. The step stays.
  linear.AssimilateIndexOffset(4);
  EXPECT_EQ(linear.GetA0(), 11.0) << "a0 + offset * a1";
  EXPECT_EQ(linear.GetA1(), 2.0);
  struct LinearCase {
    double raw, expected;
  };
  // The linear record takes the raw value itself as its new A0, with negative values raised to 0.
  // The old grid plays no part: with A0 = 3 and A1 = 2, raw 5 gives 5.
  for (LinearCase const& c : std::vector<LinearCase>{{-5, 0}, {5, 5}, {0, 0}, {kInf, kInf}}) {
    CalibrationConstantsPhysicalLinear q(3, 2);
    // The second argument is far outside the range of the other values, so any influence on the
    // result would show.
    q.AdaptRawIndexTransform(c.raw, 1e9);
    EXPECT_EQ(q.GetA0(), c.expected) << c.raw;
    EXPECT_EQ(q.GetA1(), 2.0);
  }
  CalibrationConstantsPhysicalLinear nan(3, 2);
  nan.AdaptRawIndexTransform(kNaN, 0);
  EXPECT_TRUE(std::isnan(nan.GetA0())) << "NaN is kept, not replaced by 0";

  CalibrationConstantsPhysicalHalvery trap(10, 2);
  // b counts measurements, not raw units, so the offset is added unscaled: 10 + 3 = 13, and 13 / 2
  // = 6.5 is the old raw value of index 3.
  trap.AssimilateIndexOffset(3);
  EXPECT_EQ(trap.GetBeginRawMass(), 13.0);
  EXPECT_EQ(trap.GetMeasurementsPerRawMass(), 2.0);

  struct TrapCase {
    double b, m, raw, expected;
  };
  std::vector<TrapCase> const cases{
      {10, 2, 7.3, 14},   // k = 4, no correction
      {10, 2, 7.0, 14},   // exactly on the grid
      {10, 2, 4.2, 8},    // k = trunc(-1.6) = -1, then one step down
      {10, 2, 5.0, 10},
      {0.5, 4, 100.3, 400.5},  // keeps the phase 0.5 of the grid: 400.5 / 4 <= 100.3 < 401.5 / 4
      {10, 2, 1.5e10, 3e10},   // more steps than an int holds
  };
  // The step count is raw * m - b, cut to an integer. For raw 7.3 that is 4.6, so b becomes 14 and
  // 14 / 2 = 7 <= 7.3. For raw 4.2 it is -1.6; cutting towards zero gives b = 9, but 9 / 2 = 4.5
  // lies above 4.2, hence the extra step to 8.
  for (TrapCase const& c : cases) {
    CalibrationConstantsPhysicalHalvery q(c.b, c.m);
    q.AdaptRawIndexTransform(c.raw, -777.0);
    EXPECT_EQ(q.GetBeginRawMass(), c.expected) << "b " << c.b << " m " << c.m << " raw " << c.raw;
    EXPECT_EQ(q.GetMeasurementsPerRawMass(), c.m);
  }
  // Whatever the raw value, the new origin lies on the old grid at or below it, less than one
  // measurement away.
  std::mt19937_64 rng(3);
  std::uniform_real_distribution<double> raws(-1e4, 1e4);
  for (int i = 0; i < 2000; ++i) {
    // Neither b nor 1 / m is exact in binary, so this also exercises rounding, on both sides of
    // zero.
    double const b = 0.37;
    double const m = 3.0;
    double const raw = raws(rng);
    CalibrationConstantsPhysicalHalvery q(b, m);
    q.AdaptRawIndexTransform(raw, 0);
    double const n = q.GetBeginRawMass();
    // The moved distance must be a whole number of measurements. The difference carries rounding
    // errors, so it gets a tolerance; the two bounds below are checked without one.
    EXPECT_NEAR(n - b, std::round(n - b), 1e-9) << raw;
    EXPECT_LE(n / m, raw) << raw;
    EXPECT_GT((n + 1) / m, raw) << raw;
  }
  // No finite step count: b stays.
  for (double raw : {kNaN, kInf, -kInf}) {
    // The linear record differs here: it takes over NaN and positive infinity as its new A0.
    CalibrationConstantsPhysicalHalvery q(10, 2);
    q.AdaptRawIndexTransform(raw, 0);
    EXPECT_EQ(q.GetBeginRawMass(), 10.0) << raw;
  }

  // The functional records do not depend on the index.
  CalibrationConstantsFunctionalHalvery f(1, 2, 3, 4);
  f.AssimilateIndexOffset(17);
  // The trap's equality is exact and includes the mode, so even a change in the last bit of a
  // coefficient would fail here.
  EXPECT_TRUE(f.Equals(boost::make_shared<CalibrationConstantsFunctionalHalvery>(1, 2, 3, 4)));
  CalibrationConstantsFunctionalLinear g(1, 2, 4);
  g.AssimilateIndexOffset(17);
  EXPECT_TRUE(g.Equals(boost::make_shared<CalibrationConstantsFunctionalLinear>(1, 2, 4)));
}
