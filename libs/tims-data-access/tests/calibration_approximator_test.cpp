// The calibration approximator: the provider's transformations passed through, approximated or
// kept exact by the maximum error, the base of each polarity, the build of each polarity's
// approximation once under concurrent first calls, and builds that fail and are tried again.
#include "calibration_fixtures.hpp"

#include <tims-data-reader/calibration_approximator.hpp>
#include <tims-data-reader/file_path_info.hpp>

#include <qarn/io/calibration/corrupt_data_error.hpp>

#include <calibration-core/factories/transformator_factories.hpp>
#include <calibration-core/transformation/fast/fast_index_to_mz_activator.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <latch>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

namespace tims_test {
namespace {

using qarn::calibration::FastIndexToMzActivator;
using qarn::calibration::ICalibrationTransformator;
using qarn::calibration::ICalibrationTransformatorConstPtr;
using qarn::io::tims::CalibrationApproximator;
using qarn::io::tims::FastIndexToMzApproximation;

const std::vector<double> kIndices = {500.5, 15000.0, 33333.25, 59000.0};
constexpr std::size_t kBins = 60000;  // the generated stores' DigitizerNumSamples, scale factor 1

/// The per-frame source handed to the approximator, recording every call (frame id, flag) and the
/// transformation it handed out last.
struct RecordingSource {
  std::function<std::unique_ptr<ICalibrationTransformator>(std::int64_t, bool)> inner;
  mutable std::mutex mutex;
  mutable std::vector<std::pair<std::int64_t, bool>> calls;
  mutable const ICalibrationTransformator* last = nullptr;

  CalibrationApproximator::GetUnapproximatedMzTrafo bind() const {
    return [this](std::int64_t frame, bool withTemperatureInfo) {
      auto t = inner(frame, withTemperatureInfo);
      const std::lock_guard<std::mutex> lock(mutex);
      calls.emplace_back(frame, withTemperatureInfo);
      last = t.get();
      return t;
    };
  }
  std::vector<std::pair<std::int64_t, bool>> takeCalls() const {
    const std::lock_guard<std::mutex> lock(mutex);
    return std::exchange(calls, {});
  }
};

/// A generated store (nine frames, 3 degrees of temperature drift) with its provider; frames in
/// `negative` are turned negative.
struct ProviderStore : Generated {
  std::unique_ptr<OpenedStore> opened;
  std::shared_ptr<qarn::io::tims::CalibrationProvider> provider;
  RecordingSource source;

  explicit ProviderStore(const std::vector<int>& negative = {}) : Generated(calibrationOptions()) {
    for (int id : negative) execSql(database(), {"UPDATE Frames SET Polarity = '-' WHERE Id = " + std::to_string(id)});
    opened = std::make_unique<OpenedStore>(d());
    provider = opened->provider(d(), std::nullopt);
    source.inner = [p = provider](std::int64_t frame, bool t) { return p->getUnapproximatedMzTrafo(frame, t); };
  }
  CalibrationApproximator approximator(std::optional<FastIndexToMzApproximation> approximation) const {
    return CalibrationApproximator(opened->holder, opened->cache, source.bind(), approximation);
  }
};

TEST(CalibrationApproximator, WithoutParametersHandsTheProvidersTransformationThrough) {
  const ProviderStore store;
  const CalibrationApproximator approximator = store.approximator(std::nullopt);
  for (std::int64_t frame : {1, 5, 9}) {
    for (bool withTemperatureInfo : {false, true}) {
      SCOPED_TRACE(testing::Message() << frame << " " << withTemperatureInfo);
      const auto t = approximator.getMzTrafo(frame, withTemperatureInfo);
      EXPECT_EQ(store.source.takeCalls(), (std::vector<std::pair<std::int64_t, bool>>{{frame, withTemperatureInfo}}));
      EXPECT_EQ(t.get(), store.source.last);
      const auto expected = store.provider->getUnapproximatedMzTrafo(frame, withTemperatureInfo);
      for (double index : kIndices) EXPECT_EQ(t->DIndexToMass(index), expected->DIndexToMass(index)) << index;
    }
  }
}

TEST(CalibrationApproximator, WithoutParametersAnAbsentTransformationStaysAbsent) {
  const Generated g(calibrationOptions());
  const OpenedStore opened(g.d());
  const CalibrationApproximator approximator(opened.holder, opened.cache,
                                             [](std::int64_t, bool) { return std::unique_ptr<ICalibrationTransformator>(); },
                                             std::nullopt);
  EXPECT_FALSE(approximator.getMzTrafo(3, false));
}

// Every frame's error against an approximation from frame 1 differs (the frames' temperatures
// differ), so a maximum between the smallest and the largest error splits the frames.
TEST(CalibrationApproximator, TheMaximumErrorDecidesBetweenApproximationAndExactTransformation) {
  const ProviderStore store;
  const FastIndexToMzActivator reference(store.provider->getUnapproximatedMzTrafo(1, false), kBins);
  std::vector<double> errors;
  for (std::int64_t frame = 1; frame <= 9; ++frame) {
    double error = 0.0;
    reference.approximateElseOriginal(store.provider->getUnapproximatedMzTrafo(frame, false), &error);
    errors.push_back(error);
  }
  const auto [low, high] = std::minmax_element(errors.begin(), errors.end());
  ASSERT_LT(*low, *high);
  const double maximum = (*low + *high) / 2.0;

  struct Case {
    const char* name;
    std::optional<double> maximum;
  };
  for (const Case& c : {Case{"between", maximum}, Case{"none", std::nullopt}}) {
    SCOPED_TRACE(c.name);
    const CalibrationApproximator approximator = store.approximator(FastIndexToMzApproximation{c.maximum});
    for (std::int64_t frame = 1; frame <= 9; ++frame) {
      SCOPED_TRACE(frame);
      const auto t = approximator.getMzTrafo(frame, false);
      const bool exact = c.maximum && errors[static_cast<std::size_t>(frame - 1)] > *c.maximum;
      EXPECT_EQ(t.get() == store.source.last, exact);
      const auto expected = store.provider->getUnapproximatedMzTrafo(frame, false);
      for (double index : kIndices) {
        const double mz = expected->DIndexToMass(index);
        if (exact) {
          EXPECT_EQ(t->DIndexToMass(index), mz) << index;
        } else {
          EXPECT_NEAR(t->DIndexToMass(index), mz, 1e-3) << index;
        }
      }
    }
  }
}

// Frames 3, 4 and 7 negative: the negative base is frame 3, the positive one frame 1, each read
// without temperature information after the frame that asked first, and each built only once.
TEST(CalibrationApproximator, EachPolarityIsApproximatedFromItsLowestFrameId) {
  using Calls = std::vector<std::pair<std::int64_t, bool>>;
  const ProviderStore store({3, 4, 7});
  const CalibrationApproximator approximator = store.approximator(FastIndexToMzApproximation{});
  const auto negative = approximator.getMzTrafo(7, true);
  EXPECT_EQ(store.source.takeCalls(), (Calls{{7, true}, {3, false}}));
  const auto positive = approximator.getMzTrafo(9, true);
  EXPECT_EQ(store.source.takeCalls(), (Calls{{9, true}, {1, false}}));
  approximator.getMzTrafo(4, false);
  approximator.getMzTrafo(2, true);
  approximator.getMzTrafo(3, true);
  EXPECT_EQ(store.source.takeCalls(), (Calls{{4, false}, {2, true}, {3, true}}));

  // The same values as approximations built by hand from those bases.
  const FastIndexToMzActivator fromFrame3(store.provider->getUnapproximatedMzTrafo(3, false), kBins);
  const FastIndexToMzActivator fromFrame1(store.provider->getUnapproximatedMzTrafo(1, false), kBins);
  const auto negativeByHand = fromFrame3.approximateElseOriginal(store.provider->getUnapproximatedMzTrafo(7, true));
  const auto positiveByHand = fromFrame1.approximateElseOriginal(store.provider->getUnapproximatedMzTrafo(9, true));
  for (double index : kIndices) {
    EXPECT_EQ(negative->DIndexToMass(index), negativeByHand->DIndexToMass(index)) << index;
    EXPECT_EQ(positive->DIndexToMass(index), positiveByHand->DIndexToMass(index)) << index;
  }
}

// ---------------------------------------------------------------------------------------------
// Hand-made stores with a source that needs no calibration tables.

/// A TOF1 transformation over about m/z 50 to 3000 for 10^5 bins, slightly stretched per frame.
std::unique_ptr<ICalibrationTransformator> tofOfFrame(std::int64_t frame) {
  return qarn::calibration::createTransformatorTof(2000.0, 0.25, 150.0, 4e6 * (1.0 + 1e-6 * static_cast<double>(frame)), 0.0);
}

/// Frames 1 to `count`, odd ones positive and even ones negative; `metadata` as GlobalMetadata rows.
void makeSmallStore(const fs::path& d, int count, const std::vector<std::string>& metadata) {
  std::vector<std::string> rows;
  for (int id = 1; id <= count; ++id) {
    rows.push_back("(" + std::to_string(id) + ", NULL, '" + (id % 2 ? "+" : "-") + "', NULL, 100, 100, 25, 30)");
  }
  makeStore(d, true, 3, rows, {}, metadata);
}

const std::vector<std::string> kBinsMetadata = {"('DigitizerNumSamples', '100000')", "('PeakListIndexScaleFactor', '1')"};

// 16 threads ask at the same moment for frames of both polarities (never a base frame) while the
// base's transformation takes a while to arrive: each polarity's base is read once.
TEST(CalibrationApproximator, ConcurrentFirstCallsBuildEachPolarityOnce) {
  constexpr int kThreads = 16;
  constexpr int kFrames = 40;
  qarn::test_support::TempDir dir("tims-approximator");
  makeSmallStore(dir.path() / "run.d", kFrames, kBinsMetadata);
  const OpenedStore opened(dir.path() / "run.d");
  // The frame table cache serves one thread at a time: every record is read before the threads start.
  for (int id = 1; id <= kFrames; ++id) (*opened.cache)(id);

  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    RecordingSource source;
    source.inner = [](std::int64_t frame, bool withTemperatureInfo) {
      if (!withTemperatureInfo) std::this_thread::sleep_for(std::chrono::milliseconds(20));
      return tofOfFrame(frame);
    };
    const CalibrationApproximator approximator(opened.holder, opened.cache, source.bind(),
                                               FastIndexToMzApproximation{1e-3});
    std::latch start(kThreads);
    std::vector<std::thread> threads;
    std::vector<int> failures(kThreads, 0);
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        start.arrive_and_wait();
        for (int i = 0; i < 4; ++i) {
          const std::int64_t frame = 3 + (t + i) % (kFrames - 2);  // 3..40: neither base frame 1 nor 2
          const auto mz = approximator.getMzTrafo(frame, true)->DIndexToMass(33333.25);
          if (std::fabs(mz - tofOfFrame(frame)->DIndexToMass(33333.25)) > 1e-3) ++failures[static_cast<std::size_t>(t)];
        }
      });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(std::count(failures.begin(), failures.end(), 0), kThreads);
    const auto calls = source.takeCalls();
    EXPECT_EQ(calls.size(), static_cast<std::size_t>(kThreads * 4 + 2));
    EXPECT_EQ(std::count(calls.begin(), calls.end(), std::make_pair(std::int64_t{1}, false)), 1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), std::make_pair(std::int64_t{2}, false)), 1);
  }
}

struct FailedBuild {
  const char* name;
  std::vector<std::string> metadata;
  std::optional<double> maximum;
  bool failFirstBase;     ///< the source fails the first request of a base transformation
  const char* message;    ///< the first call's error
  bool recovers;          ///< the second call succeeds (after the metadata is completed, if missing)
};

class FailedBuilds : public ::testing::TestWithParam<FailedBuild> {};

// A build that fails leaves nothing behind: the next call builds again, and succeeds once the
// cause is gone.
TEST_P(FailedBuilds, LeaveTheSlotEmptyForTheNextCall) {
  const FailedBuild& c = GetParam();
  qarn::test_support::TempDir dir("tims-approximator");
  const fs::path d = dir.path() / "run.d";
  makeSmallStore(d, 6, c.metadata);
  const OpenedStore opened(d);
  int baseRequests = 0;
  RecordingSource source;
  source.inner = [&](std::int64_t frame, bool withTemperatureInfo) {
    if (!withTemperatureInfo && baseRequests++ == 0 && c.failFirstBase) throw std::runtime_error("source failed");
    return tofOfFrame(frame);
  };
  const CalibrationApproximator approximator(opened.holder, opened.cache, source.bind(), FastIndexToMzApproximation{c.maximum});
  try {
    approximator.getMzTrafo(4, true);
    ADD_FAILURE() << "no exception";
  } catch (const std::exception& e) {
    EXPECT_EQ(std::string(e.what()), c.message);
  }
  if (c.metadata.empty()) execSql((d / "analysis.tdf").string(), {"INSERT INTO GlobalMetadata VALUES " + kBinsMetadata[0],
                                                                   "INSERT INTO GlobalMetadata VALUES " + kBinsMetadata[1]});
  if (c.recovers) {
    EXPECT_NEAR(approximator.getMzTrafo(4, true)->DIndexToMass(33333.25), tofOfFrame(4)->DIndexToMass(33333.25), 1e-3);
  } else {
    EXPECT_THROW(approximator.getMzTrafo(4, true), std::invalid_argument);
  }
  EXPECT_EQ(baseRequests, 2);  // the base of the negative frames was asked for again
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailedBuilds,
    ::testing::Values(
        FailedBuild{"SourceFailsOnce", kBinsMetadata, 1e-3, true, "source failed", true},
        FailedBuild{"IndexBinsMissing", {}, 1e-3, false,
                    "Query result unexpectedly NULL: SELECT (SELECT Value FROM GlobalMetadata WHERE Key = "
                    "'DigitizerNumSamples')     * (SELECT Value FROM GlobalMetadata WHERE Key = 'PeakListIndexScaleFactor')",
                    true},
        FailedBuild{"NegativeMaximum", kBinsMetadata, -1e-3, false, "max_mz_abserr must be >= 0", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CalibrationApproximator, AnAbsentTransformationIsRefusedWhenApproximating) {
  qarn::test_support::TempDir dir("tims-approximator");
  makeSmallStore(dir.path() / "run.d", 4, kBinsMetadata);
  const OpenedStore opened(dir.path() / "run.d");
  const CalibrationApproximator approximator(
      opened.holder, opened.cache,
      [](std::int64_t frame, bool withTemperatureInfo) {
        return withTemperatureInfo ? std::unique_ptr<ICalibrationTransformator>() : tofOfFrame(frame);
      },
      FastIndexToMzApproximation{});
  EXPECT_TRUE(approximator.getMzTrafo(3, false));
  try {
    approximator.getMzTrafo(3, true);
    ADD_FAILURE() << "no exception";
  } catch (const std::invalid_argument& e) {
    EXPECT_EQ(std::string(e.what()), "Need non-null target transformator.");
  }
}

// The lookup table has one entry per index bin; a bin count from the metadata beyond what a scan's
// index range can need is refused before anything is allocated, naming the store's database.
TEST(CalibrationApproximator, RefusesIndexBinCountsBeyondTheLimit) {
  struct Case {
    const char* samples;
    const char* scale;
    std::uint64_t bins;
  };
  const Case cases[] = {
      {"16777217", "1", 16777217},      // one above the limit
      {"4194304", "8", 33554432},       // above it through the scale factor
      {"2147483648", "1", 2147483648},  // a 16 GiB table
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bins);
    qarn::test_support::TempDir dir("tims-approximator");
    const fs::path d = dir.path() / "run.d";
    makeSmallStore(d, 4, {std::string("('DigitizerNumSamples', '") + c.samples + "')",
                          std::string("('PeakListIndexScaleFactor', '") + c.scale + "')"});
    const OpenedStore opened(d);
    const CalibrationApproximator approximator(
        opened.holder, opened.cache, [](std::int64_t frame, bool) { return tofOfFrame(frame); },
        FastIndexToMzApproximation{});
    const std::string database = opened.holder->getDatabasePath();
    try {
      approximator.getMzTrafo(3, false);
      ADD_FAILURE() << "no exception";
    } catch (const qarn::io::calibration::CorruptDataError& e) {
      EXPECT_EQ(std::string(e.what()),
                "Unreasonable number of index bins for the m/z lookup table: " + std::to_string(c.bins) +
                    " (DigitizerNumSamples * PeakListIndexScaleFactor in GlobalMetadata of " + database +
                    "), at most 16777216 are supported.");
      const std::string* path = qarn::io::tims::attachedFilePath(e);
      ASSERT_NE(path, nullptr);
      EXPECT_EQ(*path, database);
    }
  }
  EXPECT_EQ(CalibrationApproximator::kMaxIndexBins, 16777216u);
}

TEST(CalibrationApproximator, RefusesMissingConstructorArguments) {
  qarn::test_support::TempDir dir("tims-approximator");
  makeSmallStore(dir.path() / "run.d", 2, kBinsMetadata);
  const OpenedStore opened(dir.path() / "run.d");
  const auto source = [](std::int64_t frame, bool) { return tofOfFrame(frame); };
  struct Case {
    std::function<void()> make;
    const char* message;
  };
  const Case cases[] = {
      {[&] { CalibrationApproximator(nullptr, nullptr, nullptr, std::nullopt); }, "need non-null DataHolder"},
      {[&] { CalibrationApproximator(opened.holder, nullptr, source, std::nullopt); }, "need non-null FrameInfoCache"},
      {[&] { CalibrationApproximator(opened.holder, opened.cache, nullptr, std::nullopt); },
       "need non-null GetUnapproximatedMzTrafo"},
  };
  for (const Case& c : cases) {
    try {
      c.make();
      ADD_FAILURE() << "no exception; expected " << c.message;
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

}  // namespace
}  // namespace tims_test
