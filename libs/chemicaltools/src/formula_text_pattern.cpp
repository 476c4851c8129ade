#include "formula_text_pattern.hpp"

#include <cstddef>

namespace qarn::algorithm::chemicaltools_detail {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool isLower(char c) { return c >= 'a' && c <= 'z'; }

/// One pass over the text. Every choice is decided by the next character, so nothing is tried
/// twice: a "^" after a unit is a charge when its digits are followed by "+" or "-" and an
/// isotope prefix of the next unit when they are followed by an upper-case letter; an upper-case
/// letter followed by "<" opens a mixture.
class Scanner {
public:
  explicit Scanner(std::string_view text) : text_(text) {}

  bool formula() {
    if (peek() == '[') ++pos_;
    std::size_t units = 0;
    bool charged = true;
    while (true) {
      if (!charged && peek() == '^' && charge()) {
        charged = true;
        continue;
      }
      if (peek() != '^' && !isUpper(peek())) break;
      if (!unit()) return false;
      ++units;
      charged = false;
    }
    if (units == 0) return false;
    if (peek() == ']') ++pos_;
    skipDigits();
    return pos_ == text_.size();
  }

private:
  char peek(std::size_t ahead = 0) const { return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0'; }

  std::size_t skipDigits() {
    std::size_t n = 0;
    while (isDigit(peek())) {
      ++pos_;
      ++n;
    }
    return n;
  }

  /// "^" digits (one or more) then "+" or "-"; consumes nothing when it does not fit.
  bool charge() {
    std::size_t ahead = 1;
    while (isDigit(peek(ahead))) ++ahead;
    if (ahead == 1 || (peek(ahead) != '+' && peek(ahead) != '-')) return false;
    pos_ += ahead + 1;
    return true;
  }

  bool unit() {
    if (peek() == '^') {
      ++pos_;
      for (int d = 0; d < 3 && isDigit(peek()); ++d) ++pos_;
      if (!isUpper(peek())) return false;
      symbolAndCount();
      return true;
    }
    if (peek(1) == '<') return mixture();
    symbolAndCount();
    return true;
  }

  void symbolAndCount() {
    ++pos_;
    if (isLower(peek())) ++pos_;
    skipDigits();
  }

  bool mixture() {
    pos_ += 2;
    std::size_t parts = 0;
    while (peek() != '>') {
      if (!part()) return false;
      ++parts;
    }
    ++pos_;
    return parts > 0;
  }

  bool part() {
    while (isDigit(peek()) || peek() == '.') {
      if (peek() == '.' && !isDigit(peek(1))) return false;
      ++pos_;
    }
    if (!isUpper(peek())) return false;
    ++pos_;
    if (isLower(peek())) ++pos_;
    if (peek() == '{') {
      ++pos_;
      while (true) {
        if (skipDigits() == 0 || peek() != ',') return false;
        ++pos_;
        if (skipDigits() == 0) return false;
        if (peek() == ';' || peek() == '|') {
          ++pos_;
          continue;
        }
        if (peek() != '}') return false;
        ++pos_;
        break;
      }
    }
    if (peek() == '+') ++pos_;
    return true;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace

bool matchesFormulaPattern(std::string_view text) { return Scanner(text).formula(); }

}  // namespace qarn::algorithm::chemicaltools_detail
