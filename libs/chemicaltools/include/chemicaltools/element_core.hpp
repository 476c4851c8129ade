#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qarn::algorithm {

/// Identity of an element: symbol, atomic number and the hash that compositions compare.
/// Fields are public: the table, the conversions and the formula-property code read them directly.
class ElementCore {
public:
  ElementCore() = default;
  ElementCore(std::string symbol, std::size_t atomicNumber);
  ElementCore(ElementCore const&) = default;
  ElementCore& operator=(ElementCore const&) = default;
  virtual ~ElementCore() = default;

  /// Recomputes `hash` from the current symbol and atomic number.
  void makehash();

  /// Sum of the symbol's bytes (each as a signed 8-bit value) plus 1,000,000 x atomic number,
  /// in wrapping 64-bit arithmetic.
  static std::uint64_t computeHash(std::string const& symbol, std::size_t atomicNumber);

  std::string symbol;
  std::size_t atomicNumber = 0;
  std::uint64_t hash = 0;
};

}  // namespace qarn::algorithm
