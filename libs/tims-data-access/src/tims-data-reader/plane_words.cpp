/*
 * Turns a run of 32-bit words stored as four byte planes of n bytes each back into ordinary words,
 * lowest byte plane first.
 */
#include <io/tims/detail/plane_words.hpp>

namespace qarn::io::tims::detail {

void reassemblePlaneWords(const std::uint8_t* planes, std::size_t n, std::size_t first, std::size_t count,
                          std::uint32_t* out) {
  // With n = 4 and first = 1, o[0] is built from bytes 1, 5, 9 and 13. The __restrict pointers
  // require that out does not overlap the planes.
  const std::uint8_t* __restrict b0 = planes + first;
  const std::uint8_t* __restrict b1 = b0 + n;
  const std::uint8_t* __restrict b2 = b1 + n;
  const std::uint8_t* __restrict b3 = b2 + n;
  std::uint32_t* __restrict o = out;
  for (std::size_t k = 0; k < count; ++k) {
    o[k] = std::uint32_t{b0[k]} | std::uint32_t{b1[k]} << 8 | std::uint32_t{b2[k]} << 16 | std::uint32_t{b3[k]} << 24;
  }
}

}  // namespace qarn::io::tims::detail
