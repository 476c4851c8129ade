/*
 * Checks formula texts, and the Hill order behind them, against literal expected strings.
 * compositionOf turns symbol and count pairs into compositions with elements of the built-in
 * table, and tables of cases feed them to the comparator and to GetFormula, whose flags come in
 * the order showUnitCounts, withBlanks. GetFormulaForAtomAndBBData is tested apart, because it
 * reads parallel lists of elements and counts and fills a string of the caller.
 */
#include <chemicaltools/hill_sorter_compare.hpp>
#include <chemicaltools/sum_formula_conversion.hpp>

#include "table_fixture.hpp"

#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace qarn::algorithm {
namespace {

using Conv = SumFormulaConversion;

/// A composition from (symbol, count) pairs with the built-in table's elements.
AtomComposition_t compositionOf(std::vector<std::pair<std::string, double>> const& pairs) {
  AtomComposition_t composition;
  // Pairs are appended as given, repeated symbols included, so {C, 3}, {C, 1} stays two entries in
  // that order.
  for (auto const& [symbol, count] : pairs) {
    auto element = test::builtinTable().GetConstElement(symbol);
    // EXPECT, because ASSERT cannot be used in a function that returns a value. After a failure
    // the null element is still appended.
    EXPECT_TRUE(element) << symbol;
    composition.emplace_back(element, count);
  }
  return composition;
}

TEST(HillOrder, CarbonHydrogenThenBytes) {
  HillSorterCompare const before;
  // Returns a copy of the entry: front() refers into a temporary composition that is gone once the
  // lambda returns.
  auto const e = [](std::string const& symbol, double count) { return compositionOf({{symbol, count}}).front(); };
  struct Case {
    std::string a;
    double ca;
    std::string b;
    double cb;
    bool aFirst;
  };
  // A pair that gives false both ways is equivalent to a sort, as N1 and N9 are; C1 and C3 give
  // true one way and false the other. C3 against itself must be false, as std::sort requires.
  for (auto const& c : std::vector<Case>{
           {"C", 1, "H", 1, true},
           {"H", 1, "C", 1, false},
           {"H", 9, "Ag", 1, true},
           {"Ag", 1, "H", 1, false},
           {"C", 1, "C", 3, true},   // carbon and hydrogen entries by ascending count
           {"C", 3, "C", 1, false},
           {"C", 3, "C", 3, false},
           {"H", 1, "H", 2, true},
           {"N", 1, "N", 9, false},  // other symbols: equal whatever the counts
           {"N", 9, "N", 1, false},
           {"C", 1, "Cl", 1, true},
           {"Cl", 1, "Ca", 1, false},
           {"Cl", 1, "H", 1, false},
           {"Zn", 1, "^13C", 1, true},  // "^" sorts after the capital letters
           {"^13C", 1, "H", 1, false},
           {"D", 1, "H", 1, false},
       }) {
    EXPECT_EQ(before(e(c.a, c.ca), e(c.b, c.cb)), c.aFirst) << c.a << c.ca << " before " << c.b << c.cb;
  }
}

struct TextCase {
  std::vector<std::pair<std::string, double>> entries;
  std::string plain;       // neither flag
  std::string units;       // showUnitCounts
  std::string blanks;      // withBlanks
  std::string both;        // both flags
};

TEST(FormulaText, AtomCompositionInEveryFlagCombination) {
  // Most entries are listed out of Hill order, so the texts show the sort as well. {C, 3}, {C, 1}
  // gives "CC3": the entries are not added up, the smaller count comes first and its 1 is not
  // written. The count 1.0000001 is not taken for a unit count, so its rounded 1 appears in all
  // four texts.
  for (auto const& c : std::vector<TextCase>{
           {{}, "", "", "", ""},
           {{{"O", 6}, {"H", 12}, {"C", 6}}, "C6H12O6", "C6H12O6", "C 6 H 12 O 6", "C 6 H 12 O 6"},
           // methanol: the blank after a symbol without its count is still written
           {{{"O", 1}, {"C", 1}, {"H", 4}}, "CH4O", "C1H4O1", "C  H 4 O ", "C 1 H 4 O 1"},
           {{{"Cl", 1}, {"C", 2}, {"H", 3}}, "C2H3Cl", "C2H3Cl1", "C 2 H 3 Cl ", "C 2 H 3 Cl 1"},
           {{{"C", 3}, {"C", 1}}, "CC3", "C1C3", "C  C 3", "C 1 C 3"},
           {{{"D", 2}, {"H", 1}}, "HD2", "H1D2", "H  D 2", "H 1 D 2"},
           {{{"^13C", 1}, {"Na", 1}, {"N", 2}}, "N2Na^13C", "N2Na1^13C1", "N 2 Na  ^13C ", "N 2 Na 1 ^13C 1"},
           // zero counts write nothing, not even the symbol; a zero sorted last leaves a blank
           {{{"C", 2}, {"O", 0}}, "C2", "C2", "C 2 ", "C 2 "},
           {{{"H", 0}, {"C", 0}}, "", "", "", ""},
           {{{"C", 0.5}, {"O", -2}}, "C0.5O-2", "C0.5O-2", "C 0.5 O -2", "C 0.5 O -2"},
           {{{"C", 1234567}, {"H", 1.0000001}}, "C1.23457e+06H1", "C1.23457e+06H1", "C 1.23457e+06 H 1",
            "C 1.23457e+06 H 1"},
       }) {
    AtomComposition_t const composition = compositionOf(c.entries);
    AtomComposition_t const before = composition;
    EXPECT_EQ(Conv::GetFormula(composition, false, false), c.plain) << c.plain;
    EXPECT_EQ(Conv::GetFormula(composition, true, false), c.units) << c.plain;
    EXPECT_EQ(Conv::GetFormula(composition, false, true), c.blanks) << c.plain;
    EXPECT_EQ(Conv::GetFormula(composition, true, true), c.both) << c.plain;
    EXPECT_EQ(composition, before);  // a sorted copy is written
  }
  // A null element has no symbol to write, so the call must throw. A null block composition is
  // treated differently: the next test expects empty brackets for it.
  AtomComposition_t const broken{{nullptr, 1.0}};
  EXPECT_THROW(Conv::GetFormula(broken, false, false), std::invalid_argument);
}

TEST(FormulaText, BuildingBlockComposition) {
  auto const glucose = boost::make_shared<AtomComposition_t>(compositionOf({{"O", 6}, {"H", 12}, {"C", 6}}));
  auto const water = boost::make_shared<AtomComposition_t>(compositionOf({{"O", 1}, {"H", 2}}));
  EXPECT_EQ(Conv::GetFormula(BuildingBlocksComposition_t{}, true, true), "");
  // Block counts have six decimals, as std::to_string writes them, whatever the flags say. A blank
  // follows each block, the last one too.
  EXPECT_EQ(Conv::GetFormula(BuildingBlocksComposition_t{{glucose, 2}}, false, false), "[C6H12O6]2.000000 ");
  // Blocks keep their order; the flags reach the inner texts.
  EXPECT_EQ(Conv::GetFormula(BuildingBlocksComposition_t{{water, 0.5}, {glucose, -1}}, true, true),
            "[H 2 O 1]0.500000 [C 6 H 12 O 6]-1.000000 ");
  EXPECT_EQ(Conv::GetFormula(BuildingBlocksComposition_t{{nullptr, 1}}, false, false), "[]1.000000 ");
}

// Counts belong to elements and blocks by position: {1, 3} gives "(Gly)1 (Ala)3". A zero count
// drops its entry, while a count of 1 is written, since there is no flag to leave it out.
TEST(FormulaText, AtomsAndBuildingBlocks) {
  std::vector<BuildingBlocksData> const blocks{{"Gly", compositionOf({{"C", 2}})}, {"Ala", compositionOf({{"C", 3}})}};
  auto const C = test::builtinTable().GetConstElement("C");
  auto const H = test::builtinTable().GetConstElement("H");
  struct Case {
    std::vector<Conv::ConstElementPtr> elements;
    std::vector<std::uint64_t> elementCounts;
    std::vector<std::uint64_t> blockCounts;
    bool blocksFirst;
    std::string text;
  };
  for (auto const& c : std::vector<Case>{
           {{C, H}, {1, 2}, {2, 0}, true, "(Gly)2 C1 H2"},
           {{C, H}, {1, 2}, {2, 0}, false, "C1 H2 (Gly)2"},
           {{H, C}, {2, 1}, {1, 3}, true, "(Gly)1 (Ala)3 H2 C1"},  // given order, no Hill sorting
           {{C, H}, {0, 0}, {0, 0}, true, ""},
           {{}, {}, {}, false, ""},
           {{C}, {5}, {0, 0, 7}, false, "C5"},                    // counts beyond the blocks are ignored
           {{C, H}, {3}, {}, false, "C3"},                         // pairs read until either list ends
           {{}, {}, {4}, true, "(Gly)4"},
           // the first part is written even when empty: the blank that joins the parts stays
           {{C}, {5}, {}, true, " C5"},
           {{}, {}, {4}, false, " (Gly)4"},
       }) {
    // Filled beforehand, so a call that appends, or that leaves the string alone for empty input,
    // fails the comparison.
    std::string text = "stale";
    Conv::GetFormulaForAtomAndBBData(blocks, c.elements, c.elementCounts, c.blockCounts, text, c.blocksFirst);
    EXPECT_EQ(text, c.text);
  }
  std::string text;
  // The null element has a count of 1; with a count of zero this case would not show that an
  // element to be written is checked.
  EXPECT_THROW(Conv::GetFormulaForAtomAndBBData({}, {nullptr}, {1}, {}, text, false), std::invalid_argument);
}

}  // namespace
}  // namespace qarn::algorithm
