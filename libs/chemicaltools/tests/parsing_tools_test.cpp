/*
 * Drives ParsingTools through one shared const instance, from single characters up to whole
 * formulas. Character and symbol checks come first, then blank handling, then splitting a formula
 * into symbols with summed counts, and last the expansion of bracket groups. The final test runs
 * the bracket stages by hand: text becomes a sequence of kinds, the kinds are reduced to the
 * outermost groups, borders are derived from those, and the text is cut at the borders into pieces
 * that join back to the input. Several tests preload their outputs with stale values, so a call
 * that appends where it should replace is caught.
 */
#include <chemicaltools/element.hpp>
#include <chemicaltools/parsing_tools.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qarn::algorithm::chemicaltools_detail {
namespace {

ParsingTools const tools;

TEST(ParsingToolsSymbols, WellFormedSymbols) {
  struct Case {
    char const* symbol;
    bool wellFormed;
  };
  // A comma counts as a numeric character, which is why ^1,3C passes. One modifier is accepted
  // before or after a plain symbol, but two in a row fail, and so does one behind an isotope
  // symbol.
  for (Case c : {Case{"C", true}, Case{"Na", true}, Case{"^13C", true}, Case{"^40Ca", true}, Case{"C*", true},
                 Case{"ca", true}, Case{"*C", true}, Case{"", false}, Case{"C2", false}, Case{"13C", false},
                 Case{"^C", false}, Case{"^^13C", false}, Case{"C*'", false}, Case{"^13C*", false},
                 Case{"NaCl", false}, Case{"C^13", false}, Case{"C-", false}, Case{"C 1", false},
                 Case{"^1,3C", true}}) {
    // Both entry points are held to one verdict, so a change to the symbol rules has to reach
    // ParsingTools and Element alike.
    EXPECT_EQ(tools.IsWellFormedSymbol(c.symbol), c.wellFormed) << c.symbol;
    EXPECT_EQ(Element::isWellFormedSymbol(c.symbol), c.wellFormed) << c.symbol;
  }
  EXPECT_TRUE(Element("^13C").GetIsWellFormedSymbol());
  EXPECT_FALSE(Element("C2").GetIsWellFormedSymbol());
}

TEST(ParsingToolsSymbols, CharacterClasses) {
  std::string const modifiers = "#'*@`";
  // The counter is an int because a char could not reach 256 and the loop would not end. Where
  // char is signed, the cast turns bytes above 127 into negative values, which must be classified
  // properly too.
  for (int b = 0; b < 256; ++b) {
    char const c = static_cast<char>(b);
    EXPECT_EQ(tools.IsModifierSymbol(c), modifiers.find(c) != std::string::npos && b != 0) << b;
    EXPECT_EQ(tools.IsNumericCharacter(c), (c >= '0' && c <= '9') || c == '.' || c == ',') << b;
  }
  EXPECT_TRUE(tools.IsIsotopeSpecifier('^'));
  EXPECT_FALSE(tools.IsUpperCase('a'));
  EXPECT_TRUE(tools.IsLowerCase('z'));
}

TEST(ParsingToolsBlanks, DeleteBlanksRemovesOnlySpaces) {
  std::string out = "stale";
  // The tab survives: only the space character is dropped, at the ends as well as inside.
  tools.DeleteBlanks(" C 6\tH 12 ", out);
  EXPECT_EQ(out, "C6\tH12");
}

TEST(ParsingToolsBlanks, InsertBlanks) {
  struct Case {
    char const* in;
    char const* out;
  };
  // A symbol without a count gets 1, and a decimal comma turns into a point. In CaC* the modifier
  // is split off as a symbol with its own count, while a bare ^13 has no symbol to count and stays
  // as it is.
  for (Case c : {Case{"", ""}, Case{"   ", ""}, Case{"C", "C 1"}, Case{"2,5", "2.5"}, Case{"C6H12O6", "C 6 H 12 O 6"},
                 Case{"CH4", "C 1 H 4"}, Case{"NaCl", "Na 1 Cl 1"}, Case{"^13CH4", "^13C 1 H 4"},
                 Case{"C 6 H 12", "C 6 H 12"}, Case{"H2^13C", "H 2 ^13C 1"}, Case{"^13", "^13"},
                 Case{"C1,5H", "C 1.5 H 1"}, Case{"CaC*", "Ca 1 C 1 * 1"}}) {
    std::string out = "stale";
    tools.InsertBlanks(c.in, out);
    EXPECT_EQ(out, c.out) << '"' << c.in << '"';
  }
}

TEST(ParsingToolsSimpleFormula, SymbolsAndSummedCounts) {
  struct Case {
    char const* formula;
    bool ok;
    std::vector<std::string> symbols;
    std::vector<double> counts;
  };
  // Repeated symbols are summed at their first position, so CH3CH3 gives C 1+1 and H 3+3. In C-2
  // the minus belongs to the symbol, giving C- with count 2 and not a negative count.
  std::vector<Case> const cases = {
      {"C 1 H 3 C 1 H 3", true, {"C", "H"}, {2, 6}},
      {"CH3CH3", true, {"C", "H"}, {2, 6}},
      {"C6H12O6", true, {"C", "H", "O"}, {6, 12, 6}},
      {"^13CH4", true, {"^13C", "H"}, {1, 4}},
      {"C1,5", true, {"C"}, {1.5}},
      {"", true, {}, {}},
      {"  ", true, {}, {}},
      {"C-2", true, {"C-"}, {2}},
      {"C.", false, {}, {}},
      {"2C", false, {}, {}},
      {"H2C.", false, {"H"}, {2}},  // what was read before the bad count stays
  };
  for (Case const& c : cases) {
    std::vector<std::string> symbols{"stale"};
    std::vector<double> counts{-1.0};
    EXPECT_EQ(tools.ParseSimpleFormula(c.formula, symbols, counts), c.ok) << c.formula;
    EXPECT_EQ(symbols, c.symbols) << c.formula;
    EXPECT_EQ(counts, c.counts) << c.formula;
  }
}

TEST(ParsingToolsSimpleFormula, LongSymbolTokensAreReadWhole) {
  // With the leading X the token is 501 characters long, so a small fixed buffer would cut it.
  std::string const longSymbol = "X" + std::string(500, 'x');
  std::vector<std::string> symbols;
  std::vector<double> counts;
  ASSERT_TRUE(tools.ParseSimpleFormula(longSymbol + "3H2", symbols, counts));
  EXPECT_EQ(symbols, (std::vector<std::string>{longSymbol, "H"}));
  EXPECT_EQ(counts, (std::vector<double>{3, 2}));
}

TEST(ParsingToolsBrackets, ExpandsRoundBracketGroups) {
  struct Case {
    char const* in;
    bool ok;
    char const* out;
  };
  // A factor multiplies the counts inside its group, from the inside out: ((CH3)2N)2 becomes C2H6N
  // and then C4H12N2. The factor loses its fraction, so 2.5 acts as 2, and a lone point acts as 0.
  // Text outside groups is copied without merging, and square brackets are not groups. When
  // nothing can be expanded, the result is false and the output is a copy of the input.
  for (Case c : {Case{"C2(OH)2", true, "C2O2H2"}, Case{"((CH3)2N)2", true, "C4H12N2"}, Case{"(CH3)", true, "CH3"},
                 Case{"(CH3)1", true, "CH3"}, Case{"(CH3)2", true, "C2H6"},
                 Case{"(CH3)1000000", true, "C1e+06H3e+06"}, Case{"C2 (OH) 2", true, "C2O2H2"},
                 Case{"C2(OH)2H(CH3)", true, "C2O2H2HCH3"}, Case{"(CH3)2.5", true, "C2H6"},
                 Case{"(CH3).", true, "C0H0"}, Case{"(OH)2(CH3)3", true, "O2H2C3H9"},
                 Case{"[CH3](OH)", true, "[CH3]OH"}, Case{"C2H6", false, "C2H6"}, Case{"C(OH", false, "C(OH"},
                 Case{")(", false, ")("}}) {
    std::string out;
    EXPECT_EQ(tools.ParseBrackets(c.in, out), c.ok) << c.in;
    EXPECT_EQ(out, c.out) << c.in;
  }
  // Empty input is the exception among the false results: the output is not written at all.
  std::string untouched = "kept";
  EXPECT_FALSE(tools.ParseBrackets("", untouched));
  EXPECT_EQ(untouched, "kept");
}

TEST(ParsingToolsBrackets, KindSequences) {
  std::vector<int> kinds{99};  // appended to, not replaced
  // The 2 after H is ordinary formula text, kind 1, whereas both digits of 12 follow a closing
  // bracket and are a factor, kind 8. The opening bracket is 2 and the closing one 4.
  tools.createKindOf(kinds, "H2(O)12");
  EXPECT_EQ(kinds, (std::vector<int>{99, 1, 1, 2, 1, 4, 8, 8}));
  kinds.erase(kinds.begin());
  EXPECT_EQ(tools.out(kinds), "xx(x)nn");

  auto kindsOf = [](std::string const& text) {
    std::vector<int> k;
    tools.createKindOf(k, text);
    return k;
  };
  EXPECT_FALSE(tools.wellFormed(kindsOf(")(")));
  EXPECT_FALSE(tools.wellFormed(kindsOf("(()")));
  EXPECT_TRUE(tools.wellFormed({}));
  EXPECT_FALSE(tools.hasBrackets(kindsOf("C)2")));

  std::vector<int> reduced;
  // Reduction keeps the outermost brackets and their factor. The inner brackets and the inner
  // factor 2 become plain text, so positions 1 to 7 all print as x.
  tools.createReducedKindOf(reduced, kindsOf("((CH3)2N)2"));
  EXPECT_EQ(tools.out(reduced), "(xxxxxxx)n");
  std::vector<int> borders;
  tools.identifyBorders(borders, reduced);
  // out2 shows only whether an entry is set: position 8 prints as 1 although its value is 9.
  EXPECT_EQ(tools.out2(borders), "1000000010");
  EXPECT_EQ(borders[8], 9);

  std::string const formula = "C2(OH)2H(CH3)";
  std::vector<int> r;
  tools.createReducedKindOf(r, kindsOf(formula));
  std::vector<int> b;
  tools.identifyBorders(b, r);
  std::vector<std::string> pieces;
  // Borders come before reduced kinds here. Both are vectors of int, so the types do not reveal a
  // swap.
  tools.extractSubFormula(formula, pieces, b, r);
  EXPECT_EQ(pieces, (std::vector<std::string>{"C2", "(OH)2", "H", "(CH3)"}));
  EXPECT_EQ(tools.synthesisFormula(pieces), formula);
}

}  // namespace
}  // namespace qarn::algorithm::chemicaltools_detail
