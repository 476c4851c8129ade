#pragma once

#include <cstddef>
#include <cstdint>

namespace qarn::binaryio {

/// Buffer sizes of the zlib streams. A requested size of 0 becomes `MinBufferSize`; sizes above
/// `MaxZlibBufferSize` (zlib counts in 32 bits) are rejected.
struct CompressBinaryTraits {
  static constexpr std::size_t DefaultBufferSize = 65536;
  static constexpr std::size_t MinBufferSize = 1;
  static constexpr std::size_t MaxBufferSize = 9223372036854775807ULL;
  static constexpr std::size_t MaxZlibBufferSize = 4294967295ULL;

  /// The effective buffer size for a requested one; throws boost::numeric::positive_overflow above 2^32 - 1.
  static std::size_t checkedBufferSize(std::size_t requested);
};

}  // namespace qarn::binaryio
