// The rasterisation of a whole store: the same clusters and raw-peak records whatever the number
// of threads, splitting into pieces with their peaks and sequence numbers, the global figures,
// the peak distribution and the id-image expansion, cancellation and failures of one worker.
#include <cluster-deisotoping/cancel_requested.hpp>
#include <cluster-deisotoping/image/no_pool_buffer.hpp>
#include <cluster-deisotoping/memory/custom_pool.hpp>
#include <cluster-deisotoping/misc/out_of_memory.hpp>
#include <cluster-deisotoping/raster/raster_container.hpp>
#include <cluster-deisotoping/raster/rasterize.hpp>
#include <cluster-deisotoping/store/flat_cluster_container.hpp>
#include <cluster-deisotoping/store/structured_cluster_container.hpp>

#include <deisotoping-testdata/cluster_table.hpp>
#include <mavo/nodes/processing_event.hpp>

#include "input_test_support.hpp"
#include "parameter_test_support.hpp"
#include "raster_cluster_test_support.hpp"
#include "raster_test_support.hpp"
#include "rasterize_test_support.hpp"

#include <opencv2/core.hpp>
#include <tbb/task_arena.h>
#include <tbb/task_group.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <memory>
#include <new>

namespace qarn::algorithm::cluster_deisotoping {
namespace {

using qarn::logging::Level;
using test::ProgressCallback;
using test::RecordingLogger;

/// A generated run with humps and ghosts on a small grid.
testdata::ClusterTable const& generatedRun() {
  // Built on the first call and then shared by the tests, since the static is initialised once.
  // The fixed seed gives the same table in every run of the program, and comparing runs needs
  // identical input.
  static testdata::ClusterTable const run = [] {
    testdata::ClusterTableSpec spec;
    spec.clusters = 800;
    spec.grid.frames = 200;
    spec.grid.scans = 150;
    spec.humpedFraction = 0.3;
    spec.ghostFraction = 0.2;
    spec.seed = 5;
    return testdata::makeClusterTable(spec);
  }();
  return run;
}

// What one run left behind, as text lines that compare with ==, so that a mismatch prints the
// differing cluster. `leftInStore` counts the input records that were not released.
struct Result {
  std::vector<std::string> clusters;
  std::vector<std::string> records;
  std::size_t leftInStore = 0;
};

/// Rasterises the generated run with `threads` workers (0: serial).
Result rasterizeRun(int threads, bool deghost = true) {
  // A store serves for one run only: rasterising releases its records, so each call fills a new
  // one from the shared table.
  StructuredClusterContainer store;
  test::fillStore(store, generatedRun().table);
  auto container = std::make_shared<RasterContainer>();
  auto flat = std::make_shared<FlatClusterContainer>();
  // The thread count also selects the mode: 1 still takes the parallel path, just with a single
  // worker, while 0 takes the serial one.
  ClusterProcessingParams params = test::rasterParams(threads > 0);
  params.rasterization.timsDeghosting = deghost;
  RecordingLogger log(Level::ERROR);
  // The arena bounds the number of threads that can join the parallel work, so the count asked for
  // holds whatever the default scheduler would use.
  if (threads > 0)
    tbb::task_arena(threads).execute([&] { rasterize(store, container, flat, params, nullptr, log.logger); });
  else
    rasterize(store, container, flat, params, nullptr, log.logger);
  Result result{test::describe(*container), test::describe(*flat), 0};
  // A released record shows up as a null pointer in `records()`, so the pointers that are not null
  // are the clusters nobody took.
  result.leftInStore = static_cast<std::size_t>(
      std::count_if(store.records().begin(), store.records().end(), [](std::byte* r) { return r != nullptr; }));
  return result;
}

TEST(Rasterize, SerialAndParallelRunsAtAnyThreadCountGiveTheSameClustersAndRecords) {
  Result const serial = rasterizeRun(0);
  std::size_t const rows = generatedRun().table.size();
  ASSERT_FALSE(serial.clusters.empty());
  // One raw-peak record goes with each cluster, and removing a ghost has to remove its record too.
  EXPECT_EQ(serial.clusters.size(), serial.records.size());
  EXPECT_EQ(serial.leftInStore, 0u);
  // The run holds humped clusters and ghosts: splitting adds pieces, deghosting removes some.
  Result const kept = rasterizeRun(0, false);
  // Without deghosting nothing is removed, so having more clusters than input rows proves that
  // some were split. The next line proves that deghosting took some away; without these two checks
  // the comparisons below could pass on a run that exercises neither step.
  EXPECT_GT(kept.clusters.size(), rows);
  EXPECT_LT(serial.clusters.size(), kept.clusters.size());
  // One thread tests the parallel path without any concurrency, four and sixteen test it with
  // different distributions of the work. The vectors are compared in order, so the final sorting
  // must not depend on which worker finished first.
  for (int threads : {1, 4, 16}) {
    Result const parallel = rasterizeRun(threads);
    EXPECT_EQ(parallel.clusters, serial.clusters) << threads << " threads";
    EXPECT_EQ(parallel.records, serial.records) << threads << " threads";
  }
  // The comparison is repeated with the ghosts kept, because deghosting could remove clusters in
  // which the two modes differ.
  Result const keptParallel = rasterizeRun(16, false);
  EXPECT_EQ(keptParallel.clusters, kept.clusters);
  EXPECT_EQ(keptParallel.records, kept.records);
}

TEST(Rasterize, WithoutDeghostingTheClustersAreOnlyOrderedByApexAndSequenceNumber) {
  StructuredClusterContainer store;
  test::fillStore(store, generatedRun().table);
  auto container = std::make_shared<RasterContainer>();
  // A null flat container is accepted: the run then stores no raw-peak records and leaves the
  // pointer null.
  std::shared_ptr<FlatClusterContainer> flat;
  ClusterProcessingParams params = test::rasterParams(false);
  params.rasterization.timsDeghosting = false;
  RecordingLogger log(Level::ERROR);
  // Keeps the pointer passed in, to check that the results end up in the caller's own container
  // and not in another one put in its place.
  auto const original = container;
  rasterize(store, container, flat, params, nullptr, log.logger);
  EXPECT_EQ(container, original);
  EXPECT_FALSE(flat);
  auto const& clusters = container->clusters();
  // Each cluster must be strictly bigger than its successor. Two clusters with equal apexes
  // therefore still need a definite order, which their differing sequence numbers provide.
  for (std::size_t i = 1; i < clusters.size(); ++i) ASSERT_TRUE(clusters[i - 1]->biggerThan(*clusters[i])) << i;
}

/// A store of the peak lists of the shapes, on the default grid.
void addShapes(StructuredClusterContainer& store, std::vector<testdata::ClusterShape> const& shapes) {
  testdata::AcquisitionGrid const grid;
  testdata::PeakNoise noise;
  // Both jitters are off so that the peaks follow the shapes closely, which the m/z tolerance of
  // 0.01 and the expected number of pieces rely on.
  noise.intensityJitter = 0.0;
  noise.mzJitterPpm = 0.0;
  // One generator with a fixed seed runs through the shapes in turn, so a shape's list can depend
  // on the shapes before it.
  std::mt19937_64 random(3);
  for (testdata::ClusterShape const& shape : shapes) store.add(testdata::makePeakList(shape, grid, noise, random));
}

TEST(Rasterize, AClusterOfOneRegionStaysWholeOneOfTwoHumpsGivesTwoPiecesWithTheirOwnPeaks) {
  StructuredClusterContainer store;
  testdata::Hump const hump{50.0, 2.0, 100.0, 2.0, 1000.0};
  // The second hump is a copy moved by 25 scans with another apex intensity. The two thus differ
  // in position along mobility alone, and that is the axis on which the pieces must separate.
  testdata::Hump other = hump;
  other.apexScan += 25.0;
  other.apexIntensity = 600.0;
  addShapes(store, {{600.0, {hump}}, {700.0, {hump, other}}});
  // The counts have to be read before the run, which releases the records.
  std::uint64_t const peaks0 = store.reader(0).numPeaks();
  std::uint64_t const peaks1 = store.reader(1).numPeaks();

  auto container = std::make_shared<RasterContainer>();
  auto flat = std::make_shared<FlatClusterContainer>();
  ClusterProcessingParams params = test::rasterParams(false);
  params.rasterization.timsDeghosting = false;
  RecordingLogger log(Level::ERROR);
  rasterize(store, container, flat, params, nullptr, log.logger);

  ASSERT_EQ(container->size(), 3u);
  ASSERT_EQ(flat->size(), 3u);
  // With two clusters in the store, the second one starts its sequence numbers at half the 64-bit
  // range, and its pieces count up from there: the whole cluster gets 0, the two pieces get
  // `stride` and `stride + 1`. The gap leaves room for the pieces of a cluster without running
  // into the numbers of the next.
  std::uint64_t const stride = std::numeric_limits<std::uint64_t>::max() / 2;
  // The container is ordered by apex, so a copy of the pointers is sorted by sequence number to
  // find the input cluster behind each result.
  std::vector<RasterCluster const*> bySequence(container->clusters().begin(), container->clusters().end());
  std::sort(bySequence.begin(), bySequence.end(),
            [](auto a, auto b) { return a->sequenceNumber() < b->sequenceNumber(); });
  std::vector<std::uint64_t> sequences;
  for (RasterCluster const* c : bySequence) sequences.push_back(c->sequenceNumber());
  EXPECT_EQ(sequences, (std::vector<std::uint64_t>{0, stride, stride + 1}));
  RasterCluster const& whole = *bySequence[0];
  EXPECT_NEAR(whole.getMzCentroid(), 600.0, 0.01);
  EXPECT_EQ(whole.numPeaks(), peaks0);
  // Each piece carries the peaks of one hump, every peak went to one of them, and record k of
  // the flat store holds the peaks of cluster k.
  RasterCluster const& a = *bySequence[1];
  RasterCluster const& b = *bySequence[2];
  EXPECT_NEAR(a.getMzCentroid(), 700.0, 0.01);
  EXPECT_NEAR(b.getMzCentroid(), 700.0, 0.01);
  // The sum shows that splitting neither lost a peak nor gave it to both pieces.
  EXPECT_EQ(a.numPeaks() + b.numPeaks(), peaks1);
  for (std::size_t k = 0; k < container->size(); ++k) EXPECT_EQ(flat->numPeaks(k), (*container)[k]->numPeaks());
  // The argument `true` asks for the interval of the raw peaks, not that of the image. Either hump
  // may have become the first piece, so both orders are accepted, but the closed intervals may not
  // even touch.
  ClosedInterval<float> const mobA = a.getIntervalMob(true), mobB = b.getIntervalMob(true);
  EXPECT_TRUE(mobA.upper < mobB.lower || mobB.upper < mobA.lower) << "the pieces' peaks overlap in mobility";
}

TEST(Rasterize, AnEmptyStoreGivesNothingInEitherModeWithTheTwoWarnings) {
  for (bool parallel : {false, true}) {
    StructuredClusterContainer store;
    auto container = std::make_shared<RasterContainer>();
    auto flat = std::make_shared<FlatClusterContainer>();
    // The figures checked below are logged at levels less severe than an error, so this logger
    // records from TRACE on.
    RecordingLogger log(Level::TRACE);
    rasterize(store, container, flat, test::rasterParams(parallel), nullptr, log.logger);
    EXPECT_EQ(container->size(), 0u);
    EXPECT_EQ(flat->size(), 0u);
    auto const& lines = log.lines();
    // Compares the end of a line, from the colon before the message to the line break. Whatever
    // prefix the logger writes does not matter, while extra text after the message makes the match
    // fail.
    auto const has = [&](std::string const& text) {
      return std::any_of(lines.begin(), lines.end(), [&](std::string const& line) {
        return line.ends_with(": " + text + "\n");
      });
    };
    EXPECT_TRUE(has("global mobility interval: 0 to 0"));
    EXPECT_TRUE(has("global m/z interval: 0 to 0"));
    EXPECT_TRUE(has("# input peaks: 0"));
    // An empty store offers no spacing to derive the raster steps from, so the run warns and goes
    // on with fixed defaults instead of failing.
    EXPECT_TRUE(has("could not determine delta for mobility raster. Take default: 0.0012")) << parallel;
    EXPECT_TRUE(has("could not determine delta for m/z raster. Take default: 0.005")) << parallel;
    EXPECT_TRUE(has("0 pixel in 0 raster clusters"));
    EXPECT_TRUE(has("raster sizes: rt: 0, mob: 0, mz: 0"));
  }
  // The container is required, unlike the flat store: a null one is a logic error, even when there
  // are no clusters to process.
  std::shared_ptr<RasterContainer> none;
  std::shared_ptr<FlatClusterContainer> flat;
  StructuredClusterContainer store;
  RecordingLogger log(Level::ERROR);
  EXPECT_EQ(test::messageOf<std::logic_error>(
                [&] { rasterize(store, none, flat, test::rasterParams(false), nullptr, log.logger); }),
            "in rasterize: nullptr");
}

TEST(Rasterize, CancellationInTheLoopStopsAfterTheCurrentClusterAndLeavesTheRestInTheStore) {
  StructuredClusterContainer store;
  test::fillStore(store, generatedRun().table);
  // Taken before the run; the loop below visits each index of the store, whether its record was
  // released or not.
  std::size_t const n = store.size();
  auto container = std::make_shared<RasterContainer>();
  auto flat = std::make_shared<FlatClusterContainer>();
  RecordingLogger log(Level::ERROR);
  // Polls 1 and 2 come before the loop; poll 5 follows the third cluster.
  ProgressCallback const callback(5);
  // From the third poll on, each poll follows one cluster: polls 3, 4 and 5 come after clusters 0,
  // 1 and 2, and the fifth answers with a cancellation.
  EXPECT_THROW(rasterize(store, container, flat, test::rasterParams(false), &callback, log.logger), CancelRequested);
  // The serial run works in index order, so exactly the records 0 to 2 are gone and the remaining
  // ones are untouched.
  for (std::size_t i = 0; i < n; ++i) EXPECT_EQ(store.record(i) == nullptr, i < 3) << i;
  EXPECT_EQ(container->size(), flat->size());
  // Three clusters were processed, and each split among them adds further pieces, hence a lower
  // bound instead of an equality.
  EXPECT_GE(container->size(), 3u);

  // In parallel, every piece stops after the cluster it is working on.
  StructuredClusterContainer parallelStore;
  test::fillStore(parallelStore, generatedRun().table);
  auto parallelContainer = std::make_shared<RasterContainer>();
  auto parallelFlat = std::make_shared<FlatClusterContainer>();
  // How many clusters are finished by the tenth poll depends on the scheduling, so the parallel
  // part checks that some input is left and that both outputs match in size, not which records
  // were taken.
  ProgressCallback const parallelCallback(10);
  tbb::task_arena(4).execute([&] {
    EXPECT_THROW(rasterize(parallelStore, parallelContainer, parallelFlat, test::rasterParams(true), &parallelCallback,
                           log.logger),
                 CancelRequested);
  });
  std::size_t const left = static_cast<std::size_t>(std::count_if(
      parallelStore.records().begin(), parallelStore.records().end(), [](std::byte* r) { return r != nullptr; }));
  EXPECT_GT(left, 0u);
  EXPECT_EQ(parallelContainer->size(), parallelFlat->size());
}

/// Cancels a task group at its n-th cancellation poll, while answering every poll with "go on".
class GroupCancellingCallback : public qarn::mavo::IAlgorithmCallback {
public:
  // Keeps a reference to the context, which therefore has to outlive the callback.
  GroupCancellingCallback(tbb::task_group_context& context, std::size_t atPoll) : m_context(context), m_atPoll(atPoll) {}
  bool cancellationRequested() const override {
    // The increment gives each poll its own number, even when workers poll at the same time, so
    // exactly one of them meets `m_atPoll` and cancels the group.
    if (++m_polls == m_atPoll) m_context.cancel_group_execution();
    // The answer stays "go on", so a stop can only come from the cancelled group, not from the
    // callback.
    return false;
  }
  void reportProgress(double) const override {}
  void reportEvent(qarn::mavo::ProcessingEvent const&) const override {}

private:
  tbb::task_group_context& m_context;
  std::size_t m_atPoll;
  // Mutable because the interface polls through a const method, atomic because several workers
  // poll one object.
  mutable std::atomic<std::size_t> m_polls{0};
};

TEST(Rasterize, ACancelledCallerGroupStopsTheWorkersBeforeTheirNextClusterAndIsACancellation) {
  StructuredClusterContainer store;
  test::fillStore(store, generatedRun().table);
  auto container = std::make_shared<RasterContainer>();
  auto flat = std::make_shared<FlatClusterContainer>();
  RecordingLogger log(Level::ERROR);
  // Declared before the callback that refers to it, so it is destroyed after it.
  tbb::task_group_context context;
  // Polls 1 and 2 come before the loop.
  GroupCancellingCallback const callback(context, 6);
  // A plain bool suffices: it is written inside the group's task and read after `run_and_wait` has
  // returned.
  bool cancelled = false;
  tbb::task_arena(4).execute([&] {
    // The group runs under the caller's context, and TBB passes a cancellation of that context on
    // to the parallel work nested inside it.
    tbb::task_group group(context);
    group.run_and_wait([&] {
      // Caught within the task, so that the test sees the type `rasterize` itself throws. TBB
      // merely stops starting tasks in a cancelled group; without the exception the caller would
      // take a partial result for a complete one.
      try {
        rasterize(store, container, flat, test::rasterParams(true), &callback, log.logger);
      } catch (CancelRequested const&) {
        cancelled = true;
      }
    });
  });
  EXPECT_TRUE(cancelled);
  // Worked through for poll 6: polls 3, 4 and 5 stand for three finished clusters, and each of the
  // four workers may still finish the one it holds, which makes at most 3 + 4 = 7 released
  // records.
  std::size_t const left = static_cast<std::size_t>(
      std::count_if(store.records().begin(), store.records().end(), [](std::byte* r) { return r != nullptr; }));
  // At most the clusters in work when the group was cancelled were finished after it.
  EXPECT_LE(store.size() - left, 3u + 4u);
  EXPECT_EQ(container->size(), flat->size());
}

TEST(Rasterize, AFailureInOneWorkerReachesTheCallerWithItsTypeAndMapsToOutOfMemory) {
  // `allowed` is the number of allocations the pool grants before it returns null.
  struct Case {
    std::int64_t allowed;
    bool parallel;
  };
  // With 0 the first cluster object already fails, with 1 the object fits but its image buffer
  // does not. With 40 the failure comes after other allocations have succeeded, when results may
  // already be stored.
  for (Case const c : {Case{0, false}, Case{0, true}, Case{1, false}, Case{1, true}, Case{40, true}}) {
    StructuredClusterContainer store;
    test::fillStore(store, generatedRun().table);
    // The refusing pool belongs to the container, so it hits the allocations for raster clusters
    // and their images, not those of the input store.
    auto container = std::make_shared<RasterContainer>(std::make_shared<test::RefusingPool>(c.allowed));
    auto flat = std::make_shared<FlatClusterContainer>();
    RecordingLogger log(Level::ERROR);
    std::exception_ptr error;
    // The serial cases run in the arena too; it changes nothing for them and keeps one code path
    // for all cases.
    tbb::task_arena(4).execute([&] {
      try {
        rasterize(store, container, flat, test::rasterParams(c.parallel), nullptr, log.logger);
      } catch (...) {
        // Holds the exception beyond the handler, because it is examined twice: first for its own
        // type, then through the mapping.
        error = std::current_exception();
      }
    });
    ASSERT_TRUE(error) << c.allowed;
    // Serially: no object memory is the standard allocation failure; an object but no image
    // buffer the pool's missing buffer, OpenCV's assertion. Parallel workers place their clusters
    // at once, so either may come first there; each arrives with its own type.
    bool const badAlloc = [&] {
      // Rethrowing is the way to get at the type behind an `exception_ptr`; the handlers then turn
      // it into a yes or no.
      try {
        std::rethrow_exception(error);
      } catch (std::bad_alloc const&) {
        return true;
      } catch (NoPoolBuffer const& e) {
        EXPECT_EQ(e.code, cv::Error::StsAssert);
        return false;
      } catch (...) {
        ADD_FAILURE() << "neither bad_alloc nor NoPoolBuffer: " << c.allowed << " " << c.parallel;
        return false;
      }
    }();
    // The serial order of allocations is fixed, object first and image second, so the type follows
    // from the count: 0 gives `bad_alloc`, 1 gives `NoPoolBuffer`.
    if (!c.parallel) {
      EXPECT_EQ(badAlloc, c.allowed == 0) << c.allowed;
    }
    // With nothing granted no worker gets past its first object, so here the type is certain in
    // parallel as well.
    if (c.allowed == 0) {
      EXPECT_TRUE(badAlloc) << c.parallel;
    }
    // Nothing half stored: clusters and records stay in step.
    EXPECT_EQ(container->size(), flat->size());
    // Both failures must look the same to the user: one `outOfMemory` event without further
    // information.
    try {
      rethrowMappingOutOfMemory(error);
      // Reached only if the mapping returns, which it must not do for a stored exception.
      ADD_FAILURE() << "nothing thrown";
    } catch (qarn::mavo::ProcessingEvent const& e) {
      EXPECT_EQ(e.getName(), "outOfMemory");
      EXPECT_EQ(e.getInfo(), "");
    }
  }
}

TEST(OutOfMemory, IsToldByTypeNotByText) {
  // The generic parameter keeps the concrete type, so `make_exception_ptr` stores the exception
  // without slicing it to a base class.
  auto const of = [](auto&& e) { return isOutOfMemory(std::make_exception_ptr(e)); };
  EXPECT_TRUE(of(std::bad_alloc()));
  EXPECT_TRUE(of(std::bad_array_new_length()));
  // An OpenCV exception counts by its error code; the wording of the message plays no part.
  EXPECT_TRUE(of(cv::Exception(cv::Error::StsNoMem, "Failed to allocate 1 bytes", "f", "file", 1)));
  // This one counts by its type although it carries the assertion code, the same code that does
  // not count on a plain `cv::Exception` below.
  EXPECT_TRUE(of(NoPoolBuffer("f", "file", 1)));
  // OpenCV 3's text on another code, other assertions and other failures are not.
  EXPECT_FALSE(of(cv::Exception(cv::Error::StsAssert, "u != 0 in function cv::Mat::create", "f", "file", 1)));
  EXPECT_FALSE(of(std::runtime_error("out of memory")));
  EXPECT_FALSE(of(CancelRequested{}));
  // No exception at all is not a memory failure, and asking about it is allowed.
  EXPECT_FALSE(isOutOfMemory(nullptr));

  // Anything that is not a memory failure passes through with its own type. A cancellation in
  // particular must not reach the user as an error.
  EXPECT_THROW(rethrowMappingOutOfMemory(std::make_exception_ptr(CancelRequested{})), CancelRequested);
  EXPECT_THROW(rethrowMappingOutOfMemory(std::make_exception_ptr(std::logic_error("x"))), std::logic_error);
  EXPECT_THROW(rethrowMappingOutOfMemory(std::make_exception_ptr(std::bad_alloc())), qarn::mavo::ProcessingEvent);
}

TEST(GetGlobalData, IntervalsOverTheClustersWithPeaksAndTheUpperMiddleMeanIntensity) {
  StructuredClusterContainer store;
  test::addCluster(store, {{1.0f, 0.9f, 500.0, 4.0f}});
  // The mean of this cluster is (1 + 3) / 2 = 2. Its second peak holds the lowest mobility, its
  // first the lowest m/z, so neither bound can be found from one peak per cluster.
  test::addCluster(store, {{2.0f, 0.8f, 450.0, 1.0f}, {2.0f, 0.7f, 451.0, 3.0f}});
  test::addCluster(store, {{3.0f, 1.2f, 600.0, 3.0f}});
  test::addCluster(store, {{4.0f, 1.0f, 550.0, 7.0f}});
  store.add(StoreTable());  // no peaks: no intervals either
  ClosedInterval<float> mob;
  ClosedInterval<double> mz;
  std::uint64_t peaks = 0;
  float median = 0;
  getGlobalData(store, mob, mz, peaks, median);
  EXPECT_EQ(mob, ClosedInterval<float>(0.7f, 1.2f));
  EXPECT_EQ(mz, ClosedInterval<double>(450.0, 600.0));
  // One, two, one and one peaks; the record without peaks adds nothing.
  EXPECT_EQ(peaks, 5u);
  // Means 4, 2, 3, 7: element 2 of 2, 3, 4, 7.
  EXPECT_EQ(median, 4.0f);

  // Takes out the cluster with mean 7. The means 2, 3 and 4 remain, and element 3 / 2 = 1 of them
  // is 3. Its m/z of 550 lay inside the interval, which therefore stays as it was; a released
  // record must be skipped, not read.
  store.release(3);
  getGlobalData(store, mob, mz, peaks, median);
  EXPECT_EQ(median, 3.0f);
  EXPECT_EQ(mz, ClosedInterval<double>(450.0, 600.0));

  StructuredClusterContainer empty;
  // The variables still hold the figures of the previous store, so this also shows that an empty
  // store overwrites them with zeros.
  getGlobalData(empty, mob, mz, peaks, median);
  EXPECT_EQ(mob, ClosedInterval<float>(0.0f, 0.0f));
  EXPECT_EQ(mz, ClosedInterval<double>(0.0, 0.0));
  EXPECT_EQ(peaks, 0u);
  EXPECT_EQ(median, 0.0f);
}

TEST(GetGlobalData, RecordsBeyondOneChunkGiveTheFiguresOfOnePass) {
  // Thousands of records without peaks first, so that a part of the pass has nothing to say;
  // the bounds come from records far apart in the store.
  StructuredClusterContainer store;
  // These records must not count as means of zero: they would pull the median down, and an empty
  // interval merged from them would spoil the bounds.
  for (int i = 0; i < 5000; ++i) store.add(StoreTable());
  std::vector<float> means;
  for (int i = 0; i < 6000; ++i) {
    // 7919 shares no factor with 1000, so the intensities run through 1 to 1000 once per thousand
    // records, in scattered order, and each value occurs six times in 6000.
    auto const intensity = static_cast<float>((i * 7919) % 1000 + 1);
    // The extremes sit in single records: the highest mobility and m/z in the last one, the lowest
    // m/z in number 3, the lowest mobility in number 4500. A merge that drops one part's result
    // loses at least one of them.
    float const mobility = i == 5999 ? 1.5f : 0.9f + 0.0001f * float(i % 100);
    double const mz = i == 3 ? 420.0 : (i == 5999 ? 900.0 : 500.0 + 0.01 * i);
    // Both peaks have the same intensity, so the mean of the cluster is that intensity exactly,
    // without rounding.
    test::addCluster(store, {{1.0f, mobility, mz, intensity}, {1.0f, i == 4500 ? 0.6f : mobility, mz, intensity}});
    means.push_back(intensity);
  }
  struct {
    ClosedInterval<float> mob;
    ClosedInterval<double> mz;
    std::uint64_t peaks = 0;
    float median = 0;
  } found;
  getGlobalData(store, found.mob, found.mz, found.peaks, found.median);
  EXPECT_EQ(found.mob, ClosedInterval<float>(0.6f, 1.5f));
  EXPECT_EQ(found.mz, ClosedInterval<double>(420.0, 900.0));
  EXPECT_EQ(found.peaks, 12000u);
  // Puts the element with index 3000 of the sorted order in its place, the upper middle of 6000.
  // With six copies of each value that is 3000 / 6 = 500 steps above 1, so 501.
  std::nth_element(means.begin(), means.begin() + 3000, means.end());
  EXPECT_EQ(found.median, means[3000]);
}

/// The id image, row by row.
cv::Mat idImage(std::vector<std::vector<int>> const& rows) {
  // The width is taken from the first row, so there has to be at least one row and the others need
  // the same length.
  cv::Mat ids(static_cast<int>(rows.size()), static_cast<int>(rows.front().size()), CV_32S);
  for (int r = 0; r < ids.rows; ++r)
    for (int c = 0; c < ids.cols; ++c) ids.at<std::int32_t>(r, c) = rows[r][c];
  return ids;
}

TEST(SplitPeakTables, PeaksGoToTheLabelOfTheirCellsOutsideToTheNearestEdgeLabelZeroDropsThem) {
  // Test raster: RT cell k = (k + 0.5, k + 1.5], mobility cell k = (0.5 + 0.25k, 0.75 + 0.25k].
  // Id image over RT cells 1-2 and mobility cells 2-3.
  StructuredClusterContainer store;
  test::addCluster(store, {
                              {1.0f, 0.6f, 100.0, 1.0f},  // RT cell 0, mobility cell 0: row 0, column 0
                              {2.0f, 1.1f, 101.0, 2.0f},  // RT cell 1, mobility cell 2: row 0, column 0
                              {2.0f, 1.3f, 102.0, 3.0f},  // mobility cell 3: row 0, column 1
                              {3.0f, 1.1f, 103.0, 4.0f},  // RT cell 2: row 1, column 0, label 0
                              {3.0f, 2.0f, 104.0, 5.0f},  // mobility cell 6: row 1, column 1
                              {9.0f, 2.0f, 105.0, 6.0f},  // RT cell 8: row 1, column 1
                          });
  auto const raster = test::testRaster();
  // One table per label: label 1 fills `tables[0]` and label 2 fills `tables[1]`, as 0 is reserved
  // for cells without a piece.
  std::vector<StoreTable> tables(2);
  StructuredClusterReader reader = store.reader(0);
  // The intervals tell which raster cells the image covers: its row 0 is retention time cell 1 and
  // its column 0 mobility cell 2. A peak outside is moved to the nearest row and column first, so
  // cell 8 becomes row 1.
  splitPeakTables(reader, {1, 2}, {2, 3}, idImage({{1, 2}, {0, 2}}), tables, *raster);
  // The peak at 103.0 is in neither table, since its cell has label 0. The one at 100.0 lies
  // before the image on both axes and still gets label 1 from the corner.
  EXPECT_EQ(tables[0].getColumn<tags::MZ>(), (std::vector<double>{100.0, 101.0}));
  EXPECT_EQ(tables[1].getColumn<tags::MZ>(), (std::vector<double>{102.0, 104.0, 105.0}));
  // The other columns are checked as well, because the four values of a peak have to move together
  // and in their original order.
  EXPECT_EQ(tables[1].getColumn<tags::RT>(), (std::vector<float>{2.0f, 3.0f, 9.0f}));
  EXPECT_EQ(tables[1].getColumn<tags::Mobility>(), (std::vector<float>{1.3f, 2.0f, 2.0f}));
  EXPECT_EQ(tables[1].getColumn<tags::Intensity>(), (std::vector<float>{3.0f, 5.0f, 6.0f}));
}

TEST(SplitPeakTables, RefusesRangesBeyondTheRasterSizeMismatchesAndLabelsWithoutTable) {
  StructuredClusterContainer store;
  test::addCluster(store, {{2.0f, 1.1f, 100.0, 1.0f}});
  auto const raster = test::testRaster();
  // The arguments of one refused call and the message it must produce.
  struct Case {
    ClosedInterval<unsigned long> rt;
    ClosedInterval<unsigned long> mob;
    std::vector<std::vector<int>> ids;
    std::size_t tables;
    std::string message;
  };
  // The first two cases also disagree with their image in size, so their messages show that the
  // raster limits are checked before the sizes. Intervals include both ends: mobility 2 to 4 means
  // three cells against two columns. In the last case label 3 would need a third table, but there
  // are two.
  std::vector<Case> const cases{
      {{1, 40}, {2, 3}, {{1, 1}}, 1, "in splitPeakTables: RT raster too small"},
      {{1, 1}, {2, 40}, {{1, 1}}, 1, "in splitPeakTables: mobility raster too small"},
      {{1, 2}, {2, 3}, {{1, 1}}, 1, "in splitPeakTables: sizeRt != idImg.rows"},
      {{1, 1}, {2, 4}, {{1, 1}}, 1, "in splitPeakTables: sizeMob == idImg.cols"},
      {{1, 1}, {2, 3}, {{3, 3}}, 2, "in splitPeakTables: index too big"},
  };
  for (Case const& c : cases) {
    // Each case gets new tables and a new reader, so nothing that an earlier call read or wrote
    // carries over.
    std::vector<StoreTable> tables(c.tables);
    StructuredClusterReader reader = store.reader(0);
    EXPECT_EQ(test::messageOf<std::logic_error>(
                  [&] { splitPeakTables(reader, c.rt, c.mob, idImage(c.ids), tables, *raster); }),
              c.message);
  }
}

TEST(ExpandIdImage, CopiesIntoTheTargetAndRepeatsTheEdgesOutward) {
  auto const pool = std::make_shared<CustomPool>();
  // Four different labels, so that each corner of the expanded image tells which source cell it
  // was copied from.
  OcvMat ids(2, 2, CV_32S, pool);
  ids.mat.at<std::int32_t>(0, 0) = 1;
  ids.mat.at<std::int32_t>(0, 1) = 2;
  ids.mat.at<std::int32_t>(1, 0) = 3;
  ids.mat.at<std::int32_t>(1, 1) = 4;

  OcvMat const same = expandIdImage(ids, cv::Size(2, 2), 0, 0);
  // Even with nothing to add the result has its own buffer, taken from the same pool, so changing
  // it leaves the source as it was.
  EXPECT_NE(same.buffer(), ids.buffer());
  EXPECT_EQ(same.getPool(), ids.getPool());
  EXPECT_EQ(cv::countNonZero(same.mat != ids.mat), 0);

  // The size is width by height, and the right and bottom borders are what remains: 4 - 2 - 1 = 1
  // column on the right and 3 - 2 - 0 = 1 row below.
  OcvMat const full = expandIdImage(ids, cv::Size(4, 3), 1, 0);
  cv::Mat const expected = idImage({{1, 1, 2, 2}, {3, 3, 4, 4}, {3, 3, 4, 4}});
  EXPECT_EQ(cv::countNonZero(full.mat != expected), 0);

  // The first two sizes leave a remainder of 2 - 2 - 1 = -1 on the right or at the bottom; the
  // last two pass the negative border directly.
  for (auto const& [size, left, top] : std::vector<std::tuple<cv::Size, int, int>>{
           {cv::Size(2, 2), 1, 0}, {cv::Size(2, 2), 0, 1}, {cv::Size(3, 3), -1, 0}, {cv::Size(3, 3), 0, -1}}) {
    // The structured bindings are captured through initialisers, because C++ before C++20 does not
    // let a lambda capture them by name.
    EXPECT_EQ(test::messageOf<std::logic_error>([&, &size = size, left = left, top = top] { expandIdImage(ids, size, left, top); }),
              "in expandIdImage: negative border");
  }
}

TEST(GetFName, NamesTheClusterByNumberPieceMzAndRawIntervals) {
  test::RasterClusterFixture f;
  test::ClusterSpec spec;
  spec.intensity = {{1, 2}};
  spec.mzCenter = 512.345678;
  RasterCluster const cluster = f.pooled(spec);
  // The m/z is rounded to three decimals, from 512.345678 to 512.346, and the suffix goes right
  // before the extension.
  EXPECT_EQ(getFName(cluster, 7, 2, "_split"), "clst7_2, mz 512.346, rt 1-2, mob 0.8-1.4_split.png");
  // A piece number of -1 stands for an undivided cluster and leaves out the underscore and the
  // number.
  EXPECT_EQ(getFName(cluster, 12, -1, ""), "clst12, mz 512.346, rt 1-2, mob 0.8-1.4.png");
}

}  // namespace
}  // namespace qarn::algorithm::cluster_deisotoping
