// Garbage and very long texts: the parser, the expander and the formula object give empty or
// partial results, never a crash, an exception or runaway work (run these under the sanitizers).

#include <sumformulaparser/parse_sum_formula.hpp>
#include <sumformulaparser/sum_formula.hpp>

#include "parse_sum_formula_impl.hpp"

#include <boost/regex.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>

using namespace qarn::sumformula;

namespace {

std::string repeat(std::string const& piece, std::size_t times) {
  std::string text;
  text.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

/// The parser's promise: every symbol once, none empty, ascending byte order.
void expectParserInvariant(SymbolCountList const& list, std::string const& text) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    ASSERT_FALSE(list[i].first.empty()) << text;
    if (i > 0) {
      ASSERT_LT(list[i - 1].first, list[i].first) << text;
    }
  }
}

BuildingBlockList const blocks{{"A", "C3H5NO"}, {"Glc", "C6H12O6"}, {"Ion", "Na^1+"}, {"Loop", "_Loop;2"}, {"B", "[CH2]2_A;"}};

}  // namespace

TEST(Robustness, GeneratedGarbage) {
  std::mt19937 rng(12345);
  std::string const grammarAlphabet = "CHNOaclx_;:<>{}()[]^+-.0123456789*#@',` !\t";
  for (int i = 0; i < 4000; ++i) {
    std::uniform_int_distribution<int> length(0, 300);
    std::string text(static_cast<std::size_t>(length(rng)), ' ');
    if (i % 2 == 0) {
      std::uniform_int_distribution<int> byte(0, 255);
      for (char& c : text) c = static_cast<char>(byte(rng));
    } else {
      std::uniform_int_distribution<std::size_t> pick(0, grammarAlphabet.size() - 1);
      for (char& c : text) c = grammarAlphabet[pick(rng)];
    }
    for (SYMBOLTYPE type : {MIXEDMODE, SINGLELETTERCODE, VARIABLESONLY}) {
      SymbolCountList list;
      ASSERT_NO_THROW(list = compress(text, type));
      expectParserInvariant(list, text);
      ASSERT_NO_THROW({
        CSumFormula formula(text, blocks, type);
        (void)formula();
        CSumFormula copy(formula);
        copy += formula;
        copy -= formula;
        copy *= 0.5;
        (void)(copy < formula);
        (void)copy.isSuperSet(formula);
      });
    }
  }
}

TEST(Robustness, VeryLongTexts) {
  // Long enough that work quadratic in the length would not finish: a million for the angle
  // brackets, whose mixture alternative would scan to the end of the text from every one of them.
  constexpr std::size_t angles = 1'000'000;
  constexpr std::size_t n = 200'000;
  struct Case {
    std::string name;
    std::string text;
    SymbolCountList expected;
  };
  std::vector<Case> const cases{
      {"unclosed angles", std::string(angles, '<'), {}},
      {"element then unclosed angles", "C" + std::string(angles, '<') + "2", {{"C", 1}}},
      {"one long mixture", std::string(angles, '<') + ">", {}},
      {"angles closed at the end", repeat("<C", angles / 2) + ">H", {{"H", 1}}},
      {"variable never closed", "_" + std::string(n, 'a'), {}},
      {"brace never closed", "{" + std::string(n, '1'), {}},
      {"isotope mass without symbol", "^" + std::string(n, '9'), {}},
      {"many elements", std::string(n, 'C'), {{"C", static_cast<double>(n)}}},
      {"many unit groups", repeat("(CH2)", n / 5), {{"C", static_cast<double>(n / 5)}, {"H", static_cast<double>(2 * (n / 5))}}},
      {"deep nesting", std::string(n / 2, '(') + "C" + std::string(n / 2, ')'), {{"C", 1}}},
      {"deep nesting with multipliers", std::string(1000, '(') + "C" + repeat(")2", 1000), {{"C", std::ldexp(1.0, 1000)}}},
      {"many entries deep inside", std::string(30000, '(') + repeat("CH", 30000) + repeat(")1", 30000), {{"C", 30000}, {"H", 30000}}},
      {"long bracket", "[" + std::string(n / 10, 'C') + "]", {{"[" + repeat("C1", n / 10) + "]", 1}}},
      {"garbage", repeat("!?c$", n / 4), {}},
  };
  for (auto const& c : cases) {
    SymbolCountList list;
    ASSERT_NO_THROW(list = compress(c.text, MIXEDMODE)) << c.name;
    EXPECT_EQ(list, c.expected) << c.name;
  }
  EXPECT_EQ(compress(std::string(n, 'A'), SINGLELETTERCODE), (SymbolCountList{{":A", static_cast<double>(n)}}));
  EXPECT_EQ(compress(repeat("_a;", n / 3), VARIABLESONLY), (SymbolCountList{{"_a;", static_cast<double>(n / 3)}}));

  // The formula object with building blocks on long texts.
  CSumFormula glucans(repeat("_Glc;", 100000), blocks, MIXEDMODE);
  EXPECT_EQ(glucans.getAtomCounts(), (SymbolCountList{{"C", 600000}, {"H", 1200000}, {"O", 600000}}));
  CSumFormula peptide(std::string(n, 'A') + "^1+", blocks, SINGLELETTERCODE);
  EXPECT_EQ(peptide.getAtomCount("N"), static_cast<double>(n));
  EXPECT_EQ(peptide.getChargeState(), 1);
}

TEST(Robustness, RegexEngineErrorsMakeTheTextMalformed) {
  // The engine gives up on this expression over this text with an exception; the scan reports it
  // instead of throwing.
  boost::regex const catastrophic("(x+x+)+y");
  SymbolCountList tokens;
  bool scanned = true;
  ASSERT_NO_THROW(scanned = CParseSumFormula::Impl::Tokenize2(std::string(40, 'x'), tokens, MIXEDMODE, catastrophic));
  EXPECT_FALSE(scanned);
}
