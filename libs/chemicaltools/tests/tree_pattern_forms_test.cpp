// The tree algorithms through the dispatcher (with their emass fallbacks), and the tree and
// formula-string forms of the peak and profile simulators.

#include <chemicaltools/isotopepatterns/isotope_cluster_tree.hpp>
#include <chemicaltools/isotopepatterns/isotope_distribution.hpp>
#include <chemicaltools/isotopepatterns/simulate_isotope_pattern_peaks.hpp>
#include <chemicaltools/isotopepatterns/simulate_isotope_pattern_profile.hpp>

#include "isotope_reference.hpp"
#include "log_capture.hpp"
#include "table_fixture.hpp"

#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace qarn::algorithm {
namespace {

using test::builtinTable;
using test::capturedLog;
using test::compositionOf;
using test::countOf;

// Captured log lines are matched by level, logger name and message together, so these names must
// equal those the library logs under.
constexpr char const* distributionLogger = "qarn.algorithm.chemicaltools.IsotopeDistribution";
constexpr char const* fineLogger =
    "qarn.algorithm.formulascoring.SimulateIsotopePatternFunctor.doCalculateFineStructureWithStrings";

// Masses and intensities in parallel: index i in both vectors is the same peak.
struct Peaks {
  std::vector<double> mz;
  std::vector<double> intensities;
};

// The two overloads read the peaks a distribution holds itself and those of a tree, so that tests
// can check that both agree.
Peaks peaksOf(IsotopeDistribution const& d) {
  Peaks p;
  d.GetMasses(p.mz);
  d.GetIntens(p.intensities);
  return p;
}

Peaks peaksOf(IsotopeClusterTree const& tree) {
  Peaks p;
  tree.getClusteredPeaks(p.mz, p.intensities);
  return p;
}

AtomComposition_t glucose() { return compositionOf({{"C", 6}, {"H", 12}, {"O", 6}}, builtinTable()); }

TEST(IsotopeDistributionTree, TreeAlgorithmsHoldTheTreesPeaksAndFormulas) {
  struct Case {
    PatternCalculation::Algorithm algorithm;
    char const* trace;
  };
  for (Case const& c : {Case{PatternCalculation::POLYNOMIAL_TREE,
                             "PolynomialIsotopeClusterTree algorithm (defaulting to Rockwood emass above 2024 "
                             "occurrences of a single atom)"},
                        Case{PatternCalculation::POLYNOMIAL_TREE_LIMITED,
                             "PolynomialIsotopeClusterTree algorithm (defaulting to Rockwood emass at 200000 "
                             "components)"}}) {
    // The second argument is the charge; the expected mass at the end of the loop depends on it.
    IsotopeDistribution distribution(glucose(), 2);
    std::string const log = capturedLog([&] { distribution.CalcIsotopeDistribution(c.algorithm, 1e-4, 30000.0); });
    EXPECT_EQ(countOf(log, std::string("[TRACE] ") + distributionLogger + ": " + c.trace + "\n"), 1u) << log;
    // Both tree algorithms report type 4 when the tree gave the result. Type 6 in the tests below
    // marks a fallback to emass.
    EXPECT_EQ(distribution.GetLastCalculationType(), 4);
    ASSERT_TRUE(distribution.isotopeClusterTree);
    Peaks const held = peaksOf(distribution);
    Peaks const tree = peaksOf(*distribution.isotopeClusterTree);
    EXPECT_EQ(held.mz, tree.mz);
    EXPECT_EQ(held.intensities, tree.intensities);
    std::vector<std::string> formulas;
    distribution.GetFormulaStrings(formulas);
    ASSERT_EQ(formulas.size(), held.mz.size());
    EXPECT_EQ(formulas.front(), "^12C6^1H12^16O6");
    // For charge 2 the neutral mass, about 180.0634, loses 0.00054857990946 per charge and is then
    // halved, giving about 90.0311. The lightest isotopologue comes first.
    EXPECT_EQ(held.mz.front(), (6 * 12.0 + 12 * 1.00782503223 + 6 * 15.99491461957 - 2 * 0.00054857990946) / 2);
  }
}

TEST(IsotopeDistributionTree, FallbacksToEmassKeepTheSamePeaksInTheTree) {
  auto const carbon = builtinTable().GetConstElement("C");
  // 2023 atoms of one element still use the tree, 2024 fall back.
  for (double count : {2023.0, 2024.0}) {
    IsotopeDistribution distribution({{carbon, count}}, 1);
    distribution.CalcIsotopeDistribution(PatternCalculation::POLYNOMIAL_TREE, 1e-3, 30000.0);
    EXPECT_EQ(distribution.GetLastCalculationType(), count < 2024.0 ? 4 : 6) << count;
    ASSERT_TRUE(distribution.isotopeClusterTree);
    Peaks const held = peaksOf(distribution);
    Peaks const tree = peaksOf(*distribution.isotopeClusterTree);
    // The masses must match exactly; the intensities may differ by the few units in the last place
    // that EXPECT_DOUBLE_EQ allows.
    EXPECT_EQ(held.mz, tree.mz);
    ASSERT_EQ(held.intensities.size(), tree.intensities.size());
    for (std::size_t i = 0; i < held.intensities.size(); ++i) EXPECT_DOUBLE_EQ(held.intensities[i], tree.intensities[i]);
    if (count == 2024.0) {
      std::vector<std::string> formulas;
      distribution.GetFormulaStrings(formulas);
      // Peaks from emass carry no isotope composition. The formulas still come one per peak, each
      // empty, so the vectors stay parallel.
      EXPECT_EQ(formulas, std::vector<std::string>(held.mz.size(), ""));
    }
  }

  // Xe13: 203490 unique combinations, above the limit of algorithm 5, not of algorithm 4.
  AtomComposition_t const xenon = compositionOf({{"Xe", 13}}, builtinTable());
  IsotopeDistribution limited(xenon, 1);
  limited.CalcIsotopeDistribution(PatternCalculation::POLYNOMIAL_TREE_LIMITED, 1e-3, 30000.0);
  // The tree remains available after the fallback and still reports the number of combinations
  // that caused it.
  EXPECT_EQ(limited.isotopeClusterTree->maxUniqueCombinations, 203490u);
  EXPECT_EQ(limited.GetLastCalculationType(), 6);
  IsotopeDistribution unlimited(xenon, 1);
  unlimited.CalcIsotopeDistribution(PatternCalculation::POLYNOMIAL_TREE, 1e-3, 30000.0);
  EXPECT_EQ(unlimited.GetLastCalculationType(), 4);
  EXPECT_EQ(peaksOf(limited).mz, peaksOf(*limited.isotopeClusterTree).mz);

  // The limit is inclusive: C100 has 101 unique combinations.
  AtomComposition_t const c100{{carbon, 100.0}};
  IsotopeDistribution atLimit(c100, 1);
  // CalcPeaksTree is called directly because it takes the limit as an argument. Carbon has two
  // isotopes, so 100 atoms give 101 combinations: a limit of 101 keeps the tree, 100 does not.
  atLimit.CalcPeaksTree(1e-3, 30000.0, 101);
  EXPECT_EQ(atLimit.GetLastCalculationType(), 4);
  IsotopeDistribution belowLimit(c100, 1);
  belowLimit.CalcPeaksTree(1e-3, 30000.0, 100);
  EXPECT_EQ(belowLimit.GetLastCalculationType(), 6);

  // Too many molecules to assemble: emass, and the tree holds its peaks.
  IsotopeDistribution crowded(compositionOf({{"C", 100}, {"H", 200}, {"N", 50}, {"O", 50}, {"S", 20}}, builtinTable()), 1);
  // No single element reaches the limit here: S20, for example, has C(23, 3) = 1771 combinations.
  // Their product across the five elements is about 2.4e12, and with a threshold of 1e-30 hardly
  // anything can be discarded early.
  crowded.CalcPeaksTree(1e-30, 1e9, 200000);
  EXPECT_EQ(crowded.GetLastCalculationType(), 6);
  EXPECT_EQ(peaksOf(crowded).mz, peaksOf(*crowded.isotopeClusterTree).mz);
  EXPECT_FALSE(peaksOf(crowded).mz.empty());

  // An element whose combinations one list cannot hold falls back instead of exhausting memory.
  IsotopeDistribution tin(compositionOf({{"Sn", 30}}, builtinTable()), 1);
  // Tin has 10 isotopes, so 30 atoms give C(39, 9) = 211915132 combinations. Neither the limit of
  // 2024 atoms nor the 200000 of the other algorithm applies, so this fallback has a condition of
  // its own.
  tin.CalcIsotopeDistribution(PatternCalculation::POLYNOMIAL_TREE, 1e-3, 30000.0);
  EXPECT_EQ(tin.GetLastCalculationType(), 6);
  EXPECT_FALSE(peaksOf(tin).mz.empty());
}

TEST(SimulateIsotopePatternPeaksTree, FormulaStringsOnlyFromThePolynomialTree) {
  SimulateIsotopePatternPeaks const simulator(glucose());
  // Filled with marker values so that the checks after a rejected call can tell that the outputs
  // were left alone.
  std::vector<double> mz{1.0};
  std::vector<double> intensities{1.0};
  std::vector<std::string> formulas{"x"};
  // The limited tree algorithm is refused as well, although it also builds a tree; code asking for
  // formulas has to pass POLYNOMIAL_TREE.
  for (auto algorithm : {PatternCalculation::POLYNOMIAL_TREE_LIMITED, PatternCalculation::ROCKWOOD_EMASS,
                         PatternCalculation::ROCKWOOD_1996}) {
    try {
      simulator(mz, intensities, formulas, 1, 1e-4, 5000.0, algorithm);
      ADD_FAILURE() << algorithm;
    } catch (std::runtime_error const& e) {
      EXPECT_STREQ(e.what(), "Currently, only polynomial isotope cluster tree supports formula string calculation.");
    }
    EXPECT_EQ(mz, std::vector<double>{1.0});
    EXPECT_EQ(formulas, std::vector<std::string>{"x"});
  }
  // Charge 0: neutral masses, named by the strongest isotopologue of each peak.
  simulator(mz, intensities, formulas, 0, 1e-4, 5000.0, PatternCalculation::POLYNOMIAL_TREE);
  ASSERT_EQ(formulas.size(), mz.size());
  EXPECT_EQ(formulas[0], "^12C6^1H12^16O6");
  EXPECT_EQ(formulas[1], "^12C5^13C^1H12^16O6");
  // At resolution 5000 the isotopologues about 2 mass units up fall into one peak. Relative to the
  // lightest, one oxygen-18 has about 6 * 0.00206 = 0.012 and two carbon-13 about 15 * 0.0108^2 =
  // 0.0018, so the oxygen names the peak.
  EXPECT_EQ(formulas[2], "^12C6^1H12^16O5^18O");
  EXPECT_DOUBLE_EQ(mz[0], 6 * 12.0 + 12 * 1.00782503223 + 6 * 15.99491461957);
  std::vector<double> plainMz;
  std::vector<double> plainIntensities;
  simulator(plainMz, plainIntensities, 0, 1e-4, 5000.0, PatternCalculation::POLYNOMIAL_TREE);
  ASSERT_EQ(plainMz.size(), mz.size());
  // Asking for formulas must not move the peaks; the form without them gives the same masses up to
  // rounding.
  for (std::size_t i = 0; i < mz.size(); ++i) EXPECT_NEAR(plainMz[i], mz[i], 1e-9);

  SimulateIsotopePatternPeaks const empty(AtomComposition_t{});
  // The vectors still hold the glucose peaks, so this shows that an empty composition clears them
  // and does not merely add nothing.
  empty(mz, intensities, formulas, 1, 1e-4, 5000.0, PatternCalculation::POLYNOMIAL_TREE);
  EXPECT_TRUE(mz.empty() && intensities.empty() && formulas.empty());
}

TEST(SimulateIsotopePatternPeaksTree, TreeFormForEveryAlgorithm) {
  SimulateIsotopePatternPeaks const simulator(glucose());
  boost::shared_ptr<IsotopeClusterTree> tree;
  simulator(tree, 1, 1e-4, 30000.0, PatternCalculation::POLYNOMIAL_TREE);
  ASSERT_TRUE(tree);
  EXPECT_EQ(tree->getResolution(), 30000.0);
  EXPECT_FALSE(tree->getPeaks().empty());
  // Keeps the earlier tree alive. Otherwise it could be freed when the handle is replaced, and a
  // new tree at the same address would look like the old one.
  auto const first = tree;
  simulator(tree, 1, 1e-4, 30000.0, PatternCalculation::POLYNOMIAL_TREE_LIMITED);
  // Each call puts a new tree into the handle instead of recalculating the one it finds there.
  EXPECT_NE(tree, first);

  // Other algorithms: an uncalculated tree loaded with the peak form's peaks (charge 0 neutral).
  for (auto algorithm : {PatternCalculation::ROCKWOOD_EMASS, PatternCalculation::ROCKWOOD_2003_MU}) {
    simulator(tree, 0, 1e-4, 30000.0, algorithm);
    ASSERT_TRUE(tree);
    std::vector<double> mz;
    std::vector<double> intensities;
    simulator(mz, intensities, 0, 1e-4, 30000.0, algorithm);
    Peaks const held = peaksOf(*tree);
    EXPECT_EQ(held.mz, mz);
    ASSERT_EQ(held.intensities.size(), intensities.size());
    for (std::size_t i = 0; i < intensities.size(); ++i) EXPECT_DOUBLE_EQ(held.intensities[i], intensities[i]);
  }

  SimulateIsotopePatternPeaks const empty(AtomComposition_t{});
  // The empty composition and the resolution 0 are combined in one call: each gives its own
  // warning, so the first does not end the call before the second is logged.
  std::string const log = capturedLog([&] { empty(tree, 1, 1e-4, 0.0, PatternCalculation::POLYNOMIAL_TREE); });
  // The handle held a tree from the loop above, so the call has reset it to null. Callers of the
  // tree algorithms must check the handle before using it.
  EXPECT_FALSE(tree);
  EXPECT_EQ(countOf(log, std::string("[WARN ] ") + fineLogger + ": Resolution is <= 0. Do you know what you are doing?"), 1u)
      << log;
  EXPECT_EQ(countOf(log, std::string("[WARN ] ") + fineLogger +
                             ": Formula atom composition object is empty. Not calculating anything."),
            1u);
  empty(tree, 1, 1e-4, 30000.0, PatternCalculation::ROCKWOOD_EMASS);
  // Unlike the tree algorithms, the others return a tree for an empty composition, just one
  // without peaks.
  ASSERT_TRUE(tree);
  EXPECT_TRUE(tree->getPeaks().empty());
}

TEST(SimulateIsotopePatternProfileTree, FineStructureProfiles) {
  SimulateIsotopePatternProfile const simulator(glucose());
  std::vector<double> profileMz{1.0};
  std::vector<double> profileIntensities{1.0};
  std::vector<std::string> formulas{"x"};
  std::vector<double> peakMz{2.0};
  try {
    // This form returns two results of different lengths: the sampled profile, and the peak masses
    // with one formula each. The marker values in the vectors show whether a refused call wrote to
    // them.
    simulator(profileMz, profileIntensities, formulas, peakMz, 1, 1e-4, 5000.0, 1000.0, 100.0,
              PatternCalculation::ROCKWOOD_EMASS, 0.0, 0.0);
    ADD_FAILURE();
  } catch (std::runtime_error const& e) {
    EXPECT_STREQ(e.what(), "Currently, only polynomial algorithms supports formula string calculation for fine structure.");
  }
  EXPECT_EQ(peakMz, std::vector<double>{2.0});
  EXPECT_EQ(formulas, std::vector<std::string>{"x"});

  simulator(profileMz, profileIntensities, formulas, peakMz, 1, 1e-4, 5000.0, 1000.0, 100.0,
            PatternCalculation::POLYNOMIAL_TREE, 0.0, 0.0);
  std::vector<double> mz;
  std::vector<double> intensities;
  std::vector<std::string> expectedFormulas;
  SimulateIsotopePatternPeaks const peaks(glucose());
  peaks(mz, intensities, expectedFormulas, 1, 1e-4, 5000.0, PatternCalculation::POLYNOMIAL_TREE);
  // The peaks and formulas behind the profile are exactly those of the peak simulator for the same
  // charge, threshold and resolution.
  EXPECT_EQ(peakMz, mz);
  EXPECT_EQ(formulas, expectedFormulas);
  std::vector<double> expectedMz;
  std::vector<double> expectedIntensities;
  // The peak width is the lightest mass divided by the resolution, about 180.06 / 5000 = 0.036,
  // and is used for the whole profile. Note the order of the next two arguments: 100.0 comes
  // before 1000.0 here, but after it in the simulator call.
  SimulateIsotopePatternBase::simulateProfile(expectedMz, expectedIntensities, mz, intensities, mz.front() / 5000.0,
                                              100.0, 1000.0, 0.0, 0.0);
  // Compared exactly, so the simulator has to arrive at the same width and run the same
  // calculation, not just a similar one.
  EXPECT_EQ(profileMz, expectedMz);
  EXPECT_EQ(profileIntensities, expectedIntensities);

  // The tree form: the same profile; the caller's tree handle is left as it was.
  auto const handle = boost::make_shared<IsotopeClusterTree>(glucose());
  std::vector<double> treeMz;
  std::vector<double> treeIntensities;
  simulator(treeMz, treeIntensities, handle, 1, 1e-4, 5000.0, 1000.0, 100.0, PatternCalculation::POLYNOMIAL_TREE, 0.0,
            0.0);
  EXPECT_EQ(treeMz, expectedMz);
  EXPECT_EQ(treeIntensities, expectedIntensities);
  // The tree behind the handle has no peaks even after a successful call, so a caller cannot
  // obtain the calculated tree this way.
  EXPECT_TRUE(handle->getPeaks().empty());
  // The tree form has the same restriction as the form with formulas: the limited algorithm
  // throws.
  EXPECT_THROW(simulator(treeMz, treeIntensities, handle, 1, 1e-4, 5000.0, 1000.0, 100.0,
                         PatternCalculation::POLYNOMIAL_TREE_LIMITED, 0.0, 0.0),
               std::runtime_error);

  SimulateIsotopePatternProfile const empty(AtomComposition_t{});
  empty(profileMz, profileIntensities, formulas, peakMz, 1, 1e-4, 5000.0, 1000.0, 100.0,
        PatternCalculation::POLYNOMIAL_TREE, 0.0, 0.0);
  // All four outputs were filled by the glucose run and must be cleared together, or old formulas
  // would stay beside an empty profile.
  EXPECT_TRUE(profileMz.empty() && profileIntensities.empty() && formulas.empty() && peakMz.empty());
  // The handle still refers to a glucose tree, yet the result is empty: the simulator's own
  // composition decides, not the tree passed in.
  empty(treeMz, treeIntensities, handle, 1, 1e-4, 5000.0, 1000.0, 100.0, PatternCalculation::POLYNOMIAL_TREE, 0.0, 0.0);
  EXPECT_TRUE(treeMz.empty() && treeIntensities.empty());
}

}  // namespace
}  // namespace qarn::algorithm
