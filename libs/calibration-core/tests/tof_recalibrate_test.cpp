// Recalibration of existing time-of-flight transformations: what each mode refits and keeps, the
// modes each generation refuses, the constants family check, unusable slopes, that the given
// transformation is never changed, and the minimal calibrant counts.

#include "calibration/calibrator_tof_common.hpp"
#include "calibration_test_support.hpp"
#include "calibrator_test_support.hpp"

#include <calibration-core/calibration/calibration_factory.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace qarn::calibration::test {
namespace {

using Mode = ICalibrationMode::ModeId;

// Both calibrators are shared by all tests below, so a calibrator that kept anything from one
// Recalibrate call could change the outcome of a later test.
ICalibratorPtr const tof1 = createCalibratorTOF();
ICalibratorPtr const tof2 = createCalibratorTOF2();

// Each case makes noise-free flight times from a truth model and recalibrates the current model
// with them. A mode that refits the right constants and holds the others must land on the expected
// values.
TEST(TofRecalibrate, Tof1ModesRefitWhatTheyName) {
  Tof const current{150, 4e5, 0.02};
  ICalibrationTransformatorPtr const model = modelOf(tof1Of(current));
  struct Case {
    Mode mode;
    Tof truth;  // the model the calibrants come from
    Tof expected;
    double relative;
  };
  // In modes 2, 3 and 12 the truth departs from the current model just in what the mode refits.
  // Mode 12, for example, moves c0 from 150 to 180 and leaves C1 and c2 as they are. Changing a
  // held constant in a row would leave a misfit that the tight tolerances reject.
  std::vector<Case> const cases{
      // Mode 2: the slope alone.
      {Mode::ID_MODE_C1, {150, 4.1e5, 0.02}, {150, 4.1e5, 0.02}, 1e-9},
      // Mode 3: slope and constant with c2 held.
      {Mode::ID_MODE_LINEAR, {170, 4.1e5, 0.02}, {170, 4.1e5, 0.02}, 1e-9},
      // Mode 6: all three.
      {Mode::ID_MODE_QUADRATIC_C1, {170, 4.1e5, 0.03}, {170, 4.1e5, 0.03}, 1e-7},
      // Mode 11: a straight line; c2 becomes 0.
      {Mode::ID_MODE_LINEAR_C0C1, {170, 4.1e5, 0.0}, {170, 4.1e5, 0.0}, 1e-9},
      // Mode 12: a time shift of the current model.
      {Mode::ID_MODE_C0_TIMESHIFT, {180, 4e5, 0.02}, {180, 4e5, 0.02}, 1e-9},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode));
    V const raw = flightTimes(tof1Of(c.truth), kReferenceMasses);
    ICalibrationTransformatorPtr const result = tof1->Recalibrate(*model, kReferenceMasses, raw, c.mode);
    Fitted const f = fittedOf(result);
    EXPECT_NEAR(f.c0, c.expected.c0, c.relative * c.expected.c0);
    EXPECT_NEAR(f.C1, c.expected.C1, c.relative * c.expected.C1);
    // The absolute 1e-12 keeps the tolerance above zero for mode 11, whose expected c2 is 0. For
    // c2 = 0.02 at 1e-9 the bound is 2e-11 + 1e-12 = 2.1e-11.
    EXPECT_NEAR(f.c2, c.expected.c2, c.relative * std::fabs(c.expected.c2) + 1e-12);
    EXPECT_EQ(f.strategy, 1);
    // The physical constants are the transformation's.
    EXPECT_NEAR(result->MassToDIndex(500.0), (result->MassToRaw(500.0) - kDelay) / kBase, 1e-6);
  }
  // Mode 13: the flight times stretched by r divide C1 by r^2.
  V raw = flightTimes(tof1Of(current), kReferenceMasses);
  // Scaling whole flight times gives every calibrant the same ratio, 1.002, however the ratios are
  // averaged. C1 goes with the inverse square of the slope, so 4e5 becomes 4e5 / 1.004004, about
  // 398404.8, while c0 must stay exactly 150.
  for (double& t : raw) t *= 1.002;
  Fitted const ratio = fittedOf(tof1->Recalibrate(*model, kReferenceMasses, raw, Mode::ID_MODE_C1_TIMERATIO));
  EXPECT_NEAR(ratio.C1, current.C1 / (1.002 * 1.002), 1e-6 * current.C1);
  EXPECT_EQ(ratio.c0, current.c0);
}

TEST(TofRecalibrate, Tof2ModesRefitWhatTheyName) {
  Tof const current{150, 4e5, 0.02, 2e-6, 2.0};
  ICalibrationTransformatorPtr const model = modelOf(tof2Of(current));
  struct Case {
    Mode mode;
    Tof truth;
    double relative;
  };
  // The first three rows keep c2, c3 and dm at the current values because those modes hold them.
  // The last row changes all five constants, and its tolerance is wider because dm comes from a
  // numerical search: 1e-3 of 3.0 allows 0.003.
  std::vector<Case> const cases{
      {Mode::ID_MODE_C1, {150, 4.1e5, 0.02, 2e-6, 2.0}, 1e-9},
      {Mode::ID_MODE_LINEAR, {170, 4.1e5, 0.02, 2e-6, 2.0}, 1e-8},
      {Mode::ID_MODE_C0_TIMESHIFT, {180, 4e5, 0.02, 2e-6, 2.0}, 1e-9},
      // Mode 22 with more than four calibrants: the cubic mass-shift search.
      {Mode::ID_MODE_CUBIC_C1_DM_OR_LINEAR, {170, 4.1e5, 0.03, 3e-6, 3.0}, 1e-3},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode));
    V const raw = flightTimes(tof2Of(c.truth), kReferenceMasses);
    Fitted const f = fittedOf(tof2->Recalibrate(*model, kReferenceMasses, raw, c.mode));
    EXPECT_NEAR(f.c0, c.truth.c0, c.relative * c.truth.c0);
    EXPECT_NEAR(f.C1, c.truth.C1, c.relative * c.truth.C1);
    EXPECT_NEAR(f.c2, c.truth.c2, c.relative * c.truth.c2);
    EXPECT_NEAR(f.c3, c.truth.c3, c.relative * c.truth.c3);
    EXPECT_NEAR(f.dm, c.truth.dm, c.relative * c.truth.dm);
    EXPECT_EQ(f.strategy, 12);
  }
  V raw = flightTimes(tof2Of(current), kReferenceMasses);
  for (double& t : raw) t *= 1.002;
  Fitted const ratio = fittedOf(tof2->Recalibrate(*model, kReferenceMasses, raw, Mode::ID_MODE_C1_TIMERATIO));
  EXPECT_NEAR(ratio.C1, current.C1 / (1.002 * 1.002), 1e-6 * current.C1);
  // Exact equality is intended: the time ratio acts on the slope, and the mass shift must be
  // carried over, not refitted.
  EXPECT_EQ(ratio.dm, current.dm);

  // Mode 22 with four calibrants is mode 3.
  V const four = firstMasses(4);
  // These times come from a model whose c2, c3 and dm also differ from the current ones, so mode 3
  // cannot reproduce it. The test therefore compares the two results with each other, and dm must
  // stay at 2.0 instead of moving towards 3.0.
  V const fourRaw = flightTimes(tof2Of({170, 4.1e5, 0.03, 3e-6, 3.0}), four);
  ICalibrationTransformatorPtr const as22 = tof2->Recalibrate(*model, four, fourRaw, Mode::ID_MODE_CUBIC_C1_DM_OR_LINEAR);
  ICalibrationTransformatorPtr const as3 = tof2->Recalibrate(*model, four, fourRaw, Mode::ID_MODE_LINEAR);
  EXPECT_TRUE(as22->Equals(*as3));
  EXPECT_EQ(fittedOf(as22).dm, current.dm);
}

TEST(TofRecalibrate, RefusedModesFamiliesAndSlopes) {
  ICalibrationTransformatorPtr const first = modelOf(tof1Of({150, 4e5, 0.02}));
  ICalibrationTransformatorPtr const second = modelOf(tof2Of({150, 4e5, 0.02, 2e-6, 2.0}));
  V const raw = flightTimes(tof1Of({150, 4e5, 0.02}), kReferenceMasses);
  std::string const unsupported = "Recalibration mode not supported.";
  // The refused sets differ by generation: 6 and 11 are accepted by TOF1 and refused by TOF2,
  // while 22 is the reverse.
  for (int id : {0, 1, 4, 5, 7, 14, 15, 16, 19, 22}) {
    EXPECT_EQ(messageOf<std::runtime_error>([&] { tof1->Recalibrate(*first, kReferenceMasses, raw, Mode(id)); }), unsupported)
        << "TOF1 " << id;
  }
  for (int id : {0, 1, 4, 6, 11, 14, 15, 16, 19}) {
    EXPECT_EQ(messageOf<std::runtime_error>([&] { tof2->Recalibrate(*second, kReferenceMasses, raw, Mode(id)); }), unsupported)
        << "TOF2 " << id;
  }
  // Mode 2 is supported by both generations, so the error here can come only from the family of
  // the constants and not from the mode.
  EXPECT_EQ(messageOf<std::runtime_error>([&] { tof1->Recalibrate(*second, kReferenceMasses, raw, Mode::ID_MODE_C1); }),
            "Expected TOF1 functional constants.");
  EXPECT_EQ(messageOf<std::runtime_error>([&] { tof2->Recalibrate(*first, kReferenceMasses, raw, Mode::ID_MODE_C1); }),
            "Expected TOF2 functional constants.");

  // Flight times of zero make the time ratio, and with it the slope, zero: refused instead of a
  // transformation with C1 = infinity.
  V const zeros(raw.size(), 0.0);
  EXPECT_EQ(messageOf<std::runtime_error>([&] { tof1->Recalibrate(*first, kReferenceMasses, zeros, Mode::ID_MODE_C1_TIMERATIO); }),
            Calibration::detail::kUnusableSlope);
  EXPECT_EQ(messageOf<std::runtime_error>([&] { tof2->Recalibrate(*second, kReferenceMasses, zeros, Mode::ID_MODE_C1_TIMERATIO); }),
            Calibration::detail::kUnusableSlope);
  // Flight times falling with mass give a negative slope.
  V falling = raw;
  // The masses keep their order, so the longest time now belongs to the first mass. Mode 11 fits a
  // plain line to these pairs, and its slope comes out negative.
  std::reverse(falling.begin(), falling.end());
  EXPECT_EQ(messageOf<std::runtime_error>([&] { tof1->Recalibrate(*first, kReferenceMasses, falling, Mode::ID_MODE_LINEAR_C0C1); }),
            "Fit resulted in negative c1 coefficient.");
  // A refit that turns over inside the references is not monotonic.
  V const turningRaw = flightTimes(tof1Of({100, 1e12 / 4e6, -30}), kReferenceMasses);
  EXPECT_EQ(messageOf<NonMonotonicCalibrationError>(
                [&] { tof1->Recalibrate(*first, kReferenceMasses, turningRaw, Mode::ID_MODE_QUADRATIC_C1); }),
            "Unusual calibration data: the fitted calibration curve is not strictly monotonically increasing everywhere inside the "
            "calibrant range.");
}

TEST(TofRecalibrate, TheGivenTransformationIsNeverChanged) {
  for (bool secondGeneration : {false, true}) {
    Tof const current{150, 4e5, 0.02, secondGeneration ? 2e-6 : 0.0, secondGeneration ? 2.0 : 0.0};
    ICalibrationConstantsFunctionalPtr const constants = secondGeneration ? tof2Of(current) : tof1Of(current);
    ICalibrationTransformatorPtr const model = modelOf(constants);
    // A nonzero offset makes a reset visible; with the offset left at 0 the later check could not
    // tell a kept value from a cleared one.
    model->SetIndexOffset(0.5);
    V const raw = flightTimes(secondGeneration ? tof2Of({170, 4.1e5, 0.02, 2e-6, 2.0}) : tof1Of({170, 4.1e5, 0.02}),
                              kReferenceMasses);
    ICalibratorPtr const calibrator = secondGeneration ? tof2 : tof1;
    ICalibrationTransformatorPtr const a = calibrator->Recalibrate(*model, kReferenceMasses, raw, Mode::ID_MODE_LINEAR);
    // The repeated call has identical input, so a different result would mean that the first call
    // left something behind in the model or in the calibrator.
    ICalibrationTransformatorPtr const b = calibrator->Recalibrate(*model, kReferenceMasses, raw, Mode::ID_MODE_LINEAR);
    EXPECT_TRUE(model->GetFunctionalConstants()->Equals(constants)) << secondGeneration;
    EXPECT_EQ(model->GetIndexOffset(), 0.5);
    EXPECT_TRUE(a->Equals(*b)) << secondGeneration;
    EXPECT_NE(a.get(), b.get());
    // The times come from c0 = 170 and C1 = 4.1e5, so a real refit must differ from the model.
    // Without this check a Recalibrate that returned plain copies would pass the others.
    EXPECT_FALSE(a->Equals(*model)) << secondGeneration;
  }
}

TEST(TofRecalibrate, MinimalCalibrantCounts) {
  // The largest size_t value means that no number of calibrants is enough for a full
  // recalibration: mode 2 refits the slope alone and takes the rest from the given model.
  // Otherwise the minimum equals the number of fitted constants, such as 5 for c0, C1, c2, c3 and
  // dm.
  std::size_t const all = std::numeric_limits<std::size_t>::max();
  EXPECT_EQ(tof1->getMinNumCalibrantsForFullRecal(Mode::ID_MODE_C1), all);
  EXPECT_EQ(tof1->getMinNumCalibrantsForFullRecal(Mode::ID_MODE_QUADRATIC_C1), 3u);
  EXPECT_EQ(tof1->getMinNumCalibrantsForFullRecal(Mode::ID_MODE_LINEAR_C0C1), 2u);
  EXPECT_EQ(tof2->getMinNumCalibrantsForFullRecal(Mode::ID_MODE_C1), all);
  EXPECT_EQ(tof2->getMinNumCalibrantsForFullRecal(Mode::ID_MODE_CUBIC_C1_DM_OR_LINEAR), 5u);
  std::string const unsupported = "Recalibration mode not supported.";
  // Modes 3, 12 and 13 are refused here although TOF1's Recalibrate accepts them, so support for
  // one method does not imply support for the other. For TOF2 the same holds for 3 and 12.
  for (int id : {0, 3, 12, 13, 22}) {
    EXPECT_EQ(messageOf<std::runtime_error>([&] { tof1->getMinNumCalibrantsForFullRecal(Mode(id)); }), unsupported) << id;
  }
  for (int id : {0, 3, 6, 11, 12}) {
    EXPECT_EQ(messageOf<std::runtime_error>([&] { tof2->getMinNumCalibrantsForFullRecal(Mode(id)); }), unsupported) << id;
  }
}

}  // namespace
}  // namespace qarn::calibration::test
