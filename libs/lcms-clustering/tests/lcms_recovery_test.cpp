// Generated LC-MS maps (runs with isotope envelopes, elution profiles, close m/z neighbours,
// planted gaps, weak features and noise, summed over mobility): every planted trace that no
// other peak disturbs comes out as exactly one row holding exactly its peaks, checked by the
// origin of every peak; every row keeps one peak per spectrum and no peak lands in two rows.
#include "lcms_clustering_test_support.hpp"

#include <clustering-testdata/lcms_test_map.hpp>

#include <tbb/task_arena.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <vector>

namespace lcms_test {
namespace {

namespace tags = qarn::algorithm::tags;
using qarn::testdata::FeatureKind;
using qarn::testdata::LcmsGapSpec;
using qarn::testdata::LcmsTestMap;
using qarn::testdata::PeakOrigin;
using qarn::testdata::RunSpec;

constexpr double kTolerance = 0.01;
constexpr std::size_t kMinSize = 5;

RunSpec lcmsSpec(std::uint64_t seed) {
  RunSpec spec;
  spec.frames = 160;
  spec.scans = 120;
  spec.plainFeatures = 160;
  spec.weakFeatures = 20;
  spec.mzNeighbourPairs = 30;
  spec.mzNeighbourGap = 5 * kTolerance;
  spec.rtSigmaMin = 2.0;
  spec.rtSigmaMax = 5.0;
  spec.mobilitySigmaMin = 0.01;
  spec.mobilitySigmaMax = 0.02;
  spec.noisePerScan = 0.3;
  spec.seed = seed;
  return spec;
}

LcmsTestMap makeTestMap(std::uint64_t seed) {
  LcmsGapSpec gaps;
  gaps.oneSpectrumGaps = 10;
  gaps.twoSpectrumGaps = 10;
  return qarn::testdata::sumOverMobility(qarn::testdata::makeSyntheticRun(lcmsSpec(seed)), gaps);
}

using Key = std::pair<std::size_t, double>;  // spectrum, m/z

/// A planted trace piece: the peaks of one isotope of one feature between gaps of two or more
/// spectra (one missing spectrum is bridged).
struct Piece {
  PeakOrigin origin;
  std::vector<Key> peaks;
  double mz = 0;
};

std::vector<Piece> plantedPieces(LcmsTestMap const& t) {
  std::map<std::pair<std::int32_t, std::int16_t>, std::vector<Key>> traces;
  auto const& lists = t.map.getColumn<tags::Peaklist>();
  for (std::size_t s = 0; s < lists.size(); ++s)
    for (std::size_t k = 0; k < lists[s].size(); ++k)
      if (t.origins[s][k].feature >= 0)
        traces[{t.origins[s][k].feature, t.origins[s][k].isotope}].emplace_back(s, lists[s].getColumn<tags::MZ>()[k]);
  std::vector<Piece> pieces;
  for (auto const& [key, peaks] : traces) {
    for (std::size_t k = 0; k < peaks.size(); ++k) {
      if (k == 0 || peaks[k].first - peaks[k - 1].first > 2) pieces.push_back(Piece{{key.first, key.second}, {}, 0});
      pieces.back().peaks.push_back(peaks[k]);
    }
  }
  for (Piece& p : pieces) {
    double sum = 0;
    for (Key const& k : p.peaks) sum += k.second;
    p.mz = sum / static_cast<double>(p.peaks.size());
  }
  return pieces;
}

/// No peak of another origin within 3 tolerances of the piece's m/z from two spectra before its
/// first to two after its last, and its own m/z spread within one tolerance.
bool undisturbed(LcmsTestMap const& t, Piece const& p) {
  auto const& lists = t.map.getColumn<tags::Peaklist>();
  std::size_t const first = p.peaks.front().first;
  std::size_t const last = p.peaks.back().first;
  for (Key const& k : p.peaks)
    if (std::fabs(k.second - p.mz) > kTolerance / 2) return false;
  for (std::size_t s = first >= 2 ? first - 2 : 0; s <= std::min(last + 2, lists.size() - 1); ++s) {
    auto const& mz = lists[s].getColumn<tags::MZ>();
    auto it = std::lower_bound(mz.begin(), mz.end(), p.mz - 3 * kTolerance);
    for (; it != mz.end() && *it <= p.mz + 3 * kTolerance; ++it) {
      auto const k = static_cast<std::size_t>(it - mz.begin());
      if (!(t.origins[s][k] == p.origin)) return false;
    }
  }
  return true;
}

/// The rows' peaks as (spectrum, m/z), the spectrum found by the row's retention times.
std::vector<std::vector<Key>> rowKeys(LcmsTestMap const& t, Result const& out) {
  auto const& rt = t.map.getColumn<tags::RT>();
  std::vector<std::vector<Key>> rows;
  for (auto const& table : out.getColumn<tags::Peaklist>()) {
    std::vector<Key> keys;
    for (std::size_t k = 0; k < table.size(); ++k) {
      auto const s = static_cast<std::size_t>(
          std::lower_bound(rt.begin(), rt.end(), table.getColumn<tags::RT>()[k]) - rt.begin());
      keys.emplace_back(s, table.getColumn<tags::MZ>()[k]);
    }
    rows.push_back(keys);
  }
  return rows;
}

Result clusterAsThe3dFinder(Map const& map) {
  auto body = configured(ValueSet().with("mzTolerance", kTolerance).with("doSplitting", false));
  Result out;
  body->process(map, out);
  return out;
}

class Recovery : public ::testing::TestWithParam<std::uint64_t> {};

TEST_P(Recovery, EveryUndisturbedTraceIsOneRowOfExactlyItsPeaks) {
  LcmsTestMap const t = makeTestMap(GetParam());
  Result const out = clusterAsThe3dFinder(t.map);
  std::vector<std::vector<Key>> const rows = rowKeys(t, out);

  std::map<Key, std::size_t> rowOf;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    EXPECT_GE(rows[r].size(), kMinSize);
    std::set<std::size_t> spectra;
    for (Key const& k : rows[r]) {
      EXPECT_TRUE(rowOf.emplace(k, r).second) << "peak in two rows";
      EXPECT_TRUE(spectra.insert(k.first).second) << "two peaks of one spectrum in a row";
      EXPECT_NO_THROW(t.originOf(k.first, k.second)) << "a row peak that is not in the map";
    }
  }

  std::map<FeatureKind, std::size_t> found;
  std::size_t undisturbedPieces = 0;
  std::size_t gapRows = 0;
  std::set<std::uint32_t> gapFeatures;
  for (auto const& [feature, lost] : t.gaps) gapFeatures.insert(feature);
  for (Piece const& p : plantedPieces(t)) {
    if (!undisturbed(t, p)) continue;
    ++undisturbedPieces;
    auto const at = rowOf.find(p.peaks.front());
    if (p.peaks.size() < kMinSize) {
      EXPECT_EQ(at, rowOf.end()) << "a piece below the minimum size was written";
      continue;
    }
    ASSERT_NE(at, rowOf.end()) << "trace of feature " << p.origin.feature << " isotope " << p.origin.isotope
                               << " at m/z " << p.mz << " not found";
    EXPECT_EQ(rows[at->second], p.peaks) << "feature " << p.origin.feature << " isotope " << p.origin.isotope;
    ++found[t.features[static_cast<std::size_t>(p.origin.feature)].kind];
    if (gapFeatures.count(static_cast<std::uint32_t>(p.origin.feature)) != 0) ++gapRows;
  }
  // The generated map exercises what it should: many undisturbed traces, close neighbours and
  // gapped features among them.
  EXPECT_GT(undisturbedPieces, 300u);
  EXPECT_GT(found[FeatureKind::Plain], 200u);
  EXPECT_GT(found[FeatureKind::MzNeighbour], 40u);
  EXPECT_GT(gapRows, 20u);
}

INSTANTIATE_TEST_SUITE_P(LcmsClustering, Recovery, ::testing::Values(1u, 2u, 3u));

/// The peak of `origin` in spectrum `s`, when there is one.
std::optional<Key> peakOf(LcmsTestMap const& t, std::size_t s, PeakOrigin origin) {
  auto const& mz = t.map.getColumn<tags::Peaklist>()[s].getColumn<tags::MZ>();
  for (std::size_t k = 0; k < mz.size(); ++k)
    if (t.origins[s][k] == origin) return Key{s, mz[k]};
  return std::nullopt;
}

TEST(LcmsClustering, PlantedGapsOfOneSpectrumAreBridgedAndOfTwoBreakTheTrace) {
  LcmsTestMap const t = makeTestMap(4);
  Result const out = clusterAsThe3dFinder(t.map);
  std::vector<std::vector<Key>> const rows = rowKeys(t, out);
  std::map<Key, std::size_t> rowOf;
  for (std::size_t r = 0; r < rows.size(); ++r)
    for (Key const& k : rows[r]) rowOf[k] = r;
  std::size_t bridged = 0;
  std::size_t broken = 0;
  for (auto const& [feature, lost] : t.gaps) {
    auto const& f = t.features[feature];
    for (std::size_t isotope = 0; isotope < f.isotopeShares.size(); ++isotope) {
      PeakOrigin const origin{static_cast<std::int32_t>(feature), static_cast<std::int16_t>(isotope)};
      for (std::size_t s : lost) EXPECT_FALSE(peakOf(t, s, origin)) << "the gap was not planted";
      auto const before = peakOf(t, lost.front() - 1, origin);
      auto const after = peakOf(t, lost.back() + 1, origin);
      if (!before || !after || rowOf.count(*before) == 0 || rowOf.count(*after) == 0) continue;
      if (lost.size() == 1) {
        EXPECT_EQ(rowOf.at(*before), rowOf.at(*after)) << "feature " << feature << " isotope " << isotope;
        ++bridged;
      } else {
        EXPECT_NE(rowOf.at(*before), rowOf.at(*after)) << "feature " << feature << " isotope " << isotope;
        ++broken;
      }
    }
  }
  EXPECT_GT(bridged, 10u);
  EXPECT_GT(broken, 10u);
}

TEST(LcmsClustering, RunningAndRecomputedMeansGiveTheSameRows) {
  LcmsTestMap const t = makeTestMap(5);
  for (bool splitting : {false, true}) {
    ValueSet set;
    set.with("mzTolerance", kTolerance).with("doSplitting", splitting);
    auto running = configured(set);
    auto recomputed = configured(set);
    recomputed->setMeanMzUpdate(qarn::algorithm::clustering::MeanMzUpdate::recomputed);
    Result a;
    Result b;
    running->process(t.map, a);
    recomputed->process(t.map, b);
    EXPECT_GT(a.size(), 500u);
    EXPECT_TRUE(a == b) << "splitting " << splitting;
  }
}

TEST(LcmsClustering, ConcurrentAndOneByOneRunsGiveTheSameRows) {
  LcmsTestMap const t = makeTestMap(6);
  ValueSet set;
  set.with("mzTolerance", kTolerance);
  auto oneByOne = configured(set);
  oneByOne->setConcurrentSpectra(false);
  Result b;
  oneByOne->process(t.map, b);
  EXPECT_GT(b.size(), 500u);
  // Closed batches written one cluster per task, a few per task, and the default.
  for (std::size_t perTask : {1u, 3u, 0u}) {
    auto concurrent = configured(set);
    if (perTask > 0) concurrent->setClustersPerWriteTask(perTask);
    Result a;
    tbb::task_arena(4).execute([&] { concurrent->process(t.map, a); });
    EXPECT_TRUE(a == b) << perTask;
  }
}

}  // namespace
}  // namespace lcms_test
