/*
 * Checks how CFormulaExpander swaps variables and codes for the formulas in a building block table
 * and multiplies them by their counts. The tests set buildingBlocks before they call expand(),
 * because names are looked up in that table. A replaced token stays a single formula text in
 * atomCounts, so several tests pass getSumFormula() on to compress() to reach the separate atoms.
 * The later tests guard this round trip through text, where counts must keep their digits and
 * charges their sign.
 */
#include <sumformulaparser/formula_expander.hpp>
#include <sumformulaparser/parse_sum_formula.hpp>
#include <sumformulaparser/sum_formula.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace qarn::sumformula;

namespace {

BuildingBlockList const glucose{{"Glc", "C6H12O6"}};

// Expects expand() to return true even for names the table lacks, since the cases with unresolved
// variables and codes run through here too. A false result is recorded as a failure, but the list
// is still returned and compared.
SymbolCountList expanded(SymbolCountList const& tokens, BuildingBlockList const& table) {
  CFormulaExpander expander(tokens);
  expander.buildingBlocks = table;
  EXPECT_TRUE(expander.expand());
  return expander.atomCounts;
}

}  // namespace

TEST(FormulaExpander, ReplacesVariablesAndMultipliesThem) {
  CFormulaExpander expander({{"_Glc;", 2}, {"H", 2}});
  expander.buildingBlocks = glucose;
  expander.expand();
  // The count moves into the text: 2 times C6H12O6 becomes C12H24O12 with a count of 1. H is
  // neither a variable nor a code, so it keeps its count of 2.
  EXPECT_EQ(expander.atomCounts, (SymbolCountList{{"C12H24O12", 1}, {"H", 2}}));
  // The parentheses make each count apply to the whole token text before it. Reading the text back
  // merges the hydrogens, 24 + 2 = 26.
  EXPECT_EQ(expander.getSumFormula(), "(C12H24O12)1(H)2");
  EXPECT_EQ(compress(expander.getSumFormula(), MIXEDMODE), (SymbolCountList{{"C", 12}, {"H", 26}, {"O", 12}}));
}

TEST(FormulaExpander, LookupIsExactAndOneLevelDeep) {
  struct Case {
    std::string name;
    SymbolCountList tokens;
    BuildingBlockList table;
    SymbolCountList expected;
  };
  // Expected counts of 1 beside changed texts come from multiplication: ":A" with 2 turns C3H5NO
  // into C6H10N2O2, and "_X;" with 3 becomes "_X;3".
  for (auto const& c : std::vector<Case>{
           {"names match with case", {{"_Glc;", 1}}, {{"glc", "C6H12O6"}}, {{"_Glc;", 1}}},
           {"unresolved variable keeps its count in the text", {{"_X;", 3}}, glucose, {{"_X;3", 1}}},
           {"unresolved code stays", {{":X", 1}}, glucose, {{":X", 1}}},
           {"code by its letter", {{":A", 2}}, {{"A", "C3H5NO"}}, {{"C6H10N2O2", 1}}},
           {"first entry of a name wins", {{"_A;", 1}}, {{"A", "N"}, {"A", "O"}}, {{"N", 1}}},
           {"references in a replacement stay", {{"_Glc;", 1}}, {{"Glc", "C6H12O6_Other;"}}, {{"C6H12O6_Other;", 1}}},
           // a count of exactly 1 keeps the replacement text as written, without parsing it
           {"count 1 keeps the text", {{"_W;", 1}}, {{"W", "H2OH2O"}}, {{"H2OH2O", 1}}},
           {"other count parses it", {{"_W;", 2}}, {{"W", "H2OH2O"}}, {{"H8O4", 1}}},
           {"unbalanced bracket text stays", {{"[C1H2", 1}}, glucose, {{"[C1H2", 1}}},
           {"plain symbols untouched", {{"C", 2}, {"Cl", 0.5}}, glucose, {{"C", 2}, {"Cl", 0.5}}},
       }) {
    EXPECT_EQ(expanded(c.tokens, c.table), c.expected) << c.name;
  }
}

TEST(FormulaExpander, BracketsAreExpandedByANestedExpander) {
  CFormulaExpander expander({});
  expander.buildingBlocks = glucose;
  // convertBuildingBlock() returns the expanded content without its brackets, and expand() on a
  // text puts them back. The blanks it writes do no harm, as the parser reads "C 6 H 12" like
  // "C6H12". Text that is not a complete bracket comes back unchanged.
  EXPECT_EQ(expander.convertBuildingBlock("[C1H2]"), "C 1H 2");
  EXPECT_EQ(expander.expand("[C1H2]"), "[C 1H 2]");
  EXPECT_EQ(expander.expand("[_Glc;2]"), "[C 12H 24O 12]");
  EXPECT_EQ(expander.convertBuildingBlock("C1H2"), "C1H2");
  EXPECT_EQ(expander.convertBuildingBlock("["), "[");

  // A bracket token stays one bracket token with its multiplier after it, and reads back as one.
  SymbolCountList const tokens = expanded({{"[C1H2]", 2}}, glucose);
  // The multiplier stands outside the bracket, so the content keeps its own counts: "[C1H2]2", not
  // "[C2H4]". Reading it back turns the 2 into the token's count again.
  EXPECT_EQ(tokens, (SymbolCountList{{"[C1H2]2", 1}}));
  CFormulaExpander back(tokens);
  EXPECT_EQ(compress(back.getSumFormula(), MIXEDMODE), (SymbolCountList{{"[C1H2]", 2}}));
}

TEST(FormulaExpander, Multiply) {
  CFormulaExpander expander({});
  struct Case {
    SymbolCount pair;
    SymbolCount expected;
  };
  // The factor ends up in the text and the count becomes 1, so a later step cannot apply it twice.
  // For example 0.5 times C6H12O6 gives C3H6O3. Text the parser rejects is emptied rather than
  // kept with its old count.
  for (auto const& c : std::vector<Case>{
           {{"C6H12O6", 2}, {"C12H24O12", 1}},
           {{"_X;", 3}, {"_X;3", 1}},
           {{"[C 1H 2]", 2}, {"[C1H2]2", 1}},
           {{"C6H12O6", 0.5}, {"C3H6O3", 1}},
           {{"(C", 2}, {"", 1}},                  // rejected by the parser
           {{"C6H12O6", 1}, {"C6H12O6", 1}},      // exactly 1: untouched
       }) {
    // multiply() changes the pair in place, so it gets a copy of the const case.
    SymbolCount pair = c.pair;
    expander.multiply(pair);
    EXPECT_EQ(pair, c.expected) << c.pair.first << " x " << c.pair.second;
  }
}

// This check differs from CParseSumFormula::wellFormed, which accepts "[C" and rejects "[[C]]";
// the two cannot stand in for each other. A variable needs its closing ";", and a code is ":" with
// a single letter.
TEST(FormulaExpander, WellFormedBrackets) {
  CFormulaExpander expander({});
  EXPECT_TRUE(expander.isWellFormed(""));
  EXPECT_TRUE(expander.isWellFormed("[[C]2]"));  // nesting is allowed here
  EXPECT_FALSE(expander.isWellFormed("[C"));     // an open bracket is not
  EXPECT_FALSE(expander.isWellFormed("]C["));
  EXPECT_TRUE(expander.isVariable("_A;"));
  EXPECT_FALSE(expander.isVariable("_A"));
  EXPECT_TRUE(expander.isExplicitSingleLetterCode(":A"));
  EXPECT_FALSE(expander.isExplicitSingleLetterCode(":AB"));
}

TEST(FormulaExpander, CountsReadBackWithoutLoss) {
  // Counts written for the parser again keep every digit and use no exponent notation, which the
  // grammar would read as a count of 1 followed by garbage.
  BuildingBlockList const table{{"Glc", "C6H12O6"}, {"M", "C1000000"}};
  EXPECT_EQ(expanded({{"_Glc;", 1000000}}, table), (SymbolCountList{{"C6000000H12000000O6000000", 1}}));
  EXPECT_EQ(expanded({{"_M;", 3}}, table), (SymbolCountList{{"C3000000", 1}}));
  // 6, 12 and 6 times a third must come out as the whole numbers 2, 4 and 2, with no rounding
  // remainder in the text.
  EXPECT_EQ(expanded({{"_Glc;", 1.0 / 3.0}}, table)[0].first, "C2H4O2");

  CFormulaExpander precise({{"C", 1234567.25}, {"N", 1e-7}});
  EXPECT_EQ(precise.getSumFormula(), "(C)1234567.25(N)0.0000001");
  EXPECT_EQ(compress(precise.getSumFormula(), MIXEDMODE), (SymbolCountList{{"C", 1234567.25}, {"N", 1e-7}}));

  CSumFormula polymer("_Glc;1000000", table, MIXEDMODE);
  EXPECT_EQ(polymer.getAtomCounts(), (SymbolCountList{{"C", 6e6}, {"H", 12e6}, {"O", 6e6}}));
  // The comparison is exact, so a single digit lost while the count passes through text would fail
  // it.
  CSumFormula third("(_Glc;)0.3333333333333333", table, MIXEDMODE);
  EXPECT_EQ(third.getAtomCount("C"), 6 * 0.3333333333333333);
}

TEST(FormulaExpander, ChargesReadBack) {
  // A charge pair is written as a group of the unit charge, which the grammar reads back.
  CFormulaExpander expander({{"#z", -2}, {"C", 1}});
  // The sign goes into the unit charge and the size into the group count: -2 becomes "(^1-)2",
  // read back as 2 times -1. Without the group, a number after a charge would replace its count
  // instead of multiplying it.
  EXPECT_EQ(expander.getSumFormula(), "(^1-)2(C)1");
  EXPECT_EQ(compress(expander.getSumFormula(), MIXEDMODE), (SymbolCountList{{"#z", -2}, {"C", 1}}));
  CFormulaExpander fractional({{"#z", 1.5}});
  EXPECT_EQ(compress(fractional.getSumFormula(), MIXEDMODE), (SymbolCountList{{"#z", 1.5}}));

  // A charge inside a building block survives its multiplication.
  EXPECT_EQ(compress(CFormulaExpander(expanded({{"_Ion;", 3}}, {{"Ion", "Na^1+"}})).getSumFormula(), MIXEDMODE),
            (SymbolCountList{{"#z", 3}, {"Na", 3}}));
}
