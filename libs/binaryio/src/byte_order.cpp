/*
 * Converts arrays of 16-bit and 32-bit little-endian values to native order, either in place or by
 * copying first and then converting the destination.
 */
#include <qarn/binaryio/byte_order.hpp>

namespace qarn::binaryio::internals {

void uint32FromLittleEndian(std::uint32_t* data, std::size_t count) { swapToFromLittleEndian(data, count); }

void uint32FromLittleEndian(std::uint32_t* dest, const std::uint32_t* src, std::size_t count) {
  if (count == 0 || dest == src) {
    swapToFromLittleEndian(dest, count);
    return;
  }
  // memmove allows the two ranges to overlap.
  std::memmove(dest, src, count * sizeof(std::uint32_t));
  swapToFromLittleEndian(dest, count);
}

void uint16FromLittleEndian(std::uint16_t* data, std::size_t count) { swapToFromLittleEndian(data, count); }

}  // namespace qarn::binaryio::internals
