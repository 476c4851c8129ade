#pragma once

#include <io/tims/detail/bin_overflow.hpp>
#include <tims-data-reader/block_io.hpp>
#include <tims-data-reader/corrupt_frame_data_error.hpp>
#include <tims-data-reader/lzf_decompress.hpp>

#include <qarn/diag/throw.hpp>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace qarn::io::tims {

/// Decodes one scan-wise compressed scan: the payload is one LZF stream of little-endian int32
/// run-length words. A word -k skips k index bins; a word w >= 0 is the intensity of the current
/// bin, which then advances by one. Every peak with a non-zero stored intensity goes to
/// `addPeak(index, intensity)` (a normaliser or the bare consumer), indices strictly increasing.
///
/// `lzfBuffer` receives the decompressed words; when a stream does not fit it grows to
/// min(maximum, 2 size + 1) and the stream is decompressed again, and it keeps its size for later
/// scans. Peaks at an index not below `bins` are dropped with the WARN of reportIndexBeyondBins
/// (once while `flag` stays set); without `bins`, indices beyond the uint32 range are dropped so.
///
/// CorruptScanDataError for (frameId, scan): "Corrupt LZF input stream.", "Maximum
/// decompression-buffer size exceeded." (the stream needs more than `maxBufferSize` bytes),
/// "LZF-decompressed size not a multiple of 4.". Peaks passed before a failure stay passed.
template <class AddPeak>
void decompressUimf(const std::uint8_t* payload, std::int32_t payloadSize, AddPeak&& addPeak,
                    std::vector<std::uint8_t>& lzfBuffer, std::size_t maxBufferSize, std::optional<std::uint32_t> bins,
                    std::atomic<bool>* flag, std::int64_t frameId, std::uint32_t scan) {
  if (payloadSize <= 0) return;
  std::size_t produced = 0;
  for (;;) {
    try {
      produced = uimf::decompressLzf(payload, static_cast<std::size_t>(payloadSize), lzfBuffer.data(), lzfBuffer.size());
    } catch (const uimf::InvalidInputStream&) {
      QARN_THROW(CorruptScanDataError(frameId, scan, "Corrupt LZF input stream."));
    }
    if (produced != 0) break;
    if (lzfBuffer.size() >= maxBufferSize) {
      QARN_THROW(CorruptScanDataError(frameId, scan, "Maximum decompression-buffer size exceeded."));
    }
    lzfBuffer.resize(std::min(maxBufferSize, 2 * lzfBuffer.size() + 1));
  }
  if (produced % 4 != 0) QARN_THROW(CorruptScanDataError(frameId, scan, "LZF-decompressed size not a multiple of 4."));

  const std::uint64_t limit = bins ? std::uint64_t{*bins} : std::uint64_t{1} << 32;
  const std::uint8_t* p = lzfBuffer.data();
  const std::uint8_t* const end = p + produced;
  // 64 bits: up to 2^20 words of skips up to 2^31 cannot wrap back into the range of bins.
  std::uint64_t index = 0;
  for (; p != end; p += 4) {
    const auto word = static_cast<std::int32_t>(binary::littleEndianWord(p));
    if (word < 0) {
      index += static_cast<std::uint64_t>(-static_cast<std::int64_t>(word));
      continue;
    }
    if (index < limit) {
      if (word != 0) addPeak(static_cast<std::uint32_t>(index), static_cast<std::uint32_t>(word));
    } else {
      detail::reportIndexBeyondBins(index, static_cast<std::uint32_t>(std::min<std::uint64_t>(limit, UINT32_MAX)), flag);
    }
    ++index;
  }
}

}  // namespace qarn::io::tims
