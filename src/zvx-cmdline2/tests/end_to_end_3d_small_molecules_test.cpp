// The shipped program's 3D finder in small-molecule mode on generated older-format acquisitions of
// planted compounds (bromine, chlorine and mixed halogen envelopes, plain ones, at charge 1 and 2),
// with an isotope-pattern file of their rows among unrelated ones. Both searches write each
// compound once, at its monoisotopic peak and charge; the 2020 search writes no feature whose
// monoisotopic m/z lies outside its own m/z range or that holds fewer clusters than
// minNumClusters. The disabled benchmark case runs larger acquisitions (see
// bench/small-molecules-3d.sh).

#include "child_run.hpp"
#include "example_run.hpp"
#include "small_molecule_score.hpp"

#include <deisotoping-testdata/halogenated_compounds.hpp>
#include <deisotoping-testdata/isotope_pattern_files.hpp>
#include <qdxsynth/generator.hpp>
#include <qdxsynth/options.hpp>
#include <sqlite/cppsqlite3_db.hpp>
#include <sqlite/cppsqlite3_query.hpp>

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

namespace zvx_test {
namespace {

constexpr int kMinNumClusters = 3;

/// Features whose monoisotopic m/z lies outside their own m/z range or that hold fewer than
/// minNumClusters clusters.
std::size_t ghosts(std::string const& featuresFile) {
  CppSQLite3DB db;
  db.open(featuresFile, CppSQLite3DB::OpenMode::ReadOnly);
  CppSQLite3Query q = db.execQuery("SELECT MZ, MZ_lower, MZ_upper, Charge, ClusterCount FROM LcTimsMsFeature");
  std::size_t count = 0;
  for (; !q.eof(); q.nextRow()) {
    double const mz = q.getFloatField(0);
    if (mz < q.getFloatField(1) - 0.02 || mz > q.getFloatField(2) + 0.02 || q.getIntField(4) < kMinNumClusters) {
      ++count;
      std::cout << "ghost: z " << q.getIntField(3) << " MZ " << mz << " range " << q.getFloatField(1) << " to "
                << q.getFloatField(2) << ", " << q.getIntField(4) << " clusters\n";
    }
  }
  return count;
}

struct SearchRun {
  SmallMoleculeScore score;
  std::size_t ghosts = 0;
};

/// One acquisition of `count` planted compounds (seed `seed`) run through both searches by
/// `program`: the 2015 search first, then the 2020 search.
std::array<SearchRun, 2> runBoth(std::size_t count, std::uint64_t seed, bool printDetails,
                                 std::string const& program = ZVX_PROGRAM) {
  TempDir dir;
  qdxsynth::Options options;
  options.seed = seed;
  options.threads = 1;
  options.features = 0;
  options.interleavedPairs = 0;
  options.weakFeatures = 0;
  // About 3 compounds per second of retention time, as in the runs of 40 compounds in 60 s.
  options.spectra = std::max<std::uint32_t>(240, static_cast<std::uint32_t>(count * 6));
  qarn::testdata::HalogenatedMix mix;
  mix.mzLow = options.mzLow;
  mix.mzHigh = options.mzHigh;
  std::vector<qarn::testdata::PlantedFeature> const compounds = qarn::testdata::halogenatedCompounds(count, mix, seed);
  for (auto const& c : compounds) options.compounds.push_back({c.charge, c.isotopeMz, c.isotopeShare});
  qdxsynth::GenerationResult const generated = qdxsynth::generate(options, dir.path().string() + "/run.d");
  std::string const directory = generated.dDirectory.string();
  EXPECT_EQ(generated.truth.features.size(), compounds.size());
  std::string const patterns = dir.file("isotopePatterns3.txt");
  qarn::testdata::writeTextFile(patterns, qarn::testdata::patternFileWith(compounds, 3000, 5));

  // Seeds near an MS/MS precursor may keep features of minNumClusters_enforce clusters: set it to
  // minNumClusters, so that every written feature must hold that many.
  std::array<SearchRun, 2> runs;
  for (bool const newSearch : {false, true}) {
    std::string const lines = "ZvxWorkflow.substanceClass=small molecules\n"
                              "ZvxWorkflow.chargeMax=2\n"
                              "ZvxWorkflow.Ms.ClusterDeisotoping.minNumClusters_enforce=3\n"
                              "ZvxWorkflow.Ms.ClusterDeisotoping.isotopePatternsFile=" + patterns + "\n" +
                              "ZvxWorkflow.Ms.ClusterDeisotoping.minNumClusters=" + std::to_string(kMinNumClusters) +
                              "\nZvxWorkflow.Ms.ClusterDeisotoping.newDeisotoping=" + (newSearch ? "1" : "0") + "\n";
    RunResult const r =
        runChild(program, dir, {"--ff", "3d", "--readconfig", writeConfigFrom(ZVX_EXAMPLE_3D_CONFIG, dir, directory, lines)});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    if (r.status != 0) continue;
    std::string const features = directory + "/run.d.features";
    runs[newSearch].score = scoreSmallMolecules(features, generated.truth, compounds);
    runs[newSearch].ghosts = ghosts(features);
    if (printDetails) {
      for (std::string const& d : runs[newSearch].score.details) std::cout << (newSearch ? "2020: " : "2015: ") << d << '\n';
    }
  }
  return runs;
}

TEST(EndToEnd3dSmallMolecules, BothSearchesWriteEachHalogenatedCompoundOnceAtItsMonoisotopicPeakAndCharge) {
  std::array<SearchRun, 2> const runs = runBoth(60, 11, true);
  std::cout << "2015: " << runs[0].score << "\n2020: " << runs[1].score << "\n";
  for (std::size_t s = 0; s < 2; ++s) {
    SCOPED_TRACE(s == 0 ? "2015 search" : "2020 search");
    SmallMoleculeScore const& score = runs[s].score;
    EXPECT_EQ(score.duplicates, 0u);
    EXPECT_EQ(score.misread, 0u);
    EXPECT_GE(static_cast<double>(score.foundThreeOrMore), 0.9 * static_cast<double>(score.plantedThreeOrMore));
  }
  EXPECT_EQ(runs[1].ghosts, 0u);
}

std::size_t fromEnvironment(char const* name, std::size_t fallback) {
  char const* value = std::getenv(name);
  return value == nullptr || *value == '\0' ? fallback : static_cast<std::size_t>(std::stoull(value));
}

// The large run of the benchmark script: SMALL_MOLECULES_COMPOUNDS compounds on each of
// SMALL_MOLECULES_SEEDS seeds (from SMALL_MOLECULES_FIRST_SEED), one table row per search;
// SMALL_MOLECULES_PROGRAM runs another build of the program.
TEST(EndToEnd3dSmallMolecules, DISABLED_Benchmark) {
  std::size_t const count = fromEnvironment("SMALL_MOLECULES_COMPOUNDS", 300);
  std::size_t const seeds = fromEnvironment("SMALL_MOLECULES_SEEDS", 3);
  std::size_t const first = fromEnvironment("SMALL_MOLECULES_FIRST_SEED", 1);
  bool const details = fromEnvironment("SMALL_MOLECULES_DETAILS", 0) != 0;
  char const* other = std::getenv("SMALL_MOLECULES_PROGRAM");
  std::string const program = other != nullptr && *other != '\0' ? other : ZVX_PROGRAM;
  SearchRun total[2];
  std::cout << "| search | seed | written | correct | misread | duplicates | unrelated | found | planted | found (3+) "
               "| planted (3+) | precision |\n|---|---|---|---|---|---|---|---|---|---|---|---|\n";
  auto row = [](char const* search, std::string const& seed, SmallMoleculeScore const& s) {
    std::cout << "| " << search << " | " << seed << " | " << s.written << " | " << s.correct << " | " << s.misread
              << " | " << s.duplicates << " | " << s.unrelated << " | " << s.found << " | " << s.planted << " | "
              << s.foundThreeOrMore << " | " << s.plantedThreeOrMore << " | " << s.precision() << " |\n";
  };
  for (std::size_t seed = first; seed < first + seeds; ++seed) {
    std::array<SearchRun, 2> const runs = runBoth(count, seed, details, program);
    for (std::size_t s = 0; s < 2; ++s) {
      row(s == 0 ? "2015" : "2020", std::to_string(seed), runs[s].score);
      total[s].score += runs[s].score;
    }
  }
  row("2015", "all", total[0].score);
  row("2020", "all", total[1].score);
}

}  // namespace
}  // namespace zvx_test
