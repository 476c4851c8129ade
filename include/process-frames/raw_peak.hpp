#pragma once

#include <cstdint>

namespace qarn::algorithm {

/// One raw peak of one scan: time-of-flight index, intensity and the scan it was read from
/// (relative to the first scan read).
template <class Position, class Intensity>
struct RawPeak {
  Position position{};
  Intensity intensity{};
  std::uint32_t scan = 0;

  bool operator==(RawPeak const&) const = default;
};

static_assert(sizeof(RawPeak<int, int>) == 12, "raw peaks of summed frames are kept compact");

}  // namespace qarn::algorithm
