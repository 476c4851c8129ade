#pragma once

// A global locale whose numbers use ',' as decimal point and '.' for thousands, made without any
// installed system locale, restored at the end of the scope.
#include <locale>
#include <string>

namespace zorvex_sink_test {

class CommaNumbers : public std::numpunct<char> {
protected:
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  std::string do_grouping() const override { return "\3"; }
};

class ScopedCommaLocale {
public:
  ScopedCommaLocale() : previous_(std::locale::global(std::locale(std::locale::classic(), new CommaNumbers))) {}
  ~ScopedCommaLocale() { std::locale::global(previous_); }
  ScopedCommaLocale(ScopedCommaLocale const&) = delete;
  ScopedCommaLocale& operator=(ScopedCommaLocale const&) = delete;

private:
  std::locale previous_;
};

}  // namespace zorvex_sink_test
