// The deterministic formula-form scanner against the regular expression it stands for, over every
// short text of small alphabets: the scanner must accept exactly what the expression matches.

#include "formula_text_pattern.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <regex>
#include <string>
#include <vector>

namespace qarn::algorithm {
namespace {

using chemicaltools_detail::matchesFormulaPattern;

std::regex const& formulaExpression() {
  static std::regex const expression(
      R"(^(\[?((((\^\d{0,3})?[A-Z][a-z]?\d*)|([A-Z]<((\d*\.?\d+)*[A-Z][a-z]?(\{(\d+,\d+[;\|])*\d+,\d+\})?\+?)+>))(\^\d+[+-])?)+\]?)\d*$)");
  return expression;
}

/// Calls `check` with every sequence of up to `maxTokens` tokens, the empty one included.
template <class Check>
void forEveryText(std::vector<std::string> const& tokens, std::size_t maxTokens, Check const& check) {
  for (std::size_t length = 0; length <= maxTokens; ++length) {
    std::vector<std::size_t> digits(length, 0);
    while (true) {
      std::string text;
      for (std::size_t d : digits) text += tokens[d];
      check(text);
      std::size_t i = 0;
      while (i < length && ++digits[i] == tokens.size()) digits[i++] = 0;
      if (i == length) break;
    }
  }
}

struct Alphabet {
  char const* what;
  std::vector<std::string> tokens;
  std::size_t maxTokens;
  std::string before = {};  // written around every sequence of tokens
  std::string after = {};
};

TEST(FormulaTextPattern, AcceptsExactlyWhatTheExpressionMatches) {
  std::vector<Alphabet> const alphabets{
      // Elements, isotope prefixes, counts, charges and brackets.
      {"elements", {"C", "l", "1", "^", "+", "[", "]"}, 6},
      // Isotope prefixes of up to three digits against charges of any length.
      {"prefixes", {"C", "^", "1", "-"}, 8},
      // Mixtures: parts with numbers, symbols, brace lists and "+".
      {"mixtures", {"A<", ">", "B", "b", "1", ".", "{", "1,2", "}", "+"}, 5},
      // Brace lists of digit pairs, whole and damaged, in a mixture's part.
      {"brace lists", {"{", "1", ",", "1,1", ";", "|", "}"}, 6, "A<B", ">"},
  };
  for (Alphabet const& alphabet : alphabets) {
    std::size_t texts = 0;
    std::size_t accepted = 0;
    std::size_t differences = 0;
    forEveryText(alphabet.tokens, alphabet.maxTokens, [&](std::string const& tokens) {
      std::string const text = alphabet.before + tokens + alphabet.after;
      bool const expected = std::regex_match(text, formulaExpression());
      ++texts;
      if (expected) ++accepted;
      if (matchesFormulaPattern(text) != expected && ++differences <= 20) {
        ADD_FAILURE() << alphabet.what << ": '" << text << "' the expression " << (expected ? "matches" : "does not match");
      }
    });
    EXPECT_EQ(differences, 0u) << alphabet.what << ": of " << texts << " texts";
    // The alphabets reach both answers, so the comparison means something.
    EXPECT_GE(accepted, 10u) << alphabet.what;
    EXPECT_GE(texts - accepted, 10u) << alphabet.what;
  }
}

}  // namespace
}  // namespace qarn::algorithm
