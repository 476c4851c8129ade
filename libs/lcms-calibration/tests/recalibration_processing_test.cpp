/*
 * Runs the recalibration end to end on synthetic spectra with planted mass errors, and checks the
 * written table, the record, the thrown event and the log together. A test builds its table from a
 * SyntheticRun and its Body from default parameters plus a Change, then hands both to run(), which
 * turns a thrown ProcessingEvent into a field of Outcome. Helpers then decide whether the output
 * was recalibrated or is a copy of the input, and how far a peak still lies from its reference
 * mass. The list kRefs sizes the spectra, the refMZ parameter and the segment-free boundary lists
 * alike, so a test with its own references has to replace all three. The scatter filter and
 * recalibratePeaks are also tested directly, without process.
 */
#include "log_capture.hpp"
#include "recording_parameter_set.hpp"
#include "synthetic_spectra.hpp"

#include <lcms-calibration/calibration_characteristics_lcms.hpp>
#include <lcms-calibration/lcms_calibration.hpp>

#include <calibration-core/factories/ftms_constants_factory.hpp>

#include <mavo/nodes/i_algorithm_callback.hpp>
#include <mavo/nodes/processing_event.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace qarn::algorithm {
namespace {

using test::capturedLog;
using Body = LCMSCalibration<LCMSSpectrumTable, LCMSSpectrumTable, CalibrationCharacteristicsLCMS>;
using Events = CalibrationCharacteristicsEnums::ProcessingEvents;
using Change = std::function<void(test::RecordingParameterSet&)>;
using DoubleLists = std::vector<std::vector<double>>;
using FloatLists = std::vector<std::vector<float>>;

std::vector<double> const kRefs = test::referenceMasses(8);

// The remainder runs from 0 to 4, so the planted error runs from 2.0 - 0.4 = 1.6 to 2.0 + 0.4 =
// 2.4 ppm. For spectrum 1 and reference 0 it is 7 % 5 = 2, which gives exactly 2.0 ppm. All of
// this stays well inside the 10 ppm matching tolerance that bodyWith sets.
test::SyntheticRun run8() {
  test::SyntheticRun run;
  run.references = kRefs;
  // A small spread of the planted errors from spectrum to spectrum, so that the calibrants have a
  // scatter; the mean error stays 2 ppm.
  run.errorPpm = [](std::size_t i, std::size_t k) { return 2.0 + 0.2 * (static_cast<double>((i * 7 + k * 3) % 5) - 2.0); };
  return run;
}

/// The run with one temperature-compensated transformation of the same model in every row (equal
/// temperatures everywhere, so the compensation changes no mass).
LCMSSpectrumTable compensatedRun(test::SyntheticRun const& r) {
  using calibration::ICalibrationConstantsFunctionalTemperatureCompensation;
  // The constants are created first as their own object because their ownership has to pass,
  // through release(), into the shared functional-constants pointer that createTransformator is
  // given below.
  auto constants = calibration::createCalibrationConstantsFunctionalTOF2TemperatureCompensation(
      150.0, 4e5, 0.002, 0.0, 0.0, {25.0, 30.0}, {1.5, -0.5},
      ICalibrationConstantsFunctionalTemperatureCompensation::ENUM_TEMPERATURE_COMPENSATION_MODE(2));
  TrafoPtr const t(calibration::createTransformator(calibration::ICalibrationConstantsFunctionalPtr(constants.release()),
                                                    calibration::createCalibrationConstantsPhysicalTOF(2000.0, 0.25))
                       .release());
  LCMSSpectrumTable table = test::makeRun(r);
  // Only the transformation column is replaced; the peaks keep the indices made by makeRun. That
  // is consistent only as long as the model constants above equal those of the synthetic
  // transformation. Every row shares one object, which lets the tests see whether the output got
  // separate ones.
  for (auto& trafo : table.getColumn<tags::Trafo>()) trafo = t;
  return table;
}

// Parameters are applied in layers: the definitions' defaults, then the reference list and the
// tolerance shared by the tests, then `change`. Since `change` runs last it can override or empty
// anything set before it, and it has to run before setParameters to have an effect.
Body bodyWith(Change const& change) {
  test::RecordingParameterSet set;
  Body::getParameterDefinition(set);
  // One reference list holding all eight masses, not eight lists. This is why successful runs
  // report 0 as the best list index.
  set.set("refMZ", DoubleLists{kRefs});
  set.set("rawMassTolerance", 10.0);
  set.set("rawMassToleranceUnit", std::string("ppm"));
  change(set);
  Body body;
  body.setParameters(set);
  return body;
}

// Gives each mass of kRefs the same retention time window, as one inner list matching the single
// refMZ list. The default of 15 to 45 s encloses the block of calibrant spectra at 21 to 40 s. The
// lists have kRefs.size() entries, so a test with another number of references must set its own.
// The bounds are captured by value because the returned function outlives this call.
Change segmentFree(float lower = 15.f, float upper = 45.f) {
  return [lower, upper](test::RecordingParameterSet& s) {
    s.set("segmentFreeCalibration", true);
    s.set("segmentFreeLowerRtBoundaries", FloatLists{std::vector<float>(kRefs.size(), lower)});
    s.set("segmentFreeUpperRtBoundaries", FloatLists{std::vector<float>(kRefs.size(), upper)});
  };
}

// Applies `a` and then `b`, so `b` wins where both set the same parameter. Both are captured as
// copies, which allows temporaries as arguments.
Change both(Change a, Change b) {
  return [a, b](test::RecordingParameterSet& s) {
    a(s);
    b(s);
  };
}

// What one call of process left behind. The event stays "(none)" when nothing was thrown; the
// table and the record are meaningful in either case, since some events are thrown after a
// successful calibration.
struct Outcome {
  std::string event = "(none)";
  LCMSSpectrumTable out;
  CalibrationCharacteristicsLCMS record;
  std::string log;
};

// The output and the record are passed by reference into `o`, so whatever process wrote before
// throwing is still there for the test. Only ProcessingEvent is caught here; a
// std::invalid_argument, for example, is not turned into an outcome.
Outcome run(Body const& body, LCMSSpectrumTable const& in, TrafoPtr const& reference) {
  Outcome o;
  o.log = capturedLog([&] {
    try {
      body.process(in, reference, o.out, o.record);
    } catch (mavo::ProcessingEvent const& e) {
      // Every event raised in these tests must carry an empty info text; its name alone tells the
      // cause.
      EXPECT_EQ(e.getInfo(), "");
      o.event = e.getName();
    }
  });
  return o;
}

/// Every peak's m/z is the m/z of its index under its row's transformation.
void expectRecalibrated(LCMSSpectrumTable const& in, LCMSSpectrumTable const& out) {
  // A failing ASSERT leaves only this helper, not the calling test, but it keeps the row loop from
  // reading past the shorter table.
  ASSERT_EQ(out.size(), in.size());
  for (std::size_t r = 0; r < out.size(); ++r) {
    auto const row = out.getRow(r);
    auto const& trafo = row.get<tags::Trafo>();
    ASSERT_TRUE(trafo);
    EXPECT_EQ(row.get<tags::RT>(), in.getRow(r).get<tags::RT>());
    EXPECT_EQ(row.get<tags::SpectrumId>(), in.getRow(r).get<tags::SpectrumId>());
    auto const& peaks = row.get<tags::Peaklist>();
    // Indices must come through unchanged, because they are the measured quantity from which the
    // new m/z is computed. The m/z comparison below is exact as well, without a tolerance: the
    // output has to hold the very value that DIndexToMass returns for that index.
    EXPECT_EQ(peaks.getColumn<tags::Index>(), in.getRow(r).get<tags::Peaklist>().getColumn<tags::Index>());
    for (std::size_t p = 0; p < peaks.size(); ++p)
      EXPECT_EQ(peaks.getColumn<tags::MZ>()[p], trafo->DIndexToMass(peaks.getColumn<tags::Index>()[p]));
  }
}

/// The output equals the input and shares its transformation objects.
void expectCopy(LCMSSpectrumTable const& in, LCMSSpectrumTable const& out) {
  EXPECT_TRUE(out == in);
  ASSERT_EQ(out.size(), in.size());
  for (std::size_t r = 0; r < in.size(); ++r)
    EXPECT_EQ(out.getColumn<tags::Trafo>()[r].get(), in.getColumn<tags::Trafo>()[r].get());
}

/// The planted peak of reference k in a block spectrum, in ppm from the reference mass.
double plantedErrorPpm(LCMSSpectrumTable const& t, std::size_t spectrum, double mass) {
  auto const& mz = t.getRow(spectrum).get<tags::Peaklist>().getColumn<tags::MZ>();
  // The start value lies far from any reference mass, so a spectrum without peaks yields an
  // enormous error and fails the callers' checks instead of looking like a match.
  double best = 1e9;
  for (double const m : mz)
    if (std::abs(m - mass) < std::abs(best - mass)) best = m;
  // Signed: a peak at 500.001 for the mass 500 gives +2 ppm, one at 499.999 gives -2 ppm.
  return (best - mass) / mass * 1e6;
}

TEST(Recalibration, SegmentModeRecalibratesEveryPeakWithOneSharedTransformation) {
  LCMSSpectrumTable const in = test::makeRun(run8());
  TrafoPtr const reference = in.getColumn<tags::Trafo>().front();
  Outcome const o = run(bodyWith([](auto&) {}), in, reference);
  // The synthetic transformation carries no temperatures: the calibration stands, the event follows.
  EXPECT_EQ(o.event, "TemperatureCompensationNotPossible");
  EXPECT_TRUE(o.record.successfulCalibration);
  EXPECT_FALSE(o.record.temperatureCompensated);
  EXPECT_EQ(o.record.processingEvents, std::vector<Events::events>{Events::TemperatureCompensationNotPossible});
  EXPECT_EQ(o.record.bestReferencePeakListIndex, 0);
  expectRecalibrated(in, o.out);
  TrafoPtr const shared = o.out.getColumn<tags::Trafo>().front();
  // The input's transformation must not be handed back as the result. The loop below then requires
  // one new object for all rows, in contrast to the temperature-compensated runs, where
  // neighbouring rows differ.
  EXPECT_NE(shared.get(), reference.get());
  for (auto const& t : o.out.getColumn<tags::Trafo>()) EXPECT_EQ(t.get(), shared.get());
  for (double const mass : kRefs) {
    // In spectrum 30 the planted errors repeat as 1.6, 2.2, 1.8, 2.4 and 2.0 ppm over the
    // references, all within 0.5 of the mean.
    EXPECT_NEAR(plantedErrorPpm(in, 30, mass), 2.0, 0.5);
    // The fit can remove the common 2 ppm but not the scatter of up to 0.4 ppm around it, hence a
    // limit of 0.5 rather than something near zero.
    EXPECT_NEAR(plantedErrorPpm(o.out, 30, mass), 0.0, 0.5) << mass;
  }
  EXPECT_NE(o.log.find("[INFO ] qarn.algorithm.LcmsCalibration: Using calibration RT range for calibration.\n"),
            std::string::npos);
  EXPECT_NE(o.log.find("[INFO ] qarn.algorithm.LcmsCalibration: no temperature compensation possible\n"),
            std::string::npos);
}

TEST(Recalibration, FourierTransformRunsHaveNoTemperatureStep) {
  // An FTMS run: every spectrum shares one FTMS04 transformation whose frequency axis holds every
  // reference mass (an axis that misses some gives a fit worse than the stored calibration, which
  // the recalibration then keeps).
  TrafoPtr const ftms = calibration::createCalibrationTransformatorFTMS(0.0, -50.0, 4e4, 1e8, 7e5, 100001u, false, 0, 0);
  LCMSSpectrumTable in = test::makeRun(run8());
  // makeRun computed the indices for its own transformation, so they are recomputed from the m/z
  // through `ftms` before the row is switched to it. Otherwise index and m/z of a peak would
  // disagree and the planted 2 ppm would be lost. With frequencies close to 1e8 / m, the axis from
  // 4e4 to 7.4e5 covers about m/z 135 to 2500.
  for (std::size_t r = 0; r < in.size(); ++r) {
    auto& peaks = in.getColumn<tags::Peaklist>()[r];
    for (std::size_t p = 0; p < peaks.size(); ++p)
      peaks.getColumn<tags::Index>()[p] = ftms->MassToDIndex(peaks.getColumn<tags::MZ>()[p]);
    in.getColumn<tags::Trafo>()[r] = ftms;
  }
  // The model is named explicitly because the enhanced and HPC models give no calibration for an
  // FTMS reference, as the primary calibration tests show.
  Outcome const o =
      run(bodyWith([](auto& s) { s.set("calibrationModels", std::vector<std::string>{"Linear"}); }), in, ftms);
  EXPECT_EQ(o.event, "(none)") << o.log;
  EXPECT_TRUE(o.record.successfulCalibration) << o.log;
  EXPECT_FALSE(o.record.temperatureCompensated);
  // Here a missing temperature compensation is not an event at all, whereas the TOF run above
  // records and throws TemperatureCompensationNotPossible.
  EXPECT_TRUE(o.record.processingEvents.empty());
  expectRecalibrated(in, o.out);
  for (double const mass : kRefs) EXPECT_NEAR(plantedErrorPpm(o.out, 30, mass), 0.0, 0.5) << mass;
}

TEST(Recalibration, TemperatureCompensationGivesOneTransformationPerSpectrum) {
  LCMSSpectrumTable const in = compensatedRun(run8());
  TrafoPtr const reference = in.getColumn<tags::Trafo>().front();
  // The first entry changes nothing and so runs segment mode; the second runs segment-free mode.
  // Both must meet the same expectations.
  for (Change const& mode : {Change([](auto&) {}), segmentFree()}) {
    Outcome const o = run(bodyWith(mode), in, reference);
    EXPECT_EQ(o.event, "(none)") << o.log;
    EXPECT_TRUE(o.record.successfulCalibration);
    EXPECT_TRUE(o.record.temperatureCompensated);
    EXPECT_TRUE(o.record.processingEvents.empty());
    expectRecalibrated(in, o.out);
    auto const& trafos = o.out.getColumn<tags::Trafo>();
    // All input rows share one object, so differing neighbours prove that the objects were made
    // per spectrum, even though equal temperatures make their masses agree.
    for (std::size_t r = 1; r < trafos.size(); ++r) EXPECT_NE(trafos[r].get(), trafos[r - 1].get());
    for (double const mass : kRefs) EXPECT_NEAR(plantedErrorPpm(o.out, 30, mass), 0.0, 0.5) << mass;
  }
}

TEST(Recalibration, FailuresAndWhatTheOutputHolds) {
  LCMSSpectrumTable const in = test::makeRun(run8());
  TrafoPtr const reference = in.getColumn<tags::Trafo>().front();
  // One way to fail, with the event, the output and the log line it must produce. A null `line`
  // leaves the log unchecked for that case.
  struct Case {
    char const* name;
    Change change;
    bool emptyInput;
    std::string event;
    bool copy;  ///< else the output stays empty
    char const* line;
  };
  auto noLists = [](auto& s) { s.set("refMZ", DoubleLists{}); };
  // Without models the required count is reported as 1000, which eight references cannot reach.
  // The modes differ in what they log as found: segment mode says 0, segment-free mode 8.
  auto noModels = [](auto& s) { s.set("calibrationModels", std::vector<std::string>{}); };
  Case const cases[] = {
      {"no lists", noLists, false, "(none)", true,
       "no calibration possible because no reference m/z values have been defined"},
      {"no lists, segment-free",
       both(segmentFree(), [](auto& s) {
         // segmentFree() has already set eight boundaries when this runs. They are emptied along
         // with refMZ, because boundary lists that do not fit the reference list raise
         // std::invalid_argument instead of the outcome tested here.
         s.set("refMZ", DoubleLists{});
         s.set("segmentFreeLowerRtBoundaries", FloatLists{});
         s.set("segmentFreeUpperRtBoundaries", FloatLists{});
       }),
       false, "(none)", true,
       "no calibration possible because no reference m/z values have been defined"},
      {"group ids one short", [](auto& s) { s.set("refMZGroupID", std::vector<std::vector<int>>{{1, 1, 1, 2, 2, 2, 2}}); },
       false, "ReferenceMZListsGroupIDMismatch", true, nullptr},
      {"segment outside", [](auto& s) { s.set("retentionTimeInSecondsStart", 500.0); }, false,
       "CalibrantSpectraRTWindowInvalid", true,
       "no calibration possible because RT window for calibrants is outside the RT range of the data set"},
      {"window outside, segment-free", segmentFree(500.f, 600.f), false, "CalibrantSpectraRTWindowInvalid", true,
       nullptr},
      {"empty input", [](auto&) {}, true, "CalibrantSpectraRTWindowInvalid", false, nullptr},
      {"empty input, segment-free", segmentFree(), true, "CalibrantSpectraRTWindowInvalid", false, nullptr},
      {"no models", noModels, false, "NotEnoughCalibrants", true,
       "no calibration possible because only 0 instead of at least 1000 calibrants have been found"},
      {"no models, segment-free", both(segmentFree(), noModels), false, "NotEnoughCalibrants", true,
       "no calibration possible because only 8 instead of at least 1000 calibrants have been found"},
      {"segment before the calibrants", [](auto& s) { s.set("retentionTimeInSecondsEnd", 15.0); }, false,
       "NotEnoughCalibrants", true, nullptr},
  };
  for (Case const& c : cases) {
    // The reference transformation is passed even with an empty table, so the empty input alone
    // causes the failure.
    LCMSSpectrumTable const input = c.emptyInput ? LCMSSpectrumTable{} : in;
    Outcome const o = run(bodyWith(c.change), input, reference);
    EXPECT_EQ(o.event, c.event) << c.name;
    EXPECT_FALSE(o.record.successfulCalibration) << c.name;
    // Missing reference lists throw nothing, yet the record must still name NoReferenceMZLists.
    // That is why "(none)" maps to an event here; the other cases record the same event that they
    // throw.
    auto const expected =
        Events::events(c.event == "(none)" ? Events::NoReferenceMZLists
                       : c.event == "ReferenceMZListsGroupIDMismatch" ? Events::ReferenceMZListsGroupIDMismatch
                       : c.event == "CalibrantSpectraRTWindowInvalid" ? Events::CalibrantSpectraRTWindowInvalid
                                                                      : Events::NotEnoughCalibrants);
    EXPECT_EQ(o.record.processingEvents, std::vector<Events::events>{expected}) << c.name;
    if (c.copy)
      expectCopy(input, o.out);
    else
      EXPECT_TRUE(o.out.empty()) << c.name;
    if (c.line != nullptr) {
      EXPECT_NE(o.log.find(std::string("[INFO ] qarn.algorithm.LcmsCalibration: ") + c.line + "\n"), std::string::npos)
          << c.name << "\n"
          << o.log;
    }
  }
}

class Callback : public mavo::IAlgorithmCallback {
public:
  // Mutable because cancellationRequested is const but has to count its calls.
  mutable int polls = 0;
  int cancelAtPoll = -1;
  // Counts first, then compares, so polls are numbered from 1. With cancelAtPoll = 3 the first two
  // calls return false and the third and all later ones true: a request, once made, stays in
  // force.
  bool cancellationRequested() const override { return ++polls >= cancelAtPoll; }
  void reportProgress(double) const override {}
  void reportEvent(mavo::ProcessingEvent const&) const override {}
};

// Cancellation differs from failure: the output stays empty instead of becoming a copy of the
// input, nothing is thrown, and the record lists no event.
TEST(Recalibration, CancellationBeforeTheFitLeavesNothing) {
  LCMSSpectrumTable const in = compensatedRun(run8());
  // Segment mode polls after the window, the selection and the averaging; segment-free mode once per
  // reference window (8) and then before the first fit.
  struct Case {
    bool segmentFree;
    int poll;
  };
  // Poll 9 in segment-free mode is the first one after the eight window polls, thus the one before
  // the first fit.
  for (Case const c : {Case{false, 1}, Case{false, 2}, Case{false, 3}, Case{true, 9}}) {
    Body body = bodyWith(c.segmentFree ? segmentFree() : Change([](auto&) {}));
    // A new callback for each case restarts the count at zero. It is handed over by address and
    // has to live until run() returns.
    Callback callback;
    callback.cancelAtPoll = c.poll;
    body.setAlgorithmCallbackInfo(&callback);
    Outcome const o = run(body, in, in.getColumn<tags::Trafo>().front());
    EXPECT_EQ(o.event, "(none)") << c.poll;
    EXPECT_TRUE(o.out.empty()) << c.poll;
    EXPECT_FALSE(o.record.successfulCalibration);
    EXPECT_TRUE(o.record.processingEvents.empty());
    EXPECT_NE(o.log.find("[DEBUG] qarn.algorithm.LcmsCalibration: lcms-calibration cancelled.\n"), std::string::npos);
  }
  // A cancelled window search is a window that cannot be formed.
  Body body = bodyWith(segmentFree());
  Callback callback;
  // Poll 1 falls into the search for the first of the eight windows, so unlike at poll 9 the run
  // ends with an event.
  callback.cancelAtPoll = 1;
  body.setAlgorithmCallbackInfo(&callback);
  EXPECT_EQ(run(body, in, in.getColumn<tags::Trafo>().front()).event, "CalibrantSpectraRTWindowInvalid");
}

TEST(Recalibration, SegmentFreeModeCalibratesWithTheRetentionTimesOfItsCalibrants) {
  LCMSSpectrumTable const in = compensatedRun(run8());
  TrafoPtr const reference = in.getColumn<tags::Trafo>().front();
  Outcome const o = run(bodyWith(segmentFree()), in, reference);
  EXPECT_EQ(o.event, "(none)") << o.log;
  EXPECT_TRUE(o.record.successfulCalibration);
  EXPECT_EQ(o.record.bestReferencePeakListIndex, 0);
  EXPECT_EQ(o.record.peakMatchingConstraints,
            CalibrationCharacteristicsEnums::PeakMatchingConstraints::NoBasePeakCalibrantAndNormalMZTolerance);
  // Both fields can be unset, and they are dereferenced below, so the test stops here if either is
  // missing.
  ASSERT_TRUE(o.record.measuredRetentionTime && o.record.expectedRetentionTimeInterval);
  EXPECT_EQ(o.record.measuredRetentionTime->size(), o.record.expectedRetentionTimeInterval->size());
  // Not all eight references have to survive the scatter filter, but fewer than five would not
  // satisfy the smallest of the enhanced models.
  EXPECT_GE(o.record.measuredRetentionTime->size(), 5u);
  EXPECT_LE(o.record.measuredRetentionTime->size(), kRefs.size());
  // The middle of the block: (21 + 40) / 2 = 30.5 s.
  for (double const t : *o.record.measuredRetentionTime) EXPECT_NEAR(t, 30.5, 1e-3);  // block 21..40 s
  for (auto const& w : *o.record.expectedRetentionTimeInterval) {
    EXPECT_EQ(w.lower, 15.f);
    EXPECT_EQ(w.upper, 45.f);
  }
  expectRecalibrated(in, o.out);
  for (double const mass : kRefs) EXPECT_NEAR(plantedErrorPpm(o.out, 30, mass), 0.0, 0.5) << mass;
  EXPECT_NE(o.log.find("Using calibration with RT-distributed reference masses.\n"), std::string::npos);
}

// Transformations without compensation constants: the calibrants' m/z stand as measured (as in
// segment mode), the fit recovers the planted shift, and only the final temperature step is
// reported as not possible.
TEST(Recalibration, SegmentFreeModeWithoutTemperatureCompensationRecoversAPlantedShift) {
  // Both shifts stay inside the 10 ppm tolerance even with the scatter, at most 6.4 ppm, so the
  // calibrants are found without the enlarged tolerance.
  for (double const shift : {2.0, 6.0}) {
    SCOPED_TRACE(shift);
    test::SyntheticRun r = run8();
    // Replaces the error function of run8; `shift` is captured by value because the function is
    // kept in `r`.
    r.errorPpm = [shift](std::size_t i, std::size_t k) {
      return shift + 0.2 * (static_cast<double>((i * 7 + k * 3) % 5) - 2.0);
    };
    LCMSSpectrumTable const in = test::makeRun(r);
    Outcome const o = run(bodyWith(segmentFree()), in, in.getColumn<tags::Trafo>().front());
    EXPECT_EQ(o.event, "TemperatureCompensationNotPossible") << o.log;
    EXPECT_TRUE(o.record.successfulCalibration);
    EXPECT_FALSE(o.record.temperatureCompensated);
    EXPECT_EQ(o.record.processingEvents, std::vector<Events::events>{Events::TemperatureCompensationNotPossible});
    ASSERT_TRUE(o.record.measuredRetentionTime);
    EXPECT_GE(o.record.measuredRetentionTime->size(), 5u);
    expectRecalibrated(in, o.out);
    for (double const mass : kRefs) {
      EXPECT_NEAR(plantedErrorPpm(in, 30, mass), shift, 0.5) << mass;
      EXPECT_NEAR(plantedErrorPpm(o.out, 30, mass), 0.0, 0.5) << mass;
    }
    EXPECT_EQ(o.log.find("setting everything to NaN"), std::string::npos);
  }
}

// An FTMS run has no temperature step either: segment-free mode calibrates it from the measured
// m/z of its calibrants.
TEST(Recalibration, SegmentFreeModeCalibratesFourierTransformRuns) {
  // Frequencies 4e4 to 7.4e5 over the points: the axis holds every reference mass.
  TrafoPtr const ftms = calibration::createCalibrationTransformatorFTMS(0.0, -50.0, 4e4, 1e8, 7e5, 100001u, false, 0, 0);
  test::SyntheticRun r = run8();
  // Errors from 2.6 to 3.4 ppm, so the input check at 3.0 with a limit of 0.5 holds for every
  // reference.
  r.errorPpm = [](std::size_t i, std::size_t k) { return 3.0 + 0.2 * (static_cast<double>((i * 7 + k * 3) % 5) - 2.0); };
  LCMSSpectrumTable in = test::makeRun(r);
  // As in the segment mode FTMS test, the indices have to be rebuilt for `ftms` before the rows
  // take it over.
  for (std::size_t row = 0; row < in.size(); ++row) {
    auto& peaks = in.getColumn<tags::Peaklist>()[row];
    for (std::size_t p = 0; p < peaks.size(); ++p)
      peaks.getColumn<tags::Index>()[p] = ftms->MassToDIndex(peaks.getColumn<tags::MZ>()[p]);
    in.getColumn<tags::Trafo>()[row] = ftms;
  }
  // A quadratic fit on a reference whose own quadratic term is zero: the model is chosen by the
  // parameter, not by the kind of the reference.
  Outcome const o = run(bodyWith(both(segmentFree(), [](auto& s) {
                          s.set("calibrationModels", std::vector<std::string>{"Quadratic"});
                        })),
                        in, ftms);
  EXPECT_EQ(o.event, "(none)") << o.log;
  EXPECT_TRUE(o.record.successfulCalibration);
  EXPECT_FALSE(o.record.temperatureCompensated);
  expectRecalibrated(in, o.out);
  for (double const mass : kRefs) {
    EXPECT_NEAR(plantedErrorPpm(in, 30, mass), 3.0, 0.5) << mass;
    EXPECT_NEAR(plantedErrorPpm(o.out, 30, mass), 0.0, 0.5) << mass;
  }
}

TEST(Recalibration, SegmentFreeRetriesWithThreeTimesTheTolerance) {
  // Planted 20 ppm off: 10 ppm finds nothing, 30 ppm finds them all.
  test::SyntheticRun r = run8();
  r.errorPpm = [](std::size_t i, std::size_t) { return 20.0 + 0.1 * static_cast<double>(i % 3); };
  LCMSSpectrumTable const in = compensatedRun(r);
  Outcome const o = run(bodyWith(segmentFree()), in, in.getColumn<tags::Trafo>().front());
  EXPECT_EQ(o.event, "(none)") << o.log;
  // The record must name the enlarged tolerance, so a user of the result can tell that the first
  // pass at 10 ppm was not enough.
  EXPECT_EQ(o.record.peakMatchingConstraints,
            CalibrationCharacteristicsEnums::PeakMatchingConstraints::NoBasePeakCalibrantAndEnlargedMZTolerance);
  EXPECT_NE(o.log.find("not enough calibrants found, doing it again with 3*mz-tolerance\n"), std::string::npos);

  // Nothing at all in the windows: the retry still sets level 3 before the run ends.
  Outcome const none = run(bodyWith(segmentFree(2.f, 10.f)), in, in.getColumn<tags::Trafo>().front());
  // The windows from 2 to 10 s end before the calibrant block starts at 21 s, so a wider m/z
  // tolerance cannot help.
  EXPECT_EQ(none.event, "NotEnoughCalibrants");
  EXPECT_NE(none.log.find("with enlarged mz tolerance"), std::string::npos);
}

TEST(Recalibration, SegmentFreeFitsDefeatedByScatterLeaveTheInput) {
  // Four calibrants for a quadratic fit; the fourth scatters strongly, so the scatter filter takes it
  // out, and neither the configured model nor the repeated quadratic fit can be made with three: the
  // run must keep its transformations instead of taking the failed fit.
  test::SyntheticRun r;
  r.references = {300.0, 900.0, 1400.0, 1800.0};
  // Even spectra lie above the mean of 2 ppm and odd ones below: the first three references
  // alternate between 2.5 and 1.5 ppm, the fourth between 8 and -4 ppm. Even the fourth stays
  // within 10 ppm, so it is matched at first and removed only by the scatter filter, which the log
  // shows as 4 before and 3 after.
  r.errorPpm = [](std::size_t i, std::size_t k) {
    double const spread = k == 3 ? 6.0 : 0.5;
    return 2.0 + spread * (i % 2 == 0 ? 1.0 : -1.0);
  };
  LCMSSpectrumTable const in = compensatedRun(r);
  // segmentFree() is not used here because its lists have eight entries and this run has four
  // references.
  Body const body = bodyWith([&](test::RecordingParameterSet& s) {
    s.set("refMZ", DoubleLists{r.references});
    s.set("calibrationModels", std::vector<std::string>{"Quadratic"});
    s.set("segmentFreeCalibration", true);
    s.set("segmentFreeLowerRtBoundaries", FloatLists{{15.f, 15.f, 15.f, 15.f}});
    s.set("segmentFreeUpperRtBoundaries", FloatLists{{45.f, 45.f, 45.f, 45.f}});
  });
  Outcome const o = run(body, in, in.getColumn<tags::Trafo>().front());
  EXPECT_NE(o.log.find("Bad calibrants for enhanced and HPC calibration models. Redoing quadratic calibration. Consider "
                       "decreasing the value of 'segmentFreeMedianFilterMultiplicator' = 0.3 to remove ill-fitting "
                       "reference peaks.\n"),
            std::string::npos)
      << o.log;
  EXPECT_NE(o.log.find("Number of matched peaks after median - filtering = 3, before= 4\n"), std::string::npos);
  // Which of the two events ends the run is left open; what is fixed is that the calibration
  // counts as failed and the input comes out unchanged.
  EXPECT_TRUE(o.event == "NotEnoughCalibrants" || o.event == "CalibrationNotPossibleForNumericalReasons") << o.event;
  EXPECT_FALSE(o.record.successfulCalibration);
  expectCopy(in, o.out);
}

// Two boundaries stand against eight reference masses. Setting the parameters and processing both
// lie inside the checked statement, so the test does not fix which of them throws. A wrong
// configuration is an exception here, not a ProcessingEvent.
TEST(Recalibration, SegmentFreeBoundaryListsMustCoverTheReferenceList) {
  EXPECT_THROW(
      {
        Body const body = bodyWith([](test::RecordingParameterSet& s) {
          s.set("segmentFreeCalibration", true);
          s.set("segmentFreeLowerRtBoundaries", FloatLists{{15.f, 15.f}});
          s.set("segmentFreeUpperRtBoundaries", FloatLists{{45.f, 45.f}});
        });
        LCMSSpectrumTable const in = test::makeRun(run8());
        LCMSSpectrumTable out;
        CalibrationCharacteristicsLCMS record;
        body.process(in, in.getColumn<tags::Trafo>().front(), out, record);
      },
      std::invalid_argument);
}

TEST(ScatterFilter, MedianThresholdIsStrict) {
  using lcms_calibration_detail::acceptedByMedianScatter;
  double const nan = std::numeric_limits<double>::quiet_NaN();
  // The expected flags fit a limit of median * (1 + 0.3). For {1, 2, 3} that is 2 * 1.3 = 2.6, so
  // the 3 goes. With the 10 added, the mean of the two middle values is 2.5 and the limit 3.25, so
  // the 3 stays.
  EXPECT_EQ(acceptedByMedianScatter({1.0, 2.0, 3.0, 10.0}, 0.3), (std::vector<bool>{true, true, true, false}));
  EXPECT_EQ(acceptedByMedianScatter({1.0, 2.0, 3.0}, 0.3), (std::vector<bool>{true, true, false}));
  EXPECT_EQ(acceptedByMedianScatter({2.0, 2.6, 2.0}, 0.3), (std::vector<bool>{true, false, true}));  // equal: removed
  // A NaN is rejected and does not count for the median: the rest is {1, 2, 3} with the limit 2.6
  // again.
  EXPECT_EQ(acceptedByMedianScatter({1.0, nan, 2.0, 3.0}, 0.3), (std::vector<bool>{true, false, true, false}));
  EXPECT_EQ(acceptedByMedianScatter({}, 0.3), std::vector<bool>{});
  // Identical measurements: no scatter at all, or rounding noise, keeps every calibrant.
  EXPECT_EQ(acceptedByMedianScatter({0.0, 0.0, 0.0}, 0.3), (std::vector<bool>{true, true, true}));
  // The median is 1e-14, so the relative limit alone would be 1.3e-14 and would drop 3e-14 and
  // 6e-14. Differences this small must not cost a calibrant.
  EXPECT_EQ(acceptedByMedianScatter({1e-14, 0.0, 6e-14, 3e-14, 0.0}, 0.3), (std::vector<bool>(5, true)));
  // A median of zero does not switch the filter off: a scatter of 1e-3 is far above rounding noise
  // and is removed.
  EXPECT_EQ(acceptedByMedianScatter({0.0, 0.0, 1e-3}, 0.3), (std::vector<bool>{true, true, false}));
}

// Each row gets a model with its own first constant, 150.0 + r, so a transformation applied to the
// wrong row would show in the m/z and in the pointer comparison.
TEST(RecalibratePeaks, RowsFromTheirIndicesAndTheirOwnTransformation) {
  LCMSSpectrumTable const in = test::makeRun(run8());
  std::vector<TrafoPtr> trafos;
  for (std::size_t r = 0; r < in.size(); ++r)
    trafos.push_back(TrafoPtr(calibration::createTransformator(
                                  calibration::createCalibrationConstantsFunctionalTOF2(150.0 + r, 4e5, 0.002, 0.0, 0.0),
                                  calibration::createCalibrationConstantsPhysicalTOF(2000.0, 0.25))
                                  .release()));
  LCMSSpectrumTable out;
  Body::recalibratePeaks(in, trafos, out);
  expectRecalibrated(in, out);
  for (std::size_t r = 0; r < in.size(); ++r) EXPECT_EQ(out.getColumn<tags::Trafo>()[r].get(), trafos[r].get());
  LCMSSpectrumTable none;
  // No rows with no transformations is a valid call with an empty result; rows without a
  // transformation for each of them are refused with an exception.
  Body::recalibratePeaks(LCMSSpectrumTable{}, {}, none);
  EXPECT_TRUE(none.empty());
  EXPECT_THROW(Body::recalibratePeaks(in, {}, none), std::invalid_argument);
}

}  // namespace
}  // namespace qarn::algorithm
