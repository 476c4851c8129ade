#include "parse_sum_formula_impl.hpp"

#include "copy_predicate.hpp"
#include "count_text.hpp"
#include "grammar.hpp"

#include <boost/regex.hpp>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <stdexcept>

namespace qarn::sumformula {

SymbolCountList CParseSumFormula::Impl::Parse(std::string const& text, SYMBOLTYPE type) {
  SymbolCountList result;
  TryParse(text, type, result);
  return result;
}

bool CParseSumFormula::Impl::TryParse(std::string const& text, SYMBOLTYPE type, SymbolCountList& result) {
  if (!CParseSumFormula::wellFormed(text)) return false;
  SymbolCountList tokens;
  if (!Tokenize2(text, tokens, type)) return false;
  tokens.emplace(tokens.begin(), std::string(), 1.0);  // group start marker
  ExpandParenthesis(tokens.begin(), tokens.end());
  Compress(tokens);
  result = std::move(tokens);
  return true;
}

bool CParseSumFormula::Impl::Tokenize2(std::string const& text, SymbolCountList& tokens, SYMBOLTYPE type) {
  boost::regex const* expression = detail::grammar().forType(type);
  if (expression == nullptr) return true;  // an unknown grammar makes no tokens
  return Tokenize2(text, tokens, type, *expression);
}

bool CParseSumFormula::Impl::Tokenize2(std::string const& text, SymbolCountList& tokens, SYMBOLTYPE type,
                                       boost::regex const& expression) {
  auto const predicate = detail::CopyPredicateFactory(type, tokens);
  if (!predicate) return true;

  std::string cleaned;
  cleaned.reserve(text.size());
  for (char c : text) {
    if (c != ' ') cleaned.push_back(c);
  }

  // The scan: leftmost match, alternatives in grammar order, empty matches delivered, after an
  // empty match a non-empty one sought at the same position, stop after a match that reaches the
  // end. That is boost::regex_grep with default flags.
  //
  // In the chemical-formula grammar a "<" opens a mixture that runs to the next ">". A "<" after the
  // last ">" of the text can never do so, yet every attempt would scan to the end of the text, so a
  // text with many of them would take quadratic time. Such a "<" matches nothing else either: the
  // scan meets it as one empty match and moves on. So the text is scanned in pieces between these
  // characters, each of them standing for its empty match. The tokens are the same; at most the
  // end of a piece adds an empty match, which changes nothing.
  try {
    auto const begin = cleaned.cbegin();
    auto pieceBegin = begin;
    if (type == MIXEDMODE) {
      std::size_t const lastClose = cleaned.rfind('>');
      std::size_t barrier = cleaned.find('<', lastClose == std::string::npos ? 0 : lastClose + 1);
      while (barrier != std::string::npos) {
        boost::regex_grep(*predicate, pieceBegin, begin + static_cast<std::ptrdiff_t>(barrier), expression);
        detail::appendEmptyToken(tokens);
        pieceBegin = begin + static_cast<std::ptrdiff_t>(barrier) + 1;
        barrier = cleaned.find('<', barrier + 1);
      }
    }
    boost::regex_grep(*predicate, pieceBegin, cleaned.cend(), expression);
  } catch (std::runtime_error const&) {
    // The engine bounds the work and memory of one match and throws when a text exceeds them
    // (boost::regex_error and the complexity error both derive from std::runtime_error): such a
    // text is treated as malformed.
    return false;
  }
  return true;
}

bool CParseSumFormula::Impl::CheckFormula(std::string const& text, std::vector<std::string> const& tokens) {
  std::string joined;
  for (auto const& token : tokens) joined += token;
  auto withoutBlanks = [](std::string s) {
    s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
    return s;
  };
  return withoutBlanks(joined) == withoutBlanks(text);
}

void CParseSumFormula::Impl::ExpandParenthesis(Iterator const& first, Iterator const& last) {
  // One walk with a stack of open groups. A group's multiplication is recorded when its ")" is met
  // and applied at the end: every entry is multiplied by the product of the multipliers of the
  // closed groups around it. Applying each multiplier to the whole group at once would cost the
  // nesting depth times the number of entries.
  constexpr std::uint32_t none = std::numeric_limits<std::uint32_t>::max();
  struct Group {
    std::uint32_t parent;
    double multiplier;
  };
  std::vector<Group> groups{{none, 1.0}};
  std::vector<std::uint32_t> open{0};
  std::size_t const size = static_cast<std::size_t>(last - first);
  std::vector<std::uint32_t> groupOf(size, none);

  std::size_t index = 0;
  for (auto it = first; it != last; ++it, ++index) {
    std::string& text = it->first;
    if (text.empty()) continue;
    char const c = text.front();
    if (c == '[' && text.size() == 1) {
      InflateSquareBracketsExpression(it, last);
      groupOf[index] = open.back();
    } else if (c == '(') {
      text.clear();  // a group's bound; its count does not matter
      if (it != first) {
        groups.push_back({open.back(), 1.0});
        open.push_back(static_cast<std::uint32_t>(groups.size() - 1));
      }
    } else if (c == ')') {
      groups[open.back()].multiplier = it->second;
      text.clear();
      it->second = 1.0;
      open.pop_back();
      if (open.empty()) break;  // the outer level is closed: the rest stays as it is
    } else {
      groupOf[index] = open.back();
    }
  }

  // Groups still open were never closed and keep the multiplier 1; so do the groups around them.
  std::vector<double> factor(groups.size(), 1.0);
  for (std::size_t g = 0; g < groups.size(); ++g) {
    double const outer = groups[g].parent == none ? 1.0 : factor[groups[g].parent];
    factor[g] = groups[g].multiplier * outer;
  }
  index = 0;
  for (auto it = first; it != last; ++it, ++index) {
    if (groupOf[index] != none && factor[groupOf[index]] != 1.0) it->second *= factor[groupOf[index]];
  }
}

void CParseSumFormula::Impl::InflateSquareBracketsExpression(Iterator const& first, Iterator const& last) {
  std::string joined;
  double multiplier = 1.0;
  for (auto it = first; it != last; ++it) {
    if (it->first.empty()) continue;
    char const c = it->first.front();
    joined += it->first;
    // The joined text is read again as a sub-formula, so counts are written in full.
    if (c != '[' && c != ']' && c != '(') detail::appendPlainCount(joined, it->second);
    bool const closing = c == ']';
    if (closing) multiplier = it->second;
    it->first.clear();
    it->second = 0.0;
    if (closing) break;
  }
  first->first = std::move(joined);
  first->second = multiplier;
}

void CParseSumFormula::Impl::Compress(SymbolCountList& list) {
  list.erase(std::remove_if(list.begin(), list.end(), [](SymbolCount const& e) { return e.first.empty(); }), list.end());
  std::stable_sort(list.begin(), list.end(), [](SymbolCount const& a, SymbolCount const& b) { return a.first < b.first; });
  std::size_t kept = 0;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (kept > 0 && list[kept - 1].first == list[i].first) {
      list[kept - 1].second += list[i].second;
    } else {
      if (kept != i) list[kept] = std::move(list[i]);
      ++kept;
    }
  }
  list.resize(kept);
}

}  // namespace qarn::sumformula
