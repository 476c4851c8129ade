#pragma once

#include <bit>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <type_traits>

// The 64-bit hash-combination scheme of the content hashes and fingerprints (cluster
// fingerprints, hashes of deisotoping inputs and results). Written out here instead of taken from
// a library so that the values stay the same whatever library version the program is built with.
namespace qarn::math {

/// Hash value of one number: integers and bools give their value as 64 bits (signed values
/// sign-extended); floating-point values give 0 for +0 and -0, 2^64-1 for +infinity, 2^64-2 for
/// -infinity, 2^64-3 for NaN and otherwise their bit pattern (a float's 32 bits zero-extended).
template <class T>
  requires std::integral<T> || std::same_as<T, float> || std::same_as<T, double>
constexpr std::uint64_t hashValue(T value) {
  if constexpr (std::integral<T>) {
    return static_cast<std::uint64_t>(value);
  } else {
    if (value == T(0)) return 0;
    if (value != value) return ~std::uint64_t{0} - 2;
    if (value == std::numeric_limits<T>::infinity()) return ~std::uint64_t{0};
    if (value == -std::numeric_limits<T>::infinity()) return ~std::uint64_t{0} - 1;
    if constexpr (std::same_as<T, float>) return std::bit_cast<std::uint32_t>(value);
    else return std::bit_cast<std::uint64_t>(value);
  }
}

/// Mixes the hash value k into the state h (all arithmetic modulo 2^64).
constexpr void hashCombineValue(std::uint64_t& h, std::uint64_t k) {
  constexpr std::uint64_t m = 0xc6a4a7935bd1e995ULL;
  k *= m;
  k ^= k >> 47;
  k *= m;
  h ^= k;
  h *= m;
  h += 0xe6546b64;
}

/// Combines hashValue(value) into the state h.
template <class T>
constexpr void hashCombine(std::uint64_t& h, T value) {
  hashCombineValue(h, hashValue(value));
}

}  // namespace qarn::math
