#include <sumformulaparser/hill_sorter_compare.hpp>
#include <sumformulaparser/parse_sum_formula.hpp>

#include "parse_sum_formula_impl.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace qarn::sumformula;

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

struct ParseCase {
  SYMBOLTYPE mode;
  std::string text;
  SymbolCountList expected;
};

std::ostream& operator<<(std::ostream& os, ParseCase const& c) { return os << "mode " << c.mode << " \"" << c.text << "\""; }

class ParseTable : public ::testing::TestWithParam<ParseCase> {};

}  // namespace

TEST_P(ParseTable, GivesMergedListInByteOrder) {
  ParseCase const& c = GetParam();
  EXPECT_EQ(CParseSumFormula(c.text, c.mode).atomCounts, c.expected);
  EXPECT_EQ(compress(c.text, c.mode), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    ChemicalFormula, ParseTable,
    ::testing::Values(
        // plain formulas, merging and byte order
        ParseCase{MIXEDMODE, "C6H12O6", {{"C", 6}, {"H", 12}, {"O", 6}}},
        ParseCase{MIXEDMODE, "CH4", {{"C", 1}, {"H", 4}}},
        ParseCase{MIXEDMODE, "H2OH2O", {{"H", 4}, {"O", 2}}},
        ParseCase{MIXEDMODE, "NaCl", {{"Cl", 1}, {"Na", 1}}},
        ParseCase{MIXEDMODE, "C 6 H 12", {{"C", 6}, {"H", 12}}},
        ParseCase{MIXEDMODE, "", {}},
        ParseCase{MIXEDMODE, "C1000000", {{"C", 1e6}}},
        ParseCase{MIXEDMODE, "C0.25", {{"C", 0.25}}},
        ParseCase{MIXEDMODE, "C.", {{"C", 0}}},
        ParseCase{MIXEDMODE, "C" + std::string(400, '9'), {{"C", inf}}},
        // isotopes and markers are symbols of their own
        ParseCase{MIXEDMODE, "^13C6H12O6", {{"H", 12}, {"O", 6}, {"^13C", 6}}},
        ParseCase{MIXEDMODE, "^13C2C4", {{"C", 4}, {"^13C", 2}}},
        ParseCase{MIXEDMODE, "*C2@N'O`S#P,F", {{"#P", 1}, {"'O", 1}, {"*C", 2}, {",F", 1}, {"@N", 1}, {"`S", 1}}},
        // groups
        ParseCase{MIXEDMODE, "(CH3)2", {{"C", 2}, {"H", 6}}},
        ParseCase{MIXEDMODE, "((CH2)2O)3", {{"C", 6}, {"H", 12}, {"O", 3}}},
        ParseCase{MIXEDMODE, "Ca(OH)2.5", {{"Ca", 1}, {"H", 2.5}, {"O", 2.5}}},
        ParseCase{MIXEDMODE, "(C)(H)2", {{"C", 1}, {"H", 2}}},
        // a ")" at the outer level multiplies what stands before it and ends the expansion
        ParseCase{MIXEDMODE, ")C(", {{"(", 1}, {"C", 1}}},
        ParseCase{MIXEDMODE, "H2)3(C", {{"(", 1}, {"C", 1}, {"H", 6}}},
        ParseCase{MIXEDMODE, "C)(H)2(", {{"(", 2}, {")", 2}, {"C", 1}, {"H", 1}}},
        // brackets become single tokens; groups inside are written, not expanded
        ParseCase{MIXEDMODE, "[C6H12]2", {{"[C6H12]", 2}}},
        ParseCase{MIXEDMODE, "[CH2]", {{"[C1H2]", 1}}},
        ParseCase{MIXEDMODE, "[(CH3)2N]", {{"[(C1H3)2N1]", 1}}},
        ParseCase{MIXEDMODE, "([CH2]2)3", {{"[C1H2]", 6}}},
        ParseCase{MIXEDMODE, "[C1000000]", {{"[C1000000]", 1}}},
        ParseCase{MIXEDMODE, "[C", {{"[C1", 1}}},
        ParseCase{MIXEDMODE, "[CH2]2[CH2]", {{"[C1H2]", 3}}},
        // charges: "#z" merges like any symbol; a bare number after a charge replaces its count
        ParseCase{MIXEDMODE, "C2H5OH^1+", {{"#z", 1}, {"C", 2}, {"H", 6}, {"O", 1}}},
        ParseCase{MIXEDMODE, "^2-", {{"#z", -2}}},
        ParseCase{MIXEDMODE, "C^1+^1+", {{"#z", 2}, {"C", 1}}},
        ParseCase{MIXEDMODE, "(C^1-)3", {{"#z", -3}, {"C", 3}}},
        ParseCase{MIXEDMODE, "C^2+3", {{"#z", 3}, {"C", 1}}},
        ParseCase{MIXEDMODE, "^13+", {{"#z", 13}}},
        // variables, codes, inline definitions
        ParseCase{MIXEDMODE, "_Glc;2", {{"_Glc;", 2}}},
        ParseCase{MIXEDMODE, ":A3", {{":A", 3}}},
        ParseCase{MIXEDMODE, "Xx<0.3C+0.7N>3", {{"Xx<0.3C+0.7N>", 3}}},
        ParseCase{MIXEDMODE, "C{12,1}", {{"C{12,1}", 1}}},
        ParseCase{MIXEDMODE, "C{12,1}2H", {{"C{12,1}", 2}, {"H", 1}}},
        // a brace text must not hold ";": it is then no definition, and the rest is skipped
        ParseCase{MIXEDMODE, "C{12,1;13,3}", {{"C", 1}}},
        ParseCase{MIXEDMODE, "<0.5C+0.5N>C", {{"C", 1}}},
        // unreadable characters are skipped, each leaving an empty token that a number can hit
        ParseCase{MIXEDMODE, "c6", {}},
        ParseCase{MIXEDMODE, "6C", {{"C", 1}}},
        ParseCase{MIXEDMODE, "C!2", {{"C", 1}}},
        ParseCase{MIXEDMODE, "C<2", {{"C", 1}}},
        ParseCase{MIXEDMODE, "C\t6", {{"C", 1}}},
        ParseCase{MIXEDMODE, "c{12,1}", {{"{12,1}", 1}}},
        // not well formed
        ParseCase{MIXEDMODE, "[[C]]", {}},
        ParseCase{MIXEDMODE, "]C[", {}},
        ParseCase{MIXEDMODE, "(C", {}},
        ParseCase{MIXEDMODE, "C)", {}}));

INSTANTIATE_TEST_SUITE_P(
    OtherGrammars, ParseTable,
    ::testing::Values(
        ParseCase{SINGLELETTERCODE, "PEPTIDE", {{":D", 1}, {":E", 2}, {":I", 1}, {":P", 2}, {":T", 1}}},
        ParseCase{SINGLELETTERCODE, "(AG)2K^1+", {{"#z", 1}, {":A", 2}, {":G", 2}, {":K", 1}}},
        ParseCase{SINGLELETTERCODE, "A3c", {{":A", 3}, {":c", 1}}},
        ParseCase{SINGLELETTERCODE, "[AG]2", {{"[:A1:G1]", 2}}},
        ParseCase{VARIABLESONLY, "C6_X;", {{"_X;", 1}}},
        ParseCase{VARIABLESONLY, "_A;2(_B;)3^2-", {{"#z", -2}, {"_A;", 2}, {"_B;", 3}}},
        ParseCase{VARIABLESONLY, "(_A;", {}},
        ParseCase{static_cast<SYMBOLTYPE>(0), "C6H12O6", {}},
        ParseCase{static_cast<SYMBOLTYPE>(4), "C6H12O6", {}}));

TEST(ParseSumFormula, TokensShowTheScan) {
  // Before groups are expanded: an empty match is delivered for every unreadable position, then a
  // non-empty match is sought at the same place ("^2+" after the element alternative failed). A
  // match found by that retry does not end the scan, even at the end of the text: one more empty
  // match follows there.
  struct Case {
    std::string text;
    SymbolCountList tokens;
  };
  for (auto const& c : std::vector<Case>{
           {"C^2+", {{"C", 1}, {"", 1}, {"#z", 2}, {"", 1}}},
           {"c6", {{"", 6}}},
           {"6C", {{"", 1}, {"C", 1}}},
           {"Cl", {{"Cl", 1}}},                                // the longer symbol, not "C" and a skipped "l"
           {"^13C", {{"^13C", 1}}},                            // the element alternative comes before the charge
           {"(C)2", {{"(", 1}, {"C", 1}, {")", 2}}},
           {"<a>2", {{"", 1}}},                                // a definition with nothing before it is dropped
       }) {
    SymbolCountList tokens;
    ASSERT_TRUE(CParseSumFormula::Impl::Tokenize2(c.text, tokens, MIXEDMODE));
    EXPECT_EQ(tokens, c.tokens) << c.text;
  }
}

TEST(ParseSumFormula, ParseKeepsTheListOfMalformedText) {
  CParseSumFormula parser("CH4");
  EXPECT_TRUE(parser.parse("C6H12O6"));
  EXPECT_EQ(parser.atomCounts, (SymbolCountList{{"C", 6}, {"H", 12}, {"O", 6}}));
  EXPECT_FALSE(parser.parse("((C)"));
  EXPECT_EQ(parser.atomCounts, (SymbolCountList{{"C", 6}, {"H", 12}, {"O", 6}}));
  EXPECT_TRUE(parser.parse(""));
  EXPECT_TRUE(parser.atomCounts.empty());
}

TEST(ParseSumFormula, WellFormed) {
  struct Case {
    char const* text;
    bool wellFormed;
  };
  for (auto const& c : std::vector<Case>{{"", true},
                                         {"C6H12O6", true},
                                         {"[C]2[H]", true},
                                         {"[C", true},
                                         {"[[C]]", false},
                                         {"]C[", false},
                                         {"C]", false},
                                         {"(C", false},
                                         {"C)", false},
                                         {")C(", true},
                                         {"((C)2", false},
                                         {"[(C]", false}}) {
    EXPECT_EQ(CParseSumFormula::wellFormed(c.text), c.wellFormed) << c.text;
  }
}

TEST(ParseSumFormula, GetFormulaWritesEveryCount) {
  EXPECT_EQ(CParseSumFormula("CH4").getFormula(), "C1H4");
  EXPECT_EQ(CParseSumFormula("C6H12O6").getFormula(), "C6H12O6");
  EXPECT_EQ(CParseSumFormula("^1+").getFormula(), "#z1");
  EXPECT_EQ(CParseSumFormula("Ca(OH)2.5").getFormula(), "Ca1H2.5O2.5");
  EXPECT_EQ(CParseSumFormula("C1234567").getFormula(), "C1.23457e+06");  // six significant digits
}

TEST(ParseSumFormula, CheckFormulaComparesTokensWithTheText) {
  EXPECT_TRUE(CParseSumFormula::Impl::CheckFormula("C6 H12", {"C6", "H12"}));
  EXPECT_FALSE(CParseSumFormula::Impl::CheckFormula("C6H12c", {"C6", "H12"}));
}

TEST(HillSortedString, SortsTheCallersListAndWritesPairs) {
  SymbolCountList glucose{{"O", 6}, {"C", 6}, {"H", 12}};
  EXPECT_EQ(HillSortedString(glucose), "C 6 H 12 O 6 ");
  EXPECT_EQ(glucose, (SymbolCountList{{"C", 6}, {"H", 12}, {"O", 6}}));

  SymbolCountList water{{"O", 1}, {"H", 2}};
  EXPECT_EQ(HillSortedString(water), "H 2 O 1 ");

  SymbolCountList empty;
  EXPECT_EQ(HillSortedString(empty), "");
}

TEST(HillSorterCompare, CarbonThenHydrogenThenBytesAndCountsForEqualSymbols) {
  SymbolCountList entries{{"^13C", 1}, {"Cl", 1}, {"H", 3}, {"N", 1}, {"C", 2}, {"H", 1}, {"C", 1}, {"*C", 1}, {"D", 1}};
  std::sort(entries.begin(), entries.end(), HillSorterCompare());
  EXPECT_EQ(entries, (SymbolCountList{{"C", 1}, {"C", 2}, {"H", 1}, {"H", 3}, {"*C", 1}, {"Cl", 1}, {"D", 1}, {"N", 1}, {"^13C", 1}}));

  // Without carbon, hydrogen still comes first.
  SymbolCountList noCarbon{{"O", 1}, {"Cl", 1}, {"H", 2}};
  std::sort(noCarbon.begin(), noCarbon.end(), HillSorterCompare());
  EXPECT_EQ(noCarbon, (SymbolCountList{{"H", 2}, {"Cl", 1}, {"O", 1}}));
}

TEST(HillSorterCompare, NaNCountsKeepAStrictWeakOrder) {
  double const nan = std::numeric_limits<double>::quiet_NaN();
  HillSorterCompare less;
  SymbolCount const a{"N", nan}, b{"N", 3}, c{"N", 5};
  EXPECT_FALSE(less(a, a));
  EXPECT_TRUE(less(b, a));
  EXPECT_TRUE(less(c, a));
  EXPECT_FALSE(less(a, c));
  // Sorting many equal symbols with NaN counts among them stays inside the range and orders them.
  SymbolCountList entries;
  for (int i = 0; i < 200; ++i) entries.emplace_back("C", i % 3 == 0 ? nan : static_cast<double>(100 - i));
  std::sort(entries.begin(), entries.end(), less);
  EXPECT_TRUE(std::is_sorted(entries.begin(), entries.end(), less));
  EXPECT_TRUE(std::isnan(entries.back().second));
}
