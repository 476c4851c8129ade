/*
 * Exercises the conversion of formula texts, formula objects and symbol pairs into compositions,
 * which are lists of element objects with counts, and the arithmetic on such lists. One route only
 * reads the table and creates new objects for user-defined symbols; the other enters them into a
 * table passed by shared pointer. Compositions compare by element object, so tests interested in
 * symbols alone convert back through symbolsOf first. Tests that enter elements mostly use a copy
 * of the built-in table, which keeps the shared one unchanged for the others.
 */
#include <chemicaltools/chem_tools_exceptions.hpp>
#include <chemicaltools/singleton_periodic_table.hpp>
#include <chemicaltools/sum_formula_conversion.hpp>

#include "log_capture.hpp"
#include "table_fixture.hpp"

#include <sumformulaparser/sum_formula.hpp>

#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace qarn::algorithm {
namespace {

using sumformula::MIXEDMODE;
using test::capturedLog;
using Conv = SumFormulaConversion;
using Pairs = ElementComposition_t;

// Gives up the identity of the element objects but keeps order, repeated entries and counts, so
// results from different tables can be compared.
Pairs symbolsOf(AtomComposition_t const& composition) {
  Pairs pairs;
  Conv::ACToEC(composition, pairs);
  return pairs;
}

/// Every entry whose symbol the table holds must hold the table's object.
void expectTableObjects(AtomComposition_t const& composition, PerioTab const& table) {
  for (auto const& [element, count] : composition) {
    // User-defined symbols converted on the read-only route are missing from the table; there is
    // no stored object to compare with, and they are skipped.
    auto const stored = table.GetConstElement(element->symbol);
    if (stored) {
      EXPECT_EQ(element, stored) << element->symbol;
    }
  }
}

struct PairsCase {
  std::string name;
  Pairs input;
  Pairs expected;
};

// Lets GoogleTest print a failing case by its name instead of dumping the bytes of the struct.
std::ostream& operator<<(std::ostream& os, PairsCase const& c) { return os << c.name; }

class PairsToComposition : public ::testing::TestWithParam<PairsCase> {};

// The read-only and the table-entering conversion agree on every list.
TEST_P(PairsToComposition, BothConversionsGiveTheListedEntries) {
  PairsCase const& c = GetParam();
  auto const& table = test::builtinTable();
  AtomComposition_t const readOnly = Conv::toAtomComposition(c.input, table);
  EXPECT_EQ(symbolsOf(readOnly), c.expected);
  expectTableObjects(readOnly, table);

  // Each case gets its own copy, so definitions entered by one case cannot be found by the next.
  auto const copy = test::builtinCopy();
  AtomComposition_t entered{{table.GetConstElement("Fe"), 9.0}};  // emptied first
  Conv::ECToAC(entered, copy, c.input);
  EXPECT_EQ(symbolsOf(entered), c.expected);
  expectTableObjects(entered, *copy);
}

// Brackets are resolved after the plain elements: C 2 with three times [CH2] gives C 2 + 3 = 5 and
// H 6. With C listed twice, the bracket's carbon goes to the first entry, 1 + 1 = 2, while the
// second stays at 2. The first and last characters of a bracket symbol are cut off unseen, so
// "[C1H2x" leaves C1H2, which taken twice is C2H4. The nested "[[C1]2]" leaves "[C1]2", two
// carbons, and three of those make 6.
INSTANTIATE_TEST_SUITE_P(
    Lists, PairsToComposition,
    ::testing::Values(
        PairsCase{"Empty", {}, {}},
        PairsCase{"InOrderCountsUnchanged", {{"C", 6}, {"H", 12}, {"O", 6}}, {{"C", 6}, {"H", 12}, {"O", 6}}},
        PairsCase{"BracketAddsAfterDirectElements", {{"C", 2}, {"[CH2]", 3}}, {{"C", 5}, {"H", 6}}},
        PairsCase{"RepeatedElementOnlyFirstGetsTheBracket",
                  {{"C", 1}, {"C", 2}, {"[C1H2]", 1}},
                  {{"C", 2}, {"C", 2}, {"H", 2}}},
        PairsCase{"LastCharacterIsDroppedWhateverItIs", {{"[C1H2x", 2}}, {{"C", 2}, {"H", 4}}},
        PairsCase{"LoneOpeningBracketContributesNothing", {{"[", 5}, {"N", 1}}, {{"N", 1}}},
        PairsCase{"EmptyBracket", {{"[]", 2}}, {}},
        PairsCase{"NestedBrackets", {{"[[C1]2]", 3}}, {{"C", 6}}},
        PairsCase{"RejectedInnerTextContributesNothing", {{"[(C]", 1}, {"H", 1}}, {{"H", 1}}},
        PairsCase{"FractionalZeroAndNegativeCountsStay", {{"C", 0.5}, {"H", 0}, {"O", -2}}, {{"C", 0.5}, {"H", 0}, {"O", -2}}},
        PairsCase{"DefinitionBecomesAnElement", {{"C{12,1}", 2}, {"H", 1}}, {{"C{12,1}", 2}, {"H", 1}}},
        PairsCase{"DefinitionInsideABracket", {{"[C{12,1}2]", 3}}, {{"C{12,1}", 6}}},
        // an empty symbol names nothing: it is neither an element nor a bracket
        PairsCase{"EmptySymbolContributesNothing", {{"", 3}}, {}},
        PairsCase{"EmptySymbolBesideOthers", {{"C", 1}, {"", 2}, {"[CH2]", 1}}, {{"C", 2}, {"H", 2}}}));

TEST(SumFormulaConversion, EmptySymbolsFromTheFormulaListConstructors) {
  // The list constructors of the formula object take entries as given, an empty symbol included.
  sumformula::CSumFormula const formula(std::vector<std::string>{"", "C", "H"}, std::vector<double>{2, 1, 4}, {},
                                        MIXEDMODE);
  // The empty symbol's count of 2 vanishes without an error and does not shift onto a neighbour.
  EXPECT_EQ(symbolsOf(Conv::toAtomComposition(formula, test::builtinTable())), (Pairs{{"C", 1}, {"H", 4}}));
  sumformula::CSumFormula const counted(std::vector<std::string>{""}, std::vector<std::uint32_t>{7}, {}, MIXEDMODE);
  auto const table = test::builtinCopy();
  AtomComposition_t target;
  // The same rule on the table-entering route, here with integer counts and nothing but an empty
  // symbol in the list.
  Conv::ECToAC(target, table, counted.getAtomCounts());
  EXPECT_TRUE(target.empty());
}

TEST(SumFormulaConversion, FormulaTextsAndObjects) {
  auto const& table = test::builtinTable();
  // The formula object takes the charge out and merges equal symbols.
  EXPECT_EQ(symbolsOf(Conv::toAtomComposition(std::string("C2H5OH^1+"), table)), (Pairs{{"C", 2}, {"H", 6}, {"O", 1}}));
  // Three CH2 and the trailing C merge to C 3 + 1 = 4 and H 6, in one entry per symbol.
  EXPECT_EQ(symbolsOf(Conv::toAtomComposition(sumformula::CSumFormula("[CH2]3C"), table)), (Pairs{{"C", 4}, {"H", 6}}));
  EXPECT_TRUE(Conv::toAtomComposition(std::string("C)"), table).empty());  // rejected text

  auto const copy = test::builtinCopy();
  AtomComposition_t target;
  // Round and square brackets both multiply in this grammar: H comes to 3 * 2 + 1 * 2 = 8.
  Conv::ParseFormula(target, copy, "(CH3)2[NH]2", MIXEDMODE);
  EXPECT_EQ(symbolsOf(target), (Pairs{{"C", 2}, {"H", 8}, {"N", 2}}));
  // The grammar is the one given: a formula without variables names nothing in VARIABLESONLY.
  Conv::ParseFormula(target, copy, "C6", sumformula::VARIABLESONLY);
  // The target still held the previous result before this call, so being empty shows that it is
  // cleared even when nothing is found.
  EXPECT_TRUE(target.empty());
}

TEST(SumFormulaConversion, UnknownSymbolsReadOnlyGiveNewObjectsEnteringGivesOne) {
  auto const& table = test::builtinTable();
  // Remembered because the read-only conversions, which take the table as const, must leave the
  // number of entries as it is.
  std::size_t const size = table.size();
  auto const first = Conv::toAtomComposition(Pairs{{"C{13,1}", 1}}, table);
  auto const second = Conv::toAtomComposition(Pairs{{"C{13,1}", 1}, {"C{13,1}", 2}}, table);
  ASSERT_EQ(first.size(), 1u);
  ASSERT_EQ(second.size(), 2u);
  // These compare the pointers, not the symbols: both objects are called C{13,1}, yet compositions
  // built from them do not compare equal.
  EXPECT_NE(first[0].first, second[0].first);
  EXPECT_NE(second[0].first, second[1].first);  // each occurrence its own object
  EXPECT_EQ(table.size(), size);

  auto const copy = test::builtinCopy();
  AtomComposition_t a;
  AtomComposition_t b;
  // The list route keeps a repeated symbol as two entries, but both point to the one stored
  // object.
  Conv::ECToAC(a, copy, Pairs{{"C{13,1}", 1}, {"C{13,1}", 2}});
  // The formula object merges before the conversion, so 3 direct atoms and 1 from the bracket
  // arrive as a single entry with count 4.
  Conv::ParseFormula(b, copy, "C{13,1}3[C{13,1}]", MIXEDMODE);
  auto const stored = copy->GetConstElement("C{13,1}");
  ASSERT_TRUE(stored);
  // Two conversions name the definition several times, and the table grows by only one entry.
  EXPECT_EQ(copy->size(), size + 1);
  ASSERT_EQ(a.size(), 2u);
  EXPECT_EQ(a[0].first, stored);
  EXPECT_EQ(a[1].first, stored);
  EXPECT_EQ(b, (AtomComposition_t{{stored, 4.0}}));
  EXPECT_EQ(table.size(), size);  // the copy's insertions stay in the copy
}

TEST(SumFormulaConversion, FailuresLeaveTheConversion) {
  auto const& table = test::builtinTable();
  // The captured text is dropped; what counts here are the exceptions and the state they leave
  // behind.
  capturedLog([&] {
    EXPECT_THROW(Conv::toAtomComposition(Pairs{{"C", 1}, {"Qq", 1}}, table), NoSuchAtomException);
    // A definition does not help an unknown base symbol, and a failure inside a bracket reaches
    // the caller like one outside it.
    EXPECT_THROW(Conv::toAtomComposition(Pairs{{"[Qq{1,1}]", 1}}, table), NoSuchAtomException);
    // A charge entry kept by the list constructors is no element either.
    EXPECT_THROW(Conv::toAtomComposition(Pairs{{"#z", 1}}, table), NoSuchAtomException);

    auto const copy = test::builtinCopy();
    std::size_t const size = copy->size();
    AtomComposition_t target;
    // Entries are converted from left to right, so C is already in the target when the second
    // symbol throws. A caller that catches the exception must not take the target for a complete
    // result.
    EXPECT_THROW(Conv::ECToAC(target, copy, Pairs{{"C", 1}, {"C{12,1;99,1}", 1}}), InvalidUserDefinitionException);
    EXPECT_EQ(symbolsOf(target), (Pairs{{"C", 1}}));  // left partly filled
    // The refused definition is not left behind in the table.
    EXPECT_EQ(copy->size(), size);
  });
  AtomComposition_t target;
  // A null table pointer is refused with an exception of its own, even though C alone would need
  // no new entry.
  EXPECT_THROW(Conv::ECToAC(target, boost::shared_ptr<PerioTab>(), Pairs{{"C", 1}}), std::invalid_argument);
}

TEST(SumFormulaConversion, ParseFormulaWithTheProcessTable) {
  // This form takes no table and enters the definition into the process-wide one, so C{12,1} stays
  // there for whatever runs later in the same process.
  auto const composition = Conv::ParseFormula("C{12,1}2H3", MIXEDMODE);
  ASSERT_TRUE(composition);
  PerioTab const& process = SingletonPeriodicTable::GetPerioTab();
  auto const defined = process.GetConstElement("C{12,1}");
  ASSERT_TRUE(defined);
  // The formula object holds its entries in Hill order: "H" before any other symbol but "C".
  EXPECT_EQ(*composition, (AtomComposition_t{{process.GetConstElement("H"), 3.0}, {defined, 2.0}}));
  // Parsing the symbol again finds the stored object rather than creating a second one.
  EXPECT_EQ(Conv::ParseFormula("C{12,1}", MIXEDMODE)->front().first, defined);
}

// --- building blocks and arithmetic --------------------------------------------------------------

class CompositionArithmetic : public ::testing::Test {
protected:
  PerioTab const& table = test::builtinTable();
  Conv::ConstElementPtr C = table.GetConstElement("C");
  Conv::ConstElementPtr H = table.GetConstElement("H");
  Conv::ConstElementPtr O = table.GetConstElement("O");
  Conv::ConstElementPtr N = table.GetConstElement("N");
  // Another object with carbon's symbol: a different element in a composition.
  Conv::ConstElementPtr otherC = boost::make_shared<Element>(*table.GetConstElement("C"));
};

TEST_F(CompositionArithmetic, IdentityIsTheObjectNotTheSymbol) {
  AtomComposition_t composition{{otherC, 1}, {H, 2}, {C, 3}, {C, 4}};
  // The search compares objects and stops at the first match: index 2, neither the other carbon
  // object at 0 nor the repeated C at 3.
  EXPECT_EQ(Conv::findElement(composition, C) - composition.begin(), 2);
  AtomComposition_t const& constant = composition;
  EXPECT_EQ(Conv::findElement(constant, otherC) - constant.begin(), 0);
  EXPECT_EQ(Conv::findElement(constant, O), constant.end());

  // The 10 goes to the first entry with the same object, 3 + 10 = 13. The other carbon object and
  // the second C entry keep their counts.
  AtomComposition_t const merged = Conv::AddAtomCompositions(composition, {{C, 10}}, false);
  EXPECT_EQ(merged, (AtomComposition_t{{otherC, 1}, {H, 2}, {C, 13}, {C, 4}}));
}

TEST_F(CompositionArithmetic, MergeAddsToTheTargetInBlockOrder) {
  AtomComposition_t target{{O, 1}};
  BuildingBlocksComposition_t const blocks{
      {boost::make_shared<AtomComposition_t>(AtomComposition_t{{C, 6}, {H, 12}}), 2.0},
      {nullptr, 5.0},
      {boost::make_shared<AtomComposition_t>(AtomComposition_t{{N, 1}, {O, 1}, {H, 1}}), 0.5}};
  // Counts are multiplied by the block's factor and added: H becomes 12 * 2 + 1 * 0.5 = 24.5. O
  // keeps its place at the front and grows to 1.5, new elements are appended as they turn up, and
  // the null block is skipped.
  Conv::mergeAtomCompositions(blocks, target);
  EXPECT_EQ(target, (AtomComposition_t{{O, 1.5}, {C, 12}, {H, 24.5}, {N, 0.5}}));

  // A composition merged into itself.
  auto self = boost::make_shared<AtomComposition_t>(AtomComposition_t{{C, 1}, {H, 2}});
  // The source changes while it is being merged: the first pass takes C from 1 to 2, and the
  // second adds those 2 to give 4. An implementation that kept using the original values would end
  // at 3.
  Conv::mergeAtomCompositions({{self, 1.0}, {self, 1.0}}, *self);
  EXPECT_EQ(*self, (AtomComposition_t{{C, 4}, {H, 8}}));

  AtomComposition_t replaced{{N, 7}};
  // In contrast to the merge above, this call drops what the target held: N is gone, and C is 1 *
  // 3 + 1 * 2 = 5.
  Conv::BBLToAC(replaced, {{{{C, 1}}, 3.0}, {{{C, 1}, {H, 1}}, 2.0}});
  EXPECT_EQ(replaced, (AtomComposition_t{{C, 5}, {H, 2}}));

  BuildingBlocksComposition_t extended{{nullptr, 1.0}};
  BuildingBlocksList_t list{{{{C, 2}}, 4.0}};
  // The converted entry is appended, and the null entry already present stays in front of it.
  Conv::BuildingBlocksListToBuildingBlocksComposition(list, extended);
  ASSERT_EQ(extended.size(), 2u);
  list[0].first[0].second = 99;  // the composition is a copy
  EXPECT_EQ(*extended[1].first, (AtomComposition_t{{C, 2}}));
  EXPECT_EQ(extended[1].second, 4.0);
}

TEST_F(CompositionArithmetic, AtomsAndBuildingBlocks) {
  std::vector<BuildingBlocksData> const blocks{{"Gly", {{C, 2}, {H, 3}, {N, 1}, {O, 1}}}, {"W", {{H, 2}, {O, 1}}}};
  AtomComposition_t target{{N, 1}};
  // Elements come first in their given order, then the blocks: C is 1 + 2 * 2 = 5, H is 0 + 3 * 2
  // + 2 * 3 = 12, and O is 2 + 1 * 2 + 1 * 3 = 7. N follows last with 2, since the N already in
  // the target is discarded.
  Conv::AtomAndBBDataToAC(blocks, {C, H, O}, {1, 0, 2}, {2, 3}, target);
  EXPECT_EQ(target, (AtomComposition_t{{C, 5}, {H, 12}, {O, 7}, {N, 2}}));
  // More blocks than block counts: only the counted ones; zero counts keep their entries.
  Conv::AtomAndBBDataToAC(blocks, {C}, {0}, {0}, target);
  EXPECT_EQ(target, (AtomComposition_t{{C, 0}, {H, 0}, {N, 0}, {O, 0}}));
  // Element counts that do not match the elements: empty, no error.
  Conv::AtomAndBBDataToAC(blocks, {C, H}, {1}, {1, 1}, target);
  EXPECT_TRUE(target.empty());
}

TEST_F(CompositionArithmetic, AddSubtractMultiplyRound) {
  AtomComposition_t const a{{C, 6}, {H, 12}, {O, 6}};
  AtomComposition_t const b{{H, 2}, {N, 1}};
  EXPECT_EQ(Conv::AddAtomCompositions(a, b, false), (AtomComposition_t{{C, 6}, {H, 14}, {O, 6}, {N, 1}}));
  // The last argument turns addition into subtraction. N is missing from the first composition and
  // so enters with a negative count, 0 - 1 = -1.
  EXPECT_EQ(Conv::AddAtomCompositions(a, b, true), (AtomComposition_t{{C, 6}, {H, 10}, {O, 6}, {N, -1}}));
  // Entries that cancel out stay in the list with count 0, so an empty check does not detect an
  // empty difference.
  EXPECT_EQ(Conv::AddAtomCompositions(a, a, true), (AtomComposition_t{{C, 0}, {H, 0}, {O, 0}}));

  AtomComposition_t scaled = a;
  Conv::MultiplyAtomNumbers(scaled, 0.25);
  EXPECT_EQ(scaled, (AtomComposition_t{{C, 1.5}, {H, 3}, {O, 1.5}}));

  // Halves go up towards positive infinity: 2.5 becomes 3, but -2.5 becomes -2 and -0.5 becomes 0.
  // std::round would give -3 and -1 there, so it is no substitute. Just past the half, -2.51 does
  // become -3.
  AtomComposition_t rounded{{C, 2.5}, {H, -2.5}, {O, 2.49}, {N, 0.5}, {otherC, -0.5}, {C, -2.51}};
  Conv::RoundAtomNumbers(rounded);
  // Compared by symbol, so the entry with the other carbon object appears as a plain C. Rounding
  // neither merges entries nor removes the one that became 0.
  EXPECT_EQ(symbolsOf(rounded), (Pairs{{"C", 3}, {"H", -2}, {"O", 2}, {"N", 1}, {"C", 0}, {"C", -3}}));
}

}  // namespace
}  // namespace qarn::algorithm
