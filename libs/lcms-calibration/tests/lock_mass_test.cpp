/*
 * Checks lock-mass correction first in its parts and then over whole synthetic runs. The early
 * tests call the peak search, the gap bridging and the rescaling of calibration constants directly
 * and compare with hand-computed values. The LockMass tests build an input table with lockRun and
 * a configured body with bodyWith, call process, and judge the outcome by the output table, the
 * diagnostics and the captured log. Parameters have to be set before process is called. The last
 * two tests cover the map from retention time to transformation and the switch that turns the
 * correction on or off.
 */
#include "calibrant_fixtures.hpp"
#include "log_capture.hpp"
#include "recording_parameter_set.hpp"
#include "synthetic_spectra.hpp"

#include <lcms-calibration/detail/immediate_gap_remover.hpp>
#include <lcms-calibration/detail/lock_trafo.hpp>
#include <lcms-calibration/extract_trafos.hpp>
#include <lcms-calibration/lock_mass_calibration.hpp>
#include <lcms-calibration/lock_mass_calibration_switch.hpp>

#include <calibration-core/factories/ftms_constants_factory.hpp>
#include <calibration-core/factories/halvery_constants_factory.hpp>
#include <calibration-core/interfaces/constants/functional_ftms.hpp>
#include <calibration-core/interfaces/constants/functional_tof1.hpp>
#include <calibration-core/interfaces/constants/functional_tof2.hpp>
#include <calibration-core/transformation/decorators/i_calibration_transformator_hpc.hpp>
#include <calibration-core/transformation/tof/calibration_transformator_tof_linear.hpp>

#include <mavo/nodes/i_algorithm_callback.hpp>
#include <mavo/nodes/processing_event.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace qarn::algorithm {
namespace {

using namespace lcms_calibration_detail;
using test::capturedLog;
using Body = SingleLockMassCalibration<LCMSSpectrumTable, LCMSSpectrumTable>;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// At this mass the 5 ppm error planted by lockRun is a shift of 622 * 5e-6 = 0.00311, well inside
// the 0.05 search window of lockPeakOf.
constexpr double kLock = 622.0;

// The cast is to a reference, so constants of any other kind throw std::bad_cast and fail the test
// instead of yielding a meaningless number.
double c1Of(TrafoPtr const& t) {
  return dynamic_cast<calibration::ICalibrationConstantsFunctionalTOF2&>(*t->GetFunctionalConstants()).GetC1();
}

// The constructor takes the averaging span in seconds, the averaging span in spectra, the hold
// time and the decay time. The steps share one object and must run in this order, because each
// result depends on the peaks found before it and on when the current gap opened.
TEST(GapRemover, StatesBeforeTrackingBridgingAndDecay) {
  ImmediateGapRemover gaps(10.0, 50, 10.0, 10.0);
  struct Step {
    double rt, mz, bridge, strength;
  };
  // The hold runs from the first missing spectrum, not from the last found one. The gap opens at 4
  // s, so the hold ends at 14 s; counted from 3 s, the step at 13.9 s would already have decayed
  // to exp(-0.09). At 24 s the strength is exp(-(24 - 14) / 10) = exp(-1).
  Step const steps[] = {
      {1.0, 0.0, 0.0, 0.0},                   // before the first lock peak
      {1.5, -3.0, 0.0, 0.0},                  // any value <= 0 is "not found"
      {2.0, 500.01, 500.01, 1.0},             // tracking
      {3.0, 500.03, 500.03, 1.0},
      {4.0, 0.0, 500.02, 1.0},                // gap: the mean of the trace, full strength
      {13.9, 0.0, 500.02, 1.0},               // still within the hold time
      {14.0, 0.0, 500.02, 1.0},               // end of the hold: exp(0)
      {24.0, 0.0, 500.02, std::exp(-1.0)},    // hold + decay
      {25.0, 500.05, 500.05, 1.0},            // a found peak ends the gap; 2 and 3 s are older than 10 s
      {26.0, 0.0, 500.05, 1.0},               // a new gap with a new mean
  };
  for (Step const& s : steps) {
    auto const [bridge, strength] = gaps.submit(s.rt, s.mz);
    EXPECT_DOUBLE_EQ(bridge, s.bridge) << s.rt;
    EXPECT_DOUBLE_EQ(strength, s.strength) << s.rt;
  }
}

TEST(GapRemover, NotFoundSpectraCountForTheNumberWindow) {
  // A found spectrum 51 sequence numbers after the previous one leaves only itself in the trace.
  ImmediateGapRemover gaps(1e9, 50, 1e9, 10.0);
  // Both time limits are 1e9 s, so only the limit of 50 spectra can drop a point here.
  gaps.submit(0.0, 400.0);
  for (int i = 1; i <= 50; ++i) gaps.submit(i, 0.0);
  // The 50 misses used up numbers 1 to 50, so this peak is number 51 and the one at number 0 is
  // too old. The average shows only in a gap, since a found peak is returned as it is; hence the
  // further miss submitted next.
  gaps.submit(51.0, 500.0);
  EXPECT_DOUBLE_EQ(gaps.submit(52.0, 0.0).first, 500.0);
  // 50 numbers later the older point stays and is averaged.
  ImmediateGapRemover kept(1e9, 50, 1e9, 10.0);
  kept.submit(0.0, 400.0);
  // One miss fewer puts the second peak at number 50. The limit is inclusive, so both points count
  // and the bridge is (400 + 500) / 2 = 450.
  for (int i = 1; i < 50; ++i) kept.submit(i, 0.0);
  kept.submit(50.0, 500.0);
  EXPECT_DOUBLE_EQ(kept.submit(51.0, 0.0).first, 450.0);
}

TEST(GapRemover, ZeroDecayEndsTheCorrectionWithTheHoldAndNegativeTimesAreRefused) {
  ImmediateGapRemover gaps(10.0, 50, 10.0, 0.0);
  gaps.submit(1.0, 500.0);
  // The gap opens at 2 s, so a 10 s hold covers times below 12 s. With no decay time, the strength
  // drops from 1 to 0 exactly at 12 s.
  EXPECT_EQ(gaps.submit(2.0, 0.0).second, 1.0);
  EXPECT_EQ(gaps.submit(11.9, 0.0).second, 1.0);
  EXPECT_EQ(gaps.submit(12.0, 0.0).second, 0.0);  // exp(-0/0) would be NaN
  EXPECT_EQ(gaps.submit(50.0, 0.0).second, 0.0);
  ImmediateGapRemover noHold(10.0, 50, 0.0, 0.0);
  noHold.submit(1.0, 500.0);
  // Without hold or decay, the very first missing spectrum already gets strength 0.
  EXPECT_EQ(noHold.submit(2.0, 0.0).second, 0.0);
  // Zero is a valid hold or decay time, as shown above; only negative values are refused, here
  // once for each of the two.
  EXPECT_THROW(ImmediateGapRemover(10.0, 50, -1.0, 10.0), std::invalid_argument);
  EXPECT_THROW(ImmediateGapRemover(10.0, 50, 10.0, -1.0), std::invalid_argument);
}

TEST(LockTrafo, StrengthBlendsTheConstants) {
  // Strength 0 has to return the original value without blending, because 0 * infinity and 0 * NaN
  // are both NaN. Dividing by an observed m/z of 0, which is what a spectrum before the first lock
  // peak supplies, can produce such a value.
  EXPECT_EQ(applyStrength(2.0, std::numeric_limits<double>::infinity(), 0.0), 2.0);
  EXPECT_EQ(applyStrength(2.0, kNaN, 0.0), 2.0);
  // The blend is linear: 2 + 0.25 * (4 - 2) = 2.5.
  EXPECT_DOUBLE_EQ(applyStrength(2.0, 4.0, 0.25), 2.5);
  // NaN needs its own case: both s < 0 and s > 1 are false for it, so a range check written that
  // way would let it through.
  for (double const s : {-0.1, 1.1, kNaN}) EXPECT_THROW(applyStrength(1.0, 2.0, s), std::out_of_range) << s;

  TrafoPtr const tof2 = test::syntheticTransformator();
  double const c1 = c1Of(tof2);
  bool warn = true;
  // The braces hold the lock mass, the observed m/z and the strength. At full strength the
  // constant is divided by observed / lock, here 1 + 5e-6, so a peak that reads too high is pulled
  // down.
  TrafoPtr const full = lockTrafo(*tof2, {kLock, kLock * (1 + 5e-6), 1.0}, warn);
  EXPECT_NE(full.get(), tof2.get());
  EXPECT_EQ(c1Of(tof2), c1);  // the given transformation is untouched
  EXPECT_NEAR(c1Of(full), c1 / (1 + 5e-6), c1 * 1e-12);
  EXPECT_EQ(full->GetStrategyID(), tof2->GetStrategyID());
  // An observed m/z of 0 must do no harm as long as the strength is 0.
  TrafoPtr const none = lockTrafo(*tof2, {kLock, 0.0, 0.0}, warn);
  EXPECT_NEAR(c1Of(none), c1, c1 * 1e-12);

  auto const tof1 = test::tof1Model();
  auto const c1tof1 = dynamic_cast<calibration::ICalibrationConstantsFunctionalTOF1&>(*tof1->GetFunctionalConstants()).GetC1();
  TrafoPtr const t1 = lockTrafo(*tof1, {kLock, kLock * 1.00001, 1.0}, warn);
  EXPECT_NEAR(dynamic_cast<calibration::ICalibrationConstantsFunctionalTOF1&>(*t1->GetFunctionalConstants()).GetC1(),
              c1tof1 / 1.00001, c1tof1 * 1e-12);

  TrafoPtr const ftms = calibration::createCalibrationTransformatorFTMS(0.0, -50.0, 5e4, 1e8, 5e5, 100001u, false, 0, 0);
  auto high = [](TrafoPtr const& t) {
    return dynamic_cast<calibration::ICalibrationConstantsFunctionalFTMS04&>(*t->GetFunctionalConstants()).GetFrequencyHigh();
  };
  // For this strategy the high frequency is the constant that gets scaled, by the same ratio as in
  // the time-of-flight cases.
  TrafoPtr const f = lockTrafo(*ftms, {kLock, kLock * 1.00001, 1.0}, warn);
  EXPECT_NEAR(high(f), high(ftms) / 1.00001, high(ftms) * 1e-12);
  // The flag is shared by all calls above and is still set, so transformations without HPC data do
  // not use up the one message that HpcDataIsReportedOncePerRun expects.
  EXPECT_TRUE(warn);
}

TEST(LockTrafo, UnknownStrategiesAreRefused) {
  TrafoPtr const linear = calibration::createCalibrationTransformatorHalveryLinear(
      calibration::createCalibrationConstantsFunctionalHalvery(0.0, 1.0), calibration::createCalibrationConstantsPhysicalHalvery());
  bool warn = true;
  try {
    lockTrafo(*linear, {kLock, kLock, 1.0}, warn);
    FAIL();
  } catch (std::runtime_error const& e) {
    EXPECT_EQ(std::string(e.what()), "Don't know how to apply lock-mass calibration to transformator strategy " +
                                         std::to_string(linear->GetStrategyID()));
  }
}

/// A TOF1 transformation that hands out constants of another kind.
class MismatchedTof1 : public calibration::Transformation::CalibrationTransformatorTOFLinear {
public:
  using CalibrationTransformatorTOFLinear::CalibrationTransformatorTOFLinear;
  // The strategy ID is inherited and still says TOF1, so the ID and the actual kind of the
  // constants disagree.
  calibration::ICalibrationConstantsFunctionalPtr GetFunctionalConstants() const override {
    return calibration::createCalibrationConstantsFunctionalTOF2(150.0, 4e5, 0.0, 0.0, 0.0);
  }
};

TEST(LockTrafo, ConstantsOfAnotherKindAreRefusedLikeAnUnknownStrategy) {
  MismatchedTof1 const t(calibration::createCalibrationConstantsFunctionalTOF1(0.0, 4e5, 0.0),
                         calibration::createCalibrationConstantsPhysicalTOF(2000.0, 0.25));
  // This is the premise of the test: with any other ID the refusal could come from the choice of
  // strategy rather than from the constants.
  ASSERT_EQ(t.GetStrategyID(), 1);
  bool warn = true;
  try {
    lockTrafo(t, {kLock, kLock, 1.0}, warn);
    FAIL();
  } catch (std::runtime_error const& e) {
    EXPECT_EQ(std::string(e.what()), "Don't know how to apply lock-mass calibration to transformator strategy 1");
  }
}

// lockPeakIndex returns the number of peaks when none qualifies, so an expected 1 for a
// single-peak list, or 0 for the empty list, means "not found".
TEST(LockPeak, WindowLimitsIntensityAndTies) {
  auto const list = [](std::vector<std::pair<double, float>> peaks) { return test::peaklistOf(std::move(peaks), {}); };
  float const nanf = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    char const* name;
    LCMSPeaklist peaks;
    std::size_t expected;
  };
  // Both window ends, 99.95 and 100.05, belong to the window. The stronger peaks at 99.0 and 101.0
  // lie outside and must not win. A NaN intensity never qualifies, as it compares false with the
  // minimum.
  Case const cases[] = {
      {"at the lower limit", list({{99.0, 9.f}, {99.95, 5.f}, {101.0, 9.f}}), 1},
      {"at the upper limit", list({{99.0, 9.f}, {100.05, 5.f}, {101.0, 9.f}}), 1},
      {"intensity exactly the minimum", list({{100.0, 2.f}}), 0},
      {"below the minimum", list({{100.0, 1.9f}}), 1},
      {"NaN intensity", list({{100.0, nanf}}), 1},
      {"equal intensities: the first", list({{99.97, 7.f}, {100.0, 7.f}, {100.02, 3.f}}), 0},
      {"the most intense", list({{99.97, 7.f}, {100.0, 8.f}, {100.02, 3.f}}), 1},
      {"empty", list({}), 0},
  };
  for (Case const& c : cases) EXPECT_EQ(lockPeakIndex(c.peaks, 99.95, 100.05, 2.f), c.expected) << c.name;
}

/// A run of `n` spectra, one second apart, whose lock peak sits 5 ppm high where `found(i)`.
LCMSSpectrumTable lockRun(std::size_t n, std::function<bool(std::size_t)> const& found) {
  test::SyntheticRun r;
  r.spectra = n;
  r.references = {kLock};
  r.ppmError = 5.0;
  r.blockFirst = 0;
  r.blockLast = n;
  // The predicate is captured by value, so the stored function does not depend on the lifetime of
  // the parameter.
  r.intensity = [found](std::size_t i, std::size_t) { return found(i) ? 1e5f : 0.f; };
  return test::makeRun(r);
}

Body bodyWith(std::function<void(test::RecordingParameterSet&)> const& change) {
  test::RecordingParameterSet set;
  // The order matters: the declarations come first, then the lock mass, then the caller's change,
  // which can therefore override "mz" as the ppm case in Parameters does.
  Body::getParameterDefinition(set);
  set.set("mz", kLock);
  change(set);
  Body body;
  body.setParameters(set);
  return body;
}

// Gives NaN when the row has no peak in the window. EXPECT_NEAR fails on NaN, so a missing peak
// cannot pass unnoticed.
double lockPeakOf(LCMSSpectrumTable const& t, std::size_t row) {
  auto const& peaks = t.getRow(row).get<tags::Peaklist>();
  std::size_t const i = lockPeakIndex(peaks, kLock - 0.05, kLock + 0.05, 0.f);
  return i < peaks.size() ? peaks.getColumn<tags::MZ>()[i] : kNaN;
}

TEST(LockMass, Parameters) {
  test::RecordingParameterSet set;
  Body::getParameterDefinition(set);
  std::vector<std::string> keys;
  for (auto const& d : set.declarations) keys.push_back(d.key);
  // The comparison covers the order of the declarations as well as the names.
  EXPECT_EQ(keys, (std::vector<std::string>{"mz", "massTolerance", "massToleranceUnit", "minIntensity", "pregapMaxAvgRt",
                                            "pregapMaxAvgCnt", "gapHoldTime", "gapDecayTime", "coverageThreshold"}));
  Body const ppm = bodyWith([](auto& s) {
    s.set("mz", 500.0);
    s.set("massTolerance", 10.0);
    s.set("massToleranceUnit", std::string("ppm"));
  });
  // The tolerance applies to each side of the lock mass: 10 ppm of 500 is 0.005, giving 499.995 to
  // 500.005.
  EXPECT_NEAR(ppm.parameters()->mzLow, 499.995, 1e-12);
  EXPECT_NEAR(ppm.parameters()->mzHigh, 500.005, 1e-12);
  struct Refused {
    char const* key;
    boost::any value;
  };
  for (Refused const& r : {Refused{"massToleranceUnit", std::string("points")}, Refused{"gapHoldTime", -1.0},
                           Refused{"gapDecayTime", -0.5}}) {
    try {
      // The value is written straight into the stored values rather than through set, and at()
      // requires that the key was declared before.
      bodyWith([&](auto& s) { s.values.at(r.key) = r.value; });
      ADD_FAILURE() << r.key;
    } catch (std::invalid_argument const& e) {
      // rfind with position 0 can match only at the start, so the message has to begin with the
      // name of the offending parameter.
      EXPECT_EQ(std::string(e.what()).rfind(r.key, 0), 0u) << e.what();
    }
  }
  // This unit is refused with another exception type than "points" above, so a handler for
  // std::invalid_argument alone would miss it.
  EXPECT_THROW(bodyWith([](auto& s) { s.set("massToleranceUnit", std::string("mDa")); }), std::runtime_error);
  Body fresh;
  LCMSSpectrumTable out;
  LockMassDiagnostics d;
  try {
    fresh.process({}, out, d);
    FAIL();
  } catch (std::runtime_error const& e) {
    EXPECT_EQ(std::string(e.what()), "Parameters not set.");
  }
}

TEST(LockMass, CorrectsEverySpectrumOntoTheLockMass) {
  // Spectra 0-1 have no lock peak (before the first one), 10-12 form a gap.
  LCMSSpectrumTable const in = lockRun(30, [](std::size_t i) { return i >= 2 && (i < 10 || i > 12); });
  Body const body = bodyWith([](auto& s) { s.set("coverageThreshold", 0.5); });
  LCMSSpectrumTable out;
  LockMassDiagnostics d;
  std::string const log = capturedLog([&] { body.process(in, out, d); });
  EXPECT_TRUE(d.getSuccessfulCalibration());
  // Spectra 0, 1, 10, 11 and 12 lack the peak, which leaves 25 of 30. Bridged spectra do not count
  // as covered, although they are corrected.
  EXPECT_FLOAT_EQ(d.getCoverage(0), 25.f / 30.f);
  EXPECT_EQ(d.getLockMz(0), kLock);
  ASSERT_EQ(d.getRetentionTimes().size(), 30u);
  // A spectrum without a lock peak is recorded as NaN and keeps its place, so the entries stay
  // aligned with the retention times.
  EXPECT_TRUE(std::isnan(d.getFoundLockMz(0)[0]));
  EXPECT_NEAR(d.getFoundLockMz(0)[5], kLock * (1 + 5e-6), 1e-6);
  ASSERT_EQ(out.size(), in.size());
  for (std::size_t r = 0; r < out.size(); ++r) {
    auto const& trafo = out.getColumn<tags::Trafo>()[r];
    auto const& peaks = out.getColumn<tags::Peaklist>()[r];
    // The m/z column must agree exactly with the new transformation applied to the index column;
    // replacing only the transformation would leave stale masses.
    for (std::size_t p = 0; p < peaks.size(); ++p)
      EXPECT_EQ(peaks.getColumn<tags::MZ>()[p], trafo->DIndexToMass(peaks.getColumn<tags::Index>()[p]));
    if (r < 2) {  // strength 0: the constants stay (up to the square-root round trip)
      EXPECT_NEAR(c1Of(trafo), c1Of(in.getColumn<tags::Trafo>()[r]), 1e-6);
      continue;
    }
    EXPECT_NE(trafo.get(), in.getColumn<tags::Trafo>()[r].get());
    // The found lock peaks, and the gap's bridged spectra as their planted peak sits where the others
    // did, move onto the lock mass.
    double const reference = r >= 10 && r <= 12 ? trafo->DIndexToMass(in.getColumn<tags::Trafo>()[r]->MassToDIndex(
                                                      kLock * (1 + 5e-6)))
                                                : lockPeakOf(out, r);
    // Half a ppm is about 0.0003 here, a tenth of the planted error, so an uncorrected row fails.
    // For rows 10 to 12 the planted m/z is turned into an index by the input transformation and
    // back into a mass by the corrected one.
    EXPECT_NEAR((reference - kLock) / kLock * 1e6, 0.0, 0.5) << r;
  }
  EXPECT_NE(log.find("[INFO ] qarn.algorithm.lcms_calibration.LockMass: Lock-mass calibration successful, coverage = "
                     "83.3333 %, 30 spectra in lock-mass-calibrated LCMS map.\n"),
            std::string::npos)
      << log;
}

// The threshold is inclusive: 5 of 10 passes at 0.5, while 4 of 10 does not. An empty run counts
// as unsuccessful.
TEST(LockMass, CoverageDecides) {
  struct Case {
    char const* name;
    std::size_t spectra;
    std::size_t found;
    double threshold;
    bool successful;
  };
  Case const cases[] = {
      {"empty run", 0, 0, 0.9, false},
      {"no lock peak", 10, 0, 0.9, false},
      {"exactly the threshold", 10, 5, 0.5, true},
      {"below", 10, 4, 0.5, false},
  };
  for (Case const& c : cases) {
    LCMSSpectrumTable const in = lockRun(c.spectra, [&](std::size_t i) { return i < c.found; });
    Body const body = bodyWith([&](auto& s) { s.set("coverageThreshold", c.threshold); });
    LCMSSpectrumTable out;
    LockMassDiagnostics d;
    d.append_mz(1.0, 2.0);  // reset by the run
    std::string const log = capturedLog([&] { body.process(in, out, d); });
    EXPECT_EQ(d.getSuccessfulCalibration(), c.successful) << c.name;
    EXPECT_EQ(d.getLockMz(0), kLock);
    // The point appended before the run would make this one too many if process kept old entries.
    EXPECT_EQ(d.getRetentionTimes().size(), c.spectra) << c.name;
    ASSERT_EQ(out.size(), in.size()) << c.name;
    if (!c.successful) {
      // An unsuccessful run still hands on every row, and with the very same transformation
      // objects, hence the comparison of pointers.
      for (std::size_t r = 0; r < in.size(); ++r)
        EXPECT_EQ(out.getColumn<tags::Trafo>()[r].get(), in.getColumn<tags::Trafo>()[r].get()) << c.name;
      EXPECT_NE(log.find("Lock-mass calibration not successful, coverage = "), std::string::npos) << c.name;
    }
  }
  LockMassDiagnostics empty;
  // Before any run the coverage is NaN rather than 0. Index 0 is valid even then, while index 1 is
  // refused for reading and for writing.
  EXPECT_TRUE(std::isnan(empty.getCoverage(0)));
  EXPECT_THROW(empty.getCoverage(1), std::invalid_argument);
  EXPECT_THROW(empty.set_lock_mz(1, 2.0), std::invalid_argument);
}

class Callback : public mavo::IAlgorithmCallback {
public:
  mutable int polls = 0;
  int cancelAtPoll = -1;
  // The count goes up before the comparison, so the first poll is number 1 and the default of -1
  // leaves the run uncancelled. The answer is true for that single poll only, so the caller has to
  // stop at once. The counter is mutable because this method is const.
  bool cancellationRequested() const override { return ++polls == cancelAtPoll; }
  void reportProgress(double) const override {}
  void reportEvent(mavo::ProcessingEvent const&) const override {}
};

TEST(LockMass, CancellationAndMissingTransformations) {
  LCMSSpectrumTable in = lockRun(10, [](std::size_t) { return true; });
  Body body = bodyWith([](auto&) {});
  Callback callback;
  callback.cancelAtPoll = 4;
  body.setAlgorithmCallbackInfo(&callback);
  LCMSSpectrumTable out;
  LockMassDiagnostics d;
  body.process(in, out, d);
  EXPECT_TRUE(out.empty());
  // Polls 1 to 3 let three spectra through and poll 4 stops the run before the next is recorded.
  // The diagnostics keep these entries, but the output stays empty.
  EXPECT_EQ(d.getRetentionTimes().size(), 3u);
  EXPECT_FALSE(d.getSuccessfulCalibration());

  // Rows 0 to 4 are still intact, so the run gets through five spectra before it throws.
  in.getColumn<tags::Trafo>()[5] = nullptr;
  Body const plain = bodyWith([](auto&) {});
  try {
    plain.process(in, out, d);
    FAIL();
  } catch (std::runtime_error const& e) {
    EXPECT_EQ(std::string(e.what()), "Transformator pointer is null!");
  }
  EXPECT_TRUE(out.empty());
  // The same diagnostics object held three entries from the cancelled run; five rather than eight
  // shows that process clears it first.
  EXPECT_EQ(d.getRetentionTimes().size(), 5u);
}

TEST(LockMass, HpcDataIsReportedOncePerRun) {
  LCMSSpectrumTable in = lockRun(5, [](std::size_t) { return true; });
  TrafoPtr const hpc(calibration::createTransformatorHpc(
                         in.getColumn<tags::Trafo>().front(),
                         calibration::createCalibrationPolynomialHPC({1e-3, 1e-6}, 0.0, 0.0, 100.0, 2000.0))
                         .release());
  // All five rows share one HPC transformation, so a message per spectrum would appear five times
  // in the log.
  for (auto& t : in.getColumn<tags::Trafo>()) t = hpc;
  Body const body = bodyWith([](auto&) {});
  // The same body runs twice and has to report in both runs, so the "already reported" state must
  // not outlive one call of process.
  for (int runs = 0; runs < 2; ++runs) {
    LCMSSpectrumTable out;
    LockMassDiagnostics d;
    std::string const log = capturedLog([&] { body.process(in, out, d); });
    std::string const line = "[INFO ] qarn.lcms_calibration.lockTrafo: Transformator has HPC data; ignoring.\n";
    auto const first = log.find(line);
    EXPECT_NE(first, std::string::npos) << log;
    // Searching again from just past the first hit proves that the line occurs only once.
    EXPECT_EQ(log.find(line, first + 1), std::string::npos);
    ASSERT_EQ(out.size(), in.size());
    auto const* corrected = dynamic_cast<calibration::ICalibrationTransformatorHPC const*>(out.getColumn<tags::Trafo>()[0].get());
    ASSERT_NE(corrected, nullptr);  // the correction is kept
    EXPECT_TRUE(corrected->GetUseHPC());
  }
}

TEST(ExtractTrafos, FirstRowOfARetentionTimeWins) {
  auto const a = test::syntheticTransformator();
  auto const b = test::syntheticTransformator();
  LCMSSpectrumTable t;
  t.push_back(LCMSSpectrumTable::row_type(1.f, 0, 1, LCMSPeaklist{}, a));
  // This row repeats the retention time of the first with another transformation; the map has to
  // keep the earlier one.
  t.push_back(LCMSSpectrumTable::row_type(1.f, 1, 2, LCMSPeaklist{}, b));
  t.push_back(LCMSSpectrumTable::row_type(2.5f, 2, 3, LCMSPeaklist{}, b));
  ExtractTrafos<LCMSSpectrumTable>::TrafoMap map;
  ExtractTrafos<LCMSSpectrumTable>{}.process(t, map);
  ASSERT_EQ(map.size(), 2u);
  // The retention times 1 and 2.5 are exact in both float and double, so lookups with these
  // literals find their keys.
  EXPECT_EQ(map.at(1.0).get(), a.get());
  EXPECT_EQ(map.at(2.5).get(), b.get());
  ExtractTrafos<LCMSSpectrumTable>::TrafoMap none;
  ExtractTrafos<LCMSSpectrumTable>{}.process(LCMSSpectrumTable{}, none);
  EXPECT_TRUE(none.empty());
}

TEST(LockMassSwitch, PortByEnable) {
  for (bool const enable : {false, true}) {
    test::RecordingParameterSet set;
    LockMassCalibrationSwitch<>::getParameterDefinition(set);
    ASSERT_EQ(set.declarations.size(), 1u);
    EXPECT_TRUE(set.declarations[0].required);
    set.set("enable", enable);
    LockMassCalibrationSwitch<> body;
    // The message is expected from setParameters, so the capture wraps that call and not decide.
    std::string const log = capturedLog([&] { body.setParameters(set); });
    // Port 1 is the branch with the correction and port 0 the one without; the choice holds even
    // for an empty table.
    EXPECT_EQ(body.decide(LCMSSpectrumTable{}), enable ? 1u : 0u);
    EXPECT_NE(log.find(std::string("[INFO ] qarn.algorithm.LockMassCalibrationSwitch: ") +
                       (enable ? "Lockmass calibration active.\n" : "Lockmass calibration disabled.\n")),
              std::string::npos);
  }
}

}  // namespace
}  // namespace qarn::algorithm
