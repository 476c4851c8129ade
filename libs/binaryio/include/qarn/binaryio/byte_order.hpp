#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace qarn::binaryio::internals {

/// Turns `count` little-endian 32-bit words at `data` into host order, in place.
void uint32FromLittleEndian(std::uint32_t* data, std::size_t count);
/// Copies `count` little-endian 32-bit words from `src` to `dest` in host order.
void uint32FromLittleEndian(std::uint32_t* dest, const std::uint32_t* src, std::size_t count);
/// Turns `count` little-endian 16-bit words at `data` into host order, in place.
void uint16FromLittleEndian(std::uint16_t* data, std::size_t count);

/// Reverses the bytes of an object in place.
inline void reverseBytes(unsigned char* p, std::size_t n) {
  for (std::size_t i = 0, j = n; i + 1 < j; ++i) {
    --j;
    unsigned char t = p[i];
    p[i] = p[j];
    p[j] = t;
  }
}

/// Converts `count` values of an arithmetic type between host order and little-endian, in place.
template <class T>
void swapToFromLittleEndian(T* values, std::size_t count) {
  static_assert(std::is_arithmetic_v<T>);
  if constexpr (std::endian::native == std::endian::big && sizeof(T) > 1) {
    auto* p = reinterpret_cast<unsigned char*>(values);
    for (std::size_t i = 0; i < count; ++i) reverseBytes(p + i * sizeof(T), sizeof(T));
  } else {
    (void)values;
    (void)count;
  }
}

}  // namespace qarn::binaryio::internals
