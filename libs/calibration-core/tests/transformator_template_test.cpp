// The transformation template: how a D-index becomes an index, the raw-to-index relation with its
// index offset, the width conversions, ownership of the records, equality across classes and the
// failures of construction. Shown on the first-generation linear model, whose conversions are plain.

#include "calibration_test_support.hpp"
#include "model_test_support.hpp"

#include <calibration-core/factories/measurement_mode_info_factory.hpp>
#include <calibration-core/interfaces/clone.hpp>
#include <calibration-core/transformation/policies/raw_index_policies.hpp>
#include <calibration-core/transformation/policies/raw_mass_policies.hpp>
#include <calibration-core/transformation/sample_index.hpp>

#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

using namespace qarn::calibration;
using namespace qarn::calibration::test;
using namespace qarn::calibration::Transformation;

namespace {

// NaN compares false with everything, so range checks alone do not catch it; it needs its own case
// in the conversion to an index.
double const kNaN = std::numeric_limits<double>::quiet_NaN();
double const kInf = std::numeric_limits<double>::infinity();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
// Has two meanings as an index: the lower end of saturation and the result for NaN. A caller
// cannot tell these apart from the index alone.
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

}  // namespace

TEST(SampleIndex, HalfUpForNonNegativeTruncationTowardZeroBelow) {
  struct Case {
    double dIndex;
    int index;
  };
  std::vector<Case> const cases{
      {2.5, 3}, {2.4999, 2}, {0.0, 0}, {-0.5, 0}, {-1.2, 0}, {-1.4999, 0}, {-1.5, -1}, {-1.7, -1}, {-2.5, -2},
  };
  // D-index = raw with time delay 0 and time base 1; mass = raw^2 (signed) with c0 0, c1 1e12.
  CalibrationTransformatorTOFLinear const t = tof1Linear(0.0, 1e12);
  for (Case const& c : cases) {
    // The free function and the model's RawToIndex must agree, so that there is a single rounding
    // rule.
    EXPECT_EQ(dIndexToSampleIndex(c.dIndex), c.index) << c.dIndex;
    EXPECT_EQ(t.RawToIndex(c.dIndex), c.index) << c.dIndex;
    // The square loses the sign, so it is put back: D-index -1.5 becomes mass -2.25, which the
    // model maps back to -1.5.
    double const mass = c.dIndex < 0 ? -(c.dIndex * c.dIndex) : c.dIndex * c.dIndex;
    // Squaring and taking the root may not return the same double. Next to a rounding edge such as
    // 2.4999 the last bit could decide the index, so the mass path is checked only where the round
    // trip is exact.
    if (std::sqrt(std::fabs(mass)) == std::fabs(c.dIndex)) {
      EXPECT_EQ(t.MassToIndex(mass), c.index) << "mass " << mass;
    }
  }
}

// Converting a double outside the int range is undefined behaviour in C++, so the limits have to
// be applied before the conversion.
TEST(SampleIndex, SaturatesOutsideTheIntRangeAndMapsNaNToTheLowestInt) {
  struct Case {
    double dIndex;
    std::int32_t index;
  };
  // The edges follow from the added 0.5. 2147483646.4 becomes 2147483646.9 and is cut to
  // 2147483646, while 2147483646.5 reaches the largest int. -2147483648.9 becomes -2147483648.4
  // and is cut to the lowest int within the range; -2147483649.5 becomes -2147483649 and has to be
  // saturated.
  std::vector<Case> const cases{
      {2147483646.4, 2147483646},  {2147483646.5, kMax}, {2147483647.5, kMax}, {1e300, kMax},
      {kInf, kMax},                {-2147483648.5, kMin}, {-2147483648.9, kMin}, {-2147483649.5, kMin},
      {-1e300, kMin},              {-kInf, kMin},         {kNaN, kMin},
  };
  CalibrationTransformatorTOFLinear const t = tof1Linear(0.0, 1e12);
  std::vector<double> raws;
  for (Case const& c : cases) {
    EXPECT_EQ(dIndexToSampleIndex(c.dIndex), c.index) << c.dIndex;
    EXPECT_EQ(t.RawToIndex(c.dIndex), c.index) << c.dIndex;
    raws.push_back(c.dIndex);
  }
  std::vector<int> indices;
  // The vector overload must size the output itself, as indices arrives empty, and must treat each
  // element like the single call. The size is asserted first because the loop indexes both lists.
  t.RawToIndex(raws, indices);
  ASSERT_EQ(indices.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(indices[i], cases[i].index) << cases[i].dIndex;
  // NaN has to survive the mass conversion to arrive here. Mass 1e300 gives raw 1e150, finite but
  // far above the int range.
  EXPECT_EQ(t.MassToIndex(kNaN), kMin);
  EXPECT_EQ(t.MassToIndex(1e300), kMax);
}

TEST(Transformator, IndexOffsetShiftsEveryIndexAndCanBeFoldedIntoTheConstants) {
  // t = delay + base * (index + offset); mass = ((t - c0) / 1e3)^2 with c1 = 1e6 (A1 = 1e6).
  CalibrationTransformatorTOFLinear t = tof1Linear(100.0, 1e6, 0.0, {2000.0, 0.5});
  t.SetIndexOffset(3.0);
  // 2000 + 0.5 * (0 + 3) = 2001.5, and for D-index 1.5 it is 2000 + 0.5 * 4.5 = 2002.25.
  EXPECT_EQ(t.IndexToRaw(0), 2001.5);
  EXPECT_EQ(t.DIndexToRaw(1.5), 2002.25);
  EXPECT_EQ(t.RawToDIndex(2001.5), 0.0);
  // (2001.74 - 2000) / 0.5 - 3 = 0.48 rounds to 0, while 2001.75 gives exactly 0.5 and rounds up
  // to 1. The offset is taken off before rounding.
  EXPECT_EQ(t.RawToIndex(2001.74), 0);
  EXPECT_EQ(t.RawToIndex(2001.75), 1);
  EXPECT_DOUBLE_EQ(t.IndexToMass(0), 1901.5 * 1901.5 / 1e6);
  EXPECT_DOUBLE_EQ(t.MassToDIndex(t.IndexToMass(7)), 7.0);
  // The offset lives in the model and not in the record: the time delay handed out is still 2000.
  EXPECT_EQ(t.GetPhysicalConstants()->ToString(), "\tCalibrationConstantsPhysicalTOF[ time delay = 2000, time base = 0.5] \n");

  std::vector<double> before;
  t.IndexToMass(-5, 20, before);
  // Moves the offset into the time delay, 2000 + 3 * 0.5 = 2001.5, and then clears it. Doing one
  // without the other would shift each index by three samples.
  t.AssimilateIndexOffset();
  EXPECT_EQ(t.GetIndexOffset(), 0.0);
  EXPECT_EQ(t.GetPhysicalConstants()->ToString(), "\tCalibrationConstantsPhysicalTOF[ time delay = 2001.5, time base = 0.5] \n");
  EXPECT_EQ(t.IndexToRaw(0), 2001.5);
  std::vector<double> after;
  t.IndexToMass(-5, 20, after);
  ASSERT_EQ(after.size(), before.size());
  // Compared with a tolerance of a few last bits, because the same raw value is now reached by a
  // different sequence of operations. The range starts at -5 to include negative indices.
  for (std::size_t i = 0; i < before.size(); ++i) EXPECT_DOUBLE_EQ(after[i], before[i]) << i;
}

TEST(Transformator, AdaptRawIndexTransformRegridsAndKeepsTheOffset) {
  CalibrationTransformatorTOFLinear t = tof1Linear(0.0, 1e12, 0.0, {10.0, 0.5});
  t.SetIndexOffset(2.0);
  // (123.3 - 10) / 0.5 = 226.6, cut to 226 steps, gives 10 + 113 = 123. The second argument does
  // not enter the expected values.
  t.AdaptRawIndexTransform(123.3, 999.0);  // grid points 10 + 0.5 k: the one at or below 123.3 is 123.0
  EXPECT_EQ(t.GetIndexOffset(), 2.0);
  // The kept offset counts from the new delay: 123 + 0.5 * 2 = 124, and raw 123 itself is D-index
  // -2.
  EXPECT_EQ(t.IndexToRaw(0), 124.0);
  EXPECT_EQ(t.RawToDIndex(123.0), -2.0);
}

TEST(Transformator, WidthConversionsUseAWindowMovedToStartAtIndexZero) {
  // mass = raw^2: D-index d has mass d^2.
  CalibrationTransformatorTOFLinear const t = tof1Linear(0.0, 1e12);
  // The first argument is the mass at the centre, the second the full width in indices. Mass 100
  // is D-index 10, the window is [9, 11] and the result is 121 - 81 = 40.
  EXPECT_DOUBLE_EQ(t.IndexWidthToMass(100.0, 2.0), 11.0 * 11.0 - 9.0 * 9.0);
  // The window [-1, 3] would begin before index 0, so it is moved as a whole and keeps its width
  // of 4. Cutting it off at 0 would give [0, 3] and mass 9 instead of 16.
  EXPECT_DOUBLE_EQ(t.IndexWidthToMass(1.0, 4.0), 16.0) << "D-index 1 < half of 4: window [0, 4]";
  // The reverse conversion: masses 90 to 110 are D-indices 9.487 to 10.488, a width of about
  // 1.001.
  EXPECT_DOUBLE_EQ(t.MassWidthToIndex(100.0, 20.0), std::sqrt(110.0) - std::sqrt(90.0));
  EXPECT_DOUBLE_EQ(t.MassWidthToIndex(4.0, 10.0), std::sqrt(10.0)) << "window starts below the mass of index 0: [0, 10]";
  // 5 - 10 / 2 = 0 is the boundary itself, where moving the window or leaving it gives the same
  // result.
  EXPECT_DOUBLE_EQ(t.MassWidthToIndex(5.0, 10.0), std::sqrt(10.0)) << "window starting exactly at index 0";
}

TEST(Transformator, RecordsAreCopiedInAndOut) {
  auto functional = createCalibrationConstantsFunctionalTOF1(0.0, 1e12, 0.0, 4);
  auto physicalRecord = createCalibrationConstantsPhysicalTOF(0.0, 1.0);
  CalibrationTransformatorTOFLinear t(functional, physicalRecord);
  functional->SetC0(50.0);
  physicalRecord->SetTimeBase(2.0);
  // If the model shared the record, c0 = 50 would make this 52, and the base of 2 would turn the
  // D-index below into 1.
  EXPECT_EQ(t.MassToRaw(4.0), 2.0) << "records changed after construction do not reach the model";
  EXPECT_EQ(t.RawToDIndex(2.0), 2.0);

  auto copy = t.GetFunctionalConstants();
  copy->SetCalibMode(9);
  EXPECT_EQ(t.GetCalibMode(), 4) << "a record handed out is a copy";
  // Two calls give two objects, so nobody can change the model through a record obtained from it;
  // SetCalibMode on the model is the way to do that.
  EXPECT_NE(copy.get(), t.GetFunctionalConstants().get());
  t.SetCalibMode(7);
  EXPECT_EQ(t.GetCalibMode(), 7);
  EXPECT_EQ(t.GetStrategyID(), 1);

  EXPECT_EQ(t.GetMeasurementModeInfo(), nullptr);
  auto info = createMeasurementModeInfo(2, 1, 3, 2);
  t.SetMeasurementModeInfo(info);
  // Changes the caller's object after it was handed over; the model must still report polarity 1.
  info->SetPolarity(0);
  auto held = t.GetMeasurementModeInfo();
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(held->GetPolarity(), 1) << "stored as a copy";
  EXPECT_NE(held.get(), t.GetMeasurementModeInfo().get());
  // Null is accepted and removes the stored information, returning the model to its initial state.
  t.SetMeasurementModeInfo(nullptr);
  EXPECT_EQ(t.GetMeasurementModeInfo(), nullptr);
}

TEST(Transformator, CloneIsIndependent) {
  CalibrationTransformatorTOFLinear t = tof1Linear(0.0, 1e12, 0.0, {0.0, 1.0});
  t.SetIndexOffset(1.0);
  t.SetMeasurementModeInfo(createMeasurementModeInfo(2, 1, 3, 2));
  // Cloned through the interface, so the copy must bring along the offset and the measurement
  // mode, which Equals would not miss.
  auto copy = qarn::calibration::clone<ICalibrationTransformator>(t);
  EXPECT_EQ(copy->GetIndexOffset(), 1.0);
  ASSERT_NE(copy->GetMeasurementModeInfo(), nullptr);
  EXPECT_EQ(copy->GetMeasurementModeInfo()->GetMSMSLevel(), 2);
  EXPECT_TRUE(copy->Equals(t));

  // Offset, calibration mode and grid are changed in the copy only. The source keeps 0 + 1 * (0 +
  // 1) = 1 and mode -1, while the copy is regridded to delay 10 and gives 10 + 1 * (0 + 5) = 15.
  copy->SetIndexOffset(5.0);
  copy->SetCalibMode(3);
  copy->AdaptRawIndexTransform(10.0, 0.0);
  EXPECT_EQ(t.IndexToRaw(0), 1.0);
  EXPECT_EQ(t.GetCalibMode(), -1);
  EXPECT_EQ(copy->IndexToRaw(0), 15.0);
}

TEST(Transformator, EqualityComparesRecordsOfTheSameClassOnly) {
  CalibrationTransformatorTOFLinear const linear = tof1Linear(150.0, 4e5, 0.0, {2000.0, 0.25});
  CalibrationTransformatorTOFLinear other = tof1Linear(150.0, 4e5, 0.0, {2000.0, 0.25});
  other.SetIndexOffset(12.0);
  other.SetMeasurementModeInfo(createMeasurementModeInfo(2, 1, 3, 2));
  EXPECT_TRUE(linear.Equals(other)) << "index offset and measurement mode take no part";
  EXPECT_TRUE(other.Equals(linear));

  struct Case {
    char const* name;
    std::shared_ptr<ICalibrationTransformator> model;
  };
  // The last two cases have the same leading numbers but another class, and that alone makes them
  // unequal. Both directions are checked below, as the comparison must be symmetric.
  std::vector<Case> const unequal{
      {"other time base", std::make_shared<CalibrationTransformatorTOFLinear>(tof1Linear(150.0, 4e5, 0.0, {2000.0, 0.5}))},
      {"other c1", std::make_shared<CalibrationTransformatorTOFLinear>(tof1Linear(150.0, 4.1e5, 0.0, {2000.0, 0.25}))},
      {"quadratic class, same numbers",
       std::make_shared<CalibrationTransformatorTOFQuadratic>(tof1Quadratic(150.0, 4e5, 0.0, {2000.0, 0.25}))},
      {"second generation, same c0 and c1",
       std::make_shared<CalibrationTransformatorTOF2Linear>(tof2Linear(150.0, 4e5, 0.0, {2000.0, 0.25}))},
  };
  for (Case const& c : unequal) {
    EXPECT_FALSE(linear.Equals(*c.model)) << c.name;
    EXPECT_FALSE(c.model->Equals(linear)) << c.name;
  }
}

TEST(Transformator, EqualityNeedsTheOtherModelsRecords) {
  // A model of the same class whose getters hand out nothing (as a faulty subclass might).
  class WithoutRecords : public CalibrationTransformatorTOFLinear {
  public:
    // Each flag tells whether the getter of that record works. The subclass still passes the class
    // comparison; otherwise Equals would return false and never reach the records.
    WithoutRecords(bool functional, bool physical)
        : CalibrationTransformatorTOFLinear(tof1Linear(0.0, 1e12)), functional_(functional), physical_(physical) {}
    // Equals reads the other model through its virtual getters, which is why overriding them is
    // enough to produce the null.
    ICalibrationConstantsFunctionalPtr GetFunctionalConstants() const override {
      return functional_ ? CalibrationTransformatorTOFLinear::GetFunctionalConstants() : nullptr;
    }
    ICalibrationConstantsPhysicalPtr GetPhysicalConstants() const override {
      return physical_ ? CalibrationTransformatorTOFLinear::GetPhysicalConstants() : nullptr;
    }

  private:
    bool functional_;
    bool physical_;
  };
  CalibrationTransformatorTOFLinear const t = tof1Linear(0.0, 1e12);
  EXPECT_EQ(messageOf<std::logic_error>([&] { t.Equals(WithoutRecords(false, true)); }),
            "The 'other' transformator has null functional constants.");
  EXPECT_EQ(messageOf<std::logic_error>([&] { t.Equals(WithoutRecords(true, false)); }),
            "The 'other' transformator has null physical constants.");
  // c0 differs (1 against 0), so the comparison ends with false before the missing physical record
  // is looked at. Fetching both records up front and checking them would throw here.
  EXPECT_FALSE(tof1Linear(1.0, 1e12).Equals(WithoutRecords(true, false))) << "unequal functional constants decide first";
}

TEST(Transformator, ConstructionFailures) {
  // Null is refused while the record is being cloned, so the message is that of clone and the same
  // for either record.
  EXPECT_EQ(messageOf<std::invalid_argument>([] { CalibrationTransformatorTOFLinear(nullptr, createCalibrationConstantsPhysicalTOF()); }),
            "clone(boost::shared_ptr<T>) expects a non-null pointer");
  EXPECT_EQ(messageOf<std::invalid_argument>([] { CalibrationTransformatorTOF2Cubic(createCalibrationConstantsFunctionalTOF2(), nullptr); }),
            "clone(boost::shared_ptr<T>) expects a non-null pointer");

  std::string const tabs(13, '\t');
  // A try block instead of messageOf, because the same exception is checked for its text and for
  // the stack trace it carries.
  try {
    CalibrationTransformatorTOFQuadratic(createCalibrationConstantsFunctionalTOF1(), boost::make_shared<NonLinearPhysicalConstants>());
    FAIL() << "physical constants without the linear view were accepted";
  } catch (std::invalid_argument const& e) {
    EXPECT_EQ(std::string(e.what()),
              "qarn::calibration::Transformation::RILinear::UpdatePhysicalConstants(const ICalibrationConstantsPhysicalPtr "
              "funConsts):\n" + tabs + "funConsts is not of type ICalibrationConstantsPhysicalLinearPtr.");
    EXPECT_TRUE(hasStackTrace(e));
  }
}

// Calls the policies directly, without a transformator around them, so that each one's own check
// and message is reached.
TEST(RawMassPolicies, RecordsWithoutTheNeededCoefficientViewAreRefused) {
  // A physical record offers none of the functional views; it stands in for a foreign functional record.
  class ViewlessFunctional : public virtual ICalibrationConstantsFunctional {
  public:
    // There is no state to copy, so a new object is a full clone.
    std::unique_ptr<ICloneable> Clone() const override { return std::make_unique<ViewlessFunctional>(); }
    int GetCalibMode() const override { return 0; }
    void SetCalibMode(int const&) override {}
    bool Equals(ICalibrationConstantsFunctionalPtr const&) const override { return false; }
    // The refusal depends on the missing interfaces; the strategy number returned here does not
    // enter the messages.
    int GetStrategyID() const override { return 4; }
    void AssimilateIndexOffset(double) override {}
    std::string ToString() const override { return {}; }
  };
  auto const record = boost::make_shared<ViewlessFunctional>();
  std::string const prefix = "qarn::calibration::Transformation::";
  // Shared by the four policies: only the class name before it and the view name after it change.
  // The name appears without its template argument, so RMLinear<SquareRoot> reports plain
  // RMLinear.
  std::string const middle = "::UpdateFunctionalConstants(const ICalibrationConstantsFunctionalPtr funConsts):\n" + std::string(13, '\t') +
                             "funConsts is not of type ";
  struct Case {
    // Type-erased, so that policies of unrelated types fit into one list. The lambdas refer to the
    // local record and must run within this test.
    std::function<void()> update;
    std::string message;
  };
  std::vector<Case> const cases{
      {[&] { RMLinear<SquareRoot>().UpdateFunctionalConstants(record); },
       prefix + "RMLinear" + middle + "ICalibrationConstantsFunctionalComputationLinear."},
      {[&] { RMQuadratic<NoSquareRoot>().UpdateFunctionalConstants(record); },
       prefix + "RMQuadratic" + middle + "ICalibrationConstantsFunctionalComputationQuadratic."},
      {[&] { RMCubic<SquareRoot>().UpdateFunctionalConstants(record); },
       prefix + "RMCubic" + middle + "ICalibrationConstantsFunctionalComputationCubic."},
      {[&] { RMShift<RMLinear<SquareRoot>>().UpdateFunctionalConstants(record); },
       prefix + "RMShift" + middle + "ICalibrationConstantsFunctionalComputationShift."},
  };
  // The record lacks the linear view too, yet the shift case names the shift view: RMShift reports
  // its own need, not that of the policy it wraps.
  for (Case const& c : cases) EXPECT_EQ(messageOf<std::invalid_argument>(c.update), c.message);

  // A first-generation record has the quadratic view but no shift view.
  EXPECT_EQ(messageOf<std::invalid_argument>(
                [] { RMShift<RMQuadratic<SquareRoot>>().UpdateFunctionalConstants(createCalibrationConstantsFunctionalTOF1()); }),
            prefix + "RMShift" + middle + "ICalibrationConstantsFunctionalComputationShift.");
}
