// The mobility branch of the ion-mobility calibrant reader over generated acquisitions whose own
// mobility calibration reads 1/K0 1 % high: the range search, the merged frame of the range, the
// recalibration of every frame's mobility transformation, and the outcome on failures.

#include "tims_calibrant_store.hpp"
#include "tims_mobility_calibrant_branch.hpp"

#include <tdfsynth/synthesizer.hpp>

#include <qarn/test_support/log_capture.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace qarn::mavo_calibration::reader_test {
namespace {

using qarn::algorithm::ClosedInterval;
using qarn::io::mavo::TimsMobilityCalibrantBranch;
using Frame = qarn::algorithm::DataFrame<int, int>;
namespace tims = qarn::calibration::tims;

CalibrantStore const& sharedStore() {
  static CalibrantStore const store;
  return store;
}

/// Mobility calibration on the store's calibrants (charge 1 for all), m/z lists as given.
ReaderSettings mobilitySettings(CalibrantStore const& store) {
  ReaderSettings s;
  s.references = {store.calibrantMz()};
  s.mobility = true;
  s.mobilityMz = store.calibrantMz();
  s.mobilityCcs = store.calibrantCcs();
  s.charges = {1};
  return s;
}

struct Reader {
  ReadTimsCalibrants body;
  RecordingCallback callback;
  ReaderOutputs out;
  explicit Reader(ReaderSettings const& s) {
    body.setParameters(readerParameters(s));
    body.callback = &callback;
  }
  void run(MsInputInfo const& info) { body.process(info, out.calibrants, out.reference, out.metaData, out.mobility); }
};

/// The fractional scan at which `trafo` gives `oneOverK0` (1/K0 falls with the scan number).
double scanOf(tims::ITransformator const& trafo, double oneOverK0, double scans) {
  double lo = 0.0, hi = scans;
  for (int i = 0; i < 60; ++i) {
    double const mid = 0.5 * (lo + hi);
    if (trafo.scanNumberToOneOverK0(mid) > oneOverK0) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return 0.5 * (lo + hi);
}

/// Asserts that `trafo` reads every calibrant at its true 1/K0 within `relative`.
void expectTrueMobilities(CalibrantStore const& store, tims::ITransformator const& old, tims::ITransformator const& trafo,
                          double relative) {
  for (auto const& c : store.result.truth.calibrants) {
    // Where the store's own calibration reads the calibrant's stored 1/K0 is where it was planted.
    double const scan = scanOf(old, c.storedOneOverK0, store.options.scans);
    EXPECT_NEAR(trafo.scanNumberToOneOverK0(scan) / c.oneOverK0, 1.0, relative) << c.name;
    EXPECT_NEAR(old.scanNumberToOneOverK0(scan) / c.oneOverK0, 1.01, 1e-3) << c.name;
  }
}

TEST(ReadTimsCalibrantsMobility, RecalibratesEveryFrameWithOneTransformation) {
  CalibrantStore const& store = sharedStore();
  auto const before = store.contents();
  Reader r{mobilitySettings(store)};
  std::string const log = qarn::test_support::capturedLog([&] { r.run(store.info()); });
  EXPECT_EQ(store.contents(), before);
  ASSERT_TRUE(r.out.mobility.has_value());
  EXPECT_TRUE(r.out.mobility->successfulCalibration) << r.out.mobility->toString();
  EXPECT_TRUE(r.callback.events.empty());
  // The calibrant frames are the calibration segment.
  double const firstRt = store.times()[0];
  double const lastRt = store.times()[store.options.calibrationFrames - 1];
  EXPECT_EQ(r.out.mobility->rtBegin, static_cast<double>(static_cast<float>(firstRt)));
  EXPECT_EQ(r.out.mobility->rtEnd, static_cast<double>(static_cast<float>(lastRt)));
  EXPECT_NE(log.find("Mobility recalibration result for '" + store.file() + "': \n"), std::string::npos);

  // One new transformation for every frame, reading the calibrants at their true 1/K0.
  Reader plain{[&] {
    ReaderSettings s = mobilitySettings(store);
    s.mobility = false;
    return s;
  }()};
  plain.run(store.info());
  ASSERT_EQ(r.out.metaData.size(), plain.out.metaData.size());
  auto const& shared = r.out.metaData.front().mobTrafo;
  for (auto const& meta : r.out.metaData) EXPECT_EQ(meta.mobTrafo, shared);
  EXPECT_NE(shared, plain.out.metaData.front().mobTrafo);
  expectTrueMobilities(store, *plain.out.metaData.front().mobTrafo, *shared, 2e-3);
}

TEST(ReadTimsCalibrantsMobility, RangeSearchPicksTheCalibrationSegment) {
  CalibrantStore const& store = sharedStore();
  ReaderSettings s = mobilitySettings(store);
  s.mobility = false;
  s.references = {store.calibrantMz()};  // the calibrant table equals the mobility calibrant table
  Reader r{s};
  r.run(store.info());
  auto const range = r.body.findBestMobilityCalibrantRange(r.out.calibrants);
  EXPECT_EQ(range, std::make_pair(0, static_cast<std::int32_t>(store.options.calibrationFrames) - 1));
}

TEST(ReadTimsCalibrantsMobility, MergedFrameSumsTheFramesOfTheWindow) {
  tdfsynth::Options o = calibrantOptions(12, 6);
  o.noisePeaksPerScan = 0.0;
  CalibrantStore const store(o);
  std::vector<double> const masses = {store.calibrantMz()[1], store.calibrantMz()[1] + 0.04, store.calibrantMz()[3]};
  ReaderSettings s = mobilitySettings(store);
  s.mobilityMz = masses;
  s.mobilityCcs = {200.0, 200.0, 280.0};
  Reader r{s};
  std::vector<double> const t = store.times();
  std::string const directory = store.result.dDirectory.string();
  // Frames 2 to 4: strictly inside the window.
  Frame const merged = r.body.readMergedDataFrame(directory, ClosedInterval<double>(t[0] + 0.01, t[3] + 0.01));

  // Expected: the planted peaks of those frames whose stored m/z lies inside the two merged
  // windows [m1 - h, m1 + 0.04 + h] and [m3 - h, m3 + h] (h the tolerance), summed per (scan, index).
  tdfsynth::Synthesizer const synth(o);
  double const h = s.tolerance;
  std::vector<std::pair<double, double>> const windows = {{masses[0] - h, masses[1] + h}, {masses[2] - h, masses[2] + h}};
  std::map<std::pair<std::uint32_t, int>, std::int64_t> expected;
  std::uint32_t lastScan = 0;
  for (std::uint32_t frame = 2; frame <= 4; ++frame) {
    auto const peaks = synth.framePeaks(frame);
    for (std::uint32_t scan = 0; scan < peaks.numScans; ++scan) {
      for (auto const& p : peaks.scan(scan)) {
        double const mz = synth.storedIndexToMz(frame, p.index);
        for (auto const& [lo, hi] : windows) {
          if (mz >= lo && mz <= hi) {
            expected[{scan, static_cast<int>(p.index)}] += p.intensity;
            lastScan = std::max(lastScan, scan);
          }
        }
      }
    }
  }
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(merged.numScans(), lastScan + 1);  // up to the last scan that holds a peak
  std::map<std::pair<std::uint32_t, int>, std::int64_t> actual;
  for (std::uint32_t scan = 0; scan < merged.numScans(); ++scan) {
    auto const [x, y] = merged.getScan(scan);
    for (std::size_t k = 0; k < x.size(); ++k) {
      if (k > 0) {
        EXPECT_LT(x[k - 1], x[k]);
      }
      actual[{scan, x[k]}] = y[k];
    }
  }
  EXPECT_EQ(actual, expected);

  // No frame inside the window: no scans.
  EXPECT_EQ(r.body.readMergedDataFrame(directory, ClosedInterval<double>(t[0] + 0.01, t[0] + 0.02)).numScans(), 0u);
}

TEST(ReadTimsCalibrantsMobility, MergedIntensitiesSaturate) {
  tdfsynth::Options o = calibrantOptions(8, 6);
  o.noisePeaksPerScan = 0.0;
  o.scans = 60;
  o.calibrantIntensity = 2e11;
  CalibrantStore const store(o);
  ReaderSettings s = mobilitySettings(store);
  Reader r{s};
  std::vector<double> const t = store.times();
  Frame const merged =
      r.body.readMergedDataFrame(store.result.dDirectory.string(), ClosedInterval<double>(t[0] - 0.01, t[5] + 0.01));
  int largest = 0;
  for (std::uint32_t scan = 0; scan < merged.numScans(); ++scan)
    for (int const y : merged.getScan(scan).second) {
      EXPECT_GT(y, 0);
      largest = std::max(largest, y);
    }
  EXPECT_EQ(largest, std::numeric_limits<int>::max());
}

TEST(ReadTimsCalibrantsMobility, OneAndThreeFrameRangesAreCalibrated) {
  CalibrantStore const& store = sharedStore();
  struct Case {
    std::int32_t first;
    std::int32_t last;
    int minFrames;
  };
  for (Case const c : {Case{2, 2, 1}, Case{1, 3, 3}, Case{0, 5, 6}}) {
    SCOPED_TRACE(std::to_string(c.first) + ".." + std::to_string(c.last));
    ReaderSettings s = mobilitySettings(store);
    s.mobility = false;
    s.minFrames = c.minFrames;
    Reader r{s};
    r.run(store.info());
    ReadTimsCalibrants configured;
    configured.setParameters(readerParameters(s));
    RecordingCallback callback;
    qarn::logging::Logger logger = qarn::logging::Logger::getLogger("qarn.algorithm.ReadTimsCalibrants");
    TimsMobilityCalibrantBranch branch(configured.settings(), &callback, logger);
    auto const old = r.out.metaData.front().mobTrafo;
    std::optional<qarn::algorithm::CalibrationCharacteristicsMobility> outcome;
    branch.calibrateRange(store.result.dDirectory.string(), store.file(), r.out.calibrants, c.first, c.last,
                          r.out.metaData, outcome);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_TRUE(outcome->successfulCalibration) << outcome->toString();
    auto const& times = store.times();
    EXPECT_EQ(outcome->rtBegin, static_cast<double>(static_cast<float>(times[c.first])));
    EXPECT_EQ(outcome->rtEnd, static_cast<double>(static_cast<float>(times[c.last])));
    EXPECT_NE(r.out.metaData.front().mobTrafo, old);
    expectTrueMobilities(store, *old, *r.out.metaData.front().mobTrafo, 2e-3);
  }
}

TEST(ReadTimsCalibrantsMobility, MergeWindowHoldsExactlyTheRangesFrames) {
  CalibrantStore const& store = sharedStore();
  ReaderSettings s = mobilitySettings(store);
  s.mobility = false;
  s.rtMin = 0.1;
  s.rtMax = 1e5;
  Reader r{s};
  r.run(store.info());
  ReadTimsCalibrants configured;
  configured.setParameters(readerParameters(s));
  auto const& rt = r.out.calibrants.getColumn<qarn::algorithm::tags::RT>();
  auto const n = static_cast<std::int32_t>(rt.size());
  for (auto const& [first, last] : {std::pair{0, 0}, std::pair{2, 2}, std::pair{1, 3}, std::pair{n - 1, n - 1}}) {
    auto const w = TimsMobilityCalibrantBranch::mergeWindow(configured.settings(), r.out.calibrants, first, last);
    for (std::int32_t i = 0; i < n; ++i) {
      bool const inside = rt[i] > w.lower && rt[i] < w.upper;
      EXPECT_EQ(inside, i >= first && i <= last) << first << ".." << last << " row " << i;
    }
  }
  EXPECT_EQ(TimsMobilityCalibrantBranch::mergeWindow(configured.settings(), r.out.calibrants, 0, 0).lower, 0.1);
  EXPECT_EQ(TimsMobilityCalibrantBranch::mergeWindow(configured.settings(), r.out.calibrants, n - 1, n - 1).upper, 1e5);
  EXPECT_THROW(TimsMobilityCalibrantBranch::mergeWindow(configured.settings(), r.out.calibrants, 2, n), std::invalid_argument);
}

TEST(ReadTimsCalibrantsMobility, FailuresAndTheOutcome) {
  CalibrantStore const& store = sharedStore();
  struct Case {
    char const* name;
    std::function<void(ReaderSettings&)> change;
    std::string event;
    bool outcomeSet;
  };
  Case const cases[] = {
      {"no frame in the mobility window",
       [](ReaderSettings& s) {
         s.rtMinMobility = 1000.0;
         s.rtMaxMobility = 2000.0;
       },
       "CalibrantSpectraRTWindowInvalid", true},
      {"empty mobility mass list",
       [](ReaderSettings& s) {
         s.mobilityMz.clear();
         s.mobilityCcs.clear();
         s.charges.clear();
       },
       "ReaderException", false},
      {"one mobility mass",
       [](ReaderSettings& s) {
         s.mobilityMz.resize(1);
         s.mobilityCcs.resize(1);
       },
       "ReaderException", false},
      {"two equal mobility masses",
       [](ReaderSettings& s) {
         s.mobilityMz = {s.mobilityMz[0], s.mobilityMz[0]};
         s.mobilityCcs.resize(2);
       },
       "ReaderException", false},
      {"points", [](ReaderSettings& s) { s.unit = "points"; }, "ReaderException", false},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    ReaderSettings s = mobilitySettings(store);
    c.change(s);
    Reader r{s};
    auto const [name, info] = thrownEvent([&] { r.run(store.info()); });
    EXPECT_EQ(name, c.event);
    ASSERT_EQ(r.out.mobility.has_value(), c.outcomeSet);
    if (c.outcomeSet) {
      EXPECT_FALSE(r.out.mobility->successfulCalibration);
      EXPECT_TRUE(r.out.mobility->events.empty());
    }
  }
}

TEST(ReadTimsCalibrantsMobility, RangeShorterThanTheMinimumIsNoFailure) {
  CalibrantStore const& store = sharedStore();
  ReaderSettings s = mobilitySettings(store);
  s.minFrames = 7;  // the calibration segment has 6 frames
  Reader r{s};
  r.run(store.info());
  ASSERT_TRUE(r.out.mobility.has_value());
  EXPECT_FALSE(r.out.mobility->successfulCalibration);
  EXPECT_EQ(r.out.mobility->events,
            (std::vector{qarn::algorithm::CalibrationCharacteristicsEnums::ProcessingEventsMobility::CalibrantRegionTooSmall}));
  EXPECT_TRUE(r.callback.events.empty());  // recorded in the outcome only
  // The frames keep the store's own mobility transformations.
  for (std::size_t i = 1; i < r.out.metaData.size(); ++i) EXPECT_EQ(*r.out.metaData[i].mobTrafo, *r.out.metaData[0].mobTrafo);
}

TEST(ReadTimsCalibrantsMobility, EventsOfTheMobilityCalibrationReachTheCallback) {
  // The store reads 1/K0 1 % high: with a tolerance of 0.1 % no mobilogram peak is accepted. The
  // event goes out through the reader's callback, under the reader's node: "NotEnoughCalibrants"
  // is one of its events; other names of the mobility calibration (such as
  // "WeirdCalibrationData") are not, and the node's default policy would end the run on them.
  CalibrantStore const& store = sharedStore();
  ReaderSettings s = mobilitySettings(store);
  Reader r{s};
  qarn::mavo::ParameterSet p = readerParameters(s);
  p.setParameterValue("relativeOneOverK0Tolerance", 0.001);
  r.body.setParameters(p);
  r.run(store.info());
  ASSERT_TRUE(r.out.mobility.has_value());
  EXPECT_FALSE(r.out.mobility->successfulCalibration);
  EXPECT_EQ(r.callback.events, (std::vector<std::pair<std::string, std::string>>{{"NotEnoughCalibrants", ""}}));
  // Without a callback the events are only recorded in the outcome.
  ReadTimsCalibrants silent;
  silent.setParameters(p);
  ReaderOutputs out;
  silent.process(store.info(), out.calibrants, out.reference, out.metaData, out.mobility);
  ASSERT_TRUE(out.mobility.has_value());
  EXPECT_FALSE(out.mobility->events.empty());
}

}  // namespace
}  // namespace qarn::mavo_calibration::reader_test
