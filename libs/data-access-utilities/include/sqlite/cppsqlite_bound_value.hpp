#pragma once

#include <cstddef>
#include <concepts>
#include <limits>
#include <string>
#include <string_view>
#include <variant>

class CppSQLite3Statement;

namespace qarn::cppsqlite {

/// One value for a "?" placeholder of a checked query: an integer (any integral type, bool as
/// 0 or 1), a floating-point number, a text (all of its bytes) or SQL NULL (nullptr). Texts are
/// copied, so a value may be made from a temporary.
class BoundValue {
public:
  BoundValue(std::nullptr_t) {}
  template <std::integral T>
  BoundValue(T value) : value_(toInt64(value)) {}
  template <std::floating_point T>
  BoundValue(T value) : value_(static_cast<double>(value)) {}
  BoundValue(char const* text);
  BoundValue(std::string_view text) : value_(std::string(text)) {}
  BoundValue(std::string text) : value_(std::move(text)) {}

  /// Binds the value to parameter `index` (1-based) of `statement`.
  void bindTo(CppSQLite3Statement& statement, int index) const;
  /// The value as it appears in messages: 12, 0.5, 'text', NULL.
  std::string describe() const;

private:
  /// Unsigned values above the signed 64-bit range are refused (std::out_of_range), not wrapped.
  template <std::integral T>
  static long long toInt64(T value) {
    if constexpr (std::is_unsigned_v<T> && sizeof(T) >= sizeof(long long)) {
      if (value > static_cast<T>(std::numeric_limits<long long>::max())) outOfRange();
    }
    return static_cast<long long>(value);
  }
  [[noreturn]] static void outOfRange();

  std::variant<std::nullptr_t, long long, double, std::string> value_;
};

}  // namespace qarn::cppsqlite
