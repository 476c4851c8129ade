// The string-cluster builders: splitting and smoothing of LC-MS clusters, the per-frame reduction
// of ion-mobility clusters, the component rows, the consumed input and cancellation.
#include <cluster-deisotoping/cancel_requested.hpp>
#include <cluster-deisotoping/input/box_tree_ahead.hpp>
#include <cluster-deisotoping/input/cluster_index.hpp>
#include <cluster-deisotoping/string/string_cluster.hpp>
#include <cluster-deisotoping/string/string_cluster_builder.hpp>
#include <cluster-deisotoping/trace/gaussian_filter.hpp>

#include <lcms-cluster-splitting/minmax-cluster-splitting.hpp>
#include <mavo/nodes/processing_event.hpp>

#include "input_test_support.hpp"
#include "parameter_test_support.hpp"

#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

namespace qarn::algorithm::cluster_deisotoping {
namespace {

using test::LcmsPeak;
using test::messageOf;
using test::TimsPeak;

// Parameters for string clusters; tests that need smoothing set the sigmas on the result. With a
// delta factor of zero the noise-based split delta is zero too, so the height ratio and the
// minimum size decide about a split, whatever the other traces of the run look like.
ClusterProcessingParams splitting(double factor = 1.3, std::uint64_t minSize = 2, double deltaFactor = 0.0) {
  ClusterProcessingParams params;
  params.timsRasterClusters = false;
  params.stringSplit.clusteringSplitFactor = factor;
  params.stringSplit.minClusterSize = minSize;
  params.stringSplit.splitDeltaFactor = deltaFactor;
  return params;
}

// Output and input of one builder call, kept together. The clusters refer to rows of the component
// table, so the table is held by shared pointer and stays the same object when the run is returned
// by value. The input table stays here as well because tests check what the builder leaves in it.
struct LcmsRun {
  boost::shared_ptr<LcmsComponentTable> components = boost::make_shared<LcmsComponentTable>();
  OwnedClusters clusters;
  LcmsConvertedClusterTable table;

  // The cast throws bad_cast if the builder made another kind of cluster, and at() throws on an
  // index past the end, so a wrong or missing cluster ends the test with an exception.
  StringCluster<Cluster3D> const& operator[](std::size_t i) const {
    return dynamic_cast<StringCluster<Cluster3D> const&>(*clusters.at(i));
  }
  /// The intensities of each cluster's samples.
  std::vector<std::vector<float>> intensities() const {
    std::vector<std::vector<float>> out;
    // Each sample range is copied into a vector, so a whole run compares with == against literal
    // values, in cluster order.
    for (auto const& c : clusters) out.emplace_back(c->getRangeIntens().begin(), c->getRangeIntens().end());
    return out;
  }
};

// Converts the peaks, builds the clusters and returns both. An exception from the builder takes
// the partial result with it, so the cancellation tests call createStringClusters on a run of
// their own.
LcmsRun runLcms(std::vector<std::vector<LcmsPeak>> const& peaks, ClusterProcessingParams const& params,
                qarn::mavo::IAlgorithmCallback const* callback = nullptr) {
  LcmsRun run;
  run.table = test::lcmsConverted(peaks);
  createStringClusters(run.table, run.clusters, run.components, params, callback);
  return run;
}

// --- splitting --------------------------------------------------------------------------------

TEST(SplitClusters, OnlyQualifyingValleysSplitAndASplitOpensTheNextPart) {
  struct Case {
    char const* name;
    std::vector<float> y;
    double factor;
    std::uint64_t minSize;
    std::vector<std::size_t> partSizes;
  };
  // A valley qualifies when the peaks beside it exceed it by more than the factor. The valley of
  // 80 between two peaks of 100 gives 100 / 80 = 1.25: below 1.3, so nine samples stay together,
  // but above 1.2, so they split. In the second case the valley of 12 has the neighbours 40 and 60
  // and goes left, which makes 5 + 4 instead of 4 + 5. A minimum size of 10 keeps a trace of nine
  // samples whole at any depth.
  Case const cases[] = {
      // The valley sample goes with its lower neighbour: here both are equal, so it opens the
      // right part.
      {"symmetric", {10, 50, 100, 50, 10, 50, 100, 50, 10}, 1.3, 2, {4, 5}},
      {"lower left neighbour", {10, 50, 100, 40, 12, 60, 100, 50, 10}, 1.3, 2, {5, 4}},
      {"too shallow for the factor", {10, 50, 100, 90, 80, 90, 100, 50, 10}, 1.3, 2, {9}},
      {"deep enough for a smaller factor", {10, 50, 100, 90, 80, 90, 100, 50, 10}, 1.2, 2, {4, 5}},
      {"shorter than the minimum size", {10, 50, 100, 50, 10, 50, 100, 50, 10}, 1.3, 10, {9}},
      {"one maximum", {10, 50, 100, 50, 10}, 1.3, 2, {5}},
      // Flat valleys split at their middle sample, rounded down (2 of 2..3, 5 of 5..6).
      {"three humps with flat valleys", {5, 80, 5, 5, 90, 5, 5, 70, 5}, 1.3, 2, {2, 3, 4}},
  };
  for (Case const& c : cases) {
    std::vector<LcmsPeak> const peaks = test::lcmsTrace(c.y, 400.0, 1.0f);
    LcmsPeakList const list = test::lcmsPeakList(peaks);
    std::vector<LcmsPeakList> parts;
    StringSplitParams split;
    split.clusteringSplitFactor = c.factor;
    split.minClusterSize = c.minSize;
    splitClusters(list, parts, split, 0.0);
    std::vector<std::size_t> sizes;
    // The row counter runs on across the parts instead of restarting, so a sample lost or repeated
    // at a split would shift the comparisons after it. The size check at the end catches samples
    // missing from the tail.
    std::size_t row = 0;
    for (LcmsPeakList const& part : parts) {
      sizes.push_back(part.size());
      // Every part is a stretch of consecutive rows with all three columns.
      for (std::size_t i = 0; i < part.size(); ++i, ++row) {
        EXPECT_EQ(part.getColumn<tags::RT>()[i], list.getColumn<tags::RT>()[row]) << c.name;
        EXPECT_EQ(part.getColumn<tags::MZ>()[i], 400.0) << c.name;
        EXPECT_EQ(part.getColumn<tags::Intensity>()[i], c.y[row]) << c.name;
      }
    }
    EXPECT_EQ(sizes, c.partSizes) << c.name;
  }
}

TEST(LcmsStringClusters, TheNoiseModelSetsHowDeepAValleyMustBe) {
  // A noisy long trace gives the noise model; two traces with valleys 40 and 80 deep follow.
  std::vector<float> noise;
  // The term (i * 37) % 11 gives a fixed, scattered pattern between 100 and 150, so the noise
  // estimate is the same in each run. These dips can themselves exceed the ratio of 1.3 and split
  // the noise trace, which is why partsOf counts only the clusters of the other two traces.
  for (int i = 0; i < 60; ++i) noise.push_back(100.0f + float((i * 37) % 11) * 5.0f);
  std::vector<float> const shallow = {10, 50, 100, 60, 100, 50, 10};  // 100 / 60 > 1.3, depth 40
  std::vector<float> const deep = {10, 50, 100, 20, 100, 50, 10};     // depth 80

  std::vector<std::vector<float>> const profiles = {noise, shallow, deep};
  // The estimate is taken from the same three profiles that partsOf hands to the builder below.
  // Changing one of these places without the other would detach the delta factor from the noise
  // the builder sees.
  double const s = calcNoiseModelParam(profiles);
  // The value is a divisor in the next step; zero would make the delta factor infinite.
  ASSERT_GT(s, 0.0);
  // The delta factor that puts the split delta at 60, between the two depths.
  double const F = 1.3;
  // Solves delta = 2 * s² * d² * (F + 1) / (F - 1) for d with delta = 60. For F = 1.3 the last
  // quotient is 2.3 / 0.3, about 7.67. The assertion that follows puts d back into
  // splitDeltaFromNoiseModel, so a change of that formula shows up there and not as a puzzling
  // part count.
  double const d = std::sqrt(60.0 / (2 * s * s * (F + 1) / (F - 1)));
  ASSERT_NEAR(splitDeltaFromNoiseModel(s, d, F), 60.0, 1e-9);

  // Runs the builder on all three traces and returns the number of parts of the shallow and of the
  // deep one.
  auto const partsOf = [&](double deltaFactor) {
    LcmsRun const run = runLcms({test::lcmsTrace(noise, 300.0), test::lcmsTrace(shallow, 400.0),
                                 test::lcmsTrace(deep, 500.0)},
                                splitting(F, 2, deltaFactor));
    std::size_t shallowParts = 0, deepParts = 0;
    for (auto const& c : run.clusters) {
      // The m/z is constant along a trace, so the centroid tells which trace a part came from;
      // each match adds one.
      shallowParts += c->getMzCentroid() == 400.0;
      deepParts += c->getMzCentroid() == 500.0;
    }
    return std::pair(shallowParts, deepParts);
  };
  // Without a delta both valleys pass on their ratio alone, 100 / 60 and 100 / 20. With the delta
  // at 60 the shallow valley fails with its depth of 40, while the deep one passes with 80.
  EXPECT_EQ(partsOf(0.0), std::pair(std::size_t{2}, std::size_t{2}));
  EXPECT_EQ(partsOf(d), std::pair(std::size_t{1}, std::size_t{2}));
}

// --- the LC-MS builder ------------------------------------------------------------------------

TEST(LcmsStringClusters, PartsBecomeNumberedClustersAndTheInputIsConsumed) {
  std::vector<float> const twoHumps = {10, 50, 100, 50, 10, 50, 100, 50, 10};
  std::vector<float> const oneHump = {5, 20, 8};
  // The traces start at retention times 1 and 20, with an empty list between them.
  LcmsRun const run = runLcms({test::lcmsTrace(twoHumps, 400.0, 1.0f), {}, test::lcmsTrace(oneHump, 600.0, 20.0f)},
                              splitting());

  // The empty row makes no cluster and does not advance the numbering.
  ASSERT_EQ(run.clusters.size(), 3u);
  ASSERT_EQ(run.components->size(), 3u);
  // List 0 takes the numbers 0 and 1 and the empty list takes none, so the last trace gets 2. ID,
  // row index and position in the cluster vector have to agree, and each handle must point into
  // the very table that was passed in.
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(run.components->getRow(i).get<tags::ID>(), i);
    EXPECT_EQ(run[i].componentRow().getIndex(), i);
    EXPECT_EQ(run[i].componentRow().getTable(), run.components);
  }
  EXPECT_EQ(run.intensities(), (std::vector<std::vector<float>>{{10, 50, 100, 50}, {10, 50, 100, 50, 10}, {5, 20, 8}}));

  // Second part of the first cluster: retention times 5 ... 9, apex at 7.
  auto const& row = run.components->getRow(1);
  EXPECT_EQ(row.get<tags::MZ>(), 400.0);
  EXPECT_EQ(row.get<tags::RT>(), 7.0f);
  EXPECT_EQ(row.get<tags::Intensity>(), 100.0f);
  EXPECT_EQ(row.get<tags::PeakInterval<tags::RT>>(), (ClosedInterval<float>{5, 9}));
  EXPECT_EQ(row.get<tags::PeakInterval<tags::MZ>>(), (ClosedInterval<double>{400, 400}));
  EXPECT_EQ(row.get<tags::Peaklist>().size(), 5u);
  // Without smoothing the samples are those in the component row, so the cluster holds none
  // itself.
  EXPECT_FALSE(run[1].hasOwnSamples());
  // The apex index counts from the start of the part: sample 2 here is sample 6 of the input
  // trace.
  EXPECT_EQ(run[1].apexIndex(), 2u);
  EXPECT_EQ(run[1].maxPeakIntensity(), 100.0f);

  // Every peak list of the input is left empty.
  ASSERT_EQ(run.table.size(), 3u);
  for (LcmsPeakList const& peaks : run.table.getColumn<tags::Peaklist>()) {
    EXPECT_TRUE(peaks.empty());
    EXPECT_TRUE(peaks.getColumn<tags::RT>().empty());
  }
}

TEST(LcmsStringClusters, ManyListsKeepTheirOrderAndNumberingWhateverTheirSplits) {
  // More lists than are split at once, every third one in two parts and every seventh empty:
  // the clusters follow the lists, parts in their order, numbered without gaps.
  std::vector<float> const twoHumps = {10, 50, 100, 50, 10, 50, 100, 50, 10};
  std::vector<float> const oneHump = {5, 20, 8};
  std::vector<std::vector<LcmsPeak>> lists;
  std::vector<double> expectedMz;
  // The empty case is tested first, so a multiple of 21 gives no cluster although it is also a
  // multiple of 3. That leaves 7714 lists with peaks, 2571 of them in two parts, and 10285
  // clusters in all.
  for (int k = 0; k < 9000; ++k) {
    // Each list has its own m/z, which identifies the list behind a cluster later on.
    double const mz = 300.0 + 0.01 * k;
    if (k % 7 == 0) {
      lists.emplace_back();
      continue;
    }
    bool const two = k % 3 == 0;
    lists.push_back(test::lcmsTrace(two ? twoHumps : oneHump, mz, 1.0f));
    // Appends the m/z once per expected part; the count and the value differ in type, so this is
    // the overload that repeats a value and not the one for an iterator range.
    expectedMz.insert(expectedMz.end(), two ? 2 : 1, mz);
  }
  LcmsRun const run = runLcms(lists, splitting());
  ASSERT_EQ(run.clusters.size(), expectedMz.size());
  ASSERT_EQ(run.components->size(), expectedMz.size());
  for (std::size_t i = 0; i < expectedMz.size(); ++i) {
    ASSERT_EQ(run.components->getRow(i).get<tags::ID>(), i);
    // The lower bound of the interval is an unchanged copy of the input m/z and compares exactly;
    // a weighted centroid could differ in the last bits.
    ASSERT_EQ(run.components->getRow(i).get<tags::PeakInterval<tags::MZ>>().lower, expectedMz[i]) << i;
    ASSERT_EQ(run[i].componentRow().getIndex(), i);
  }
}

TEST(LcmsStringClusters, CentroidAndApexOfTheRawPartWithoutSmoothing) {
  // The m/z varies from sample to sample, so centroid and apex m/z differ: the weighted mean is
  // 400 + (6 + 12 + 2) / 90, about 400.222. The two samples of 30 are neighbours with no valley
  // between them, so the trace stays whole.
  std::vector<LcmsPeak> const peaks = {{1, 400.0, 10}, {2, 400.2, 30}, {3, 400.4, 30}, {4, 400.1, 20}};
  LcmsRun const run = runLcms({peaks}, splitting());
  auto const& row = run.components->getRow(0);
  EXPECT_DOUBLE_EQ(row.get<tags::MZ>(), (10 * 400.0 + 30 * 400.2 + 30 * 400.4 + 20 * 400.1) / 90.0);
  EXPECT_EQ(row.get<tags::RT>(), 2.0f);  // the first of equal maxima
  EXPECT_EQ(run[0].apexIndex(), 1u);
  EXPECT_EQ(run[0].getIntervalMz(false), (ClosedInterval<double>{400.0, 400.4}));
}

TEST(LcmsStringClusters, SmoothedClustersKeepTheirOwnSamplesAndTheRawPartInTheRow) {
  std::vector<LcmsPeak> const peaks = {{1, 400.0, 10}, {2, 400.2, 80}, {3, 400.4, 20}, {4, 400.1, 60}, {5, 400.3, 10}};
  LcmsPeakList const raw = test::lcmsPeakList(peaks);

  // The valley of 20 between 80 and 60 would qualify for a split at 1.3; the minimum size of 1000
  // keeps the five samples together.
  ClusterProcessingParams params = splitting(1.3, 1000);
  params.smoothTraceSigma = 1.0f;
  // Intensity and m/z have separate sigmas; different values here reveal a mix-up of the two.
  params.smoothTraceSigmaMz = 0.5f;
  LcmsRun const run = runLcms({peaks}, params);
  ASSERT_EQ(run.clusters.size(), 1u);
  StringCluster<Cluster3D> const& s = run[0];
  EXPECT_TRUE(s.hasOwnSamples());

  // The expected columns come from the same filter the builder uses. The test therefore checks
  // which column gets which sigma and where the result goes, not the filter's own numbers.
  std::vector<float> const smoothI = getFilteredVector(raw.getColumn<tags::Intensity>(), 1.0f);
  std::vector<double> const smoothMz = getFilteredVector(raw.getColumn<tags::MZ>(), 0.5);
  EXPECT_EQ(std::vector<float>(s.getRangeIntens().begin(), s.getRangeIntens().end()), smoothI);
  EXPECT_EQ(std::vector<double>(s.getRangeMz().begin(), s.getRangeMz().end()), smoothMz);
  // Retention times pass through unfiltered.
  EXPECT_EQ(filterPeaks(raw, params), (LcmsPeakList(raw.getColumn<tags::RT>(), smoothMz, smoothI)));

  // The apex is looked up in the smoothed intensities, and max_element returns the first of equal
  // maxima, like the builder.
  std::size_t const a = static_cast<std::size_t>(std::max_element(smoothI.begin(), smoothI.end()) - smoothI.begin());
  double weighted = 0, total = 0;
  for (std::size_t i = 0; i < smoothI.size(); ++i) {
    weighted += double(smoothI[i]) * smoothMz[i];
    total += smoothI[i];
  }
  auto const& row = run.components->getRow(0);
  EXPECT_EQ(row.get<tags::MZ>(), weighted / total);
  // The retention times start at 1 in steps of 1, so sample a lies at a + 1.
  EXPECT_EQ(row.get<tags::RT>(), float(a + 1));
  EXPECT_EQ(row.get<tags::Intensity>(), smoothI[a]);
  EXPECT_EQ(s.getApexIntensity(), smoothI[a]);
  // Raw and smoothed values live side by side: the largest peak, the row's m/z interval and its
  // peak list describe the raw part, while centroid, apex and the cluster's own m/z extent
  // describe the smoothed samples.
  EXPECT_EQ(s.maxPeakIntensity(), 80.0f);  // of the raw peaks
  EXPECT_EQ(row.get<tags::PeakInterval<tags::MZ>>(), (ClosedInterval<double>{400.0, 400.4}));  // raw
  auto const [lo, hi] = std::minmax_element(smoothMz.begin(), smoothMz.end());
  EXPECT_EQ(s.getIntervalMz(false), (ClosedInterval<double>{*lo, *hi}));                       // smoothed
  EXPECT_EQ(row.get<tags::Peaklist>(), raw);

  // Smoothing only the m/z still gives the cluster samples of its own, intensities unchanged.
  params.smoothTraceSigma = 0.0f;
  // A sigma of zero switches off the filter for that column only.
  LcmsRun const mzOnly = runLcms({peaks}, params);
  EXPECT_TRUE(mzOnly[0].hasOwnSamples());
  EXPECT_EQ(mzOnly.intensities()[0], raw.getColumn<tags::Intensity>());
}

TEST(LcmsStringClusters, CancellationKeepsTheClustersMadeSoFar) {
  // The callback lets one poll pass and cancels on the second. The builder polls before each list,
  // so the first list is finished and the second is not started. Clusters and rows are written
  // through references, which is why they outlast the exception.
  test::CountdownCallback const callback(1);
  LcmsRun run;
  run.table = test::lcmsConverted({test::lcmsTrace({1, 5, 1}, 400.0), test::lcmsTrace({1, 5, 1}, 500.0)});
  EXPECT_THROW(createStringClusters(run.table, run.clusters, run.components, splitting(), &callback), CancelRequested);
  EXPECT_EQ(callback.polls(), 2u);
  EXPECT_EQ(run.clusters.size(), 1u);
  EXPECT_EQ(run.components->size(), 1u);
}

TEST(LcmsStringClusters, ListsOfSeveralBlocksKeepTheirOrderAndHandTheirBoxesOverInClusterOrder) {
  // More lists than one block splits at once; every third one is split in two.
  constexpr int kLists = 9000;
  std::vector<std::vector<LcmsPeak>> peaks;
  std::vector<double> expectedMz;  // the m/z of each cluster, in list order
  for (int i = 0; i < kLists; ++i) {
    // The rising m/z tells the lists apart, and the start time, which repeats every 50 lists,
    // spreads the boxes in the other dimension.
    double const mz = 300.0 + 0.01 * double(i);
    bool const split = i % 3 == 0;
    peaks.push_back(test::lcmsTrace(split ? std::vector<float>{10, 50, 100, 50, 10, 50, 100, 50, 10}
                                          : std::vector<float>{10, 50, 100, 50, 10},
                                    mz, float(i % 50)));
    expectedMz.insert(expectedMz.end(), split ? 2 : 1, mz);
  }
  struct Case {
    char const* name;
    std::size_t pollsBeforeCancel;
    std::size_t lists;  // lists whose clusters are made
  };
  // The first limit is the largest size_t and is not reached. The second lets 8200 polls pass, one
  // for each list, so 8200 lists are complete when the builder stops.
  Case const cases[] = {{"all", std::size_t(-1), kLists}, {"cancelled in the third block", 8200, 8200}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    test::CountdownCallback const callback(c.pollsBeforeCancel);
    LcmsRun run;
    run.table = test::lcmsConverted(peaks);
    BoxTreeAhead boxes;
    bool cancelled = false;
    try {
      createStringClusters(run.table, run.clusters, run.components, splitting(), &callback, &boxes);
    } catch (CancelRequested const&) {
      cancelled = true;
    }
    EXPECT_EQ(cancelled, c.lists < kLists);
    // One cluster per list and one more for every third, rounded up since list 0 is split: 9000 +
    // 3000 = 12000, or 8200 + 2734 = 10934 after the cancellation.
    std::size_t const made = c.lists + (c.lists + 2) / 3;
    ASSERT_EQ(run.clusters.size(), made);
    ASSERT_EQ(run.components->size(), made);
    for (std::size_t k = 0; k < made; ++k) {
      ASSERT_EQ(run[k].componentRow().getIndex(), k);
      ASSERT_EQ(run.components->getRow(k).get<tags::ID>(), k);
      ASSERT_EQ(run[k].getIntervalMz(false).lower, expectedMz[k]) << k;
    }
    // The index works on plain pointers into run.clusters, so the run has to outlive it.
    std::vector<PeakCluster*> pointers;
    for (auto const& cluster : run.clusters) pointers.push_back(cluster.get());
    ClusterIndex<Cluster3D> built;
    // The reference tree is built afterwards from the finished clusters. The boxes collected
    // during the build must give the same entry order, also when the build was cancelled halfway.
    built.buildBoxTree(pointers, nullptr);
    // The size is read before take() hands the tree over.
    ASSERT_EQ(boxes.size(), made);
    BoxTreeAhead::tree_type const ahead = boxes.take();
    std::vector<std::uint64_t> aheadOrder, builtOrder;
    for (auto const& entry : ahead.entries()) aheadOrder.push_back(entry.second);
    for (auto const& entry : built.boxTree()->entries()) builtOrder.push_back(entry.second);
    EXPECT_EQ(aheadOrder, builtOrder);
  }
}

// --- the ion-mobility builder -----------------------------------------------------------------

struct Reduced {
  StoreTable string;
  // The raw intervals span the input peaks, the string intervals the one sample per frame.
  ClosedInterval<float> rtRaw, mobRaw, mobString;
  ClosedInterval<double> mzRaw, mzString;
  // No intensity used here is negative, so a remaining -1 shows that the value was not written.
  float maxPeak = -1;
};

// Wraps the six output parameters of reduceToString. The three float intervals have the same type,
// so swapping them here would still compile.
Reduced reduce(std::vector<TimsPeak> const& peaks, ClusterProcessingParams const& params) {
  Reduced r;
  r.string = reduceToString(test::storeTable(peaks), params, r.rtRaw, r.mobRaw, r.mzRaw, r.mobString, r.mzString,
                            r.maxPeak);
  return r;
}

TEST(ReduceToString, OneSamplePerFrameByCentroidOrByMaximum) {
  // Peaks with the same retention time form a frame. In the second one the weights 30, 30 and 20
  // make the intensity 2200 / 80 = 27.5.
  std::vector<TimsPeak> const peaks = {
      {1, 1.0f, 500.0, 10}, {1, 0.875f, 500.2, 30},                          // one frame
      {2, 1.0f, 500.0, 30}, {2, 0.9375f, 500.1, 30}, {2, 0.75f, 500.2, 20},  // equal maxima
  };
  ClusterProcessingParams params = splitting();
  Reduced const centroid = reduce(peaks, params);
  ASSERT_EQ(centroid.string.size(), 2u);
  EXPECT_EQ(centroid.string.getColumn<tags::RT>(), (std::vector<float>{1, 2}));
  // Mobilities and intensities are binary fractions and compare exactly; values such as 500.2 are
  // not, so the m/z needs a tolerance.
  EXPECT_EQ(centroid.string.getColumn<tags::Mobility>()[0], 0.90625f);  // (10 * 1 + 30 * 0.875) / 40
  EXPECT_NEAR(centroid.string.getColumn<tags::MZ>()[0], 500.15, 1e-9);
  EXPECT_EQ(centroid.string.getColumn<tags::Intensity>()[0], 25.0f);    // (10² + 30²) / 40
  EXPECT_FLOAT_EQ(centroid.string.getColumn<tags::Intensity>()[1], (900.0f + 900.0f + 400.0f) / 80.0f);

  // Switches m/z and intensity to those of the strongest peak in the frame, while the mobility
  // stays the weighted mean. On a tie the later peak wins, unlike the apex of a trace, where the
  // first does.
  params.timsStringCentroid = false;
  Reduced const maximum = reduce(peaks, params);
  EXPECT_EQ(maximum.string.getColumn<tags::MZ>(), (std::vector<double>{500.2, 500.1}));  // the later of equal maxima
  EXPECT_EQ(maximum.string.getColumn<tags::Intensity>(), (std::vector<float>{30, 30}));
  EXPECT_EQ(maximum.string.getColumn<tags::Mobility>(), centroid.string.getColumn<tags::Mobility>());  // weighted
}

TEST(ReduceToString, RawIntervalsSampleExtentsAndSmoothing) {
  // Within a frame the raw mobility extent takes the first peak's mobility as upper and the
  // last peak's as lower bound, whatever lies in between.
  std::vector<TimsPeak> const peaks = {
      {1, 1.0f, 500.0, 10}, {1, 1.25f, 500.4, 10}, {1, 0.5f, 499.8, 20},
      {2, 0.875f, 500.1, 40},
      {3, 0.75f, 500.2, 10}, {3, 0.625f, 500.0, 10},
  };
  ClusterProcessingParams params = splitting();
  Reduced const r = reduce(peaks, params);
  EXPECT_EQ(r.rtRaw, (ClosedInterval<float>{1, 3}));
  // The 1.25 in the middle of the first frame does not count: the bounds come from its first peak,
  // 1.0, and its last, 0.5. The m/z interval below does cover all peaks.
  EXPECT_EQ(r.mobRaw, (ClosedInterval<float>{0.5f, 1.0f}));
  EXPECT_EQ(r.mzRaw, (ClosedInterval<double>{499.8, 500.4}));
  EXPECT_EQ(r.maxPeak, 40.0f);
  auto const& mob = r.string.getColumn<tags::Mobility>();
  // The samples have the mobilities 0.8125, 0.875 and 0.6875, so the interval is narrower than the
  // raw one on both sides.
  EXPECT_EQ(r.mobString, (ClosedInterval<float>{*std::min_element(mob.begin(), mob.end()), 0.875f}));
  auto const& mz = r.string.getColumn<tags::MZ>();
  EXPECT_EQ(r.mzString, (ClosedInterval<double>{*std::min_element(mz.begin(), mz.end()), *std::max_element(mz.begin(), mz.end())}));

  // Smoothing changes the m/z and intensity columns but not the sample extents.
  params.smoothTraceSigma = 1.0f;
  params.smoothTraceSigmaMz = 1.0f;
  Reduced const smoothed = reduce(peaks, params);
  EXPECT_EQ(smoothed.string.getColumn<tags::Intensity>(), getFilteredVector(r.string.getColumn<tags::Intensity>(), 1.0f));
  EXPECT_EQ(smoothed.string.getColumn<tags::MZ>(), getFilteredVector(r.string.getColumn<tags::MZ>(), 1.0));
  EXPECT_EQ(smoothed.string.getColumn<tags::Mobility>(), mob);
  // For ion mobility the string extents are those before smoothing, so they need not enclose the
  // smoothed m/z exactly. The LC-MS clusters above report the smoothed extent instead.
  EXPECT_EQ(smoothed.mzString, r.mzString);
  EXPECT_EQ(smoothed.mobString, r.mobString);

  EXPECT_EQ(messageOf<std::logic_error>([&] { reduce({}, params); }), "in reduceToString: peaks empty");
}

// Counterpart of LcmsRun for ion-mobility clusters.
struct TimsRun {
  boost::shared_ptr<TimsComponentTable> components = boost::make_shared<TimsComponentTable>();
  OwnedClusters clusters;
  TimsConvertedClusterTable table;
};

// The flat store is optional: a null pointer builds the same clusters without storing the raw
// peaks.
TimsRun runTims(std::vector<std::vector<TimsPeak>> const& peaks, std::shared_ptr<FlatClusterContainer> const& flat,
                qarn::mavo::IAlgorithmCallback const* callback = nullptr) {
  TimsRun run;
  run.table = test::timsConverted(peaks);
  createStringClusters(run.table, run.clusters, flat, run.components, splitting(), callback);
  return run;
}

TEST(TimsStringClusters, ComponentRowsRawPeaksInTheFlatStoreAndTheReleasedInput) {
  // The first frame reduces to m/z 500.15 with intensity 25, the second to its only peak, 500.1
  // with 40. The centroid of the row weights these two samples, not the three raw peaks, and the
  // apex is the second frame.
  std::vector<TimsPeak> const first = {{1, 1.0f, 500.0, 10}, {1, 0.875f, 500.2, 30}, {2, 0.75f, 500.1, 40}};
  std::vector<TimsPeak> const second = {{5, 1.0f, 600.0, 7}};
  auto flat = std::make_shared<FlatClusterContainer>();
  TimsRun const run = runTims({first, {}, second}, flat);

  ASSERT_EQ(run.clusters.size(), 2u);
  ASSERT_EQ(run.components->size(), 2u);
  auto const& row = run.components->getRow(0);
  EXPECT_EQ(row.get<tags::ID>(), 0u);
  EXPECT_NEAR(row.get<tags::MZ>(), (25 * 500.15 + 40 * 500.1) / 65, 1e-9);
  EXPECT_EQ(row.get<tags::RT>(), 2.0f);
  EXPECT_EQ(row.get<tags::Mobility>(), 0.75f);
  EXPECT_EQ(row.get<tags::Intensity>(), 40.0f);
  EXPECT_EQ(row.get<tags::PeakInterval<tags::MZ>>(), (ClosedInterval<double>{500.0, 500.2}));
  EXPECT_EQ(row.get<tags::PeakInterval<tags::RT>>(), (ClosedInterval<float>{1, 2}));
  EXPECT_EQ(row.get<tags::PeakInterval<tags::Mobility>>(), (ClosedInterval<float>{0.75f, 1.0f}));
  EXPECT_EQ(run.components->getRow(1).get<tags::ID>(), 1u);  // the empty row was skipped

  // The flat store holds the raw peaks of every non-empty row, in order.
  ASSERT_EQ(flat->size(), 2u);
  // Store entries are numbered like the clusters, without a gap for the empty row, so entry 1
  // belongs to the third input row.
  EXPECT_EQ(flat->numPeaks(0), 3u);
  EXPECT_EQ(flat->numPeaks(1), 1u);
  FlatClusterContainer expected;
  expected.append(test::storeTable(first));
  expected.append(test::storeTable(second));
  // Comparing with the hash of a store filled by hand covers contents and order in one step.
  EXPECT_EQ(flat->hash(), expected.hash());

  for (StoreTable const& peaks : run.table.getColumn<tags::Peaklist>()) {
    EXPECT_TRUE(peaks.empty());
    // A capacity of zero means that the memory itself was given back, not just the elements
    // cleared.
    EXPECT_EQ(peaks.getColumn<tags::MZ>().capacity(), 0u);
  }

  // Without a flat store nothing is kept.
  TimsRun const plain = runTims({first}, nullptr);
  EXPECT_EQ(plain.clusters.size(), 1u);
}

TEST(TimsStringClusters, UnsortedPeaksRaiseTheirOrderEvent) {
  struct Case {
    std::vector<TimsPeak> peaks;
    char const* event;
  };
  // Retention times must not fall, mobilities must not rise within a frame, and two frames 0.0005
  // apart are too close. Each case breaks one of these rules.
  Case const cases[] = {
      {{{2, 1.0f, 500, 1}, {1, 1.0f, 500, 1}}, "wrongRtOrder"},
      {{{1, 0.5f, 500, 1}, {1, 0.75f, 500, 1}}, "wrongMobilityOrder"},
      {{{1, 1.0f, 500, 1}, {1.0005f, 1.0f, 500, 1}}, "smallRtDelta"},
  };
  for (Case const& c : cases) {
    auto flat = std::make_shared<FlatClusterContainer>();
    TimsRun run;
    // A valid row comes first, so the test also shows what an event leaves behind.
    run.table = test::timsConverted({{{0.5f, 1.0f, 400, 5}}, c.peaks});
    try {
      createStringClusters(run.table, run.clusters, flat, run.components, splitting(), nullptr);
      // Reached only if the builder accepted the peaks; without this line a missing event would
      // pass unnoticed.
      ADD_FAILURE() << c.event << ": no event";
    } catch (qarn::mavo::ProcessingEvent const& e) {
      EXPECT_EQ(e.getName(), c.event);
    }
    // The cluster before stays; the unsorted one reached neither the store nor the clusters.
    EXPECT_EQ(run.clusters.size(), 1u) << c.event;
    EXPECT_EQ(flat->size(), 1u) << c.event;
  }
}

TEST(TimsStringClusters, CancellationBeforeARow) {
  // Cancels on the first poll. The poll comes before the row is consumed, so its peak is still in
  // the input table afterwards.
  test::CountdownCallback const callback(0);
  TimsRun run;
  run.table = test::timsConverted({{{1, 1.0f, 500, 1}}});
  EXPECT_THROW(createStringClusters(run.table, run.clusters, nullptr, run.components, splitting(), &callback),
               CancelRequested);
  EXPECT_TRUE(run.clusters.empty());
  EXPECT_EQ(run.table.getColumn<tags::Peaklist>()[0].size(), 1u);  // not consumed
}

}  // namespace
}  // namespace qarn::algorithm::cluster_deisotoping
