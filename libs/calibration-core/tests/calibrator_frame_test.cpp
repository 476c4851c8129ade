// What every calibrator shares: the calibrant checks in their order and with their texts, the
// monotonicity check of fitted transformations, the refusing defaults of the calibrator interface,
// and the choice of a calibrator for an existing transformation.

#include "calibration/calibrator_tof.hpp"
#include "calibration/calibrator_tof2.hpp"
#include "calibration_test_support.hpp"
#include "decorator_test_support.hpp"
#include "model_test_support.hpp"
#include "trap_ftms_model_test_support.hpp"

#include <calibration-core/calibration/calibration_factory.hpp>
#include <calibration-core/calibration/calibration_helpers.hpp>
#include <calibration-core/factories/transformator_factories.hpp>

#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace qarn::calibration::test {
namespace {

using namespace qarn::calibration::Calibration;
using V = std::vector<double>;

double const kNaN = std::numeric_limits<double>::quiet_NaN();
double const kInf = std::numeric_limits<double>::infinity();
// Compared in full against what(), so the wording here must match the text a default-constructed
// NonMonotonicCalibrationError carries, which CalibratorInterface.DefaultsRefuseRecalibration
// checks directly.
std::string const kNonMonotonic =
    "Unusual calibration data: the fitted calibration curve is not strictly monotonically increasing everywhere inside the "
    "calibrant range.";

/// A transformation whose monotonic range is given (or whose range query fails).
class RangeFake : public ForwardingFake {
public:
  // With fails set, the given range is never returned; the base gets a time-of-flight model to
  // forward to.
  explicit RangeFake(std::pair<double, double> range, bool fails = false)
      : ForwardingFake(tofModel()), range_(range), fails_(fails) {}
  // Goes through the copy constructor, so a clone keeps both the range and the failure flag.
  std::unique_ptr<ICloneable> Clone() const override { return std::make_unique<RangeFake>(*this); }
  // The argument is ignored, so the rows of a test control the bounds completely. The thrown text
  // is expected word for word in the captured log further down.
  std::pair<double, double> monotonicMassRange(double) const override {
    if (fails_) throw std::domain_error("no range for these constants");
    return range_;
  }

private:
  std::pair<double, double> range_;
  bool fails_;
};

TEST(CalibrationHelpers, ValidateDataChecksInOrder) {
  ICalibrationModePtr const mode = createCalibrationMode(ICalibrationMode::ID_MODE_LINEAR);
  std::string const prefix = "qarn::calibration::Calibration::";
  // Tied to the first list only. An empty second list passes its own value checks and is then
  // caught by the count comparison, which is why its row expects the unequal text.
  std::string const empty = prefix + "ValidateData: empty dataset";
  std::string const unequal = prefix + "ValidateData: unequal number of reference masses and raw values";
  std::string const negative = prefix + "CheckPositiveness: Invalid calibration data: values: times negative";
  // Minus infinity is reported under this text and not as negative, so the finiteness test takes
  // precedence over the sign test for it.
  std::string const notFinite = prefix + "CheckPositiveness: Invalid calibration data: values: not finite";
  std::string const same = prefix + "CheckDiversity: data must contain at least two different values";
  struct Case {
    char const* name;
    V first, second;
    // The complete expected message, or the marker that messageOf yields when nothing is thrown,
    // so that passing and refused rows share one comparison.
    std::string error;
  };
  std::vector<Case> const cases{
      {"valid", {1, 2, 3}, {4, 5, 6}, "<no exception>"},
      {"zero passes", {0, 2}, {0, 5}, "<no exception>"},
      {"one value each", {1}, {4}, "<no exception>"},
      {"empty first list, whatever the second", {}, {1, 2}, empty},
      {"empty second list", {1, 2}, {}, unequal},
      {"counts differ", {1, 2, 3}, {1, 2}, unequal},
      {"negative first value", {-1, 2}, {1, 2}, negative},
      {"negative last value", {1, 2, -1e-300}, {1, 2, 3}, negative},
      {"negative in the second list", {1, 2}, {1, -2}, negative},
      {"NaN calibrant", {1, kNaN}, {1, 2}, notFinite},
      {"infinite reference", {1, 2}, {kInf, 2}, notFinite},
      {"minus infinity", {1, 2}, {1, -kInf}, notFinite},
      {"all first values equal", {2, 2}, {1, 2}, same},
      {"all second values equal", {1, 2, 3}, {7, 7, 7}, same},
      {"two equal, one different", {2, 2, 3}, {1, 2, 3}, "<no exception>"},
      // Each list is checked whole before the next: the first list's sameness wins over a
      // negative value in the second, and a failed check beats the count check.
      {"first list's sameness before second's sign", {2, 2}, {-1, 2}, same},
      {"sign before count", {1, 2, 3}, {-1, 2}, negative},
  };
  for (Case const& c : cases) {
    EXPECT_EQ(messageOf<std::invalid_argument>([&] { ValidateData(c.first, c.second, mode); }), c.error) << c.name;
  }
  // An empty list has no two equal values to object to. ValidateData relies on this for {1, 2}
  // against {}: the diversity check stays quiet and the count mismatch is what gets reported.
  EXPECT_EQ(messageOf<std::invalid_argument>([] { CheckDiversity({}); }), "<no exception>");
  // NaN compares unequal even to itself, so two of them count as different values here. Within
  // ValidateData it is the positiveness check that turns NaN away.
  EXPECT_EQ(messageOf<std::invalid_argument>([] { CheckDiversity({kNaN, kNaN}); }), "<no exception>");
  // Caught by hand because the stack trace hangs on the exception object, while messageOf hands
  // back only its text.
  try {
    CheckPositiveness({1, -1});
  } catch (std::invalid_argument const& e) {
    EXPECT_TRUE(hasStackTrace(e));
  }
}

TEST(CalibrationHelpers, ReturnTrafoIfMonotonicNeedsBothBoundsStrictlyOutsideTheReferences) {
  // Deliberately unsorted: the extremes 100 and 900 sit in the middle, so a check that took the
  // first and last entries, 300 and 500, would accept ranges that must be refused.
  V const masses{300, 100, 900, 500};
  struct Case {
    char const* name;
    std::pair<double, double> range;
    bool passes;
  };
  // Both comparisons are strict: 99 < 100 and 901 > 900 pass, while a bound of exactly 100 or 900
  // fails. Every comparison with NaN is false, so the condition has to be phrased as what must
  // hold; testing for a bound on the wrong side would let the NaN rows through.
  std::vector<Case> const cases{
      {"one outside on each side", {99, 901}, true},
      {"open above", {0, kInf}, true},
      {"starts at the smallest mass", {100, 901}, false},
      {"ends at the largest mass", {99, 900}, false},
      {"starts inside", {150, 1000}, false},
      {"NaN lower bound", {kNaN, 1000}, false},
      {"NaN upper bound", {0, kNaN}, false},
      {"both NaN", {kNaN, kNaN}, false},
  };
  for (Case const& c : cases) {
    ICalibrationTransformatorPtr const t = boost::make_shared<RangeFake>(c.range);
    if (c.passes) {
      // Pointer identity: the caller gets back the very object it passed in, not a clone.
      EXPECT_EQ(returnTrafoIfMonotonic(t, masses).get(), t.get()) << c.name;
    } else {
      EXPECT_EQ(messageOf<NonMonotonicCalibrationError>([&] { returnTrafoIfMonotonic(t, masses); }), kNonMonotonic) << c.name;
    }
  }
  // A NaN reference mass fails too, in front (where it hides the range) or behind.
  ICalibrationTransformatorPtr const wide = boost::make_shared<RangeFake>(std::make_pair(0.0, kInf));
  // A range from 0 to infinity admits the 100, so the refusal can only come from the NaN.
  EXPECT_EQ(messageOf<NonMonotonicCalibrationError>([&] { returnTrafoIfMonotonic(wide, {kNaN, 100}); }), kNonMonotonic);
}

TEST(CalibrationHelpers, ReturnTrafoIfMonotonicReplacesAFailedRangeQueryAndRefusesEmptyInput) {
  // The range alone would be accepted, so a pass here would mean that the failed query had been
  // ignored.
  ICalibrationTransformatorPtr const failing = boost::make_shared<RangeFake>(std::make_pair(0.0, kInf), true);
  std::string message;
  // capturedLog returns the log text, so the exception's message leaves the lambda through the
  // captured variable.
  std::string const log = capturedLog([&] {
    message = messageOf<NonMonotonicCalibrationError>([&] { returnTrafoIfMonotonic(failing, {100, 200}); });
  });
  EXPECT_EQ(message, kNonMonotonic);
  // The domain_error is replaced by the general refusal, and the log entry is where its own text
  // survives.
  EXPECT_NE(log.find("[INFO ] qarn.calibration_core.returnTrafoIfMonotonic: Caught exception in monotonicMassRange(): no range "
                     "for these constants"),
            std::string::npos)
      << log;

  // A null transformation and an empty mass list are caller errors, reported as
  // std::invalid_argument. That is a logic_error, so a handler for std::runtime_error that skips
  // failed fits does not swallow them.
  EXPECT_EQ(messageOf<std::invalid_argument>([] { returnTrafoIfMonotonic({}, {100}); }), "Expected non-zero trafo ptr.");
  ICalibrationTransformatorPtr const wide = boost::make_shared<RangeFake>(std::make_pair(0.0, kInf));
  EXPECT_EQ(messageOf<std::invalid_argument>([&] { returnTrafoIfMonotonic(wide, {}); }),
            "qarn::math::range(): expected non-empty range.");

  // The error is a runtime error with a stack trace, so callers that skip failed fits catch it.
  try {
    // The lower bound 150 lies above the smallest mass 100, which forces the refusal.
    returnTrafoIfMonotonic(boost::make_shared<RangeFake>(std::make_pair(150.0, kInf)), {100, 200});
    // Without this line a missing exception would leave the test green, since the checks sit in
    // the handler.
    FAIL() << "no exception";
  } catch (std::runtime_error const& e) {
    EXPECT_EQ(e.what(), kNonMonotonic);
    EXPECT_TRUE(hasStackTrace(e));
  }
}

TEST(CalibrationHelpers, ReturnTrafoIfMonotonicOnRealModels) {
  // A TOF2 linear model with shift 2 is increasing from m = -2 on: masses from 0 pass, and a
  // quadratic that turns over inside the references does not.
  auto const rising = boost::shared_ptr<ICalibrationTransformator>(
      new CalibrationTransformatorTOF2Linear(tof2Linear(150, 4e5, 2.0)));
  // The lower bound -2 is strictly below the smallest mass 0; a bound of 0 itself would be
  // refused.
  EXPECT_EQ(returnTrafoIfMonotonic(rising, {0, 100, 3000}).get(), rising.get());
  // t = 100 + 2000 x - 30 x^2 has its top at x = 33.3, m = 1111.
  auto const turning = boost::shared_ptr<ICalibrationTransformator>(
      new CalibrationTransformatorTOF2Quadratic(tof2Quadratic(100, 1e12 / 4e6, -30, 0.0)));
  // C1 = 1e12 / 4e6 = 250000 gives the slope sqrt(1e12 / C1) = 2000, and the top lies at x = 2000
  // / (2 * 30) = 33.3. Mass 1500 is beyond the resulting 1111, whereas 1000 in the next check is
  // still below it.
  EXPECT_EQ(messageOf<NonMonotonicCalibrationError>([&] { returnTrafoIfMonotonic(turning, {100, 1500}); }), kNonMonotonic);
  EXPECT_EQ(returnTrafoIfMonotonic(turning, {100, 1000}).get(), turning.get());
}

/// A calibrator that only fits: it keeps the interface's defaults.
class FitOnlyCalibrator : public virtual ICalibrator {
public:
  // Overridden so that the class can be instantiated; the test never calls it, so the null result
  // is not used.
  ICalibrationTransformatorPtr Calibrate(ICalibrationDataPtr const&, ICalibrationModePtr const&) const override { return {}; }
};

TEST(CalibratorInterface, DefaultsRefuseRecalibration) {
  FitOnlyCalibrator const calibrator;
  auto const model = tof1Linear(150, 4e5);
  std::string const refused = "Recalibration not supported by this calibrator.";
  EXPECT_EQ(messageOf<std::runtime_error>([&] { calibrator.Recalibrate(model, {100}, {1000}, ICalibrationMode::ID_MODE_C1); }),
            refused);
  // The count query throws as well, so a caller cannot mistake an unsupported recalibration for
  // one that needs no calibrants.
  EXPECT_EQ(messageOf<std::runtime_error>([&] { calibrator.getMinNumCalibrantsForFullRecal(ICalibrationMode::ID_MODE_C1); }),
            refused);
  NonMonotonicCalibrationError const error;
  EXPECT_EQ(error.what(), kNonMonotonic);
}

TEST(CalibratorFactory, CreateCalibratorChoosesByStrategy) {
  boost::shared_ptr<ICalibrationTransformator> const tof1(new CalibrationTransformatorTOFLinear(tof1Linear(150, 4e5)));
  boost::shared_ptr<ICalibrationTransformator> const tof1q(new CalibrationTransformatorTOFQuadratic(tof1Quadratic(150, 4e5, 1e-3)));
  boost::shared_ptr<ICalibrationTransformator> const tof2(new CalibrationTransformatorTOF2Cubic(tof2Cubic(150, 4e5, 1e-3, 1e-7, 2)));
  ICalibratorPtr const forTof1 = createCalibrator(*tof1);
  ICalibratorPtr const forTof1q = createCalibrator(*tof1q);
  ICalibratorPtr const forTof2 = createCalibrator(*tof2);
  // The linear and the quadratic TOF1 model lead to the same calibrator class: the choice follows
  // the model family, not the number of terms.
  EXPECT_NE(dynamic_cast<CalibratorTOF const*>(forTof1.get()), nullptr);
  EXPECT_NE(dynamic_cast<CalibratorTOF const*>(forTof1q.get()), nullptr);
  EXPECT_NE(dynamic_cast<CalibratorTOF2 const*>(forTof2.get()), nullptr);
  // forTof1 is still alive during the comparison, so its address cannot have been reused and
  // different pointers do mean different objects.
  EXPECT_NE(forTof1.get(), createCalibrator(*tof1).get()) << "a new calibrator each time";
  EXPECT_NE(dynamic_cast<CalibratorTOF const*>(createCalibratorTOF().get()), nullptr);
  EXPECT_NE(dynamic_cast<CalibratorTOF2 const*>(createCalibratorTOF2().get()), nullptr);

  std::string const refused = "Not implemented yet. Contact MAVO office.";
  // All held through the common interface pointer so that one loop covers them; release() hands
  // ownership from the factory's result to the shared pointer.
  std::vector<std::pair<char const*, boost::shared_ptr<ICalibrationTransformator>>> const others{
      {"TOF1 temperature-compensated (9)",
       boost::shared_ptr<ICalibrationTransformator>(createTransformator(compensatedTOF1(150, 4e5, 0), physical({})).release())},
      {"TOF2 temperature-compensated (13)",
       boost::shared_ptr<ICalibrationTransformator>(createTransformator(compensatedTOF2(150, 4e5, 0, 0, 2), physical({})).release())},
      {"FTMS (3)", boost::shared_ptr<ICalibrationTransformator>(new CalibrationTransformatorFTMS04(ftms04(-100, 1e5)))},
      {"ion trap (2)", boost::shared_ptr<ICalibrationTransformator>(new CalibrationTransformatorHalveryLinear(trapLinear(0, 1, 0)))},
  };
  for (auto const& [name, model] : others) {
    // The init-capture gives the lambda a reference of its own, because C++17 does not allow a
    // structured binding to be captured directly.
    EXPECT_EQ(messageOf<std::invalid_argument>([&model = model] { createCalibrator(*model); }), refused) << name;
  }
}

}  // namespace
}  // namespace qarn::calibration::test
