// The streaming LC-MS trace clustering on hand-made spectra: seeding, continuation, closing and
// the batches it pushes, as one table of cases; then the spectra it refuses and the weighted
// mean a trace follows.
#include <lcms-clustering/detail/qmr_style_trace_clustering.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace qarn::algorithm::clustering {
namespace {

using Attr = EmptyAttributeType;
using Spectrum = std::vector<std::pair<double, float>>;
/// A cluster as (spectrum, m/z) per peak; a batch as its clusters.
using ClusterText = std::vector<std::pair<std::uint64_t, double>>;
using Batch = std::vector<ClusterText>;

struct ConstantTolerance {
  double t;
  double operator()(double) const { return t; }
};

/// Streams `spectra` through the clustering and returns every pushed batch.
template <class Tolerance = ConstantTolerance>
std::vector<Batch> stream(std::vector<Spectrum> const& spectra, Tolerance tolerance, std::size_t minSize,
                          std::uint64_t allowance = 1, MeanMzUpdate update = MeanMzUpdate::running,
                          TraceRules rules = {}) {
  std::vector<std::vector<double>> mz(spectra.size());
  std::vector<std::vector<float>> intensity(spectra.size());
  for (std::size_t s = 0; s < spectra.size(); ++s)
    for (auto const& [m, i] : spectra[s]) {
      mz[s].push_back(m);
      intensity[s].push_back(i);
    }
  std::size_t next = 0;
  std::vector<Batch> batches;
  qmrStyleClustering<Attr>(
      tolerance, minSize, allowance,
      [&]() -> std::optional<InputSpectrum<Attr>> {
        if (next == spectra.size()) return std::nullopt;
        InputSpectrum<Attr> s;
        s.rt = static_cast<float>(next);
        s.mz = mz[next];
        s.intensity = intensity[next];
        ++next;
        return s;
      },
      [&](OutputPeak<Attr>::ClusterCollection&& batch) {
        Batch text;
        for (auto const& c : batch) {
          ClusterText peaks;
          for (auto const& p : c) peaks.emplace_back(p.spectrum, p.mz);
          text.push_back(peaks);
        }
        batches.push_back(text);
      },
      update, rules);
  return batches;
}

struct StreamCase {
  std::string name;
  std::vector<Spectrum> spectra;
  double tolerance;
  std::size_t minSize;
  std::vector<Batch> batches;
};

void PrintTo(StreamCase const& c, std::ostream* os) { *os << c.name; }

class StreamCases : public ::testing::TestWithParam<StreamCase> {};

TEST_P(StreamCases, PushTheExpectedBatches) {
  StreamCase const& c = GetParam();
  EXPECT_EQ(stream(c.spectra, ConstantTolerance{c.tolerance}, c.minSize), c.batches);
}

INSTANTIATE_TEST_SUITE_P(
    TraceClustering, StreamCases,
    ::testing::Values(
        // The most intense peak seeds first and takes [m/z - t, m/z + t]: 100 lies within
        // 103 - 5, 109 beyond 103 + 5 seeds a cluster of its own.
        StreamCase{"SeedsByIntensityWithTheirWindow", {{{100, 10}, {103, 50}, {109, 20}}}, 5, 1,
                   {{{{0, 103}}, {{0, 109}}}}},
        // The seed window is closed at both ends.
        StreamCase{"SeedWindowIncludesBothEnds", {{{98, 10}, {103, 50}, {108, 5}}}, 5, 1, {{{{0, 103}}}}},
        // The continuation window is [mean - t, mean + t): a peak at mean + t starts a new cluster.
        StreamCase{"ContinuationExcludesMeanPlusTolerance", {{{100, 10}}, {{105, 30}}}, 5, 1,
                   {{}, {{{0, 100}}, {{1, 105}}}}},
        StreamCase{"ContinuationIncludesMeanMinusTolerance", {{{100, 10}}, {{95, 30}}}, 5, 1,
                   {{}, {{{0, 100}, {1, 95}}}}},
        // Two available peaks of equal intensity in the window: the lower m/z is taken, and the
        // other is used up with the window.
        StreamCase{"LowerMzWinsOnEqualIntensity", {{{100, 10}}, {{99, 20}, {101, 20}}}, 5, 1,
                   {{}, {{{0, 100}, {1, 99}}}}},
        // The cluster seeded in spectrum 0 is older than the one of spectrum 1, so it takes 103
        // although the younger one's window holds it too; one missing spectrum is bridged.
        StreamCase{"OlderClusterClaimsFirst", {{{100, 10}}, {{106, 40}}, {{103, 30}}}, 5, 1,
                   {{}, {}, {{{0, 100}, {2, 103}}, {{1, 106}}}}},
        // Two missing spectra close the cluster at the start of the third; the peak there seeds
        // a new one.
        StreamCase{"ClosesAfterTwoMissingSpectra", {{{100, 10}}, {}, {}, {{100, 10}}}, 5, 1,
                   {{}, {}, {{{0, 100}}}, {{{3, 100}}}}},
        // A spectrum without peaks counts as missing; one of them is bridged.
        StreamCase{"BridgesOneEmptySpectrum", {{{100, 10}}, {}, {{100, 10}}}, 5, 1, {{}, {}, {{{0, 100}, {2, 100}}}}},
        // Below the minimum size a closed cluster is dropped; at the size it leaves in the batch
        // of the spectrum at which it closes.
        StreamCase{"DropsShortTraces",
                   {{{100, 10}, {200, 10}}, {{100, 10}, {200, 10}}, {{200, 10}}, {}, {}, {}},
                   5, 3,
                   {{}, {}, {}, {}, {{{0, 200}, {1, 200}, {2, 200}}}, {}}},
        // An empty stream pushes one empty batch; one spectrum pushes only the final batch.
        StreamCase{"EmptyStreamPushesOneEmptyBatch", {}, 5, 1, {{}}},
        StreamCase{"OneSpectrumPushesOnlyAtTheEnd", {{{100, 10}}}, 5, 1, {{{{0, 100}}}}}),
    [](::testing::TestParamInfo<StreamCase> const& info) { return info.param.name; });

// A case of an optional trace rule: the batches of the plain rules and of the rule switched on
// (tolerance 10, allowance 1).
struct TraceRuleCase {
  std::string name;
  std::vector<Spectrum> spectra;
  std::vector<Batch> plain;
  std::vector<Batch> ruled;
};

void PrintTo(TraceRuleCase const& c, std::ostream* os) { *os << c.name; }

void expectBatches(TraceRuleCase const& c, TraceRules rules) {
  EXPECT_EQ(stream(c.spectra, ConstantTolerance{10}, 1), c.plain);
  EXPECT_EQ(stream(c.spectra, ConstantTolerance{10}, 1, 1, MeanMzUpdate::running, rules), c.ruled);
}

// With shared windows, the peaks of a cluster's window besides the one it takes may continue other
// clusters, but seed none.
class SharedWindowCases : public ::testing::TestWithParam<TraceRuleCase> {};

TEST_P(SharedWindowCases, PushTheExpectedBatches) { expectBatches(GetParam(), TraceRules{true}); }

INSTANTIATE_TEST_SUITE_P(
    TraceClustering, SharedWindowCases,
    ::testing::Values(
        // A weak line 12 beside a strong one scatters into the strong line's window [90, 110) in
        // spectra 1 and 2: under the plain rules the window uses its peak up, the weak trace
        // misses two spectra and is closed, and its line seeds a new trace in spectrum 3. Shared,
        // the weak trace takes the peak in the strong window and stays whole.
        TraceRuleCase{"AWeakLineBesideAStrongOneStaysOneTrace",
                         {{{100, 100}, {112, 10}}, {{100, 100}, {108, 10}}, {{100, 100}, {108, 10}},
                          {{100, 100}, {112, 10}}},
                         {{}, {}, {{{0, 112}}}, {{{0, 100}, {1, 100}, {2, 100}, {3, 100}}, {{3, 112}}}},
                         {{}, {}, {}, {{{0, 100}, {1, 100}, {2, 100}, {3, 100}}, {{0, 112}, {1, 108}, {2, 108}, {3, 112}}}}},
        // The peaks of a window that no other cluster takes seed no cluster either way.
        TraceRuleCase{"TheWindowsOtherPeaksSeedNothing",
                         {{{100, 100}}, {{95, 10}, {100, 100}, {105, 10}}},
                         {{}, {{{0, 100}, {1, 100}}}},
                         {{}, {{{0, 100}, {1, 100}}}}},
        // The older cluster still takes the most intense peak of its window first; the younger
        // one, whose window [105, 125) holds both peaks, takes the one left over.
        TraceRuleCase{"TheOlderClusterStillChoosesFirst",
                         {{{100, 100}}, {{100, 100}, {115, 50}}, {{106, 10}, {108, 100}}},
                         {{}, {}, {{{0, 100}, {1, 100}, {2, 108}}, {{1, 115}}}},
                         {{}, {}, {{{0, 100}, {1, 100}, {2, 108}}, {{1, 115}, {2, 106}}}}}),
    [](::testing::TestParamInfo<TraceRuleCase> const& info) { return info.param.name; });

// With hidden spectra bridged, a spectrum in which a cluster takes no peak while a peak of at least
// twice its last one lies within twice the tolerance of its mean does not count as missing, up to
// as many such spectra as the cluster has peaks besides its seed.
class HiddenSpectrumCases : public ::testing::TestWithParam<TraceRuleCase> {};

TEST_P(HiddenSpectrumCases, PushTheExpectedBatches) { expectBatches(GetParam(), TraceRules{false, true}); }

INSTANTIATE_TEST_SUITE_P(
    TraceClustering, HiddenSpectrumCases,
    ::testing::Values(
        // A weak line 15 beside a strong one merges into it in spectra 2 and 3: under the plain
        // rules the weak trace misses two spectra and is closed, and its line seeds a new trace in
        // spectrum 4. Bridged, the strong line hides it there and the trace stays whole.
        TraceRuleCase{"AWeakLineMergedIntoAStrongOneStaysOneTrace",
                           {{{100, 100}, {115, 10}}, {{100, 100}, {115, 10}}, {{100, 100}}, {{100, 100}},
                            {{100, 100}, {115, 10}}},
                           {{}, {}, {}, {{{0, 115}, {1, 115}}}, {{{0, 100}, {1, 100}, {2, 100}, {3, 100}, {4, 100}}, {{4, 115}}}},
                           {{}, {}, {}, {}, {{{0, 100}, {1, 100}, {2, 100}, {3, 100}, {4, 100}}, {{0, 115}, {1, 115}, {4, 115}}}}},
        // A cluster of its seed alone, a stray centroid beside a strong line, bridges nothing.
        TraceRuleCase{"ASeedAloneIsNotKeptOpen",
                           {{{100, 100}, {115, 10}}, {{100, 100}}, {{100, 100}}, {{100, 100}, {115, 10}}},
                           {{}, {}, {{{0, 115}}}, {{{0, 100}, {1, 100}, {2, 100}, {3, 100}}, {{3, 115}}}},
                           {{}, {}, {{{0, 115}}}, {{{0, 100}, {1, 100}, {2, 100}, {3, 100}}, {{3, 115}}}}},
        // A neighbour of less than twice the trace's last peak, or one more than twice the
        // tolerance away, cannot hold the trace's line: the gap closes the trace as before.
        TraceRuleCase{"AWeakerNeighbourHidesNothing",
                           {{{100, 15}, {115, 10}}, {{100, 15}, {115, 10}}, {{100, 15}}, {{100, 15}}, {{100, 15}, {115, 10}}},
                           {{}, {}, {}, {{{0, 115}, {1, 115}}}, {{{0, 100}, {1, 100}, {2, 100}, {3, 100}, {4, 100}}, {{4, 115}}}},
                           {{}, {}, {}, {{{0, 115}, {1, 115}}}, {{{0, 100}, {1, 100}, {2, 100}, {3, 100}, {4, 100}}, {{4, 115}}}}},
        TraceRuleCase{"ANeighbourBeyondTwiceTheToleranceHidesNothing",
                           {{{94, 100}, {115, 10}}, {{94, 100}, {115, 10}}, {{94, 100}}, {{94, 100}}, {{94, 100}, {115, 10}}},
                           {{}, {}, {}, {{{0, 115}, {1, 115}}}, {{{0, 94}, {1, 94}, {2, 94}, {3, 94}, {4, 94}}, {{4, 115}}}},
                           {{}, {}, {}, {{{0, 115}, {1, 115}}}, {{{0, 94}, {1, 94}, {2, 94}, {3, 94}, {4, 94}}, {{4, 115}}}}},
        // A trace bridges at most as many hidden spectra in a row as it has peaks besides its seed:
        // two peaks bridge one of three hidden spectra, so the gap of three closes it.
        TraceRuleCase{"NoMoreHiddenSpectraThanPeaksBesidesTheSeed",
                           {{{100, 100}, {115, 10}}, {{100, 100}, {115, 10}}, {{100, 100}}, {{100, 100}}, {{100, 100}},
                            {{100, 100}, {115, 10}}},
                           {{}, {}, {}, {{{0, 115}, {1, 115}}}, {}, {{{0, 100}, {1, 100}, {2, 100}, {3, 100}, {4, 100}, {5, 100}}, {{5, 115}}}},
                           {{}, {}, {}, {}, {{{0, 115}, {1, 115}}}, {{{0, 100}, {1, 100}, {2, 100}, {3, 100}, {4, 100}, {5, 100}}, {{5, 115}}}}}),
    [](::testing::TestParamInfo<TraceRuleCase> const& info) { return info.param.name; });

TEST(TraceClustering, FollowsTheIntensityWeightedMeanOfItsPeaks) {
  // Mean after 104 is (100 * 10 + 104 * 30) / 40 = 103, so 107.5 lies in [98, 108): taken. A
  // cluster that kept the m/z of its seed would have left it to a new cluster.
  std::vector<Spectrum> const spectra = {{{100, 10}}, {{104, 30}}, {{107.5, 10}}};
  std::vector<Batch> const expected = {{}, {}, {{{0, 100}, {1, 104}, {2, 107.5}}}};
  EXPECT_EQ(stream(spectra, ConstantTolerance{5}, 1), expected);
  EXPECT_EQ(stream(spectra, ConstantTolerance{5}, 1, 1, MeanMzUpdate::recomputed), expected);
}

TEST(TraceClustering, EvaluatesTheToleranceAtEachUsesOwnMz) {
  // 10 ppm: 0.005 at 500 and 0.01 at 1000, so 500.006 seeds a cluster of its own while
  // 1000.006 lies in the window of 1000.
  auto const ppm = [](double mz) { return mz / 1e6 * 10.0; };
  std::vector<Spectrum> const spectra = {{{500.0, 50}, {500.006, 10}, {1000.0, 50}, {1000.006, 10}}};
  EXPECT_EQ(stream(spectra, ppm, 1), (std::vector<Batch>{{{{0, 500.0}}, {{0, 1000.0}}, {{0, 500.006}}}}));
}

TEST(TraceClustering, LargerAllowanceBridgesLongerGaps) {
  std::vector<Spectrum> const spectra = {{{100, 10}}, {}, {}, {{100, 10}}};
  EXPECT_EQ(stream(spectra, ConstantTolerance{5}, 1, 2), (std::vector<Batch>{{}, {}, {}, {{{0, 100}, {3, 100}}}}));
}

TEST(TraceClustering, RefusesSpectraItCannotSearch) {
  double const nan = std::numeric_limits<double>::quiet_NaN();
  float const inf = std::numeric_limits<float>::infinity();
  for (std::vector<Spectrum> const& bad : {
           std::vector<Spectrum>{{{100, 10}}, {{101, 10}, {100, 10}}},  // descending m/z
           std::vector<Spectrum>{{{nan, 10}}},                          // m/z not a number
           std::vector<Spectrum>{{{100, 10}}, {{100, inf}}},            // infinite intensity
       }) {
    try {
      stream(bad, ConstantTolerance{5}, 1);
      ADD_FAILURE() << "accepted";
    } catch (std::invalid_argument const& e) {
      EXPECT_NE(std::string(e.what()).find("qmrStyleClustering: spectrum #"), std::string::npos) << e.what();
    }
  }
}

TEST(TraceClustering, AnExceptionOfThePullEndsTheRunAfterTheBatchesPushedSoFar) {
  std::vector<double> const mz = {100.0};
  std::vector<float> const intensity = {10.0f};
  int pulls = 0;
  int pushes = 0;
  auto pull = [&]() -> std::optional<InputSpectrum<Attr>> {
    if (++pulls == 4) throw std::runtime_error("stop");
    InputSpectrum<Attr> s;
    s.mz = mz;
    s.intensity = intensity;
    return s;
  };
  EXPECT_THROW(qmrStyleClustering<Attr>(ConstantTolerance{5}, 1, 1, pull,
                                        [&](OutputPeak<Attr>::ClusterCollection&&) { ++pushes; }),
               std::runtime_error);
  EXPECT_EQ(pushes, 2);  // at spectra 1 and 2; neither the open cluster nor a final batch follows
}

}  // namespace
}  // namespace qarn::algorithm::clustering
