#include <chemicaltools/averagepatterns/averagine.hpp>

#include <chemicaltools/isotopepatterns/simulate_isotope_pattern_peaks.hpp>

#include "isotope_reference.hpp"
#include "log_capture.hpp"
#include "table_fixture.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace qarn::algorithm {
namespace {

using test::builtinTable;
using test::capturedLog;
using test::countOf;
using test::enumerateIsotopeCombinations;
using test::expectedPattern;
using test::referenceFormulaOf;
using test::samePattern;

TEST(ExactAveragine, ScalesTheUnitOfEachClassToTheMass) {
  struct Entry {
    char const* symbol;
    double count;
  };
  struct Case {
    SubstanceClass::name substanceClass;
    double mass;
    std::vector<Entry> entries;
  };
  PerioTab const& table = builtinTable();
  for (Case const& c : {
           // Ten averagine units each.
           Case{SubstanceClass::Peptides, 1111.25, {{"C", 49.384}, {"H", 77.583}, {"N", 13.577}, {"O", 14.773}, {"S", 0.417}}},
           Case{SubstanceClass::Glycans, 1620.523, {{"C", 60.0}, {"H", 100.0}, {"N", 3.0}, {"O", 50.0}}},
           Case{SubstanceClass::Oligonucleotides, 3087.59, {{"C", 98.1}, {"H", 123.13}, {"N", 36.9}, {"O", 60.0}, {"P", 10.0}}},
           Case{SubstanceClass::Peptides, 0.0, {{"C", 0.0}, {"H", 0.0}, {"N", 0.0}, {"O", 0.0}, {"S", 0.0}}},
           // Fractions of a unit stay fractions: half a glycan unit.
           Case{SubstanceClass::Glycans, 81.02615, {{"C", 3.0}, {"H", 5.0}, {"N", 0.15}, {"O", 2.5}}},
       }) {
    AtomComposition_t const composition = exactAveragine(c.mass, c.substanceClass, table);
    ASSERT_EQ(composition.size(), c.entries.size()) << c.mass;
    for (std::size_t i = 0; i < composition.size(); ++i) {
      EXPECT_EQ(composition[i].first, table.GetConstElement(c.entries[i].symbol)) << c.mass << " " << i;
      EXPECT_NEAR(composition[i].second, c.entries[i].count, 1e-12 * std::max(1.0, c.entries[i].count))
          << c.mass << " " << c.entries[i].symbol;
    }
  }
}

TEST(ExactAveragine, ClassesWithoutAveragineGiveAnEmptyComposition) {
  for (int value : {2, 4, 7, -1}) {
    EXPECT_TRUE(exactAveragine(1000.0, static_cast<SubstanceClass::name>(value), builtinTable()).empty()) << value;
  }
}

TEST(ExactAveragine, TableWithoutAnAveragineElementIsNamed) {
  auto const small = test::smallTable();  // C, N, O, H, but neither S nor P
  struct Case {
    SubstanceClass::name substanceClass;
    char const* missing;
  };
  for (Case c : {Case{SubstanceClass::Peptides, "'S'"}, Case{SubstanceClass::Oligonucleotides, "'P'"}}) {
    try {
      exactAveragine(1000.0, c.substanceClass, *small);
      ADD_FAILURE() << c.missing;
    } catch (std::invalid_argument const& e) {
      EXPECT_NE(std::string(e.what()).find(c.missing), std::string::npos) << e.what();
    }
  }
  EXPECT_EQ(exactAveragine(1000.0, SubstanceClass::Glycans, *small).size(), 4u);
}

// m/z 500 at charge 2 is modelled as a peptide of mass 1000: C 44.44, H 69.82, N 12.22, O 13.29,
// S 0.375, whose emass atoms are C44 H70 N12 O13.
std::vector<test::ReferencePeak> const& peptideOf1000Da() {
  static auto const reference = enumerateIsotopeCombinations(
      referenceFormulaOf({{"C", 44}, {"H", 70}, {"N", 12}, {"O", 13}}, builtinTable()));
  return reference;
}

TEST(AverageIsotopePatternWithThreshold, KeepsTheHeadAndThresholdsTheTail) {
  AverageIsotopePattern const pattern =
      averageIsotopePatternWithThreshold(500.0, 2, 0.05, SubstanceClass::Peptides, builtinTable());

  // Expected: every reference peak up to the first strongest one, then those above 0.05.
  auto const all = expectedPattern(peptideOf1000Da(), 2, 0.0);
  std::size_t top = 0;
  for (std::size_t i = 1; i < all.size(); ++i) {
    if (all[i].intensity > all[top].intensity) top = i;
  }
  std::vector<test::ExpectedPeak> expected(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(top + 1));
  for (std::size_t i = top + 1; i < all.size(); ++i) {
    if (all[i].intensity > 0.05) expected.push_back(all[i]);
  }
  EXPECT_TRUE(samePattern(pattern.masses, pattern.intensities, expected));
  EXPECT_EQ(pattern.mostIntenseIndex, static_cast<std::int64_t>(top));
  EXPECT_EQ(pattern.mostIntenseMass, pattern.masses[top]);
}

TEST(AverageIsotopePatternWithThreshold, PeaksBeforeTheStrongestAreNeverThresholded) {
  // At 4000 Da the strongest peak is not the first one.
  double const threshold = 0.5;
  AverageIsotopePattern const pattern =
      averageIsotopePatternWithThreshold(1000.0, 4, threshold, SubstanceClass::Peptides, builtinTable());

  std::vector<double> mz, intensities;
  SimulateIsotopePatternPeaks(exactAveragine(4000.0, SubstanceClass::Peptides, builtinTable()))(
      mz, intensities, 4, 0.0, 15000.0, PatternCalculation::ROCKWOOD_EMASS);
  ASSERT_GT(pattern.mostIntenseIndex, 0);
  auto const top = static_cast<std::size_t>(pattern.mostIntenseIndex);
  ASSERT_LT(intensities[0], threshold);  // so the head holds a peak the threshold would drop

  std::vector<double> expectedMz(mz.begin(), mz.begin() + static_cast<std::ptrdiff_t>(top + 1));
  for (std::size_t i = top + 1; i < mz.size(); ++i) {
    if (intensities[i] > threshold) expectedMz.push_back(mz[i]);
  }
  EXPECT_EQ(pattern.masses, expectedMz);
  EXPECT_EQ(pattern.mostIntenseMass, mz[top]);
}

TEST(AverageIsotopePatternWithThreshold, ChargeZeroModelsTheMzAsANeutralMass) {
  AverageIsotopePattern const neutral =
      averageIsotopePatternWithThreshold(1000.0, 0, 0.01, SubstanceClass::Peptides, builtinTable());
  auto const expected = expectedPattern(peptideOf1000Da(), 0, 0.0);
  ASSERT_FALSE(neutral.masses.empty());
  EXPECT_NEAR(neutral.masses[0], expected[0].mz, 1e-9);
  EXPECT_NEAR(neutral.mostIntenseMass, expected[0].mz, 1e-9);
}

TEST(AverageIsotopePatternWithThreshold, ClassWithoutAveragineGivesTheEmptyPattern) {
  AverageIsotopePattern pattern;
  std::string const log = capturedLog([&] {
    pattern = averageIsotopePatternWithThreshold(500.0, 1, 0.01, SubstanceClass::SmallMolecules, builtinTable());
  });
  EXPECT_TRUE(pattern.masses.empty());
  EXPECT_TRUE(pattern.intensities.empty());
  EXPECT_EQ(pattern.mostIntenseIndex, 2147483647);
  EXPECT_TRUE(std::isnan(pattern.mostIntenseMass));
  EXPECT_EQ(countOf(log, "Formula atom composition object is empty. Not calculating anything."), 1u) << log;
}

TEST(AverageIsotopePattern, RecordFindsTheFirstStrongestPeakAndChecksLengths) {
  AverageIsotopePattern const ties({100.0, 101.0, 102.0}, {0.5, 1.0, 1.0});
  EXPECT_EQ(ties.mostIntenseIndex, 1);
  EXPECT_EQ(ties.mostIntenseMass, 101.0);

  AverageIsotopePattern const none(std::vector<double>{}, std::vector<double>{});
  EXPECT_EQ(none.mostIntenseIndex, 2147483647);
  EXPECT_TRUE(std::isnan(none.mostIntenseMass));

  try {
    AverageIsotopePattern const broken({100.0, 101.0}, {1.0});
    FAIL() << "constructed";
  } catch (std::invalid_argument const& e) {
    EXPECT_STREQ(e.what(), "AverageIsotopePattern c'tor: masses and intensities vectors must have the same size.");
  }
}

TEST(AveragineIsotopePattern, TableHoldsThePeaksAboveOneHundredThousandth) {
  IsotopePattern::Table const pattern = averagineIsotopePattern(500.0, 2, SubstanceClass::Peptides, builtinTable());
  EXPECT_TRUE(samePattern(pattern.getColumn<tags::MZ>(), pattern.getColumn<tags::Intensity>(),
                          expectedPattern(peptideOf1000Da(), 2, 1e-5)));
  ASSERT_EQ(pattern.getColumn<IsotopePattern::MergedPeaks>().size(), pattern.size());
  for (auto const& merged : pattern.getColumn<IsotopePattern::MergedPeaks>()) EXPECT_TRUE(merged.empty());

  EXPECT_EQ(averagineIsotopePattern(500.0, 2, SubstanceClass::SmallMolecules, builtinTable()).size(), 0u);
}

}  // namespace
}  // namespace qarn::algorithm
