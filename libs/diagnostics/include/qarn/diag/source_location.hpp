#pragma once

#if __has_include(<source_location>)
#include <source_location>
#endif

#include <cstdint>

namespace qarn::diag {

#if defined(__cpp_lib_source_location)

/// The place of a call, taken as a defaulted argument: `SourceLocation where = SourceLocation::current()`.
using SourceLocation = std::source_location;

#else

/// The place of a call, for standard libraries that do not offer std::source_location to the
/// compiler in use (libstdc++ 12 offers it only to compilers with `__builtin_source_location`,
/// which clang 14 lacks). The same members, filled by the compiler's location builtins; the
/// function name is the plain name of the calling function.
class SourceLocation {
public:
  static constexpr SourceLocation current(char const* file = __builtin_FILE(), char const* function = __builtin_FUNCTION(),
                                          std::uint_least32_t line = __builtin_LINE()) noexcept {
    SourceLocation where;
    where.file_ = file;
    where.function_ = function;
    where.line_ = line;
    return where;
  }

  constexpr SourceLocation() noexcept = default;

  constexpr char const* file_name() const noexcept { return file_; }
  constexpr char const* function_name() const noexcept { return function_; }
  constexpr std::uint_least32_t line() const noexcept { return line_; }
  constexpr std::uint_least32_t column() const noexcept { return 0; }

private:
  char const* file_ = "";
  char const* function_ = "";
  std::uint_least32_t line_ = 0;
};

#endif

}  // namespace qarn::diag
