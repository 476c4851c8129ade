// Formula properties against sums worked here from the element table's isotope lists (masses and
// abundances as stored), not from the element's own derived values.

#include <chemicaltools/singleton_periodic_table.hpp>
#include <chemicaltools/sum_formula_properties.hpp>

#include "element_values.hpp"
#include "isotope_reference.hpp"
#include "table_fixture.hpp"

#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace qarn::algorithm {
namespace {

using P = SumFormulaProperties;
using test::builtinTable;
using test::compositionOf;
using test::TableValues;
using test::valuesOf;

// Adds count times field over the entries. Counts go in as they are, fractional or negative, and
// an empty composition gives 0. The field function picks one value from what valuesOf works out
// for the element.
template <class Field>
double expectedSum(AtomComposition_t const& composition, Field field) {
  double sum = 0.0;
  for (auto const& [element, count] : composition) sum += count * field(valuesOf(*element));
  return sum;
}

TEST(SumFormulaProperties, MassSumsAndWidthsFollowTheElementTable) {
  PerioTab const& t = builtinTable();
  struct Case {
    char const* name;
    AtomComposition_t composition;
    std::uint64_t nominal;  // worked by hand from the most abundant isotopes
  };
  // The nominal mass rounds the count of each entry before multiplying: C 2.4 gives 2 * 12 = 24
  // and C 2.6 gives 3 * 12 = 36. Two entries of Cl 0.5 each round up to 1 and give 35 + 35,
  // although together they make one atom. The -0.4 C rounds to 0 and leaves the 79 of bromine.
  std::vector<Case> const cases{
      {"empty", {}, 0},
      {"C6H12O6", compositionOf({{"C", 6}, {"H", 12}, {"O", 6}}, t), 180},
      {"C2.4", compositionOf({{"C", 2.4}}, t), 24},
      {"C2.6", compositionOf({{"C", 2.6}}, t), 36},
      {"CH3Cl (Cl twice)", compositionOf({{"C", 1}, {"Cl", 0.5}, {"H", 3}, {"Cl", 0.5}}, t), 12 + 3 + 35 + 35},
      {"SSe D2", compositionOf({{"S", 1}, {"Se", 1}, {"D", 2}}, t), 32 + 80 + 4},
      {"Br1 -0.4 C", compositionOf({{"Br", 1}, {"C", -0.4}}, t), 79},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    auto const& a = c.composition;
    EXPECT_NEAR(P::averageMass(a), expectedSum(a, [](TableValues v) { return v.average; }), 1e-9);
    EXPECT_NEAR(P::monoisotopicMassIUPAC(a), expectedSum(a, [](TableValues v) { return v.mostAbundant; }), 1e-9);
    EXPECT_NEAR(P::lowestMass(a), expectedSum(a, [](TableValues v) { return v.lowest; }), 1e-9);
    // The lightest isotope's mass is rounded to an integer per element and only then multiplied by
    // the count, which itself stays unrounded.
    EXPECT_NEAR(P::lowestNominalMass(a), expectedSum(a, [](TableValues v) { return std::floor(v.lowest + 0.5); }),
                1e-9);
    EXPECT_NEAR(P::integerAverageMass(a), expectedSum(a, [](TableValues v) { return v.integerAverage; }), 1e-9);
    EXPECT_NEAR(P::abundantIsotopeMassRange(a), expectedSum(a, [](TableValues v) { return v.abundantRange; }), 1e-9);
    EXPECT_NEAR(P::VarianceAve(a), expectedSum(a, [](TableValues v) { return v.varianceAve; }), 1e-9);
    EXPECT_NEAR(P::VarianceInt(a), expectedSum(a, [](TableValues v) { return v.varianceInt; }), 1e-9);
    // An exact integer comparison; the other properties are floating-point sums and need the
    // tolerance.
    EXPECT_EQ(P::nominalMass(a), c.nominal);
  }
  // Counts 2.4 and 2.6 enter the average mass unrounded.
  EXPECT_NEAR(P::averageMass(compositionOf({{"C", 2.6}}, t)) - P::averageMass(compositionOf({{"C", 2.4}}, t)),
              0.2 * valuesOf(*t.GetConstElement("C")).average, 1e-9);
}

TEST(SumFormulaProperties, NominalMassOfBuildingBlocksTruncatesTheMultiplicity) {
  PerioTab const& t = builtinTable();
  auto const water = compositionOf({{"H", 2}, {"O", 1}}, t);       // 18
  auto const glycine = compositionOf({{"C", 2}, {"H", 5}, {"N", 1}, {"O", 2}}, t);  // 75
  // The factor 2.9 counts as 2 here, whereas an atom count of 2.9 would round to 3. The null block
  // adds nothing, so the result is 36 + 225 = 261.
  BuildingBlocksComposition_t const shared{{boost::make_shared<AtomComposition_t>(water), 2.9},
                                           {boost::make_shared<AtomComposition_t>(glycine), 3.0},
                                           {nullptr, 5.0}};
  EXPECT_EQ(P::nominalMass(shared), 2u * 18u + 3u * 75u);
  // The block with factor -1 must leave the sum unchanged: it is neither subtracted nor wrapped
  // around in the unsigned result.
  BuildingBlocksList_t const byValue{{water, 2.9}, {glycine, 3.0}, {glycine, -1.0}};
  EXPECT_EQ(P::nominalMass(byValue), 2u * 18u + 3u * 75u);
  // The truncation belongs to the nominal mass alone; this sum uses the full 2.9.
  EXPECT_NEAR(P::monoisotopicMassIUPAC(shared),
              2.9 * P::monoisotopicMassIUPAC(water) + 3.0 * P::monoisotopicMassIUPAC(glycine), 1e-9);
}

TEST(SumFormulaProperties, WrapMassesAppendsOneListPerEntry) {
  PerioTab const& t = builtinTable();
  auto const composition = compositionOf({{"Cl", 1}, {"C", 2}}, t);
  // The list already present must survive the call in front of the two new ones, which follow the
  // order of the composition.
  std::vector<std::vector<double>> out{{42.0}};
  P::WrapMasses(composition, -1, 64, out);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0], std::vector<double>{42.0});
  Element const& chlorine = *t.GetConstElement("Cl");
  // One value is expected per stored isotope of the element, whatever its count in the
  // composition.
  ASSERT_EQ(out[1].size(), chlorine.isoMasses.size());
  double const average = valuesOf(chlorine).average;
  for (std::size_t i = 0; i < chlorine.isoMasses.size(); ++i) {
    // Each isotope mass is multiplied by the charge argument -1 and the average mass is added; a
    // negative result moves up by the period of 64. For 35Cl that is about -34.97 + 35.45 = 0.48,
    // while 37Cl gives about -1.51 and wraps to 62.49.
    double expected = -chlorine.isoMasses[i] + average;
    if (expected < 0.0) expected += 64.0;
    EXPECT_NEAR(out[1][i], expected, 1e-9) << i;
  }
}

TEST(SumFormulaProperties, CountsMatchByHashOrByAtomicNumber) {
  PerioTab const& t = builtinTable();
  // The table must hold ^2H as a symbol beside D, or the composition below could not tell the two
  // apart.
  ASSERT_TRUE(t.GetConstElement("^2H"));
  auto const composition = compositionOf({{"C", 2}, {"H", 4}, {"D", 1.5}, {"^2H", 1}, {"H", 0.25}}, t);
  // Matching by symbol adds both H entries, 4 + 0.25, and leaves out D and ^2H, which are hydrogen
  // only by atomic number.
  EXPECT_FLOAT_EQ(P::getAtomCount(composition, std::string("H")), 4.25F);
  EXPECT_FLOAT_EQ(P::getAtomCount(composition, std::string("D")), 1.5F);
  EXPECT_FLOAT_EQ(P::getAtomCountByAtomicNumber(composition, "H"), 6.75F);
  // The symbol merely supplies atomic number 1, so asking for D gives the same sum as asking for
  // H: 4 + 1.5 + 1 + 0.25 = 6.75.
  EXPECT_FLOAT_EQ(P::getAtomCountByAtomicNumber(composition, "D"), 6.75F);
  EXPECT_FLOAT_EQ(P::getAtomCount(composition, std::uint64_t{1}), 6.75F);
  EXPECT_FLOAT_EQ(P::getAtomCount(composition, std::uint64_t{6}), 2.0F);
  // A symbol the table does not know counts as 0 and raises no exception.
  EXPECT_FLOAT_EQ(P::getAtomCount(composition, std::string("Zz")), 0.0F);
  EXPECT_FLOAT_EQ(P::getAtomCountByAtomicNumber(composition, "Zz"), 0.0F);
  // An identity with a symbol matches by hash, an empty symbol by atomic number.
  EXPECT_EQ(P::getAtomCounts(composition, {ElementCore("H", 1), ElementCore("", 1), ElementCore("^2H", 1),
                                           ElementCore("C", 7)}),
            (std::vector<double>{4.25, 6.75, 1.0, 0.0}));
  // D and ^2H entries count as deuterium; 2.5 rounds up.
  EXPECT_EQ(P::DNumber(composition), 3u);
  EXPECT_EQ(P::DNumber(compositionOf({{"H", 5}}, t)), 0u);
  // The result is unsigned, so a negative deuterium count has to end at 0 rather than wrap to a
  // huge number.
  EXPECT_EQ(P::DNumber(compositionOf({{"D", -3}}, t)), 0u);
  // The largest single entry, not the largest total: the two H entries would add up to 4.25.
  EXPECT_EQ(P::getMaxAtomOccurence(composition), 4.0);
  EXPECT_EQ(P::getMaxAtomOccurence({}), 0.0);
  // The maximum starts from 0, which neither a negative count nor NaN exceeds.
  EXPECT_EQ(P::getMaxAtomOccurence(compositionOf({{"C", -2}, {"H", std::nan("")}}, t)), 0.0);
}

TEST(SumFormulaProperties, RatiosFollowTheInfinityAndNaNRules) {
  PerioTab const& t = builtinTable();
  auto const glucose = compositionOf({{"C", 6}, {"H", 12}, {"O", 6}}, t);
  float const inf = std::numeric_limits<float>::infinity();
  EXPECT_FLOAT_EQ(P::getRatio(glucose, std::string("H"), std::string("C")), 2.0F);
  // A positive count over none gives infinity, none over a positive count gives 0, and none over
  // none gives NaN. Callers that compare ratios have to be ready for both special values.
  EXPECT_EQ(P::getRatio(glucose, std::string("C"), std::string("N")), inf);
  EXPECT_FLOAT_EQ(P::getRatio(glucose, std::string("N"), std::string("C")), 0.0F);
  EXPECT_TRUE(std::isnan(P::getRatio(glucose, std::string("N"), std::string("S"))));
  EXPECT_TRUE(std::isnan(P::getRatio({}, std::string("C"), std::string("H"))));
  EXPECT_TRUE(std::isnan(P::getRatio({}, ElementCore("C", 6), ElementCore("H", 1))));
  // An entry never counts for both sides.
  EXPECT_EQ(P::getRatio(glucose, std::string("C"), std::string("C")), inf);

  auto const labelled = compositionOf({{"C", 3}, {"H", 4}, {"D", 2}}, t);
  EXPECT_FLOAT_EQ(P::getRatio(labelled, std::string("H"), std::string("C")), 4.0F / 3.0F);
  // By atomic number the deuterium joins in, (4 + 2) / 3 = 2, where the symbol form above sees
  // only the 4 H.
  EXPECT_FLOAT_EQ(P::getRatioByAtomicNumber(labelled, "H", "C"), 2.0F);
  EXPECT_FLOAT_EQ(P::getRatioByAtomicNumber(labelled, "D", "C"), 2.0F);
  EXPECT_FLOAT_EQ(P::getRatio(labelled, std::uint64_t{1}, std::uint64_t{6}), 2.0F);
  // Here the identities carry symbols too, yet D with number 1 also collects the H entries: this
  // form looks at the number alone.
  EXPECT_FLOAT_EQ(P::getRatioByAtomicNumber(labelled, ElementCore("D", 1), ElementCore("C", 6)), 2.0F);
  EXPECT_EQ(P::getRatio(labelled, std::uint64_t{1}, std::uint64_t{7}), inf);
  EXPECT_TRUE(std::isnan(P::getRatio(labelled, std::uint64_t{7}, std::uint64_t{8})));
  // A symbol the table lacks has atomic number 0 and matches nothing.
  EXPECT_TRUE(std::isnan(P::getRatio(labelled, std::string("Zz"), std::string("Qq"))));
}

TEST(SumFormulaProperties, ElementalAnalysisGivesMassPercentPerEntry) {
  PerioTab const& t = builtinTable();
  auto const water = compositionOf({{"H", 2}, {"O", 1}}, t);
  double const h = 2 * valuesOf(*t.GetConstElement("H")).average;
  double const o = valuesOf(*t.GetConstElement("O")).average;
  auto const analysis = P::getElementalAnalysis(water);
  ASSERT_EQ(analysis->size(), 2u);
  EXPECT_EQ((*analysis)[0].first, "H");
  // The share is the entry's average mass over that of the whole composition, times 100. The
  // literal percentages check the result independently of the table helper.
  EXPECT_NEAR((*analysis)[0].second, h / (h + o) * 100.0, 1e-9);
  EXPECT_NEAR((*analysis)[0].second, 11.19, 0.01);
  EXPECT_EQ((*analysis)[1].first, "O");
  EXPECT_NEAR((*analysis)[1].second, 88.81, 0.01);

  auto const twice = P::getElementalAnalysis(compositionOf({{"C", 1}, {"O", 1}, {"C", 1}}, t));
  // Repeated elements keep separate entries, each with its own share, so a reader who wants the
  // carbon content has to add them up.
  ASSERT_EQ(twice->size(), 3u);
  EXPECT_EQ((*twice)[2].first, "C");
  EXPECT_DOUBLE_EQ((*twice)[0].second, (*twice)[2].second);

  EXPECT_TRUE(P::getElementalAnalysis({})->empty());
  auto const none = P::getElementalAnalysis(compositionOf({{"C", 0}}, t));
  ASSERT_EQ(none->size(), 1u);
  // The total mass is 0, so the share is 0 / 0. The entry is still listed, with NaN as its value.
  EXPECT_TRUE(std::isnan((*none)[0].second));
}

TEST(SumFormulaProperties, PlausibilityRules) {
  PerioTab const& t = builtinTable();
  struct Dbe {
    AtomComposition_t composition;
    int z;
    double expected;
  };
  // The expected values follow C - H/2 + N/2 + 1 plus half the charge, and oxygen does not enter.
  // C5H5N gives 5 - 2.5 + 0.5 + 1 = 4, C6H13O6 with charge 1 gives 6 - 6.5 + 1 + 0.5 = 1, and an
  // empty composition with charge 2 leaves 1 + 1 = 2.
  for (Dbe const& c : {
           Dbe{compositionOf({{"C", 6}, {"H", 6}}, t), 0, 4.0},
           Dbe{compositionOf({{"C", 5}, {"H", 5}, {"N", 1}}, t), 0, 4.0},
           Dbe{compositionOf({{"C", 6}, {"H", 13}, {"O", 6}}, t), 1, 1.0},
           Dbe{compositionOf({{"C", 1}, {"H", 4}}, t), 0, 0.0},
           Dbe{compositionOf({{"C", 1}, {"H", 3}}, t), 0, 0.5},
           Dbe{{}, 2, 2.0},
       }) {
    EXPECT_DOUBLE_EQ(P::doubleBondEquivalents(c.composition, c.z), c.expected);
  }

  // Whole numbers mean an even electron configuration and halves an odd one, with in-between
  // values going to the nearer of the two: 0.74 is closer to 0.5, while 0.76 and 1.2 are closer to
  // 1.
  for (auto [d, even] : std::vector<std::pair<double, bool>>{
           {4.0, true}, {3.5, false}, {-3.0, true}, {0.0, true}, {0.74, false}, {0.76, true}, {1.2, true}}) {
    EXPECT_EQ(P::evenElectronConfig(d), even) << d;
  }

  struct Senior {
    char const* name;
    AtomComposition_t composition;
    std::uint64_t z;
    bool expected;
  };
  // The valences must add up to an even number and reach at least 2(N - 1) for N atoms. CH3 fails
  // the first test with 4 + 3 = 7. CH6 passes it with 10 but would need 2 * 6 = 12. An empty
  // composition is refused outright.
  for (Senior const& c : {
           Senior{"CH4", compositionOf({{"C", 1}, {"H", 4}}, t), 0, true},
           Senior{"CH5+", compositionOf({{"C", 1}, {"H", 5}}, t), 1, true},
           Senior{"CH3", compositionOf({{"C", 1}, {"H", 3}}, t), 0, false},
           Senior{"H2", compositionOf({{"H", 2}}, t), 0, true},
           Senior{"H2O", compositionOf({{"H", 2}, {"O", 1}}, t), 0, true},
           Senior{"C2", compositionOf({{"C", 2}}, t), 0, true},
           Senior{"CH6 (V below 2(N - 1))", compositionOf({{"C", 1}, {"H", 6}}, t), 0, false},
           Senior{"empty", {}, 0, false},
       }) {
    EXPECT_EQ(P::seniorRule(c.composition, c.z), c.expected) << c.name;
  }

  // The flag has to agree with the parity of the summed counts: an odd sum goes with false and an
  // even one with true, such as 1 + 2 + 3 + 4 = 10. A sum of 0 is even.
  EXPECT_TRUE(P::nitrogenRule(false, 1, 0, 0, 0));
  EXPECT_FALSE(P::nitrogenRule(true, 1, 0, 0, 0));
  EXPECT_TRUE(P::nitrogenRule(true, 1, 2, 3, 4));
  EXPECT_FALSE(P::nitrogenRule(false, 0, 0, 0, 0));

  EXPECT_FALSE(P::isValid({}));
  EXPECT_TRUE(P::isValid(compositionOf({{"C", 6}, {"H", 0.5}}, t)));
  // One count of 0 or less spoils the whole composition, however good the others are.
  EXPECT_FALSE(P::isValid(compositionOf({{"C", 6}, {"H", 0}}, t)));
  EXPECT_FALSE(P::isValid(compositionOf({{"C", -1}}, t)));
  // NaN passes because a comparison such as count <= 0 is false for it, so a valid result does not
  // promise finite counts.
  EXPECT_TRUE(P::isValid(compositionOf({{"C", std::nan("")}}, t)));
}

TEST(SumFormulaProperties, SymbolFormsUseTheProcessTable) {
  // Elements of the process table and of the test table share symbols and atomic numbers, so
  // hashes agree.
  PerioTab const& process = SingletonPeriodicTable::GetPerioTab();
  auto const composition = compositionOf({{"C", 2}, {"H", 6}, {"O", 1}}, process);
  // No table is passed along with the symbol, so the lookup has to go through the process-wide
  // one.
  EXPECT_FLOAT_EQ(P::getAtomCount(composition, std::string("O")), 1.0F);
  EXPECT_FLOAT_EQ(P::getRatio(composition, std::string("H"), std::string("O")), 6.0F);
}

}  // namespace
}  // namespace qarn::algorithm
