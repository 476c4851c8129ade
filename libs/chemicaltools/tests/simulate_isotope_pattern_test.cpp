/*
 * Compares simulated isotope patterns with a reference enumerated from all isotope combinations,
 * and pins down the simulator's refusals, warnings and behaviour under threads. A simulator is
 * built from a composition, a formula text, a formula object or symbol pairs. It is then called
 * with two output vectors, a charge, an intensity threshold, a resolution and an algorithm. Bad
 * counts are refused at construction, while doubtful call parameters are logged during the call,
 * so the tests capture the log around the step they examine.
 */
#include <chemicaltools/isotopepatterns/simulate_isotope_pattern_peaks.hpp>

#include <chemicaltools/averagepatterns/averagine.hpp>
#include <chemicaltools/singleton_periodic_table.hpp>

#include "isotope_reference.hpp"
#include "log_capture.hpp"
#include "table_fixture.hpp"

#include <sumformulaparser/sum_formula.hpp>

#include <tbb/parallel_for.h>

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

namespace qarn::algorithm {
namespace {

using test::builtinTable;
using test::capturedLog;
using test::compositionOf;
using test::countOf;
using test::enumerateIsotopeCombinations;
using test::expectedPattern;
using test::referenceFormulaOf;
using test::samePattern;

// Part of the expected log text, so a warning with the right words from another logger is not
// counted.
constexpr char const* patternLogger = "qarn.algorithm.formulascoring.SimulateIsotopePatternFunctor.doCalculatePattern";
constexpr auto emass = PatternCalculation::ROCKWOOD_EMASS;

TEST(SimulateIsotopePatternPeaks, EveryFormOfTheFormulaGivesTheReferencePattern) {
  // The reference is enumerated once for C2H5Br; expectedPattern then applies the charge and the
  // threshold for each comparison.
  auto const reference =
      enumerateIsotopeCombinations(referenceFormulaOf({{"C", 2}, {"H", 5}, {"Br", 1}}, builtinTable()));
  // All four forms describe C2H5Br. The text splits carbon over CH3 and CH2, the formula object
  // starts with Br, and the pairs name C twice, so equal results show that neither the order nor
  // the repetition of entries changes the pattern.
  std::vector<std::pair<char const*, SimulateIsotopePatternPeaks>> const simulators{
      {"composition", SimulateIsotopePatternPeaks(compositionOf({{"C", 2}, {"H", 5}, {"Br", 1}}, builtinTable()))},
      {"text", SimulateIsotopePatternPeaks(std::string("CH3CH2Br"))},
      {"formula", SimulateIsotopePatternPeaks(sumformula::CSumFormula("BrC2H5"))},
      {"pairs", SimulateIsotopePatternPeaks(ElementComposition_t{{"C", 1}, {"H", 5}, {"Br", 1}, {"C", 1}})},
  };
  for (auto const& [name, simulator] : simulators) {
    // Charge 0 is calculated at charge 1 with the electron mass added back: neutral masses.
    for (int charge : {0, 1, -1, 2, -3}) {
      // The outputs start with old values and unequal lengths, 2 and 1, so a match shows that the
      // call replaces their content instead of appending to it.
      std::vector<double> mz{1.0, 2.0};
      std::vector<double> intensities{3.0};
      simulator(mz, intensities, charge, 1e-4, 15000.0, emass);
      EXPECT_TRUE(samePattern(mz, intensities, expectedPattern(reference, charge, 1e-4))) << name << " " << charge;
    }
  }
}

TEST(SimulateIsotopePatternPeaks, NegativeCountsAreRefused) {
  struct Case {
    AtomComposition_t composition;
    char const* message;
  };
  PerioTab const& table = builtinTable();
  // In the second case both O and C are negative, and the message names O, the one listed first.
  for (Case const& c : {
           Case{compositionOf({{"C", -1}}, table),
                "Broken element composition: An element cannot occur <0 times. 'C' occurs -1.000000 times."},
           Case{compositionOf({{"H", 2}, {"O", -0.5}, {"C", -1}}, table),
                "Broken element composition: An element cannot occur <0 times. 'O' occurs -0.500000 times."},
       }) {
    std::string const log = capturedLog([&] {
      try {
        SimulateIsotopePatternPeaks const simulator(c.composition);
        ADD_FAILURE() << "constructed";
      } catch (std::invalid_argument const& e) {
        // The exception carries the bare message; the same text must also reach the log, there
        // prefixed with level and logger.
        EXPECT_STREQ(e.what(), c.message);
      }
    });
    EXPECT_EQ(countOf(log, std::string("[ERROR] qarn.algorithm.formulascoring.SimulateIsotopePatternBase."
                                       "checkAtomComposition: ") +
                               c.message),
              1u)
        << log;
  }
  // A count of 0 is no error: the element contributes nothing.
  SimulateIsotopePatternPeaks const zero(compositionOf({{"C", 0}, {"H", 2}}, table));
  SimulateIsotopePatternPeaks const hydrogen(compositionOf({{"H", 2}}, table));
  std::vector<double> mz0, i0, mz1, i1;
  // With threshold 0 nothing above zero is cut off, so any trace left by the C entry would show up
  // in the exact comparison below. Resolution 0 does not matter to EMASS.
  zero(mz0, i0, 1, 0.0, 0.0, emass);
  hydrogen(mz1, i1, 1, 0.0, 0.0, emass);
  EXPECT_EQ(mz0, mz1);
  EXPECT_EQ(i0, i1);
}

TEST(SimulateIsotopePatternPeaks, EmptyCompositionWarnsAndLeavesTheOutputs) {
  // Unlike a negative count, an empty composition is accepted by the constructor; the complaint
  // comes with the call.
  SimulateIsotopePatternPeaks const simulator(AtomComposition_t{});
  std::vector<double> mz{1.0, 2.0};
  std::vector<double> intensities{3.0};
  std::string const log = capturedLog([&] { simulator(mz, intensities, 1, 1e-4, 15000.0, emass); });
  // The call returns before touching the outputs, so a caller that reuses vectors still finds the
  // previous pattern in them.
  EXPECT_EQ(mz, (std::vector<double>{1.0, 2.0}));
  EXPECT_EQ(intensities, std::vector<double>{3.0});
  EXPECT_EQ(countOf(log, std::string("[WARN ] ") + patternLogger +
                             ": Formula atom composition object is empty. Not calculating anything."),
            1u)
      << log;
}

TEST(SimulateIsotopePatternPeaks, NegativeThresholdWarnsAndKeepsEveryPeak) {
  SimulateIsotopePatternPeaks const simulator(compositionOf({{"Br", 1}}, builtinTable()));
  std::vector<double> mz, intensities;
  std::string const log = capturedLog([&] { simulator(mz, intensities, 0, -1.0, 15000.0, emass); });
  EXPECT_EQ(countOf(log, std::string("[WARN ] ") + patternLogger +
                             ": Intensity threshold < 0. Do you know what you are doing?"),
            1u)
      << log;
  // 79Br, the empty 80Br position and 81Br all survive.
  EXPECT_EQ(mz.size(), 3u);
}

TEST(SimulateIsotopePatternPeaks, ResolutionIsCheckedOnlyForTreeAlgorithms) {
  SimulateIsotopePatternPeaks const simulator(compositionOf({{"C", 3}}, builtinTable()));
  // Without level and logger, so the count of 0 below rules the warning out for every logger and
  // level.
  std::string const warning = "Resoultion <= 0 for polynomial simulation algorithm. Do you know what you are doing?";
  std::vector<double> mz, intensities;
  // EMASS takes no notice of a resolution of 0 and still delivers a pattern.
  std::string const emassLog = capturedLog([&] { simulator(mz, intensities, 1, 1e-4, 0.0, emass); });
  EXPECT_EQ(countOf(emassLog, warning), 0u);
  EXPECT_FALSE(mz.empty());

  for (auto tree : {PatternCalculation::POLYNOMIAL_TREE, PatternCalculation::POLYNOMIAL_TREE_LIMITED}) {
    // EXPECT_THROW stands inside the captured call, so the exception is caught before the capture
    // ends. The warning must be logged ahead of the throw to be found.
    std::string const treeLog = capturedLog(
        [&] { EXPECT_THROW(simulator(mz, intensities, 1, 1e-4, -5.0, tree), std::runtime_error); });
    EXPECT_EQ(countOf(treeLog, std::string("[WARN ] ") + patternLogger + ": " + warning), 1u) << treeLog;
  }
}

// The deisotoping's request on averagine compositions of many masses and a few charges, from the
// thread pool at once, against the same requests made one after the other.
TEST(SimulateIsotopePatternPeaks, SimulatorsOnThePoolGiveTheSerialResults) {
  // Taken before the pool starts, so the table is already built when the tasks begin to read it
  // together.
  PerioTab const& table = SingletonPeriodicTable::GetPerioTab();
  struct Request {
    SubstanceClass::name substanceClass;
    double mass;
    int charge;
    double threshold;
  };
  std::vector<Request> requests;
  SubstanceClass::name const classes[] = {SubstanceClass::Peptides, SubstanceClass::Glycans,
                                          SubstanceClass::Oligonucleotides};
  int const charges[] = {1, 2, -1};
  // The class changes with each request and the charge with every third, so nine requests in a row
  // cover all pairs of class and charge. Request 5, for example, is an oligonucleotide of mass
  // 366.5 with charge 2 and threshold 0.01. Masses run up to 20146.7.
  for (int i = 0; i < 600; ++i) {
    requests.push_back({classes[i % 3], 200.0 + 33.3 * i, charges[(i / 3) % 3], i % 5 == 0 ? 0.01 : 1e-4});
  }
  // Each request builds its own simulator, so concurrent runs have only the table and the request
  // list in common.
  auto const run = [&](Request const& r, std::vector<double>& mz, std::vector<double>& intensities) {
    SimulateIsotopePatternPeaks const simulator(exactAveragine(r.mass, r.substanceClass, table));
    simulator(mz, intensities, r.charge, r.threshold, 15000.0, emass);
  };
  std::vector<std::vector<double>> serialMz(requests.size()), serialIntensities(requests.size());
  for (std::size_t i = 0; i < requests.size(); ++i) run(requests[i], serialMz[i], serialIntensities[i]);

  // Sized before the loop, so a task writes only to its own slot and needs no lock; growing the
  // outer vectors inside the tasks would be a data race.
  std::vector<std::vector<double>> mz(requests.size()), intensities(requests.size());
  std::atomic<int> failures{0};
  tbb::parallel_for(std::size_t{0}, requests.size(), [&](std::size_t i) {
    // An exception leaving the body would make parallel_for cancel the remaining tasks and
    // rethrow. Counting it lets the other requests finish.
    try {
      run(requests[i], mz[i], intensities[i]);
    } catch (...) {
      ++failures;
    }
  });
  EXPECT_EQ(failures.load(), 0);
  for (std::size_t i = 0; i < requests.size(); ++i) {
    // Compared without tolerance: the same request has to give equal doubles whichever thread runs
    // it.
    EXPECT_EQ(mz[i], serialMz[i]) << i;
    EXPECT_EQ(intensities[i], serialIntensities[i]) << i;
  }
}

}  // namespace
}  // namespace qarn::algorithm
