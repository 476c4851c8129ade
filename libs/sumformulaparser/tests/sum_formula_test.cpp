/*
 * Checks the sum formula class through its public interface: text or entry lists go in, and the
 * tests compare the resulting atom counts, charge, first-pass result and rendered text. Parsed
 * text yields a first-pass list, which is then expanded with building blocks and split into
 * ordered atom counts and a separate charge. Arithmetic works on that state and has to drop the
 * cached text, so several tests render a formula both before and after a change. Much of the rest
 * concerns edges: undefined against zero charge, zero or repeated entries, NaN, saturation, and
 * implementations shared between objects. Each test builds its own formulas, so the tests do not
 * depend on order.
 */
#include <sumformulaparser/sum_formula.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

using namespace qarn::sumformula;

namespace {

// Uses the list constructor rather than text because lists are taken as given: zero, negative, NaN
// and repeated entries reach the comparison and arithmetic tests unmerged.
CSumFormula entries(SymbolCountList const& list) { return CSumFormula(list, {}, MIXEDMODE); }

}  // namespace

TEST(SumFormula, DefaultIsEmpty) {
  CSumFormula const empty;
  EXPECT_EQ(empty(), "");
  EXPECT_EQ(empty.getElementCount(), 0u);
  EXPECT_EQ(empty.getTotalAtomCount(), 0.0);
  EXPECT_FALSE(empty.hasDefinedChargeState());
  // An undefined charge is a state of its own, distinct from a charge of 0, which would make
  // hasDefinedChargeState true.
  EXPECT_EQ(empty.getChargeState(), undefinedChargeState);
}

TEST(SumFormula, TextConstructorNormalises) {
  CSumFormula const glucose("C6H12O6^1+", MIXEDMODE);
  // Atom counts leave the charge out; it is reported by getChargeState and survives as the "#z"
  // entry only in the first-pass result.
  EXPECT_EQ(glucose.getAtomCounts(), (SymbolCountList{{"C", 6}, {"H", 12}, {"O", 6}}));
  EXPECT_EQ(glucose.getChargeState(), 1);
  // The first pass keeps the charge entry and the byte order of the parser.
  EXPECT_EQ(glucose.getFirstPassResult(), (SymbolCountList{{"#z", 1}, {"C", 6}, {"H", 12}, {"O", 6}}));
  EXPECT_EQ(glucose(), "C 6 H 12 O 6 ^1+");

  struct Case {
    std::string text;
    SymbolCountList counts;
    std::int32_t charge;
    std::string rendered;
  };
  // The expected order is C, then H, then the other symbols in byte order, so OH2Cl gives H, Cl, O
  // and ^13C comes after H. Rendering writes "symbol count " with a trailing space per entry and
  // then the charge without one. A defined charge of 0 still renders as ^0+, while an undefined
  // one adds nothing. Group factors multiply charges too: (CH3^1+)3 gives 3 times 1+, so ^3+.
  for (auto const& c : std::vector<Case>{
           {"OH2Cl", {{"H", 2}, {"Cl", 1}, {"O", 1}}, undefinedChargeState, "H 2 Cl 1 O 1 "},
           {"^13C2C4H12", {{"C", 4}, {"H", 12}, {"^13C", 2}}, undefinedChargeState, "C 4 H 12 ^13C 2 "},
           {"CH4^0+", {{"C", 1}, {"H", 4}}, 0, "C 1 H 4 ^0+"},
           {"CH3COO^2-", {{"C", 2}, {"H", 3}, {"O", 2}}, -2, "C 2 H 3 O 2 ^2-"},
           {"(CH3^1+)3", {{"C", 3}, {"H", 9}}, 3, "C 3 H 9 ^3+"},
           {"C^3+0.5", {{"C", 1}}, 0, "C 1 ^0+"},       // a charge count is truncated toward zero
           {"^2+", {}, 2, ""},                         // a charge alone renders as nothing
           {"[CH2]2", {{"[C1H2]", 2}}, undefinedChargeState, "[C1H2] 2 "},  // no blocks named: not expanded
           {"(C", {}, undefinedChargeState, ""},       // rejected text: empty formula, no error
       }) {
    CSumFormula const f(c.text, MIXEDMODE);
    EXPECT_EQ(f.getAtomCounts(), c.counts) << c.text;
    EXPECT_EQ(f.getChargeState(), c.charge) << c.text;
    EXPECT_EQ(f(), c.rendered) << c.text;
  }
}

TEST(SumFormula, ExpandsOnlyWhenBlocksAreNamedAndGiven) {
  BuildingBlockList const blocks{{"A", "C3H5NO"}, {"G", "C2H3NO"}, {"Glc", "C6H12O6"}};
  struct Case {
    std::string text;
    BuildingBlockList table;
    SYMBOLTYPE type;
    SymbolCountList counts;
  };
  // Expansion needs both a block named in the text and a table entry with exactly that name; "glc"
  // does not match _Glc;. In _Glc;2H2O the 2 belongs to the block, giving C 2*6 = 12, H 2*12 + 2 =
  // 26 and O 2*6 + 1 = 13. In mixed mode the colon marks just the one letter after it, so in :AG
  // the G stays a plain symbol although the table has a G.
  for (auto const& c : std::vector<Case>{
           {"AA", blocks, SINGLELETTERCODE, {{"C", 6}, {"H", 10}, {"N", 2}, {"O", 2}}},
           {"AA", {}, SINGLELETTERCODE, {{":A", 2}}},                  // no table: not expanded
           {"_Glc;2H2O", blocks, MIXEDMODE, {{"C", 12}, {"H", 26}, {"O", 13}}},
           {":AG", blocks, MIXEDMODE, {{"C", 3}, {"H", 5}, {"G", 1}, {"N", 1}, {"O", 1}}},
           {"[_Glc;]", blocks, MIXEDMODE, {{"[C6H12O6]", 1}}},       // brackets expanded inside
           {"[CH2]2", blocks, MIXEDMODE, {{"[C1H2]", 2}}},            // nothing named: not expanded
           {"_Glc;", {{"glc", "C6H12O6"}}, MIXEDMODE, {{"_Glc;", 1}}},
       }) {
    CSumFormula const f(c.text, c.table, c.type);
    EXPECT_EQ(f.getAtomCounts(), c.counts) << c.text;
  }
  // The first pass is the result before expansion.
  CSumFormula const peptide("AA", blocks, SINGLELETTERCODE);
  EXPECT_EQ(peptide.getFirstPassResult(), (SymbolCountList{{":A", 2}}));
  EXPECT_EQ(peptide.getBuildingBlockList(), blocks);
}

TEST(SumFormula, ChargeSurvivesExpansion) {
  BuildingBlockList const blocks{{"Glc", "C6H12O6"}, {"A", "C3H5NO"}, {"Na", "Na^1+"}};
  struct Case {
    std::string text;
    SYMBOLTYPE type;
    std::int32_t charge;
  };
  // A charge written after a block count is not multiplied by it, so _Glc;2^3- stays at -3,
  // whereas a group factor does multiply: (_Glc;^1+)2 gives 2. A charge inside a block's own
  // formula counts as well: _Na;2 contributes 2 times 1+.
  for (auto const& c : std::vector<Case>{{"_Glc;^1+", MIXEDMODE, 1},
                                         {"_Glc;2^3-", MIXEDMODE, -3},
                                         {"(_Glc;^1+)2", MIXEDMODE, 2},
                                         {"AA^2+", SINGLELETTERCODE, 2},
                                         {"_Glc;_Na;2", MIXEDMODE, 2}}) {
    CSumFormula const f(c.text, blocks, c.type);
    EXPECT_EQ(f.getChargeState(), c.charge) << c.text;
    // Expansion must move the charge entry out of the atom list; left there it would count as an
    // atom in totals and comparisons.
    EXPECT_EQ(f.getAtomCount("#z"), 0.0) << c.text;
  }
  EXPECT_EQ(CSumFormula("_Glc;^1+", blocks, MIXEDMODE)(), "C 6 H 12 O 6 ^1+");
}

TEST(SumFormula, ListConstructorsTakeEntriesAsGiven) {
  CSumFormula const duplicates({{"O", 1}, {"C", 2}, {"#z", 1}, {"C", 1}}, {}, MIXEDMODE);
  // Nothing is merged, but the entries are still ordered. C 2 was given before C 1 and ends up
  // after it, so equal symbols are ordered by count. "#z" has no special meaning in a list: it
  // stays an ordinary entry and sets no charge.
  EXPECT_EQ(duplicates.getAtomCounts(), (SymbolCountList{{"C", 1}, {"C", 2}, {"#z", 1}, {"O", 1}}));
  EXPECT_FALSE(duplicates.hasDefinedChargeState());
  EXPECT_TRUE(duplicates.getFirstPassResult().empty());
  // A lookup does not add up repeated symbols, which would give 3 here.
  EXPECT_EQ(duplicates.getAtomCount("C"), 1.0);  // the first entry

  // Variables in lists are never expanded.
  CSumFormula const variable({{"_Glc;", 1}}, {{"Glc", "C6H12O6"}}, MIXEDMODE);
  EXPECT_EQ(variable.getAtomCounts(), (SymbolCountList{{"_Glc;", 1}}));

  // Symbols and counts are paired up to the shorter list: the surplus 99 is ignored here, and
  // below, N without a count is dropped rather than given 0 or 1.
  CSumFormula const whole({"O", "H"}, std::vector<std::uint32_t>{1, 2, 99}, {}, MIXEDMODE);
  EXPECT_EQ(whole.getAtomCounts(), (SymbolCountList{{"H", 2}, {"O", 1}}));
  CSumFormula const fractional({"C", "N"}, std::vector<double>{0.5, 2}, {}, MIXEDMODE);
  EXPECT_EQ(fractional.getAtomCounts(), (SymbolCountList{{"C", 0.5}, {"N", 2}}));
  CSumFormula const shortCounts({"C", "N"}, std::vector<double>{3}, {}, MIXEDMODE);
  EXPECT_EQ(shortCounts.getAtomCounts(), (SymbolCountList{{"C", 3}}));
}

TEST(SumFormula, Queries) {
  CSumFormula const f({{"C", 6}, {"H", 12}, {"N", 0}, {"O", 6}}, {}, MIXEDMODE);
  EXPECT_EQ(f.getAtomCount("H"), 12.0);
  EXPECT_EQ(f.getAtomCount("Cl"), 0.0);
  EXPECT_EQ(f.getRatio("H", "C"), 2.0);
  // A zero denominator gives 0 rather than infinity or NaN.
  EXPECT_EQ(f.getRatio("H", "N"), 0.0);
  EXPECT_EQ(f.getTotalAtomCount(), 24.0);
  // Entries are counted, not symbols with atoms, so N with count 0 is included.
  EXPECT_EQ(f.getElementCount(), 4u);
}

TEST(SumFormula, TextFormIsACacheClearedByChanges) {
  CSumFormula f("CH4", MIXEDMODE);
  // Rendering between the changes is what gives the test its force: it fills the cache, so a
  // changing method that failed to clear it would return the previous text.
  EXPECT_EQ(f(), "C 1 H 4 ");
  f.setChargeState(-1);
  EXPECT_EQ(f(), "C 1 H 4 ^1-");
  f.setChargeState(undefinedChargeState);
  EXPECT_EQ(f(), "C 1 H 4 ");
  f *= 2;
  EXPECT_EQ(f(), "C 2 H 8 ");
  f += CSumFormula("O", MIXEDMODE);
  EXPECT_EQ(f(), "C 2 H 8 O 1 ");
  f -= CSumFormula("H2", MIXEDMODE);
  EXPECT_EQ(f(), "C 2 H 6 O 1 ");

  std::ostringstream out;
  // A single entry is streamed in the same "symbol count " form as the entries of a formula, so
  // the two outputs join without a separator.
  out << f << SymbolCount{"N", 2.5};
  EXPECT_EQ(out.str(), "C 2 H 6 O 1 N 2.5 ");
}

TEST(SumFormula, Addition) {
  CSumFormula sum("CH4^1+", MIXEDMODE);
  sum += CSumFormula("H2O^1+", MIXEDMODE);
  EXPECT_EQ(sum.getAtomCounts(), (SymbolCountList{{"C", 1}, {"H", 6}, {"O", 1}}));
  EXPECT_EQ(sum.getChargeState(), 2);
  EXPECT_EQ(sum.getFirstPassResult(), CSumFormula("CH4^1+", MIXEDMODE).getFirstPassResult());  // untouched

  // Only the entries this formula had before are searched: repeated symbols of the other are appended.
  CSumFormula appended({{"C", 1}}, {}, MIXEDMODE);
  // C becomes 1 + 1 = 2. The second N does not find the N just appended, so N 1 and N 2 stay apart
  // instead of becoming N 3.
  appended += entries({{"N", 1}, {"N", 2}, {"C", 1}});
  EXPECT_EQ(appended.getAtomCounts(), (SymbolCountList{{"C", 2}, {"N", 1}, {"N", 2}}));

  // Adding a formula to itself doubles it.
  CSumFormula twice("CH4^1+", MIXEDMODE);
  // Both operands are the same object, so the sum must not read counts or a charge it has already
  // changed.
  twice += twice;
  EXPECT_EQ(twice.getAtomCounts(), (SymbolCountList{{"C", 2}, {"H", 8}}));
  EXPECT_EQ(twice.getChargeState(), 2);

  CSumFormula const a("C2", MIXEDMODE);
  CSumFormula const c = a + CSumFormula("H6^1+", MIXEDMODE);
  EXPECT_EQ(c.getAtomCounts(), (SymbolCountList{{"C", 2}, {"H", 6}}));
  EXPECT_EQ(c.getChargeState(), 1);
  EXPECT_EQ(a.getAtomCounts(), (SymbolCountList{{"C", 2}}));  // operands unchanged
}

TEST(SumFormula, SubtractionIsAllOrNothing) {
  CSumFormula const original("C6H12O6^1+", MIXEDMODE);
  // Three ways to fail: a missing symbol, a count that is too large (7 of 6 C), and a late
  // failure. In C2H2N0.5 the C and H could be taken away, so subtracting before everything is
  // checked would leave C 4 H 10 behind.
  for (std::string const removed : {"N", "C7", "C2H2N0.5"}) {
    CSumFormula f(original);
    std::string const text = f();
    f -= CSumFormula(removed, MIXEDMODE);
    EXPECT_EQ(f.getAtomCounts(), original.getAtomCounts()) << removed;
    EXPECT_EQ(f.getChargeState(), 1) << removed;
    EXPECT_EQ(f(), text) << removed;
  }
  // More entries than this formula has: nothing changes either.
  CSumFormula small("CH", MIXEDMODE);
  small -= entries({{"C", 0}, {"H", 0}, {"N", 0}});
  EXPECT_EQ(small.getAtomCounts(), (SymbolCountList{{"C", 1}, {"H", 1}}));

  CSumFormula f(original);
  f -= CSumFormula("H2O^1+", MIXEDMODE);
  EXPECT_EQ(f.getAtomCounts(), (SymbolCountList{{"C", 6}, {"H", 10}, {"O", 5}}));
  // Unlike addition, a successful subtraction replaces the first-pass result with the new atom
  // counts, so its "#z" entry is gone.
  EXPECT_EQ(f.getFirstPassResult(), f.getAtomCounts());
  EXPECT_EQ(f.getChargeState(), 0);

  // Subtracting a formula from itself, through a reference that compilers do not flag.
  CSumFormula self(original);
  CSumFormula const& selfAlias = self;
  self -= selfAlias;
  // Entries that reach 0 stay in the list, which matters for equality and for getElementCount.
  EXPECT_EQ(self.getAtomCounts(), (SymbolCountList{{"C", 0}, {"H", 0}, {"O", 0}}));
  EXPECT_EQ(self.getChargeState(), 0);
  CSumFormula uncharged("CH4", MIXEDMODE);
  CSumFormula const& unchargedAlias = uncharged;
  uncharged -= unchargedAlias;
  EXPECT_FALSE(uncharged.hasDefinedChargeState());

  CSumFormula const d = CSumFormula("C2H6", MIXEDMODE) - CSumFormula("CH3^1-", MIXEDMODE);
  EXPECT_EQ(d.getAtomCounts(), (SymbolCountList{{"C", 1}, {"H", 3}}));
  // The undefined charge of C2H6 counts as 0 against a defined one, so the result is 0 - (-1) = 1.
  EXPECT_EQ(d.getChargeState(), 1);
}

TEST(SumFormula, Scaling) {
  CSumFormula f("C2H4^3+", MIXEDMODE);
  f *= 0.5;
  EXPECT_EQ(f.getAtomCounts(), (SymbolCountList{{"C", 1}, {"H", 2}}));
  // 3 * 0.5 = 1.5 is truncated to 1 for the charge, while the first-pass entry below keeps 1.5.
  EXPECT_EQ(f.getChargeState(), 1);
  EXPECT_EQ(f.getFirstPassResult(), (SymbolCountList{{"#z", 1.5}, {"C", 1}, {"H", 2}}));

  CSumFormula const negative = CSumFormula("CH4^2-", MIXEDMODE) * -1.0;
  // Scaling may produce negative counts, although subtraction refuses to take away more than is
  // there.
  EXPECT_EQ(negative.getAtomCounts(), (SymbolCountList{{"C", -1}, {"H", -4}}));
  EXPECT_EQ(negative.getChargeState(), 2);
  EXPECT_EQ((3.0 * CSumFormula("CH4", MIXEDMODE)).getAtomCounts(), (SymbolCountList{{"C", 3}, {"H", 12}}));

  CSumFormula uncharged("CH4", MIXEDMODE);
  uncharged *= 2;
  // The undefined charge is stored as an ordinary number, -128, so scaling has to leave it out;
  // multiplying it by 2 would turn it into a defined charge of -256.
  EXPECT_FALSE(uncharged.hasDefinedChargeState());

  // Charges stay inside the 32-bit range.
  CSumFormula huge("C^1000000+", MIXEDMODE);
  // 1e6 * 1e6 = 1e12 exceeds the 32-bit range and is clamped to the maximum. NaN has no nearest
  // value, so the next scaling makes the charge undefined.
  huge *= 1e6;
  EXPECT_EQ(huge.getChargeState(), std::numeric_limits<std::int32_t>::max());
  huge *= std::numeric_limits<double>::quiet_NaN();
  EXPECT_FALSE(huge.hasDefinedChargeState());
}

TEST(SumFormula, EqualityAgainstOrderOnZeroCounts) {
  CSumFormula const withZero = entries({{"C", 1}, {"N", 0}});
  CSumFormula const without = entries({{"C", 1}});
  // Equality compares the entry lists as they are, whereas the ordering disregards zero counts.
  // Hence <= and >= can both hold for formulas that are not equal, and "neither is less" must not
  // be taken to mean ==.
  EXPECT_FALSE(withZero == without);
  EXPECT_TRUE(withZero != without);
  EXPECT_FALSE(withZero < without);
  EXPECT_FALSE(without < withZero);
  EXPECT_TRUE(withZero <= without);
  EXPECT_TRUE(withZero >= without);

  // Charges are not compared.
  EXPECT_TRUE(CSumFormula("CH4^1+", MIXEDMODE) == CSumFormula("CH4", MIXEDMODE));

  struct Case {
    char const* a;
    char const* b;
  };
  // The first differing entry decides, by symbol and then by count. CH4 is below C2 because C 1 <
  // 2, despite having more atoms, and CH3Cl is below CH4 because H 3 < 4 before Cl is reached. C
  // is below H2 because C sorts first; treating the missing C as 0 would reverse that result.
  for (auto const& c : std::vector<Case>{{"CH4", "CH5"}, {"CH4", "C2"}, {"CH4", "CH4O"}, {"CH3Cl", "CH4"}, {"C", "H2"}, {"CH", "C2"}}) {
    CSumFormula const a(c.a, MIXEDMODE), b(c.b, MIXEDMODE);
    EXPECT_TRUE(a < b) << c.a << " < " << c.b;
    EXPECT_TRUE(b > a) << c.a << " < " << c.b;
    EXPECT_FALSE(b < a) << c.a << " < " << c.b;
    EXPECT_FALSE(a >= b) << c.a << " < " << c.b;
  }
  double const nan = std::numeric_limits<double>::quiet_NaN();
  // Counts compare as doubles, so a formula holding NaN is not equal even to one with identical
  // entries.
  EXPECT_FALSE(entries({{"C", nan}}) == entries({{"C", nan}}));
}

TEST(SumFormula, SubsetTests) {
  CSumFormula const glucose("C6H12O6", MIXEDMODE);
  CSumFormula const water("H2O", MIXEDMODE);
  EXPECT_TRUE(glucose.isSuperSet(water));
  EXPECT_TRUE(water.isSubSet(glucose));
  EXPECT_FALSE(water.isSuperSet(glucose));
  EXPECT_FALSE(glucose.isSubSet(water));
  EXPECT_FALSE(glucose.isSuperSet(CSumFormula("NH3", MIXEDMODE)));
  EXPECT_FALSE(glucose.isSuperSet(CSumFormula("H13", MIXEDMODE)));

  // A symbol missing from the other formula counts 0 there.
  EXPECT_TRUE(entries({{"C", 1}, {"N", 0}}).isSubSet(entries({{"C", 2}})));
  EXPECT_FALSE(entries({{"C", 1}, {"N", 1}}).isSubSet(entries({{"C", 2}})));

  CSumFormula const empty;
  // Symbols found in just one of the formulas must be checked from both sides. Here 0 >= -1 holds
  // for the missing N, while further down the empty formula is no subset of C -1 because 0 > -1.
  EXPECT_TRUE(empty.isSuperSet(entries({{"C", 0}, {"N", -1}})));
  EXPECT_FALSE(empty.isSuperSet(water));
  EXPECT_TRUE(empty.isSubSet(water));
  EXPECT_FALSE(empty.isSubSet(entries({{"C", -1}})));

  // Charges are not considered.
  EXPECT_TRUE(CSumFormula("H2O", MIXEDMODE).isSuperSet(CSumFormula("H2O^5+", MIXEDMODE)));
}

TEST(SumFormula, SharedImplementationsAgainstDeepCopies) {
  CSumFormula original("CH4", MIXEDMODE);
  // Passing true attaches the new object to the implementation of original, as recycle does below,
  // so a change through one of the three shows in the others. The plain copy constructor makes a
  // separate one.
  CSumFormula shared(original, true);
  CSumFormula recycled;
  recycled.recycle(original);
  CSumFormula copy(original);

  shared += CSumFormula("O", MIXEDMODE);
  EXPECT_EQ(original.getAtomCounts(), (SymbolCountList{{"C", 1}, {"H", 4}, {"O", 1}}));
  EXPECT_EQ(recycled.getAtomCounts(), original.getAtomCounts());
  EXPECT_EQ(copy.getAtomCounts(), (SymbolCountList{{"C", 1}, {"H", 4}}));

  recycled.setChargeState(2);
  // The charge was set through recycled, so the text cached in the shared implementation has to be
  // cleared for original as well.
  EXPECT_EQ(original(), "C 1 H 4 O 1 ^2+");

  // Assignment from another formula writes into the shared implementation.
  original = CSumFormula("N2", MIXEDMODE);
  EXPECT_EQ(shared.getAtomCounts(), (SymbolCountList{{"N", 2}}));
  // Assignment carries over the undefined charge too, replacing the 2+ that was set through
  // recycled.
  EXPECT_FALSE(shared.hasDefinedChargeState());

  // Assignment from text gives a fresh implementation; the others keep the old one.
  original = std::string("CO2");
  EXPECT_EQ(original.getAtomCounts(), (SymbolCountList{{"C", 1}, {"O", 2}}));
  EXPECT_EQ(shared.getAtomCounts(), (SymbolCountList{{"N", 2}}));
}

TEST(SumFormula, CopyAndAssignment) {
  BuildingBlockList const blocks{{"Glc", "C6H12O6"}};
  BuildingBlockList const others{{"A", "C3H5NO"}};
  CSumFormula const source("_Glc;^1+", blocks, MIXEDMODE);

  CSumFormula copy(source);
  EXPECT_EQ(copy(), "C 6 H 12 O 6 ^1+");
  EXPECT_EQ(copy.getFirstPassResult(), source.getFirstPassResult());
  EXPECT_EQ(copy.getBuildingBlockList(), blocks);

  // The target is rendered before the assignment, so a leftover cached text of N would show up in
  // the check after it.
  CSumFormula target("N", others, MIXEDMODE);
  (void)target();
  target = source;  // source's text not rendered yet: the target renders it
  EXPECT_EQ(target(), "C 6 H 12 O 6 ^1+");
  EXPECT_EQ(target.getChargeState(), 1);
  EXPECT_EQ(target.getFirstPassResult(), source.getFirstPassResult());
  EXPECT_EQ(target.getBuildingBlockList(), others);  // the target's table stays

  CSumFormula rendered("CH4", MIXEDMODE);
  (void)rendered();
  target = rendered;  // copies the rendered text with the entries
  EXPECT_EQ(target(), "C 1 H 4 ");

  // Copies and assigned formulas do not share.
  copy *= 2;
  target += CSumFormula("O", MIXEDMODE);
  EXPECT_EQ(source.getAtomCounts(), (SymbolCountList{{"C", 6}, {"H", 12}, {"O", 6}}));
  EXPECT_EQ(rendered.getAtomCounts(), (SymbolCountList{{"C", 1}, {"H", 4}}));
}

TEST(SumFormula, ChargeArithmetic) {
  struct Case {
    std::int32_t a, b, sum, difference;
  };
  constexpr std::int32_t u = undefinedChargeState;
  constexpr std::int32_t max = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t min = std::numeric_limits<std::int32_t>::min();
  // An undefined operand counts as 0 unless both are undefined. Results saturate instead of
  // wrapping: max + 1 stays max, min - 1 stays min, and undefined - min would be 2147483648, one
  // above the maximum, so it gives max.
  for (auto const& c : std::vector<Case>{{u, u, u, u},
                                         {u, 2, 2, -2},
                                         {3, u, 3, 3},
                                         {3, 2, 5, 1},
                                         {-100, -28, u, -72},  // a sum that happens to be -128 reads as undefined
                                         {max, 1, max, max - 1},
                                         {min, 1, min + 1, min},
                                         {u, min, min, max}}) {
    EXPECT_EQ(addCharges(c.a, c.b), c.sum) << c.a << " + " << c.b;
    EXPECT_EQ(subtractCharges(c.a, c.b), c.difference) << c.a << " - " << c.b;
  }
}

TEST(SumFormula, FreeHelpers) {
  double const nan = std::numeric_limits<double>::quiet_NaN();
  // Entries are dropped when they compare equal to 0, which includes -0.0; NaN compares unequal to
  // everything and is kept.
  SymbolCountList const kept = removeZeroCounts({{"C", 0}, {"H", 2}, {"N", nan}, {"O", -0.0}});
  // Stops the test on a wrong size, since the indexed reads below need two entries.
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0], (SymbolCount{"H", 2}));
  // Just the symbol is checked, because comparing the whole entry would fail on its NaN count.
  EXPECT_EQ(kept[1].first, "N");

  // The lists are joined and sorted by name alone. Equal names keep their input order, so A "1"
  // from the first list stays ahead of A "0", and duplicates are not removed.
  BuildingBlockList const sorted = sortBuildingBlocks({{{"G", "2"}, {"A", "1"}}, {{"B", "3"}, {"A", "0"}}});
  EXPECT_EQ(sorted, (BuildingBlockList{{"A", "1"}, {"A", "0"}, {"B", "3"}, {"G", "2"}}));
}
