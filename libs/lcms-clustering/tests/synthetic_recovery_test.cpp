// The clusterer against generated runs with known truth: each isotope trace of a feature (its
// peaks over frames and scans) should end up in one cluster, and a cluster should hold one
// trace; features that share their m/z with another (mobility twins, interleaved envelopes)
// are merged by design of the m/z-first windows and are only counted.
#include <clustering-testdata/synthetic_run.hpp>
#include <lcms-clustering/detail/qmr_style_tims_clustering.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <utility>
#include <vector>

namespace qarn::algorithm::timsclustering {
namespace {

using qarn::testdata::FeatureKind;
using qarn::testdata::PeakOrigin;
using qarn::testdata::RunSpec;
using qarn::testdata::SyntheticRun;

using Trace = std::pair<std::int32_t, std::int16_t>;

struct Recovery {
  std::size_t traces = 0;
  std::size_t whole = 0;  // traces with at least 90 % of their peaks in one cluster
  std::size_t clusters = 0;
  std::size_t pure = 0;  // clusters with at least 90 % of their peaks from one trace
};

std::map<FeatureKind, Recovery> recover(SyntheticRun const& run, std::vector<TimsCluster> const& clusters,
                                        std::size_t minTracePeaks) {
  std::map<Trace, std::size_t> tracePeaks;
  for (auto const& o : run.origins)
    if (o.feature >= 0) ++tracePeaks[{o.feature, o.isotope}];
  std::map<Trace, std::size_t> bestShare;
  std::map<FeatureKind, Recovery> result;
  for (auto const& c : clusters) {
    std::map<Trace, std::size_t> shares;
    for (auto const& p : c.peaks) {
      PeakOrigin const o = run.originOf(p.indexRt, p.mobility, p.mz);
      ++shares[{o.feature, o.isotope}];
    }
    auto const top = std::max_element(shares.begin(), shares.end(),
                                      [](auto const& a, auto const& b) { return a.second < b.second; });
    for (auto const& [trace, n] : shares)
      if (trace.first >= 0) bestShare[trace] = std::max(bestShare[trace], n);
    if (top->first.first < 0) continue;  // mostly noise
    auto& r = result[run.features[static_cast<std::size_t>(top->first.first)].kind];
    ++r.clusters;
    if (10 * top->second >= 9 * c.peaks.size()) ++r.pure;
  }
  for (auto const& [trace, n] : tracePeaks) {
    if (n < minTracePeaks) continue;
    auto& r = result[run.features[static_cast<std::size_t>(trace.first)].kind];
    ++r.traces;
    if (10 * bestShare[trace] >= 9 * n) ++r.whole;
  }
  return result;
}

TEST(SyntheticRecovery, PlainFeatureTracesBecomeOneClusterEach) {
  RunSpec spec;
  spec.frames = 50;
  spec.scans = 300;
  spec.mzLow = 300;
  spec.mzHigh = 1200;
  spec.plainFeatures = 150;
  spec.mobilityTwinPairs = 15;
  spec.interleavedPairs = 15;
  spec.weakFeatures = 30;
  spec.denseCrowds = 3;
  spec.noisePerScan = 3;
  spec.seed = 11;
  SyntheticRun const run = qarn::testdata::makeSyntheticRun(spec);

  ClusteringParameters params;
  params.minClusterSize = 10;
  params.mzDistance = 0.006;
  QmrStyleImsClustering clusterer;
  clusterer.clear();
  clusterer.setParameter(params);
  clusterer.insert(run.table, nullptr);
  clusterer.finish();
  auto const clusters = clusterer.popClosedClusters();
  auto const recovery = recover(run, clusters, 30);
  for (auto const& [kind, r] : recovery)
    std::printf("%-14s traces %4zu whole %4zu | clusters %4zu pure %4zu\n", qarn::testdata::toString(kind).c_str(),
                r.traces, r.whole, r.clusters, r.pure);
  Recovery const plain = recovery.at(FeatureKind::Plain);
  EXPECT_GT(plain.traces, 300u);
  EXPECT_GE(plain.whole * 100, plain.traces * 95);
  EXPECT_GE(plain.pure * 100, plain.clusters * 95);
}

}  // namespace
}  // namespace qarn::algorithm::timsclustering
