#pragma once

#include <io/tims/detail/bin_overflow.hpp>
#include <io/tims/detail/plane_words.hpp>
#include <tims-data-reader/block_io.hpp>
#include <tims-data-reader/corrupt_frame_data_error.hpp>

#include <qarn/diag/throw.hpp>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

namespace qarn::io::tims::decoding {

/// Decodes one scan of a frame-wise compressed frame: words [first, end) of the decompressed
/// frame `frame` (n = size / 4 words stored as four byte planes) are (delta, intensity) pairs.
/// A running 32-bit sum of the deltas minus 1 is the index of each pair; pairs with a non-zero
/// intensity go to `addPeak(index, intensity)`. Indices not below `bins` are dropped with the WARN
/// of reportIndexBeyondBins (once while `flag` stays set).
///
/// CorruptScanDataError for (frameId, scan) "number of decompressed entries not an even number."
/// for an odd word count; std::invalid_argument when [first, end) is not a range of the frame's
/// words.
template <class AddPeak>
void decodeRLE2(std::int64_t frameId, std::uint32_t scan, const std::vector<std::uint8_t>& frame, std::uint32_t first,
                std::uint32_t end, AddPeak&& addPeak, std::optional<std::uint32_t> bins = std::nullopt,
                std::atomic<bool>* flag = nullptr) {
  const std::size_t n = frame.size() / 4;
  if (end < first || end > n) QARN_THROW(std::invalid_argument("Scan word range outside the frame data."));
  if ((end - first) % 2 != 0) {
    QARN_THROW(CorruptScanDataError(frameId, scan, "number of decompressed entries not an even number."));
  }
  const std::uint64_t limit = bins ? std::uint64_t{*bins} : std::uint64_t{1} << 32;
  // Words are reassembled from the planes a chunk at a time (vectorised), then walked pair by pair.
  constexpr std::uint32_t kChunk = 512;
  std::uint32_t words[kChunk];
  std::uint32_t acc = 0;
  for (std::uint32_t at = first; at != end;) {
    const std::uint32_t count = std::min(kChunk, end - at);
    detail::reassemblePlaneWords(frame.data(), n, at, count, words);
    for (std::uint32_t k = 0; k < count; k += 2) {
      acc += words[k];
      const std::uint32_t index = acc - 1;
      const std::uint32_t intensity = words[k + 1];
      if (index < limit) [[likely]] {
        if (intensity != 0) addPeak(index, intensity);
      } else {
        detail::reportIndexBeyondBins(index, static_cast<std::uint32_t>(limit), flag);
      }
    }
    at += count;
  }
}

}  // namespace qarn::io::tims::decoding
