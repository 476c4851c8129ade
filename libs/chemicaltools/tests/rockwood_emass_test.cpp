/*
 * Compares the isotope patterns that RockwoodEmass computes with references worked out by slower
 * means: enumeration of isotope combinations for whole formulas and plain convolution, atom by
 * atom, for single elements. A reference has one peak per nominal mass position, gaps included,
 * and sameRawPeaks checks it index by index against the vectors that runEmass returns. Both sides
 * must therefore start at the same lightest abundant peak and keep their inner gaps. The remaining
 * tests fix the edges of the calculation: rounding and merging of counts, refused input,
 * normalisation without abundance, trimming and convolution.
 */
#include <chemicaltools/isotopepatterns/rockwood_emass.hpp>

#include "isotope_reference.hpp"
#include "table_fixture.hpp"

#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace qarn::algorithm {
namespace {

using test::builtinTable;
using test::compositionOf;
using test::enumerateIsotopeCombinations;
using test::ReferencePeak;
using test::referenceFormulaOf;

struct EmassResult {
  std::vector<double> masses;
  std::vector<double> intensities;
};

EmassResult runEmass(AtomComposition_t const& composition) {
  RockwoodEmass emass(composition);
  // The limit has to be tiny: calculate drops end peaks that are not above it, and a larger value
  // would trim faint ends and break the size comparison with the reference.
  emass.calculate(1e-99);
  // The vectors are copied out because emass is destroyed on return.
  return {*emass.resultMasses, *emass.resultIntensities};
}

// Raw emass peaks against the reference groups, position by position: empty groups are peaks of
// abundance 0 at the placeholder mass, the others agree in mass and relative intensity.
::testing::AssertionResult sameRawPeaks(EmassResult const& result, std::vector<ReferencePeak> const& reference) {
  // This check comes first because the loop indexes the result with positions of the reference.
  if (result.masses.size() != reference.size()) {
    return ::testing::AssertionFailure() << result.masses.size() << " peaks, reference has " << reference.size();
  }
  // The calculated intensities are normalised while the reference holds plain probabilities, so
  // these are rescaled before the comparison.
  std::vector<double> const relative = test::relativeProbabilities(reference);
  for (std::size_t i = 0; i < reference.size(); ++i) {
    // The comparison with zero is exact: a position with even the faintest probability is checked
    // by mass and intensity instead. For one Zz atom the reference positions are 10.02, empty,
    // empty, 13.05, so positions 1 and 2 take this branch.
    if (reference[i].probability == 0.0L) {
      if (result.intensities[i] != 0.0 || result.masses[i] != emass::emptyPeakMass) {
        return ::testing::AssertionFailure() << "position " << i << " should be empty: (" << result.masses[i] << ", "
                                             << result.intensities[i] << ")";
      }
      continue;
    }
    double const massError = std::abs(result.masses[i] - static_cast<double>(reference[i].mass));
    double const intensityError = std::abs(result.intensities[i] - relative[i]);
    // Written as a negated <= so that NaN fails: every ordered comparison with NaN is false, and
    // errorValue > 1e-9 would let it pass.
    if (!(massError <= 1e-9) || !(intensityError <= 1e-9)) {
      return ::testing::AssertionFailure() << "position " << i << ": mass error " << massError << ", intensity error "
                                           << intensityError;
    }
  }
  return ::testing::AssertionSuccess();
}

// A table with the built-in elements and "Zz": a leading isotope without abundance, then two
// abundant isotopes with two empty ones between them.
boost::shared_ptr<PerioTab> tableWithGappedElement() {
  auto table = test::builtinCopy();
  // Neighbouring isotopes lie 1.01 apart, so a mass derived from position numbers rather than from
  // the isotope masses would miss the 1e-9 tolerance.
  table->AddNewElement(boost::make_shared<Element>(
      "Zz", 0, std::vector<IsotopeBase>{{9.01, 0.0}, {10.02, 0.6}, {11.03, 0.0}, {12.04, 0.0}, {13.05, 0.4}},
      std::vector<int>{}));
  return table;
}

TEST(RockwoodEmass, AgreesWithEnumeratedIsotopeCombinations) {
  auto const table = tableWithGappedElement();
  struct Case {
    char const* name;
    std::initializer_list<std::pair<char const*, unsigned>> formula;
  };
  // S (35S), Cl (36Cl) and Br (80Br) have an isotope without abundance between abundant ones.
  for (Case const& c : {Case{"H2O", {{"H", 2}, {"O", 1}}},
                        Case{"CH4", {{"C", 1}, {"H", 4}}},
                        Case{"C6H12O6", {{"C", 6}, {"H", 12}, {"O", 6}}},
                        Case{"C2H5Cl", {{"C", 2}, {"H", 5}, {"Cl", 1}}},
                        Case{"CH2Br2", {{"C", 1}, {"H", 2}, {"Br", 2}}},
                        Case{"C3H7NO2S", {{"C", 3}, {"H", 7}, {"N", 1}, {"O", 2}, {"S", 1}}},
                        Case{"C2Cl3Br", {{"C", 2}, {"Cl", 3}, {"Br", 1}}},
                        Case{"SCl2Br", {{"S", 1}, {"Cl", 2}, {"Br", 1}}},
                        Case{"S", {{"S", 1}}},
                        Case{"Cl", {{"Cl", 1}}},
                        Case{"Br3", {{"Br", 3}}},
                        Case{"Zz", {{"Zz", 1}}},
                        Case{"Zz2C3", {{"Zz", 2}, {"C", 3}}},
                        Case{"C", {{"C", 1}}},
                        Case{"C2", {{"C", 2}}}}) {
    AtomComposition_t composition;
    for (auto const& [symbol, n] : c.formula) composition.emplace_back(table->GetConstElement(symbol), n);
    // The reference is built from the same formula and the same table as the composition, so a
    // difference can only come from the calculation, not from the isotope data.
    auto const reference = enumerateIsotopeCombinations(referenceFormulaOf(c.formula, *table));
    EXPECT_TRUE(sameRawPeaks(runEmass(composition), reference)) << c.name;
  }
}

// Plain convolution, one atom at a time, over (probability, probability x mass) per position.
std::vector<ReferencePeak> repeatedConvolution(Element const& element, unsigned n) {
  std::vector<std::pair<long double, long double>> single;
  // lo starts past the end and hi at 0, so the first abundant isotope sets lo and the last one hi;
  // at least one must be abundant. Zz gives lo 1 and hi 4, which drops 9.01 and leaves four
  // positions with two empty ones inside.
  std::size_t lo = element.abundances.size(), hi = 0;
  for (std::size_t i = 0; i < element.abundances.size(); ++i) {
    if (element.abundances[i] > 0.0) lo = std::min(lo, i), hi = i;
  }
  for (std::size_t i = lo; i <= hi; ++i) {
    single.emplace_back(element.abundances[i], static_cast<long double>(element.abundances[i]) * element.isoMasses[i]);
  }
  // One peak of probability 1 at mass 0 is neutral under convolution, so the first atom reproduces
  // its own isotopes.
  std::vector<std::pair<long double, long double>> result{{1.0L, 0.0L}};
  for (unsigned atom = 0; atom < n; ++atom) {
    // Lengths n and m combine to n + m - 1 positions: two Zz atoms give 4 + 4 - 1 = 7.
    std::vector<std::pair<long double, long double>> next(result.size() + single.size() - 1, {0.0L, 0.0L});
    for (std::size_t i = 0; i < result.size(); ++i) {
      for (std::size_t j = 0; j < single.size(); ++j) {
        next[i + j].first += result[i].first * single[j].first;
        // Masses add while probabilities multiply, so p1 p2 (m1 + m2) splits into these two
        // products. For Zz2, position 3 collects 10.02 + 13.05 twice: probability 0.48 and
        // weighted sum 11.0736, hence mass 23.07.
        next[i + j].second += result[i].second * single[j].first + single[j].second * result[i].first;
      }
    }
    result = std::move(next);
  }
  std::vector<ReferencePeak> peaks;
  // Dividing by the probability gives the mean mass of the position. An empty position gets mass 0
  // to avoid 0 / 0; sameRawPeaks does not read that mass, as it expects emptyPeakMass there.
  for (auto const& [p, pm] : result) peaks.push_back({p, p > 0.0L ? pm / p : 0.0L});
  return peaks;
}

TEST(RockwoodEmass, SuperAtomsAgreeWithRepeatedConvolution) {
  auto const table = tableWithGappedElement();
  // Counts 7 (super-atoms of 1, 2 and 4 atoms, each convolved into the result) and 8 (the
  // super-atom of 8 atoms alone) among all counts to 20: every bit pattern up to five bits.
  for (char const* symbol : {"C", "S", "Br", "Zz"}) {
    auto const element = table->GetConstElement(symbol);
    for (unsigned n = 1; n <= 20; ++n) {
      EXPECT_TRUE(sameRawPeaks(runEmass({{element, n}}), repeatedConvolution(*element, n))) << symbol << n;
    }
  }
}

TEST(RockwoodEmass, CountsAreRoundedHalfUp) {
  struct Case {
    double count;
    unsigned atoms;
  };
  // 0.5 and 2.5 tell half up from rounding to even, which would give 0 and 2. A negative count is
  // taken as no atoms.
  for (Case c : {Case{0.0, 0}, Case{0.4, 0}, Case{0.49, 0}, Case{0.5, 1}, Case{1.5, 2}, Case{2.49, 2}, Case{2.5, 3},
                 Case{-3.0, 0}}) {
    // Hydrogen keeps the composition from being empty when chlorine rounds to 0; the expected
    // pattern is then that of H2 alone.
    auto const composition = compositionOf({{"Cl", c.count}, {"H", 2}}, builtinTable());
    auto const reference = enumerateIsotopeCombinations(referenceFormulaOf({{"Cl", c.atoms}, {"H", 2}}, builtinTable()));
    EXPECT_TRUE(sameRawPeaks(runEmass(composition), reference)) << c.count;
  }
}

TEST(RockwoodEmass, CountsOfOneElementInSeveralEntriesAddUp) {
  PerioTab const& table = builtinTable();
  struct Case {
    char const* name;
    AtomComposition_t composition;
    std::initializer_list<std::pair<char const*, unsigned>> total;
  };
  // The repeated entries are not all neighbours, so merging only adjacent ones is not enough: C2.4
  // on either side of H4 would still round to 2 + 2.
  for (Case const& c : {
           Case{"C3 H8 O C2", compositionOf({{"C", 3}, {"H", 8}, {"O", 1}, {"C", 2}}, table),
                {{"C", 5}, {"H", 8}, {"O", 1}}},
           Case{"Br Cl Br Br", compositionOf({{"Br", 1}, {"Cl", 1}, {"Br", 1}, {"Br", 1}}, table),
                {{"Br", 3}, {"Cl", 1}}},
           // The total is rounded, not each entry: 2.4 + 2.4 is 5 atoms, not 4.
           Case{"C2.4 H4 C2.4", compositionOf({{"C", 2.4}, {"H", 4}, {"C", 2.4}}, table), {{"C", 5}, {"H", 4}}},
       }) {
    auto const reference = enumerateIsotopeCombinations(referenceFormulaOf(c.total, table));
    EXPECT_TRUE(sameRawPeaks(runEmass(c.composition), reference)) << c.name;
  }
}

TEST(RockwoodEmass, EmptyCompositionGivesOnePeakAtMassZero) {
  auto const result = runEmass({});
  EXPECT_EQ(result.masses, std::vector<double>{0.0});
  EXPECT_EQ(result.intensities, std::vector<double>{1.0});
}

TEST(RockwoodEmass, PatternWithoutAbundanceCannotBeNormalised) {
  auto const silent = boost::make_shared<Element const>("Qz", 0, std::vector<double>{20.0, 21.0},
                                                        std::vector<double>{0.0, 0.0}, std::vector<int>{});
  // An abundance of 0 is not above 1e-99 but is above -1, so the two limits cover a pattern
  // trimmed to nothing and one that keeps its zero peaks. Normalisation must fail for both.
  for (double limit : {1e-99, -1.0}) {
    // Declared outside the try block because the results are inspected after calculate has thrown.
    RockwoodEmass emass({{silent, 2.0}});
    try {
      emass.calculate(limit);
      ADD_FAILURE() << "no error with limit " << limit;
    } catch (std::logic_error const& e) {
      EXPECT_STREQ(e.what(), "Division by zero during normalization.");
    }
    // Above the limit nothing is left; below it the unnormalised zero peaks stay in the result.
    for (double v : *emass.resultIntensities) EXPECT_EQ(v, 0.0);
    // The loop before this also passes on an empty vector, so only this check separates the two
    // limits.
    EXPECT_EQ(emass.resultIntensities->empty(), limit > 0.0) << limit;
  }
}

TEST(RockwoodEmass, EntryWithoutElementIsNamedByPosition) {
  AtomComposition_t composition = compositionOf({{"C", 1}, {"H", 2}}, builtinTable());
  composition.emplace_back(nullptr, 3.0);
  try {
    // The constructor itself must throw, before any calculation. Positions count from 0: C is 0, H
    // is 1 and the null entry 2.
    RockwoodEmass emass(composition);
    FAIL() << "constructed";
  } catch (std::runtime_error const& e) {
    EXPECT_STREQ(e.what(), "no atom at position 2");
  }
}

TEST(RockwoodEmass, CountsThatAreNoWholeAtomNumberAreRefused) {
  for (double count : {std::nan(""), HUGE_VAL, 1e20}) {
    // Construction lies outside EXPECT_THROW, so it has to accept these counts and calculate has
    // to refuse them. 1e20 is a whole number but exceeds even a 64-bit unsigned integer.
    RockwoodEmass emass(compositionOf({{"C", count}}, builtinTable()));
    EXPECT_THROW(emass.calculate(1e-99), std::invalid_argument) << count;
  }
}

TEST(RockwoodEmass, PruneDropsOnlyEndPeaksNotAboveTheLimit) {
  using P = emass::Pattern;
  double const nan = std::nan("");
  struct Case {
    char const* name;
    P in;
    P out;
  };
  for (Case const& c : {
           Case{"ends at and below the limit go", {{1, 0.1}, {2, 0.5}, {3, 0.2}, {4, 0.5}, {5, 0.2}},
                {{2, 0.5}, {3, 0.2}, {4, 0.5}}},
           Case{"inner peaks stay whatever their abundance", {{1, 0.5}, {2, 0.0}, {3, 0.0}, {4, 0.5}},
                {{1, 0.5}, {2, 0.0}, {3, 0.0}, {4, 0.5}}},
           Case{"NaN is not above", {{1, nan}, {2, 0.5}, {3, nan}}, {{2, 0.5}}},
           Case{"nothing above: empty", {{1, 0.2}, {2, 0.1}}, {}},
           Case{"empty stays empty", {}, {}},
       }) {
    P pattern = c.in;
    // The limit is the same literal as the 0.2 in the cases, so equality is exact: an end peak of
    // 0.2 goes, while the 0.2 between two peaks of 0.5 stays.
    RockwoodEmass::prune(pattern, 0.2);
    ASSERT_EQ(pattern.size(), c.out.size()) << c.name;
    // The masses serve as labels that show which peaks survived and in what order.
    for (std::size_t i = 0; i < pattern.size(); ++i) EXPECT_EQ(pattern[i].mass, c.out[i].mass) << c.name;
  }
}

TEST(RockwoodEmass, ConvolutionMarksEmptyPeaksAndIgnoresEmptyInput) {
  emass::Pattern const g{{1.0, 0.25}, {2.0, 0.0}, {3.0, 0.75}};
  emass::Pattern const f{{10.0, 0.5}, {11.0, 0.5}};
  // The old peak must be replaced, not kept or added to.
  emass::Pattern result{{99.0, 1.0}};
  RockwoodEmass::convolute_basic(result, g, f);
  ASSERT_EQ(result.size(), 4u);
  EXPECT_DOUBLE_EQ(result[0].mass, 11.0);
  EXPECT_DOUBLE_EQ(result[0].abundance, 0.125);
  EXPECT_DOUBLE_EQ(result[1].mass, 12.0);  // only 1 + 11 contributes; 2 + 10 has no abundance
  // Here 3 + 10 contributes 0.75 x 0.5 = 0.375, while 2 + 11 has no abundance and must not enter
  // the mean.
  EXPECT_DOUBLE_EQ(result[2].mass, 13.0);
  EXPECT_DOUBLE_EQ(result[2].abundance, 0.375);
  EXPECT_DOUBLE_EQ(result[3].mass, 14.0);

  emass::Pattern const silent{{5.0, 0.0}};
  RockwoodEmass::convolute_basic(result, silent, f);
  // Positions without abundance are kept, 1 + 2 - 1 = 2 of them, and marked with the placeholder
  // mass instead of being divided 0 by 0.
  ASSERT_EQ(result.size(), 2u);
  EXPECT_EQ(result[0].mass, emass::emptyPeakMass);
  EXPECT_EQ(result[0].abundance, 0.0);

  // The length rule does not hold for an empty input, where 3 + 0 - 1 would give 2 positions. The
  // two peaks left from the previous call must also be cleared.
  RockwoodEmass::convolute_basic(result, g, {});
  EXPECT_TRUE(result.empty());
  RockwoodEmass::convolute_basic(result, {}, f);
  EXPECT_TRUE(result.empty());
}

}  // namespace
}  // namespace qarn::algorithm
