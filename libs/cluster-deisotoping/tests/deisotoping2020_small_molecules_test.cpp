// The 2020 search in small-molecule mode through the deisotoping node on planted halogenated
// compounds (random formulas with chlorine and bromine, whose isotope envelopes reach far past
// the six masses of a pattern row) with a pattern file of the planted rows among unrelated ones:
// every written feature holds its monoisotopic m/z inside its own m/z range and at least
// minNumClusters clusters, no compound is written twice (from its upper isotopes or its tail), and
// on the large set it finds no fewer compounds than the 2015 search on the same data.
#include <cluster-deisotoping/charge_conversion.hpp>
#include <cluster-deisotoping/node/lcms_cluster_deisotoping.hpp>

#include <deisotoping-testdata/isotope_pattern_files.hpp>
#include <deisotoping-testdata/planted_features.hpp>
#include <parameters/parameter_set.hpp>
#include <qarn/test_support/temp_dir.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

namespace qarn::algorithm::cluster_deisotoping {
namespace {

using qarn::mavo::ParameterSet;
using testdata::PlantedFeature;

/// A formula of C5 to C60 with N, O, S and one to three chlorine or one to two bromine atoms
/// (or both).
std::string halogenatedFormula(std::mt19937_64& random) {
  auto pick = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  int const c = pick(5, 60);
  int const which = pick(0, 2);
  int const cl = which == 1 ? 0 : pick(1, 3);
  int const br = which == 0 ? 0 : pick(1, 2);
  int const n = pick(0, std::min(6, c / 4));
  int const o = pick(0, std::min(12, c / 3));
  int const s = pick(0, 1);
  int const h = std::max(1, static_cast<int>(std::lround(c * std::uniform_real_distribution<double>(0.9, 1.8)(random))) - cl - br);
  std::ostringstream out;
  out << 'C' << c << 'H' << h;
  if (br > 0) out << "Br" << br;
  if (cl > 0) out << "Cl" << cl;
  if (n > 0) out << 'N' << n;
  out << 'O' << std::max(o, 1);
  if (s > 0) out << 'S' << s;
  return out.str();
}

/// `count` compounds, 85 % at charge 1 and the rest at charge 2, spread over the grid.
std::vector<PlantedFeature> halogenatedCompounds(std::size_t count, std::uint64_t seed) {
  std::mt19937_64 random(seed);
  testdata::AcquisitionGrid const grid;
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<PlantedFeature> features;
  for (std::size_t i = 0; i < count; ++i) {
    PlantedFeature f;
    f.formula = halogenatedFormula(random);
    f.charge = unit(random) < 0.85 ? 1 : 2;
    f.apexFrame = 8.0 + unit(random) * (static_cast<double>(grid.frames) - 16.0);
    f.apexScan = 8.0 + unit(random) * (static_cast<double>(grid.scans) - 16.0);
    f.rtSigma = 2.0 + unit(random);
    f.scanSigma = 3.0;
    f.apexIntensity = std::exp(std::log(2e4) + unit(random) * (std::log(5e5) - std::log(2e4)));
    // The heavy isotopes of chlorine and bromine keep the envelopes long.
    f.minShare = 0.004;
    features.push_back(std::move(f));
  }
  return features;
}

testdata::PlantedTables plantedTables(std::size_t count, std::uint64_t seed) {
  testdata::PlantedSpec spec;
  spec.noise.mzJitterPpm = 1.0;
  spec.features = halogenatedCompounds(count, seed);
  spec.noiseClusters = count / 2;
  spec.noiseMzLow = 100.0;
  spec.noiseMzHigh = 1500.0;
  spec.noiseIntensityHigh = 500.0;
  spec.seed = seed;
  return testdata::makePlantedTables(spec);
}

/// The planted rows (up to six isotopes of each envelope, on the file's mass scale) among 3,000
/// unrelated patterns.
std::string patternFile(std::vector<PlantedFeature> const& features, std::uint64_t seed) {
  std::string text = testdata::syntheticPatternTable(3000, seed, 60.0, 2000.0, 0.3);
  for (PlantedFeature const& f : features) {
    std::vector<double> masses;
    std::vector<double> shares;
    for (std::size_t k = 0; k < std::min<std::size_t>(6, f.isotopeMz.size()); ++k) {
      masses.push_back(massOfMz(f.isotopeMz[k], f.charge));
      shares.push_back(f.isotopeShare[k] * 1e4);
    }
    text += testdata::isotopePatternLine(masses, shares);
  }
  return text;
}

void fillRequired(ParameterSet& set) {
  for (std::string const& key : set.getKeys()) {
    qarn::mavo::Parameter const* p = set.getParameterObject(key);
    if (p != nullptr && p->isRequired() && !p->isSet()) set.setParameterValue(key, p->getValue());
  }
}

constexpr int kMinNumClusters = 3;

template <class Table>
ParameterSet smallMoleculeParameters(std::string const& file, bool newSearch) {
  ParameterSet set("");
  LcmsClusterDeisotoping<Table>::getParameterDefinition(set);
  fillRequired(set);
  set.setParameterValue("substanceClass", std::string("small molecules"));
  set.setParameterValue("isotopePatternsFile", file);
  set.setParameterValue("chargeMax", 2);
  set.setParameterValue("minNumClusters", kMinNumClusters);
  set.setParameterValue("newDeisotoping", newSearch);
  if constexpr (std::is_same_v<Table, TimsInputClusterTable>) set.setParameterValue("timsRasterClusters", true);
  return set;
}

struct Figures {
  std::size_t written = 0;
  std::size_t correct = 0;
  /// Features whose monoisotopic m/z lies outside their own m/z range or that hold fewer than
  /// minNumClusters clusters.
  std::size_t ghosts = 0;
  std::size_t found = 0;
  std::size_t planted = 0;
  /// Features beyond the first on one compound's envelope that are no other compound's.
  std::size_t duplicates = 0;
  std::vector<std::string> ghostLines;
  std::vector<std::string> duplicateLines;
};

template <class Table>
Figures score(DeisotopedClusterMap<Table> const& map, std::vector<PlantedFeature> const& features) {
  testdata::AcquisitionGrid const grid;
  auto matches = [&grid](auto const& c, PlantedFeature const& f) {
    float const rt = grid.frameRt(0) + grid.secondsPerFrame * static_cast<float>(f.apexFrame);
    return c.m_charge == f.charge && std::abs(c.m_monoMz - f.monoMz()) <= 0.007 && c.m_rtInterval.contains(rt);
  };
  Figures out;
  out.planted = features.size();
  out.written = map.m_clusters.size();
  for (auto const& c : map.m_clusters) {
    if (std::any_of(features.begin(), features.end(), [&](PlantedFeature const& f) { return matches(c, f); })) ++out.correct;
    // The monoisotopic m/z is a cluster's centroid: it may lie a little outside the cluster's
    // raw-peak range, never an isotope step away.
    bool const inside = c.m_monoMz >= c.m_mzInterval.lower - 0.02 && c.m_monoMz <= c.m_mzInterval.upper + 0.02;
    if (!inside || c.m_components.size() < static_cast<std::size_t>(kMinNumClusters)) {
      ++out.ghosts;
      std::ostringstream line;
      line.precision(10);
      line << "z " << c.m_charge << " mono " << c.m_monoMz << " range " << c.m_mzInterval.lower << " to "
           << c.m_mzInterval.upper << ", " << c.m_components.size() << " clusters";
      out.ghostLines.push_back(line.str());
    }
  }
  for (PlantedFeature const& f : features) {
    if (std::any_of(map.m_clusters.begin(), map.m_clusters.end(), [&](auto const& c) { return matches(c, f); })) ++out.found;
  }
  // The features on each compound's envelope (co-eluting, their monoisotopic m/z from one isotope
  // step below its first isotope to its last, whatever their charge), but those that are another
  // compound's: beyond the first, the compound written again from other peaks.
  for (PlantedFeature const& f : features) {
    float const rt = grid.frameRt(0) + grid.secondsPerFrame * static_cast<float>(f.apexFrame);
    double const step = 1.00336 / f.charge;
    std::ostringstream line;
    line.precision(8);
    std::size_t onCompound = 0;
    for (auto const& c : map.m_clusters) {
      if (!c.m_rtInterval.contains(rt) || c.m_monoMz < f.monoMz() - step - 0.02 || c.m_monoMz > f.isotopeMz.back() + 0.02) {
        continue;
      }
      if (!matches(c, f) &&
          std::any_of(features.begin(), features.end(), [&](PlantedFeature const& o) { return matches(c, o); })) {
        continue;
      }
      ++onCompound;
      line << " [z " << c.m_charge << " at M" << std::showpos << (c.m_monoMz - f.monoMz()) / step << std::noshowpos
           << ", " << c.m_components.size() << " clusters]";
    }
    if (onCompound < 2) continue;
    out.duplicates += onCompound - 1;
    std::ostringstream head;
    head.precision(8);
    head << f.formula << " z " << f.charge << " mono " << f.monoMz() << " rt " << rt << " ->";
    out.duplicateLines.push_back(head.str() + line.str());
  }
  return out;
}

template <class Table>
Figures runNode(Table const& table, std::vector<PlantedFeature> const& features, std::string const& file,
                bool newSearch) {
  LcmsClusterDeisotoping<Table> body;
  body.setParameters(smallMoleculeParameters<Table>(file, newSearch));
  DeisotopedClusterMap<Table> map;
  body.process(table, {}, map);
  return score(map, features);
}

std::ostream& operator<<(std::ostream& out, Figures const& f) {
  return out << f.written << " written, " << f.correct << " correct, " << f.ghosts << " ghosts, " << f.duplicates
             << " duplicates, found " << f.found << " of " << f.planted;
}

TEST(SmallMolecules2020, PlantedHalogenatedCompoundsGiveNoGhostFeatures) {
  struct Case {
    std::size_t compounds;
    std::uint64_t seed;
  };
  for (Case const c : {Case{8, 3}, Case{60, 17}, Case{150, 29}}) {
    testdata::PlantedTables const tables = plantedTables(c.compounds, c.seed);
    qarn::test_support::TempDir dir("qarn-patterns");
    std::string const file = dir.file("isotopePatterns3.txt");
    testdata::writeTextFile(file, patternFile(tables.features, c.seed + 1));
    for (bool const ionMobility : {false, true}) {
      Figures older, newer;
      if (ionMobility) {
        older = runNode(tables.tims, tables.features, file, false);
        newer = runNode(tables.tims, tables.features, file, true);
      } else {
        older = runNode(tables.lcms, tables.features, file, false);
        newer = runNode(tables.lcms, tables.features, file, true);
      }
      std::string const what =
          std::to_string(c.compounds) + " compounds" + (ionMobility ? " (4D raster)" : " (LC-MS)");
      std::cout << what << ": 2015 " << older << "; 2020 " << newer << "\n";
      for (std::string const& line : newer.ghostLines) std::cout << "   2020 ghost: " << line << "\n";
      for (std::string const& line : older.duplicateLines) std::cout << "   2015 twice: " << line << "\n";
      for (std::string const& line : newer.duplicateLines) std::cout << "   2020 twice: " << line << "\n";
      EXPECT_EQ(newer.ghosts, 0u) << what;
      EXPECT_EQ(older.ghosts, 0u) << what;
      // Each compound once: no second feature from its upper isotopes or its tail.
      EXPECT_EQ(newer.duplicateLines, std::vector<std::string>{}) << what;
      EXPECT_EQ(older.duplicateLines, std::vector<std::string>{}) << what;
      // On the few compounds of the small sets the 2020 search may miss one the 2015 search
      // finds (its score can prefer a pattern placed two isotopes up); on the large set it finds
      // at least as many.
      if (c.compounds >= 150) {
        EXPECT_GE(newer.found, older.found) << what;
      }
      EXPECT_GE(static_cast<double>(newer.found), 0.75 * static_cast<double>(newer.planted)) << what;
    }
  }
}

}  // namespace
}  // namespace qarn::algorithm::cluster_deisotoping
