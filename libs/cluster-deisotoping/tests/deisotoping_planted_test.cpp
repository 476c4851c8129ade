// The default search measured against planted features: envelopes simulated from peptide-like
// sum formulas at known charge, retention time and mobility, with noise, run through the LC-MS
// string clusters and through the rasterised ion-mobility input.
#include <cluster-deisotoping/deisotoping2015/deisotoping.hpp>
#include <cluster-deisotoping/deisotoping2015/isotope_cluster.hpp>
#include <cluster-deisotoping/input/input_data.hpp>
#include <cluster-deisotoping/isotp_cluster_tree.hpp>

#include <deisotoping-testdata/planted_features.hpp>

#include "input_test_support.hpp"
#include "planted_truth_support.hpp"
#include "rasterize_test_support.hpp"

#include <tbb/task_arena.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace qarn::algorithm::cluster_deisotoping::deisotoping2015 {
namespace {

using qarn::logging::Level;
using test::FeatureScore;
using test::monoOf;
using test::planted;
using testdata::PlantedFeature;

using Mark = std::function<void(InputDataBase&, std::vector<PlantedFeature> const&)>;

/// Runs the search on the LC-MS or the rasterised ion-mobility input of the tables.
std::vector<std::shared_ptr<IsotopeClusterBase>> search(testdata::PlantedTables& tables, bool ionMobility,
                                                        DeisotopingParameters const& params, Mark const& mark = {},
                                                        qarn::mavo::IAlgorithmCallback const* callback = nullptr) {
  test::RecordingLogger log(Level::WARN);
  std::shared_ptr<InputDataBase> input;
  std::shared_ptr<IsotpClusterTreeBase> tree;
  if (ionMobility) {
    input = std::make_shared<InputData<Cluster4D>>(&tables.tims, nullptr, test::rasterParams(false), false, nullptr,
                                                   log.logger);
    tree = std::make_shared<IsotpClusterTree<Cluster4D>>();
  } else {
    input = std::make_shared<InputData<Cluster3D>>(&tables.lcms, nullptr, ClusterProcessingParams{}, nullptr);
    tree = std::make_shared<IsotpClusterTree<Cluster3D>>();
  }
  input->buildBoxTree(nullptr);
  if (mark) mark(*input, tables.features);
  deisotoping(input, *tree, params, callback, log.logger);
  std::vector<std::shared_ptr<IsotopeClusterBase>> clusters;
  for (IsotpClusterTreeValue const& v : tree->getAll()) clusters.push_back(v.m_cluster);
  return clusters;
}

/// Marks the input clusters at the isotopes of every feature as enforced by a precursor.
void enforceFeatures(InputDataBase& input, std::vector<PlantedFeature> const& features) {
  for (PeakCluster* c : input.clusters) {
    for (PlantedFeature const& f : features) {
      for (double mz : f.isotopeMz) {
        if (std::abs(c->getMzCentroid() - mz) < 0.01) c->enforce = true;
      }
    }
  }
}

struct PlantedCase {
  std::string name;
  std::vector<PlantedFeature> features;
  /// Whether each feature is to be found.
  std::vector<bool> expected;
  bool lcms = true;
  Mark mark = {};
  /// Whether the rasterised ion-mobility input is searched too (the planted raster keeps one
  /// cluster where two features' isotopes coincide, without the other's intensity).
  bool ionMobility = true;
};

std::vector<PlantedCase> plantedCases() {
  std::vector<PlantedCase> cases;
  cases.push_back({"isolated clean envelopes, charges 1 to 4",
                   {planted(1200, 1, 100, 50, 2e4), planted(1800, 2, 200, 150, 2e4), planted(2600, 3, 300, 250, 2e4),
                    planted(3400, 4, 400, 350, 2e4)},
                   {true, true, true, true}});

  // A charge-2 envelope at the place of a charge-1 one, its peaks between and beside the charge-1
  // peaks (peptide mass defects put the beside ones a few hundredths of an m/z apart).
  PlantedFeature const single = planted(1500, 1, 300, 200, 2e4, 11);
  double const singleMono = monoOf(single);
  PlantedFeature doubly;
  for (std::uint64_t seed = 1; seed < 20000; ++seed) {
    doubly = planted(2 * (singleMono + 0.5 - 1.00728), 2, 300, 200, 1.5e4, seed);
    double const distance = monoOf(doubly) - singleMono;
    double const offset = std::fmod(distance + 10.0, 0.5);
    if (std::abs(distance) < 4.0 && std::fmod(distance + 10.0, 1.0) > 0.4 && offset > 0.05 && offset < 0.2) break;
  }
  cases.push_back({"charge 2 interleaved with charge 1", {single, doubly}, {true, true}});

  // A charge-2 envelope half an isotope step above a charge-1 one: every second charge-2 peak
  // falls on a charge-1 peak (within 2 mDa), so that those peaks hold the intensity of both ions.
  PlantedFeature coinciding;
  for (std::uint64_t seed = 1; seed < 20000; ++seed) {
    coinciding = planted(2 * (singleMono + 0.5 - 1.00728), 2, 300, 200, 1.5e4, seed);
    if (std::abs(monoOf(coinciding) - singleMono - 0.5) < 0.002) break;
  }
  cases.push_back({"charge 2 whose every second peak coincides with a charge-1 peak", {single, coinciding},
                   {true, true}});

  // The same pair with the charge-2 ion half as strong, and stronger: the shared peaks carry far
  // more than the charge-1 pattern, so that the charge-1 reading fails on its pattern error.
  for (double const ratio : {0.5, 2.0, 4.0}) {
    PlantedFeature stronger = coinciding;
    stronger.apexIntensity = ratio * single.apexIntensity;
    cases.push_back({"charge 2, " + std::to_string(ratio).substr(0, 3) +
                         " times as strong, every second peak on a charge-1 peak",
                     {single, stronger}, {true, true}, true, {}, false});
  }
  // A charge-2 ion and a stronger charge-4 ion a quarter step above it.
  PlantedFeature const pairLower = planted(2400, 2, 300, 200, 2e4, 12);
  double const pairLowerMono = monoOf(pairLower);
  PlantedFeature quarter;
  for (std::uint64_t seed = 1; seed < 20000; ++seed) {
    quarter = planted(4 * (pairLowerMono + 0.25 - 1.00728), 4, 300, 200, 6e4, seed);
    if (std::abs(monoOf(quarter) - pairLowerMono - 0.25) < 0.002) break;
  }
  cases.push_back({"charge 4, three times as strong, every second peak on a charge-2 peak", {pairLower, quarter},
                   {true, true}, true, {}, false});

  cases.push_back({"the same m/z apart only in mobility",
                   {planted(2000, 2, 250, 100, 2e4, 5), planted(2000, 2, 250, 170, 1e4, 5)},
                   {true, true},
                   false});

  PlantedFeature const left = planted(1600, 2, 200, 200, 2e4, 21);
  PlantedFeature right = planted(1605.3, 2, 204.5, 200, 1.5e4, 22);
  cases.push_back({"near-coeluting neighbours", {left, right}, {true, true}});

  PlantedFeature saturated = planted(2000, 2, 300, 200, 6e5, 31);
  saturated.saturationCap = 4e5;
  cases.push_back({"a saturated apex", {saturated, planted(1500, 1, 100, 100, 1e4, 32)}, {true, true}});

  PlantedFeature weak = planted(900, 1, 300, 200, 3e3, 41);
  weak.minShare = 0.3;
  cases.push_back({"two isotopes without enforcement", {weak}, {false}});
  cases.push_back({"two isotopes of an enforced seed", {weak}, {true}, true, enforceFeatures});
  return cases;
}

TEST(PlantedDeisotoping, EveryCleanFeatureIsFoundWithItsChargeMonoisotopicMzRetentionTimeAndMobility) {
  DeisotopingParameters const params = test::plantedParameters();
  for (PlantedCase const& c : plantedCases()) {
    testdata::PlantedSpec spec;
    // Clean: 1 ppm of m/z scatter per peak. The string clusters read the m/z of single peaks, so
    // that a scatter near the 0.007 m/z tolerance loses isotopes at random (the noisy run below).
    spec.noise.mzJitterPpm = 1.0;
    spec.features = c.features;
    testdata::PlantedTables tables = testdata::makePlantedTables(spec);
    for (bool ionMobility : {false, true}) {
      if (!ionMobility && !c.lcms) continue;
      if (ionMobility && !c.ionMobility) continue;
      testdata::PlantedTables copy = tables;
      auto const clusters = search(copy, ionMobility, params, c.mark);
      std::vector<FeatureScore> const scores =
          test::scoreFeatures(tables.features, clusters, spec.grid, params, ionMobility);
      for (std::size_t i = 0; i < scores.size(); ++i) {
        EXPECT_EQ(scores[i].found, c.expected[i])
            << c.name << (ionMobility ? " (4D)" : " (LC-MS)") << ", feature " << i << ": " << scores[i].detail;
      }
    }
  }
}

TEST(PlantedDeisotoping, NoisyRunsKeepRecallAndWrongChargeRateAboveTheirFloors) {
  DeisotopingParameters const params = test::plantedParameters();
  testdata::PlantedSpec spec;
  spec.features = testdata::randomFeatures(300, spec.grid, 2e3, 5e4, 99);
  spec.noiseClusters = 600;
  testdata::PlantedTables tables = testdata::makePlantedTables(spec);
  for (bool ionMobility : {false, true}) {
    testdata::PlantedTables copy = tables;
    auto const clusters = search(copy, ionMobility, params);
    std::vector<FeatureScore> const scores = test::scoreFeatures(tables.features, clusters, spec.grid, params, ionMobility);
    double found = 0.0, wrong = 0.0;
    for (FeatureScore const& s : scores) {
      found += s.found ? 1.0 : 0.0;
      wrong += s.wrongCharge ? 1.0 : 0.0;
    }
    double const recall = found / static_cast<double>(scores.size());
    double const wrongRate = wrong / static_cast<double>(scores.size());
    std::cout << (ionMobility ? "4D" : "LC-MS") << ": recall " << recall << ", wrong charge " << wrongRate << ", "
              << clusters.size() << " clusters\n";
    // Measured: LC-MS 0.79 and 0.01 (3 ppm scatter of single peaks against a 0.007 m/z
    // tolerance loses isotopes), 4D 0.99 and 0 (the raster clusters' filtered m/z).
    EXPECT_GE(recall, ionMobility ? 0.95 : 0.7);
    EXPECT_LE(wrongRate, ionMobility ? 0.02 : 0.05);
  }
}

/// The search's clusters as text, in identifier order: identifier, seed, charge, monoisotopic m/z,
/// intensity and intervals, each value with every bit.
std::string describe(std::vector<std::shared_ptr<IsotopeClusterBase>> clusters) {
  std::sort(clusters.begin(), clusters.end(), [](auto const& a, auto const& b) { return a->m_id < b->m_id; });
  std::ostringstream out;
  out.precision(17);
  for (auto const& c : clusters) {
    auto const& cluster = dynamic_cast<IsotopeCluster const&>(*c);
    out << cluster.m_id << " seed " << cluster.seedId << " z " << cluster.m_charge << " mono " << cluster.m_monoMz
        << " I " << cluster.m_peakIntensity << " rt " << cluster.m_rtInterval.lower << "-" << cluster.m_rtInterval.upper
        << " mz " << cluster.m_mzInterval.lower << "-" << cluster.m_mzInterval.upper << " members";
    for (ComponentData const& m : cluster.match.memberComponents) out << " " << m.id;
    out << "\n";
  }
  return out.str();
}

/// Planted tables of more than 2048 input clusters: several blocks of seeds for the search.
testdata::PlantedTables severalSeedBlocks() {
  testdata::PlantedSpec spec;
  spec.features = testdata::randomFeatures(700, spec.grid, 2e3, 5e4, 5);
  spec.noiseClusters = 1500;
  return testdata::makePlantedTables(spec);
}

TEST(PlantedDeisotoping, TheSearchOnManyThreadsMakesTheClustersOfOneThread) {
  // Several blocks of seeds (more than 2048 input clusters), made ahead on the pool.
  DeisotopingParameters const params = test::plantedParameters();
  testdata::PlantedTables const tables = severalSeedBlocks();
  for (bool ionMobility : {false, true}) {
    SCOPED_TRACE(ionMobility ? "4D" : "LC-MS");
    std::string single;
    std::size_t clusters = 0;
    tbb::task_arena(1).execute([&] {
      testdata::PlantedTables copy = tables;
      auto const found = search(copy, ionMobility, params);
      clusters = found.size();
      single = describe(found);
    });
    std::string many;
    tbb::task_arena(8).execute([&] {
      testdata::PlantedTables copy = tables;
      many = describe(search(copy, ionMobility, params));
    });
    EXPECT_GT(clusters, 500u);
    EXPECT_EQ(many, single);
  }
}

TEST(PlantedDeisotoping, ASearchCancelledOnManyThreadsLeavesTheClustersOfOneThread) {
  // Cancelled at a seed of the second block: the tree holds what the seeds before it left.
  DeisotopingParameters const params = test::plantedParameters();
  testdata::PlantedTables const tables = severalSeedBlocks();
  for (bool ionMobility : {false, true}) {
    SCOPED_TRACE(ionMobility ? "4D" : "LC-MS");
    auto const cancelledRun = [&](int threads, std::size_t& polls) {
      std::string found;
      tbb::task_arena(threads).execute([&] {
        testdata::PlantedTables copy = tables;
        test::CountdownCallback const callback(3000);
        found = describe(search(copy, ionMobility, params, {}, &callback));
        polls = callback.polls();
      });
      return found;
    };
    std::size_t singlePolls = 0, manyPolls = 0;
    std::string const single = cancelledRun(1, singlePolls);
    std::string const many = cancelledRun(8, manyPolls);
    EXPECT_EQ(singlePolls, 3001u);
    EXPECT_EQ(manyPolls, 3001u);
    EXPECT_FALSE(single.empty());
    EXPECT_EQ(many, single);
  }
}

}  // namespace
}  // namespace qarn::algorithm::cluster_deisotoping::deisotoping2015
