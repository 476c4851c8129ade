/*
 * Checks equality and cloning of transformators through the ramp interface and the general one.
 * base() supplies the reference model, and the tests change one parameter at a time or swap in
 * other strategies. Fakes that report a strategy number without having the ramp interface reach
 * the failing cast. Clones are judged by equality, text and computed values, for both polarities.
 */
#include <tims-calibration/transformators.hpp>

#include "test_support.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <typeinfo>

namespace qarn::calibration::tims {
namespace {

using test::FakeTransformator;
using test::thrownMessage;

// Being at namespace scope, the ramp can be used by the variant lambdas without a capture.
LinearVoltageRamp const kRamp(0, 100, 240.0, 40.0);

std::unique_ptr<ILinearVoltageRampBasedTransformator> base() {
  return makeLvrTransformatorLinear(kRamp, 2.5, 0.2, 300, 100, 2000);
}

TEST(TransformatorEquality, RampModelsAreEqualOnlyWhenEveryParameterIs) {
  auto const a = base();
  // base() builds a new object on each call, so this compares values and not identity.
  EXPECT_TRUE(*a == *base());
  EXPECT_FALSE(*a != *base());
  // Through the general interface too.
  ITransformator const& ga = *a;
  auto const b = base();
  ITransformator const& gb = *b;
  EXPECT_TRUE(ga == gb);

  struct Variant {
    char const* what;
    std::function<std::unique_ptr<ILinearVoltageRampBasedTransformator>()> make;
  };
  // Each variant differs from base() in a single parameter, so a comparison that leaves one out
  // fails under that name. The nextafter step also rules out a tolerance.
  Variant const variants[] = {
      {"transit time, last bit",
       [] { return makeLvrTransformatorLinear(kRamp, std::nextafter(2.5, 3.0), 0.2, 300, 100, 2000); }},
      {"ramp ndelay",
       [] { return makeLvrTransformatorLinear(LinearVoltageRamp(1, 100, 240, 40), 2.5, 0.2, 300, 100, 2000); }},
      {"ramp vend",
       [] { return makeLvrTransformatorLinear(LinearVoltageRamp(0, 100, 240, 41), 2.5, 0.2, 300, 100, 2000); }},
      {"c0", [] { return makeLvrTransformatorLinear(kRamp, 2.5, 0.21, 300, 100, 2000); }},
      {"c1", [] { return makeLvrTransformatorLinear(kRamp, 2.5, 0.2, 301, 100, 2000); }},
      {"vmin", [] { return makeLvrTransformatorLinear(kRamp, 2.5, 0.2, 300, 99, 2000); }},
      {"vmax", [] { return makeLvrTransformatorLinear(kRamp, 2.5, 0.2, 300, 100, 2001); }},
  };
  for (auto const& v : variants) {
    auto const other = v.make();
    EXPECT_FALSE(*a == *other) << v.what;
    EXPECT_TRUE(*a != *other) << v.what;
    // The cast selects the general overload, which must find its way to the ramp comparison by
    // strategy.
    EXPECT_FALSE(ga == static_cast<ITransformator const&>(*other)) << v.what;
  }
}

TEST(TransformatorEquality, NanCoefficientNeverComparesEqual) {
  auto const t = makeLvrTransformatorLinear(kRamp, 0, std::numeric_limits<double>::quiet_NaN(), 300, 100, 2000);
  // An object compared with itself is unequal here, so operator== must not shortcut on equal
  // addresses.
  EXPECT_FALSE(*t == *t);
  EXPECT_TRUE(*t != *t);
}

TEST(TransformatorEquality, StrategiesOtherThanTheRampModel) {
  auto const lvr = base();
  auto const s1 = makeScanNumberLinearTransformator(1.6, -0.01);
  auto const s1b = makeScanNumberLinearTransformator(1.6, -0.01);
  ITransformator const& lvrView = *lvr;

  // Different strategies compare unequal without failing, in either order.
  EXPECT_FALSE(*s1 == lvrView);
  EXPECT_FALSE(lvrView == *s1);
  EXPECT_TRUE(*s1 != lvrView);

  EXPECT_EQ(thrownMessage<std::runtime_error>([&] { (void)(*s1 == *s1b); }),
            "comparison not implemented for strategy 1");
  // operator!= negates operator==, so it passes on the same exception with the same message.
  EXPECT_EQ(thrownMessage<std::runtime_error>([&] { (void)(*s1 != *s1b); }),
            "comparison not implemented for strategy 1");
  FakeTransformator const f3(3);
  EXPECT_EQ(thrownMessage<std::runtime_error>([&] { (void)(f3 == f3); }), "comparison not implemented for strategy 3");

  // Strategy 2 without the ramp view cannot be compared or cloned.
  FakeTransformator const fake2(2);
  // Both sides report 2, so the strategy check lets them through and the cast of the fake throws.
  EXPECT_THROW((void)(fake2 == lvrView), std::bad_cast);
  EXPECT_THROW(clone(fake2), std::bad_cast);
}

TEST(TransformatorClone, CopiesEveryParameterIntoANewObject) {
  for (bool negative : {false, true}) {
    auto const src =
        makeLvrTransformatorLinear(makeDummyLinearVoltageRampForPolarity(negative), -1.75, -0.1, 250, 40, 900);
    auto const copy = clone(*src);
    // Equal values alone wouldn't show a copy; the addresses must differ as well.
    ASSERT_NE(copy.get(), static_cast<ITransformator const*>(src.get()));
    EXPECT_EQ(copy->getStrategy(), 2);
    EXPECT_TRUE(*copy == *src);
    EXPECT_EQ(copy->toString(), src->toString());
    // The dummy ramps have magnitude 240 - 2 * (s - transit time). At a transit time of -1.75 the
    // scans -500, 0, 37.5 and 250 give 1236.5, 236.5, 161.5 and -263.5, which covers the range
    // from vmin 40 to vmax 900 and both sides beyond it.
    for (double s : {-500.0, 0.0, 37.5, 250.0})
      EXPECT_EQ(copy->scanNumberToOneOverK0(s), src->scanNumberToOneOverK0(s));
  }
  auto const s1 = makeScanNumberLinearTransformator(1.6, -0.01);
  // Strategy 1 has no clone support, and the message carries its number.
  EXPECT_EQ(thrownMessage<std::runtime_error>([&] { clone(*s1); }), "cloning not implemented for strategy 1");
}

}  // namespace
}  // namespace qarn::calibration::tims
