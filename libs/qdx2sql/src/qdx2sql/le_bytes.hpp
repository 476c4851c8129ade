#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

// Values of the older format's files are little-endian; the readers decode their fixed-layout
// records from the bytes of one read.
namespace QARN::io::QDX {

static_assert(std::endian::native == std::endian::little, "file values are decoded in host order");

/// The little-endian value of type T at p.
template <class T>
T loadLE(const std::uint8_t* p) {
  static_assert(std::is_arithmetic_v<T>);
  T value;
  std::memcpy(&value, p, sizeof value);
  return value;
}

}  // namespace QARN::io::QDX
