/*
 * Reads and prints numbers independently of the process locale, so a decimal comma set elsewhere
 * cannot change how text is parsed or written.
 */
#include "c_numbers.hpp"

#include <cerrno>
#include <cstdlib>
#include <locale>
#include <sstream>

#include <locale.h>

namespace qarn::algorithm::chemicaltools_detail {

namespace {

// One "C" locale object for the whole process, created on first use and never freed.
locale_t cLocale() {
  static locale_t const loc = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return loc;
}

}  // namespace

double cStrtod(std::string const& text, std::size_t* consumed) {
  char const* begin = text.c_str();
  char* end = nullptr;
  // The conversion may set errno to ERANGE; the caller's value is put back, so overflow shows only
  // in the result, such as an infinite value.
  int const savedErrno = errno;
  double const value = ::strtod_l(begin, &end, cLocale());
  errno = savedErrno;
  if (consumed != nullptr) *consumed = static_cast<std::size_t>(end - begin);
  return value;
}

long cStrtol(std::string const& text, std::size_t* consumed) {
  char const* begin = text.c_str();
  char* end = nullptr;
  int const savedErrno = errno;
  // Out-of-range text saturates at the limits of `long`.
  long const value = ::strtol_l(begin, &end, 10, cLocale());
  errno = savedErrno;
  if (consumed != nullptr) *consumed = static_cast<std::size_t>(end - begin);
  return value;
}

std::string formatDefaultDouble(double value) {
  std::ostringstream os;
  os.imbue(std::locale::classic());
  os << value;
  return os.str();
}

}  // namespace qarn::algorithm::chemicaltools_detail
