/*
 * Turns an origin and a signed offset into an absolute position and reports a bad result in the
 * return value instead of throwing.
 */
#include "seek_target.hpp"

#include <limits>

namespace qarn::binaryio::details {

SeekResult seekTarget(origin_type from, pos_type offset, BinaryBase::size_type current, BinaryBase::size_type size) {
  // Positions and sizes of in-memory streams stay far below 2^63, so they fit pos_type.
  constexpr auto maxPos = static_cast<BinaryBase::size_type>(std::numeric_limits<pos_type>::max());
  if (current > maxPos || size > maxPos) return {true, std::nullopt};
  pos_type base = 0;
  pos_type target = 0;
  bool overflow = false;
  switch (from) {
    case origin::begin:
      target = offset;
      break;
    case origin::current:
      base = static_cast<pos_type>(current);
      overflow = __builtin_add_overflow(base, offset, &target);
      break;
    case origin::end:
      base = static_cast<pos_type>(size);
      // An end offset counts backwards: size 5 with offset 2 gives 3, while offset -1 gives 6 and
      // is rejected below.
      overflow = __builtin_sub_overflow(base, offset, &target);
      break;
    default:
      return {false, std::nullopt};
  }
  // A target equal to size is accepted, because the end itself is a valid position.
  if (overflow || target < 0 || static_cast<BinaryBase::size_type>(target) > size) return {true, std::nullopt};
  return {true, static_cast<BinaryBase::size_type>(target)};
}

}  // namespace qarn::binaryio::details
