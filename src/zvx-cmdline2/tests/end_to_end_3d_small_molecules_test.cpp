// The shipped program's 3D finder in small-molecule mode on a generated older-format acquisition
// of planted halogenated compounds, with an isotope-pattern file of their rows among unrelated
// ones: the 2020 search writes no feature whose monoisotopic m/z lies outside its own m/z range or
// that holds fewer clusters than minNumClusters, and it finds no fewer compounds than the 2015
// search on the same run.

#include "child_run.hpp"
#include "example_run.hpp"

#include <deisotoping-testdata/isotope_pattern_files.hpp>
#include <deisotoping-testdata/planted_features.hpp>
#include <qdxsynth/generator.hpp>
#include <qdxsynth/options.hpp>
#include <sqlite/cppsqlite3_db.hpp>
#include <sqlite/cppsqlite3_query.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace zvx_test {
namespace {

constexpr int kMinNumClusters = 3;
constexpr double kElectronMass = 0.00054857990946;

/// C5 to C60 with N, O, S and one to three chlorine or one to two bromine atoms (or both).
std::string halogenatedFormula(std::mt19937_64& random) {
  auto pick = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  int const c = pick(5, 60);
  int const which = pick(0, 2);
  int const cl = which == 1 ? 0 : pick(1, 3);
  int const br = which == 0 ? 0 : pick(1, 2);
  int const n = pick(0, std::min(6, c / 4));
  int const o = pick(1, std::max(1, std::min(12, c / 3)));
  int const h = std::max(1, static_cast<int>(std::lround(c * std::uniform_real_distribution<double>(0.9, 1.8)(random))) - cl - br);
  std::ostringstream out;
  out << 'C' << c << 'H' << h;
  if (br > 0) out << "Br" << br;
  if (cl > 0) out << "Cl" << cl;
  if (n > 0) out << 'N' << n;
  out << 'O' << o;
  if (pick(0, 1) == 1) out << "S1";
  return out.str();
}

/// Compounds whose envelopes (isotopes down to 0.4 % of the largest) lie inside the acquired
/// range; 85 % at charge 1, the others at charge 2.
std::vector<qdxsynth::PlantedCompound> halogenatedCompounds(std::size_t count, qdxsynth::Options const& o,
                                                           std::uint64_t seed) {
  std::mt19937_64 random(seed);
  std::vector<qdxsynth::PlantedCompound> compounds;
  while (compounds.size() < count) {
    qarn::testdata::PlantedFeature f;
    f.formula = halogenatedFormula(random);
    f.charge = std::uniform_real_distribution<double>(0.0, 1.0)(random) < 0.85 ? 1 : 2;
    f.minShare = 0.004;
    qarn::testdata::simulateEnvelope(f);
    if (f.isotopeMz.front() < o.mzLow + 5.0 || f.isotopeMz.back() > o.mzHigh - 5.0) continue;
    compounds.push_back({f.charge, f.isotopeMz, f.isotopeShare});
  }
  return compounds;
}

/// The compounds' rows (up to six isotopes, on the file's mass scale) among 3,000 unrelated
/// patterns.
std::string patternFile(std::vector<qdxsynth::PlantedCompound> const& compounds) {
  std::string text = qarn::testdata::syntheticPatternTable(3000, 5, 60.0, 2000.0, 0.3);
  for (qdxsynth::PlantedCompound const& c : compounds) {
    std::vector<double> masses;
    std::vector<double> shares;
    for (std::size_t k = 0; k < std::min<std::size_t>(6, c.mz.size()); ++k) {
      masses.push_back(c.charge * c.mz[k] + c.charge * kElectronMass);
      shares.push_back(c.shares[k] * 1e4);
    }
    text += qarn::testdata::isotopePatternLine(masses, shares);
  }
  return text;
}

struct Figures {
  std::size_t written = 0;
  std::size_t correct = 0;
  std::size_t ghosts = 0;
  std::size_t found = 0;
  std::size_t planted = 0;
};

std::ostream& operator<<(std::ostream& out, Figures const& f) {
  return out << f.written << " written, " << f.correct << " correct, " << f.ghosts << " ghosts, found " << f.found
             << " of " << f.planted;
}

/// The written features against the planted compounds: a feature is correct when it has a
/// compound's charge, its monoisotopic m/z within 0.01 and its apex inside the retention-time
/// range; a ghost when its m/z lies outside its own m/z range or it holds fewer than
/// minNumClusters clusters.
Figures score(std::string const& featuresFile, synthcommon::Truth const& truth) {
  CppSQLite3DB db;
  db.open(featuresFile, CppSQLite3DB::OpenMode::ReadOnly);
  CppSQLite3Query q = db.execQuery("SELECT MZ, MZ_lower, MZ_upper, RT_lower, RT_upper, Charge, ClusterCount FROM LcTimsMsFeature");
  struct Row {
    double mz, mzLower, mzUpper, rtLower, rtUpper;
    int charge, clusters;
  };
  std::vector<Row> rows;
  for (; !q.eof(); q.nextRow()) {
    rows.push_back({q.getFloatField(0), q.getFloatField(1), q.getFloatField(2), q.getFloatField(3), q.getFloatField(4),
                    q.getIntField(5), q.getIntField(6)});
  }
  auto matches = [](Row const& r, synthcommon::FeatureTruth const& f) {
    return r.charge == f.charge && std::abs(r.mz - f.monoisotopicMz) <= 0.01 && r.rtLower <= f.rtApex &&
           f.rtApex <= r.rtUpper;
  };
  Figures out;
  out.written = rows.size();
  out.planted = truth.features.size();
  for (Row const& r : rows) {
    if (std::any_of(truth.features.begin(), truth.features.end(), [&](auto const& f) { return matches(r, f); })) ++out.correct;
    if (r.mz < r.mzLower - 0.02 || r.mz > r.mzUpper + 0.02 || r.clusters < kMinNumClusters) {
      ++out.ghosts;
      std::cout << "ghost: z " << r.charge << " MZ " << r.mz << " range " << r.mzLower << " to " << r.mzUpper << ", "
                << r.clusters << " clusters\n";
    }
  }
  for (auto const& f : truth.features) {
    if (std::any_of(rows.begin(), rows.end(), [&](Row const& r) { return matches(r, f); })) ++out.found;
  }
  return out;
}

TEST(EndToEnd3dSmallMolecules, TheSecondSearchWritesOnlyFeaturesWithTheirOwnClustersAndFindsAsManyCompounds) {
  TempDir dir;
  qdxsynth::Options options;
  options.threads = 1;
  options.features = 0;
  options.interleavedPairs = 0;
  options.weakFeatures = 0;
  options.spectra = 240;
  options.compounds = halogenatedCompounds(40, options, 11);
  qdxsynth::GenerationResult const generated = qdxsynth::generate(options, dir.path().string() + "/run.d");
  std::string const directory = generated.dDirectory.string();
  ASSERT_EQ(generated.truth.features.size(), options.compounds.size());
  std::string const patterns = dir.file("isotopePatterns3.txt");
  qarn::testdata::writeTextFile(patterns, patternFile(options.compounds));

  // Seeds near an MS/MS precursor may keep features of minNumClusters_enforce clusters: set it to
  // minNumClusters, so that every written feature must hold that many.
  Figures figures[2];
  for (bool const newSearch : {false, true}) {
    std::string const lines = "ZvxWorkflow.substanceClass=small molecules\n"
                              "ZvxWorkflow.chargeMax=2\n"
                              "ZvxWorkflow.Ms.ClusterDeisotoping.minNumClusters_enforce=3\n"
                              "ZvxWorkflow.Ms.ClusterDeisotoping.isotopePatternsFile=" + patterns + "\n" +
                              "ZvxWorkflow.Ms.ClusterDeisotoping.minNumClusters=" + std::to_string(kMinNumClusters) +
                              "\nZvxWorkflow.Ms.ClusterDeisotoping.newDeisotoping=" + (newSearch ? "1" : "0") + "\n";
    RunResult const r =
        runChild(ZVX_PROGRAM, dir, {"--ff", "3d", "--readconfig", writeConfigFrom(ZVX_EXAMPLE_3D_CONFIG, dir, directory, lines)});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    figures[newSearch] = score(directory + "/run.d.features", generated.truth);
  }
  std::cout << "2015: " << figures[0] << "; 2020: " << figures[1] << "\n";
  EXPECT_EQ(figures[1].ghosts, 0u);
  EXPECT_GE(figures[1].found, figures[0].found);
  EXPECT_GE(static_cast<double>(figures[1].found), 0.75 * static_cast<double>(figures[1].planted));
}

}  // namespace
}  // namespace zvx_test
