// The batches of closed clusters segmented, split and converted on the task pool (while the next
// frames are inserted) give the rows of the one-thread run: the same rows in the same order, the
// same ids and parent ids (counted from the id counter at the start of each run), every peak,
// and the same noise count.
#include "tims_clustering_test_support.hpp"

#include <clustering-testdata/synthetic_run.hpp>

#include <gtest/gtest.h>
#include <tbb/task_arena.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qarn::algorithm::timsclustering {
namespace {

using clustering_test::Body;
using clustering_test::definition;
using qarn::testdata::FrameTable;

FrameTable const& generatedTable() {
  static FrameTable const table = [] {
    qarn::testdata::RunSpec spec;
    spec.frames = 50;
    spec.scans = 200;
    spec.mzLow = 400;
    spec.mzHigh = 800;
    spec.plainFeatures = 300;
    spec.mobilityTwinPairs = 20;
    spec.interleavedPairs = 20;
    spec.weakFeatures = 20;
    spec.denseCrowds = 3;
    spec.noisePerScan = 5;
    spec.keepOrigins = false;
    spec.seed = 21;
    return qarn::testdata::makeSyntheticRun(spec).table;
  }();
  return table;
}

struct Outcome {
  TimsClusteringResultType rows;
  std::int64_t idBase = 0;
  std::uint64_t noise = 0;
  std::uint64_t framesSplit = 0;
};

struct Steps {
  char const* what;
  bool segmentation;
  bool splitting;
  bool calculateDelta;
  /// The split of clusters holding two m/z populations, the split at elution valleys, the merge of
  /// the halves of one ion and the split of clusters wider in m/z than one ion (on by default;
  /// they draw ids too).
  bool mzPopulations = true;
};

/// A run on `threads` threads whose batches close at `convertBatch` clusters or `convertPeaks`
/// peaks (none: the body's default bound).
Outcome runIn(int threads, Steps const& steps, std::size_t convertBatch, std::size_t convertPeaks = 0) {
  auto params = definition(5);
  params->setParameterValue("dbscanSegmentation", steps.segmentation);
  params->setParameterValue("doSplitting", steps.splitting);
  params->setParameterValue("calculateSplitDelta", steps.calculateDelta);
  params->setParameterValue("minClusterSizeSplitting", 3);
  if (!steps.mzPopulations) {
    params->setParameterValue("mzSplitSeparation", 0.0);
    params->setParameterValue("elutionSplitSeparation", 0.0);
    params->setParameterValue("halvesProfileMatch", 0.0);
    params->setParameterValue("mzWidthSplitFactor", 0.0);
  }
  Body body;
  body.setParameters(*params);
  body.setConvertBatch(convertBatch);
  if (convertPeaks > 0) body.setConvertPeaks(convertPeaks);
  Outcome o;
  tbb::task_arena(threads).execute([&] {
    o.idBase = static_cast<std::int64_t>(TimsCluster::getIdCounter().load());
    body.processMain(generatedTable(), nullptr, o.rows);
  });
  o.noise = body.dbscanNoisePeaks();
  o.framesSplit = body.clusterer().framesSplit();
  return o;
}

/// An id relative to the run's first one; -1 (no parent) stays.
std::int64_t relative(std::int64_t id, std::int64_t base) { return id < 0 ? id : id - base; }

void expectSameRows(Outcome const& serial, Outcome const& parallel, std::string const& what) {
  TimsClusteringResultType const& a = serial.rows;
  TimsClusteringResultType const& b = parallel.rows;
  ASSERT_EQ(a.size(), b.size()) << what;
  auto const& idA = a.getColumn<tags::ID>();
  auto const& idB = b.getColumn<tags::ID>();
  auto const& parentA = a.getColumn<tags::QualityFactor>();
  auto const& parentB = b.getColumn<tags::QualityFactor>();
  for (std::size_t r = 0; r < a.size(); ++r) {
    ASSERT_EQ(relative(idA[r], serial.idBase), relative(idB[r], parallel.idBase)) << what << ": row " << r;
    ASSERT_EQ(relative(parentA[r], serial.idBase), relative(parentB[r], parallel.idBase)) << what << ": row " << r;
    ASSERT_EQ(a.getColumn<tags::Peaklist>()[r], b.getColumn<tags::Peaklist>()[r]) << what << ": row " << r;
    ASSERT_EQ(a.getColumn<tags::MZ>()[r], b.getColumn<tags::MZ>()[r]) << what << ": row " << r;
    ASSERT_EQ(a.getColumn<tags::RT>()[r], b.getColumn<tags::RT>()[r]) << what << ": row " << r;
    ASSERT_EQ(a.getColumn<tags::Mobility>()[r], b.getColumn<tags::Mobility>()[r]) << what << ": row " << r;
    ASSERT_EQ(a.getColumn<tags::Intensity>()[r], b.getColumn<tags::Intensity>()[r]) << what << ": row " << r;
  }
  EXPECT_EQ(serial.noise, parallel.noise) << what;
}

TEST(ParallelBatches, RowsIdsAndPeaksEqualTheOneThreadRun) {
  Steps const cases[] = {
      {"plain", false, false, false},
      {"plain without the m/z population steps", false, false, false, false},
      {"segmentation", true, false, false},
      {"splitting", false, true, false},
      {"segmentation and splitting", true, true, false},
      {"segmentation and splitting with the noise-derived delta", true, true, true},
  };
  // Small batches: many of them close while the frames stream in, so that conversions overlap
  // the insertion and one another's preparation.
  constexpr std::size_t batch = 64;
  for (Steps const& steps : cases) {
    Outcome const serial = runIn(1, steps, batch);
    Outcome const parallel = runIn(8, steps, batch);
    EXPECT_EQ(serial.framesSplit, 0u) << steps.what;
    EXPECT_GT(parallel.framesSplit, 0u) << steps.what << ": the frames were not inserted concurrently";
    ASSERT_GT(serial.rows.size(), 10 * batch) << steps.what << ": too few batches";
    if (steps.segmentation) {
      EXPECT_GT(serial.noise, 0u) << steps.what;
    }
    if (steps.segmentation) {
      // Every row is a new cluster drawn in the batch steps, with a parent.
      for (std::int64_t const parent : serial.rows.getColumn<tags::QualityFactor>()) ASSERT_GE(parent, 0) << steps.what;
    }
    expectSameRows(serial, parallel, steps.what);
  }
}

TEST(ParallelBatches, BatchesClosedByTheirPeakCountGiveTheRowsOfTheClusterCountedOnes) {
  // A cluster bound no batch reaches: the peak bound alone closes them, from one cluster each
  // (1 peak) through a few dozen to the default (one batch at the end here).
  constexpr std::size_t never = std::size_t{1} << 40;
  Steps const plain{"plain without the m/z population steps", false, false, false, false};
  Outcome const serial = runIn(1, plain, 64);
  for (std::size_t const peaks : {std::size_t{1}, std::size_t{2000}, std::size_t{0}}) {
    std::string const what = std::string("batches of ") + (peaks > 0 ? std::to_string(peaks) : "the default") + " peaks";
    expectSameRows(serial, runIn(8, plain, never, peaks), what);
    expectSameRows(serial, runIn(1, plain, never, peaks), what + " on one thread");
  }
}

TEST(ParallelBatches, SegmentingOrSplittingRunsCloseTheirBatchesAtTheClusterCountAlone) {
  // Their batch steps draw ids: a peak bound that closed batches elsewhere would renumber the
  // rows. With it at 1 peak the rows are those of the batches of 64 clusters.
  // The m/z population steps draw ids too, but they keep the peak bound: their rows depend on
  // where the batches close, which the bounds fix, and the peak bound keeps the closed clusters
  // waiting for a batch small on acquisitions whose clusters hold many peaks.
  for (Steps const& steps : {Steps{"segmentation", true, false, false, false}, Steps{"splitting", false, true, false, false}}) {
    Outcome const counted = runIn(8, steps, 64);
    expectSameRows(counted, runIn(8, steps, 64, 1), steps.what);
    expectSameRows(counted, runIn(1, steps, 64, 1), std::string(steps.what) + " on one thread");
  }
}

TEST(ParallelBatches, BatchesStagedOverManyFramesKeepTheIdsOfTheOneThreadRun) {
  // Batches whose steps run beside the insertion for several frames: clusters open and close
  // (and wait for the next batch) meanwhile, their ids drawn while the batch's pieces were not
  // yet counted.
  Steps const plain{"plain", false, false, false};
  for (std::size_t const batch : {std::size_t{300}, std::size_t{500}}) {
    std::string const what = "batches of " + std::to_string(batch) + " clusters";
    Outcome const serial = runIn(1, plain, batch);
    ASSERT_GT(serial.rows.size(), 3 * batch) << what << ": too few batches";
    expectSameRows(serial, runIn(8, plain, batch), what);
  }
}

TEST(ParallelBatches, ResultsDoNotDependOnTheThreadCountOrTheBodysEarlierRuns) {
  Steps const both{"segmentation and splitting", true, true, false};
  Outcome const serial = runIn(1, both, 100);
  expectSameRows(serial, runIn(2, both, 100), "2 threads");
  expectSameRows(serial, runIn(16, both, 100), "16 threads");

  // One body, two runs: the second starts from a clean state (no rows, batch or count left over).
  auto params = definition(5);
  params->setParameterValue("dbscanSegmentation", true);
  params->setParameterValue("doSplitting", true);
  params->setParameterValue("minClusterSizeSplitting", 3);
  Body body;
  body.setParameters(*params);
  body.setConvertBatch(100);
  tbb::task_arena(8).execute([&] {
    for (int run = 0; run < 2; ++run) {
      Outcome again;
      again.idBase = static_cast<std::int64_t>(TimsCluster::getIdCounter().load());
      body.processMain(generatedTable(), nullptr, again.rows);
      again.noise = body.dbscanNoisePeaks();
      expectSameRows(serial, again, "run " + std::to_string(run) + " of one body");
    }
  });
}

}  // namespace
}  // namespace qarn::algorithm::timsclustering
