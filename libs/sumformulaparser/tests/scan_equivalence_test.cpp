// The parser scans a chemical formula in pieces around "<" characters that cannot open a mixture,
// and expands groups in one walk instead of the recursive expansion. These tests hold both against
// the plain forms on many generated texts.

#include <sumformulaparser/parse_sum_formula.hpp>

#include "copy_predicate.hpp"
#include "grammar.hpp"
#include "parse_sum_formula_impl.hpp"

#include <boost/regex.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

using namespace qarn::sumformula;

namespace {

using Impl = CParseSumFormula::Impl;
using Iterator = SymbolCountList::iterator;

// The alphabet must not be empty, or size() - 1 would wrap around. A character listed more than
// once is drawn more often.
std::string randomText(std::mt19937& rng, std::string const& alphabet, std::size_t maxLength) {
  std::uniform_int_distribution<std::size_t> length(0, maxLength);
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::string text(length(rng), ' ');
  for (char& c : text) c = alphabet[pick(rng)];
  return text;
}

/// The scan over the whole text at once, as boost::regex_grep does it.
SymbolCountList grepWholeText(std::string text, SYMBOLTYPE type) {
  // Only blanks are removed, from a copy, since they do not count in a formula.
  std::erase(text, ' ');
  SymbolCountList tokens;
  auto predicate = detail::CopyPredicateFactory(type, tokens);
  // regex_grep calls the predicate for each match, and the predicate fills tokens.
  boost::regex_grep(*predicate, text.cbegin(), text.cend(), *detail::grammar().forType(type));
  return tokens;
}

/// Group expansion as a recursion that multiplies each closed group at once.
void multiplyGroup(Iterator first, Iterator closing) {
  // Both ends belong to the range. For "(CH3)2" the factor 2 turns C 1 into 2 and H 3 into 6.
  // Clearing the two parentheses afterwards makes an enclosing call skip them.
  double const m = closing->second;
  for (auto it = first;; ++it) {
    it->second *= m;
    if (it == closing) break;
  }
  first->first.clear();
  closing->first.clear();
  first->second = 1.0;
  closing->second = 1.0;
}

// Each inner "(" starts a call of its own, which returns after multiplying at its ")". The outer
// call then walks on over the same entries, so in "((C)2)3" C becomes 2 and then 6.
void expandRecursively(Iterator first, Iterator last) {
  for (auto it = first; it != last; ++it) {
    if (it->first.empty()) continue;
    char const c = it->first.front();
    // A longer name is a bracket token that is already joined, and it must not be joined again
    // when an outer call passes over it.
    if (c == '[' && it->first.size() == 1) {
      Impl::InflateSquareBracketsExpression(it, last);
    } else if (c == '(') {
      if (it == first) {
        it->first.clear();
      } else {
        expandRecursively(it, last);
      }
    } else if (c == ')') {
      multiplyGroup(first, it);
      return;
    }
  }
}

// Infinities are compared directly because their difference would be NaN. The tolerance is
// relative, as the two expansions may multiply in a different order and round differently; a zero
// matches only a zero.
bool sameCount(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  if (std::isinf(a) || std::isinf(b)) return a == b;
  return std::fabs(a - b) <= 1e-12 * std::max(std::fabs(a), std::fabs(b));
}

}  // namespace

// Tokens are compared before any merging, so the empty ones left by unreadable characters must
// agree as well. The alphabet repeats "<" to make unclosed angles frequent.
TEST(ScanEquivalence, PiecesAroundUnclosedAnglesGiveTheTokensOfTheWholeScan) {
  std::mt19937 rng(20240611);
  std::string const alphabet = "CHNOlcx_;:<<<>{}()[]^+-.0123456789*#@, !";
  for (int i = 0; i < 20000; ++i) {
    std::string const text = randomText(rng, alphabet, 40);
    for (SYMBOLTYPE type : {MIXEDMODE, SINGLELETTERCODE, VARIABLESONLY}) {
      SymbolCountList tokens;
      ASSERT_TRUE(Impl::Tokenize2(text, tokens, type));
      ASSERT_EQ(tokens, grepWholeText(text, type)) << "mode " << type << " \"" << text << "\"";
    }
  }
}

TEST(ScanEquivalence, OneWalkExpandsGroupsAsTheRecursion) {
  std::mt19937 rng(7);
  std::string const alphabet = "CHNO()()[]^+-.123";
  int checked = 0;
  for (int i = 0; i < 20000; ++i) {
    std::string const text = randomText(rng, alphabet, 40);
    SymbolCountList tokens;
    ASSERT_TRUE(Impl::Tokenize2(text, tokens, MIXEDMODE));
    // The empty token in front keeps a leading "(" from being taken as the outermost call's own
    // group. Without it, the recursion would return at the first ")" of "(C)(H)2" and leave "(H)2"
    // unexpanded.
    tokens.emplace(tokens.begin(), std::string(), 1.0);
    SymbolCountList walked = tokens;
    SymbolCountList recursed = tokens;
    Impl::ExpandParenthesis(walked.begin(), walked.end());
    expandRecursively(recursed.begin(), recursed.end());
    // Merging first means that only the resulting symbols and counts are compared, not the places
    // of cleared tokens.
    Impl::Compress(walked);
    Impl::Compress(recursed);
    ASSERT_EQ(walked.size(), recursed.size()) << text;
    for (std::size_t k = 0; k < walked.size(); ++k) {
      ASSERT_EQ(walked[k].first, recursed[k].first) << text;
      ASSERT_TRUE(sameCount(walked[k].second, recursed[k].second)) << text << ": " << walked[k].second << " vs " << recursed[k].second;
    }
    ++checked;
  }
  EXPECT_GT(checked, 0);
}
