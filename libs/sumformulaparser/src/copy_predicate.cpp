/*
 * Turns each grammar match into a token of a (symbol, count) list. CopyPredicateFactory picks the
 * callback for a grammar and binds it to the caller's list by address, so that list must outlive
 * the callback. A callback finds the rule that matched by testing the outer groups for text. In
 * the chemical-formula grammar the order of matches matters, because a composition, a mixture or a
 * bare number changes the token before it.
 */
#include "copy_predicate.hpp"

#include "count_text.hpp"

#include <cmath>
#include <cstdlib>
#include <string_view>

namespace qarn::sumformula::detail {

namespace {

void copyGroup(TextMatch const& match, std::size_t group, std::string& into) {
  auto const& sub = match[static_cast<int>(group)];
  if (sub.matched) {
    into.assign(sub.first, sub.second);
  } else {
    into.clear();
  }
}

/// Groups 19 and 22 change the last token: they append their text and, when a number follows,
/// replace its count.
void extendLastToken(SymbolCountList& tokens, std::string const& text, std::string const& number) {
  // With no token to extend, text and number are both dropped and only an empty token remains.
  if (tokens.empty()) {
    tokens.emplace_back(std::string(), 1.0);
    return;
  }
  auto& last = tokens.back();
  last.first += text;
  // After "C", a match of "{...}5" gives the token "C{...}" with count 5; without a number the old
  // count stays.
  if (!number.empty()) last.second = readCount(number);
}

double countOr1(std::string const& number) { return number.empty() ? 1.0 : readCount(number); }

}  // namespace

void appendEmptyToken(SymbolCountList& tokens) {
  // The empty token keeps a later bare number away from the symbol before it: after ("C", 1) and
  // ("", 1), a 5 changes only the empty one.
  if (!tokens.empty() && tokens.back().first.empty()) {
    tokens.back().second = 1.0;
  } else {
    tokens.emplace_back(std::string(), 1.0);
  }
}

double chargeValue(std::string const& text) {
  double value = 1.0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    char const c = text[pos];
    if (c == '^' || c == '+') {
      ++pos;
    } else if (c == '-') {
      value = -value;
      ++pos;
    } else {
      // The character at pos is no separator, so the piece has at least one character and the loop
      // always advances.
      std::size_t const end = text.find_first_of("^+-", pos);
      std::string const piece = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
      // Out-of-range digits read as the largest value, as strtol does.
      value *= std::fabs(static_cast<double>(std::strtoll(piece.c_str(), nullptr, 10)));
      pos = end == std::string::npos ? text.size() : end;
    }
  }
  return value;
}

CopyPredChemicalFormula::CopyPredChemicalFormula(SymbolCountList* tokens) : tokens_(tokens) {}

bool CopyPredChemicalFormula::operator()(TextMatch const& match) const {
  auto& g = scratch_;
  for (std::size_t i = 0; i <= 26; ++i) copyGroup(match, i, g[i]);
  auto& tokens = *tokens_;

  // Emptiness decides here, not whether a group took part: the composition rule can match with
  // empty text, and that has to reach the last branch.
  if (!g[1].empty()) {
    tokens.emplace_back(g[1], 1.0);
  } else if (!g[2].empty()) {
    tokens.emplace_back(g[3], countOr1(g[4]));
  } else if (!g[5].empty()) {
    tokens.emplace_back(g[5], 1.0);
  } else if (!g[6].empty()) {
    tokens.emplace_back(g[7], countOr1(g[8]));
  } else if (!g[9].empty()) {
    std::string symbol;
    symbol.reserve(g[10].size() + g[11].size());
    symbol += g[10];
    symbol += g[11];
    tokens.emplace_back(std::move(symbol), countOr1(g[12]));
  } else if (!g[13].empty()) {
    tokens.emplace_back(g[14], countOr1(g[15]));
  } else if (!g[16].empty()) {
    tokens.emplace_back(g[17], countOr1(g[18]));
  } else if (!g[19].empty()) {
    extendLastToken(tokens, g[20], g[21]);
  } else if (!g[22].empty()) {
    extendLastToken(tokens, g[23], g[24]);
  } else if (!g[25].empty()) {
    tokens.emplace_back(chargeSymbol, chargeValue(g[26]));
  } else {
    appendEmptyToken(tokens);
  }
  return true;
}

CopyPredSingleLetterCode::CopyPredSingleLetterCode(SymbolCountList* tokens) : tokens_(tokens) {}

bool CopyPredSingleLetterCode::operator()(TextMatch const& match) const {
  auto& tokens = *tokens_;
  auto text = [&match](int group) { return match[group].matched ? match[group].str() : std::string(); };
  auto nonEmpty = [&match](int group) { return match[group].matched && match[group].length() > 0; };

  if (nonEmpty(1)) {
    tokens.emplace_back(text(1), 1.0);
  } else if (nonEmpty(2)) {
    tokens.emplace_back(text(3), countOr1(text(4)));
  } else if (nonEmpty(5)) {
    tokens.emplace_back(text(5), 1.0);
  } else if (nonEmpty(6)) {
    tokens.emplace_back(text(7), countOr1(text(8)));
  } else if (nonEmpty(9)) {
    std::string symbol = text(10);
    // A lone letter gets the ":" of an explicit code, so "A3" becomes (":A", 3); a variable has at
    // least "_" and ";" and stays as it is.
    if (symbol.size() == 1) symbol.insert(symbol.begin(), ':');
    tokens.emplace_back(std::move(symbol), countOr1(text(11)));
  } else if (nonEmpty(12)) {
    tokens.emplace_back(chargeSymbol, chargeValue(text(13)));
  } else {
    appendEmptyToken(tokens);
  }
  return true;
}

std::shared_ptr<CopyPredicate> CopyPredicateFactory(SYMBOLTYPE type, SymbolCountList& tokens) {
  switch (type) {
    case MIXEDMODE: return std::make_shared<CopyPredicate>(std::make_shared<CopyPredChemicalFormula>(&tokens));
    case SINGLELETTERCODE:
    case VARIABLESONLY: return std::make_shared<CopyPredicate>(std::make_shared<CopyPredSingleLetterCode>(&tokens));
  }
  return {};
}

}  // namespace qarn::sumformula::detail
