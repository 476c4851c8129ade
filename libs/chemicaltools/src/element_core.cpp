#include <chemicaltools/element_core.hpp>

#include <utility>

namespace qarn::algorithm {

ElementCore::ElementCore(std::string symbol_, std::size_t atomicNumber_)
    : symbol(std::move(symbol_)), atomicNumber(atomicNumber_) {
  makehash();
}

void ElementCore::makehash() { hash = computeHash(symbol, atomicNumber); }

std::uint64_t ElementCore::computeHash(std::string const& symbol, std::size_t atomicNumber) {
  std::uint64_t sum = 0;
  for (char c : symbol) {
    // Each byte counts with its signed 8-bit value; bytes of 128 and above subtract.
    sum += static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int8_t>(c)));
  }
  return sum + static_cast<std::uint64_t>(atomicNumber) * 1000000u;
}

}  // namespace qarn::algorithm
