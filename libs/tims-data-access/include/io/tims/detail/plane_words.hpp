#pragma once

#include <cstddef>
#include <cstdint>

namespace qarn::io::tims::detail {

/// Words first ... first + count - 1 of `n` words stored as four byte planes (byte j of word i at
/// j n + i), written to `out`. Compiled with vectorisation: the scan decoder of frame-wise
/// compressed frames reassembles its words through it a chunk at a time.
void reassemblePlaneWords(const std::uint8_t* planes, std::size_t n, std::size_t first, std::size_t count,
                          std::uint32_t* out);

}  // namespace qarn::io::tims::detail
