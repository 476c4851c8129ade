/*
 * Runs IsotopeDistribution through its dispatching call CalcIsotopeDistribution and checks what
 * the readers, the stream output and the log then show. A typical case builds an atom composition,
 * calculates with one algorithm and compares the peaks with a pattern enumerated independently of
 * the library. Other cases pin which runs replace, extend or keep the held peaks and when the last
 * calculation type is 0. Peaks and type stay in the object between calls, so the order of
 * calculations matters wherever a test reuses one object.
 */
#include <chemicaltools/isotopepatterns/isotope_distribution.hpp>

#include "isotope_reference.hpp"
#include "log_capture.hpp"
#include "table_fixture.hpp"

#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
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

constexpr char const* distributionLogger = "qarn.algorithm.chemicaltools.IsotopeDistribution";

struct Peaks {
  std::vector<double> mz;
  std::vector<double> intensities;
};

Peaks peaksOf(IsotopeDistribution const& distribution) {
  Peaks p;
  distribution.GetMasses(p.mz);
  distribution.GetIntens(p.intensities);
  return p;
}

// The reference is enumerated once per formula for the neutral molecule, and expectedPattern
// derives the m/z values for each charge from it. At 2 the mass loses two electron masses and is
// halved, at -2 it gains two and is halved, at 0 it stays as it is.
TEST(IsotopeDistribution, EmassPatternAtEachChargeFollowsTheMzRule) {
  PerioTab const& table = builtinTable();
  struct Formula {
    char const* name;
    AtomComposition_t composition;
    std::vector<test::ReferencePeak> reference;
  };
  std::vector<Formula> const formulas{
      {"C6H12O6", compositionOf({{"C", 6}, {"H", 12}, {"O", 6}}, table),
       enumerateIsotopeCombinations(referenceFormulaOf({{"C", 6}, {"H", 12}, {"O", 6}}, table))},
      {"C2H5Cl", compositionOf({{"C", 2}, {"H", 5}, {"Cl", 1}}, table),
       enumerateIsotopeCombinations(referenceFormulaOf({{"C", 2}, {"H", 5}, {"Cl", 1}}, table))},
  };
  for (Formula const& f : formulas) {
    for (int charge : {1, 0, -1, 2, -2, 3}) {
      IsotopeDistribution distribution(f.composition, charge);
      distribution.CalcIsotopeDistribution(PatternCalculation::ROCKWOOD_EMASS, 1e-4, 15000.0);
      // A literal instead of the enumerator makes a renumbered enum fail here.
      EXPECT_EQ(distribution.GetLastCalculationType(), 6);
      Peaks const p = peaksOf(distribution);
      EXPECT_TRUE(samePattern(p.mz, p.intensities, expectedPattern(f.reference, charge, 1e-4)))
          << f.name << " charge " << charge;
    }
  }
}

// Threshold -1 lets intensity 0 pass, 0 drops it because 0 is not above 0, and a threshold taken
// from a calculated peak drops that very peak.
TEST(IsotopeDistribution, ThresholdIsStrictAndZeroDropsEmptyPositions) {
  // Chlorine alone: 35Cl, the empty position of 36Cl, 37Cl.
  auto const chlorine = compositionOf({{"Cl", 1}}, builtinTable());
  IsotopeDistribution all(chlorine, 0);
  all.CalcIsotopeDistribution(PatternCalculation::ROCKWOOD_EMASS, -1.0, 0.0);
  Peaks const everything = peaksOf(all);
  ASSERT_EQ(everything.mz.size(), 3u);
  // Below a negative threshold the empty position stays, with its placeholder mass first in m/z.
  EXPECT_EQ(everything.mz[0], -10000000.0);
  EXPECT_EQ(everything.intensities[0], 0.0);

  IsotopeDistribution zero(chlorine, 0);
  zero.CalcIsotopeDistribution(PatternCalculation::ROCKWOOD_EMASS, 0.0, 0.0);
  Peaks const isotopes = peaksOf(zero);
  ASSERT_EQ(isotopes.mz.size(), 2u);

  // A threshold equal to the 37Cl intensity removes that peak.
  IsotopeDistribution atPeak(chlorine, 0);
  // The threshold is the value the previous run produced, not a rounded constant. The new run has
  // the same input and should arrive at the same double, which makes this a true tie; only 35Cl
  // with its relative intensity 1 is left.
  atPeak.CalcIsotopeDistribution(PatternCalculation::ROCKWOOD_EMASS, isotopes.intensities[1], 0.0);
  Peaks const strict = peaksOf(atPeak);
  EXPECT_EQ(strict.mz, std::vector<double>{isotopes.mz[0]});
}

// A rejected algorithm value resets the calculation type but leaves the peaks of the earlier emass
// run readable. Type 0 therefore does not mean that no peaks are held.
TEST(IsotopeDistribution, UnknownAlgorithmWarnsAndKeepsTheHeldPeaks) {
  IsotopeDistribution distribution(compositionOf({{"C", 2}, {"H", 6}}, builtinTable()), 1);
  distribution.CalcIsotopeDistribution(PatternCalculation::ROCKWOOD_EMASS, 1e-4, 0.0);
  Peaks const before = peaksOf(distribution);
  ASSERT_FALSE(before.mz.empty());
  for (int value : {0, 7, -1, 1000}) {
    std::string const log = capturedLog([&] {
      distribution.CalcIsotopeDistribution(static_cast<PatternCalculation::Algorithm>(value), 1e-4, 0.0);
    });
    // The log is captured anew for each value, so a count of 1 means one warning per call, neither
    // missing nor repeated.
    EXPECT_EQ(countOf(log, std::string("[WARN ] ") + distributionLogger +
                               ": Unknown value for PatternCalculation algorithm enum. No calculation is being done."),
              1u)
        << value << log;
    // On the first pass the type was 6 from the emass run, so 0 here shows a reset and not a value
    // that was never set.
    EXPECT_EQ(distribution.GetLastCalculationType(), 0) << value;
    Peaks const after = peaksOf(distribution);
    EXPECT_EQ(after.mz, before.mz);
    EXPECT_EQ(after.intensities, before.intensities);
  }
}

// Each method is asked for threshold 1e-5 but may raise it to its own floor, so the expected
// pattern is cut at the case's threshold: a peak of relative intensity 5e-4 is expected from both
// 2003 methods and not from the 1996 one. Charge 0 is left out because ROCKWOOD_2003 gives no
// peaks there.
TEST(IsotopeDistribution, FourierTransformMethodsThroughTheDispatcher) {
  PerioTab const& table = builtinTable();
  AtomComposition_t const composition = compositionOf({{"C", 6}, {"H", 12}, {"O", 6}}, table);
  auto const reference = enumerateIsotopeCombinations(referenceFormulaOf({{"C", 6}, {"H", 12}, {"O", 6}}, table));
  struct Case {
    PatternCalculation::Algorithm algorithm;
    char const* traceText;
    double threshold;  // after the method's floor
    double massTolerance;
  };
  for (Case const& c : {
           Case{PatternCalculation::ROCKWOOD_1996, "Rockwood 1996 algorithm", 0.001, 0.03},
           Case{PatternCalculation::ROCKWOOD_2003, "Rockwood 2003 algorithm", 1e-5, 1e-4},
           Case{PatternCalculation::ROCKWOOD_2003_MU, "Rockwood 2003 mu algorithm", 1e-4, 1e-4},
       }) {
    for (int charge : {1, -2}) {
      IsotopeDistribution distribution(composition, charge);
      std::string const log = capturedLog([&] { distribution.CalcIsotopeDistribution(c.algorithm, 1e-5, 15000.0); });
      EXPECT_EQ(countOf(log, std::string("[TRACE] ") + distributionLogger + ": " + c.traceText + "\n"), 1u) << log;
      EXPECT_EQ(distribution.GetLastCalculationType(), static_cast<int>(c.algorithm));
      Peaks const p = peaksOf(distribution);
      EXPECT_TRUE(samePattern(p.mz, p.intensities, expectedPattern(reference, charge, c.threshold), c.massTolerance,
                              1e-6))
          << c.traceText << " charge " << charge;
    }
  }
}

// Reusing one object makes the difference visible: a second 1996 run adds its peaks behind the
// first ones, while the 2003 runs discard what was held.
TEST(IsotopeDistribution, The1996MethodAppendsTheOthersReplace) {
  AtomComposition_t const composition = compositionOf({{"C", 3}, {"H", 8}}, builtinTable());
  IsotopeDistribution distribution(composition, 1);
  distribution.CalcIsotopeDistribution(PatternCalculation::ROCKWOOD_1996, 0.0, 0.0);
  Peaks const once = peaksOf(distribution);
  ASSERT_GE(once.mz.size(), 2u);
  distribution.CalcIsotopeDistribution(PatternCalculation::ROCKWOOD_1996, 0.0, 0.0);
  Peaks const twice = peaksOf(distribution);
  ASSERT_EQ(twice.mz.size(), 2 * once.mz.size());
  // The second half must repeat the first. The size check before it has to stop the test on
  // failure, or this range could run past the end.
  EXPECT_TRUE(std::equal(once.mz.begin(), once.mz.end(), twice.mz.begin() + static_cast<long>(once.mz.size())));
  // The range reads the first and the last peak, those of the two runs.
  EXPECT_DOUBLE_EQ(distribution.GetMassRange(), once.mz.back() - once.mz.front());

  distribution.CalcIsotopeDistribution(PatternCalculation::ROCKWOOD_2003_MU, 0.0, 0.0);
  EXPECT_LT(peaksOf(distribution).mz.size(), twice.mz.size());
  EXPECT_EQ(distribution.GetLastCalculationType(), 3);
  distribution.CalcIsotopeDistribution(PatternCalculation::ROCKWOOD_2003, 0.0, 15000.0);
  EXPECT_EQ(distribution.GetLastCalculationType(), 2);

  // The 2003 method yields nothing at charge 0 (and says so); the type is still 2.
  IsotopeDistribution neutral(composition, 0);
  // Fills the object first, so the empty result after the 2003 run shows that old peaks were
  // removed.
  neutral.CalcIsotopeDistribution(PatternCalculation::ROCKWOOD_EMASS, 0.0, 0.0);
  neutral.CalcIsotopeDistribution(PatternCalculation::ROCKWOOD_2003, 0.0, 15000.0);
  EXPECT_TRUE(peaksOf(neutral).mz.empty());
  EXPECT_EQ(neutral.GetLastCalculationType(), 2);
}

// Each algorithm gets its own object, whose type starts at 0, so 0 after the throw means that the
// type was not left recorded by the failed calculation.
TEST(IsotopeDistribution, AFailedFourierTransformMethodLeavesNoType) {
  AtomComposition_t composition = compositionOf({{"C", 1}}, builtinTable());
  composition.emplace_back(nullptr, 1.0);
  for (auto algorithm : {PatternCalculation::ROCKWOOD_1996, PatternCalculation::ROCKWOOD_2003,
                         PatternCalculation::ROCKWOOD_2003_MU}) {
    IsotopeDistribution distribution(composition, 1);
    try {
      distribution.CalcIsotopeDistribution(algorithm, 1e-4, 15000.0);
      ADD_FAILURE() << algorithm;
    } catch (std::runtime_error const& e) {
      EXPECT_STREQ(e.what(), "Rockwood::CalcPeaksCore: Nullptr atom found in atom composition.");
    }
    EXPECT_EQ(distribution.GetLastCalculationType(), 0);
  }
}

TEST(IsotopeDistribution, EmassTraceNamesTheAlgorithm) {
  IsotopeDistribution distribution(compositionOf({{"O", 2}}, builtinTable()), 1);
  std::string const log = capturedLog(
      [&] { distribution.CalcIsotopeDistribution(PatternCalculation::ROCKWOOD_EMASS, 1e-4, 15000.0); });
  EXPECT_EQ(countOf(log, std::string("[TRACE] ") + distributionLogger + ": Rockwood emass algorithm\n"), 1u) << log;
}

// Before a calculation the readers return neutral values and do not throw. GetiMostIntens gives 0
// then, which is also the index of a real first peak, so the index alone does not tell whether a
// peak exists.
TEST(IsotopeDistribution, ReadersWithAndWithoutResult) {
  IsotopeDistribution fresh(compositionOf({{"C", 1}}, builtinTable()), 1);
  EXPECT_EQ(fresh.GetLastCalculationType(), 0);
  EXPECT_TRUE(peaksOf(fresh).mz.empty());
  EXPECT_EQ(fresh.GetiMostIntens(), 0u);
  EXPECT_EQ(fresh.GetMassRange(), 0.0);

  // Isotopes of abundance 0.2, 0.4 and 0.4: relative 0.5, 1, 1; the first of the equal ones wins.
  auto const element = boost::make_shared<Element const>(
      "Yq", 0, std::vector<IsotopeBase>{{50.0, 0.2}, {51.0, 0.4}, {52.0, 0.4}}, std::vector<int>{});
  IsotopeDistribution distribution({{element, 1.0}}, 0);
  distribution.CalcIsotopeDistribution(PatternCalculation::ROCKWOOD_EMASS, 0.0, 0.0);
  Peaks const p = peaksOf(distribution);
  ASSERT_EQ(p.intensities.size(), 3u);
  EXPECT_EQ(p.intensities[1], p.intensities[2]);
  EXPECT_EQ(distribution.GetiMostIntens(), 1u);
  EXPECT_DOUBLE_EQ(distribution.GetMassRange(), 2.0);

  // Readers replace what the output held.
  std::vector<double> out{7.0, 8.0, 9.0, 10.0};
  distribution.GetMasses(out);
  EXPECT_EQ(out, p.mz);
}

// An emass calculation provides no formula strings, so the call throws the same error before and
// after it. The second pass reuses the object and calculates first.
TEST(IsotopeDistribution, FormulaStringsNeedATree) {
  IsotopeDistribution distribution(compositionOf({{"C", 3}}, builtinTable()), 1);
  for (bool calculated : {false, true}) {
    if (calculated) distribution.CalcIsotopeDistribution(PatternCalculation::ROCKWOOD_EMASS, 1e-4, 0.0);
    std::vector<std::string> formulas;
    try {
      distribution.GetFormulaStrings(formulas);
      ADD_FAILURE() << "formulas without a tree";
    } catch (std::runtime_error const& e) {
      EXPECT_STREQ(e.what(), "IsotopeDistribution::GetFormulaStrings: No formula strings have been calculated.");
    }
  }
}

TEST(IsotopeDistribution, TextFormListsTheChargeAndEveryPeak) {
  auto const element = boost::make_shared<Element const>("Yq", 0, std::vector<IsotopeBase>{{13.1, 0.5}, {14.2, 0.5}},
                                                         std::vector<int>{});
  IsotopeDistribution distribution({{element, 1.0}}, 1);
  distribution.CalcIsotopeDistribution(PatternCalculation::ROCKWOOD_EMASS, 1e-4, 0.0);
  std::ostringstream text;
  text << distribution;
  EXPECT_EQ(text.str(), "Charge: 1\nMasses\tIntensities\n13.0995\t1\n14.1995\t1\n");

  IsotopeDistribution negative({{element, 1.0}}, -2);
  std::ostringstream precise;
  precise.precision(12);
  precise << negative;
  EXPECT_EQ(precise.str(), "Charge: -2\nMasses\tIntensities\n");
  negative.CalcIsotopeDistribution(PatternCalculation::ROCKWOOD_EMASS, 1e-4, 0.0);
  // Clears the text only; the precision set above remains in force.
  precise.str("");
  precise << negative;
  EXPECT_EQ(precise.str(), "Charge: -2\nMasses\tIntensities\n6.55054857991\t1\n7.10054857991\t1\n");
}

// The null atom comes first here, and the message names its position 0. The error reaches the
// caller with the type still 0 and no peaks stored.
TEST(IsotopeDistribution, EmassErrorsPassThroughAndKeepTheType) {
  AtomComposition_t composition = compositionOf({{"C", 1}}, builtinTable());
  composition.insert(composition.begin(), {nullptr, 1.0});
  IsotopeDistribution distribution(composition, 1);
  try {
    distribution.CalcIsotopeDistribution(PatternCalculation::ROCKWOOD_EMASS, 1e-4, 0.0);
    FAIL() << "calculated";
  } catch (std::runtime_error const& e) {
    EXPECT_STREQ(e.what(), "no atom at position 0");
  }
  EXPECT_EQ(distribution.GetLastCalculationType(), 0);
  EXPECT_TRUE(peaksOf(distribution).mz.empty());
}

}  // namespace
}  // namespace qarn::algorithm
