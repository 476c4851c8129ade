/*
 * Helpers that spell out expected streams byte by byte: cat({le(2, 4), {7}}) gives 2, 0, 0, 0, 7.
 */
#pragma once

#include <qarn/binaryio/oheap_binary.hpp>

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace qarn::binaryio::test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes bytesOf(const OHeapBinary& out) { return out.contents(); }

/// Little-endian bytes of an unsigned value of `width` bytes.
inline Bytes le(std::uint64_t value, int width) {
  Bytes b;
  // `width` must not exceed 8, as shifting a 64-bit value by 64 is undefined.
  for (int i = 0; i < width; ++i) b.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  return b;
}

inline Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

}  // namespace qarn::binaryio::test
