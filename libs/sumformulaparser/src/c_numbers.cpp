#include "c_numbers.hpp"

#include <cerrno>
#include <cstdlib>
#include <locale>
#include <sstream>

#include <locale.h>

namespace qarn::sumformula::detail {

namespace {

// One "C" locale object for the whole process, created on first use and never freed.
locale_t cLocale() {
  static locale_t const loc = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return loc;
}

}  // namespace

long cStrtol(std::string const& text) {
  int const savedErrno = errno;
  long const value = ::strtol_l(text.c_str(), nullptr, 10, cLocale());
  errno = savedErrno;
  return value;
}

double cStrtod(std::string const& text) {
  int const savedErrno = errno;
  double const value = ::strtod_l(text.c_str(), nullptr, cLocale());
  errno = savedErrno;
  return value;
}

bool readNumberAndWord(std::string const& text, double& number, std::string& word) {
  std::istringstream stream(text);
  stream.imbue(std::locale::classic());
  word.clear();
  number = 0.0;
  if (!(stream >> number)) {
    number = 0.0;  // a failed extraction stores 0 already; an overflow would store the largest value
    return false;
  }
  stream >> word;
  return true;
}

}  // namespace qarn::sumformula::detail
