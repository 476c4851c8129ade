#pragma once

#include <tims-data-reader/normalization_type.hpp>
#include <tims-data-reader/tdf_reader.hpp>

#include <datastructures/data_frame.hpp>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace qarn::io::tims {

/// The per-scan staging lists of readFrame; kept by the caller from frame to frame so that their
/// capacity is reused. `count` entries of the two lists are in use.
struct ScanStaging {
  std::vector<int> indices;
  std::vector<int> intensities;
  std::size_t count = 0;
  std::size_t room = 0;

  void clear() { count = 0; }
  [[gnu::always_inline]] void add(std::uint32_t index, std::uint32_t intensity) {
    if (count == room) [[unlikely]] grow();
    indices[count] = static_cast<int>(index);
    intensities[count] = static_cast<int>(intensity);
    ++count;
  }

 private:
  void grow() {
    const std::size_t size = std::max<std::size_t>(1024, 2 * indices.size());
    indices.resize(size);
    intensities.resize(size);
    room = size;
  }
};

/// The filter that keeps every peak.
struct KeepEveryPeak {
  bool operator()(std::uint32_t /*index*/, std::uint32_t /*intensity*/) const { return true; }
};

/// Decodes scans [scanBegin, scanEnd) of the frame into `frame` (cleared first): exactly one
/// frame scan per requested scan, in scan order, each holding the scan's peaks with a non-zero
/// normalised intensity that `filter(index, intensity)` keeps, in stored order. Each scan is
/// staged and then copied into the frame in one block. On a failure the scans decoded before it
/// stay in the frame; the errors are those of TdfReader::decodeScanRange and of
/// DataFrame::startWriteScan.
template <class Filter = KeepEveryPeak>
void readFrame(TdfReader& reader, std::int64_t frameId, std::uint32_t scanBegin, std::uint32_t scanEnd,
               NormalizationType normalization, algorithm::DataFrame<int, int>& frame, ScanStaging& staging,
               Filter filter = {}) {
  frame.clear();
  reader.decodeScanRange(
      frameId, scanBegin, scanEnd,
      [&](std::uint32_t) { staging.clear(); },
      // Inlined into the decoders' loops: called once per peak.
      [&](std::uint32_t index, std::uint32_t intensity) __attribute__((always_inline)) {
        if (filter(index, intensity)) staging.add(index, intensity);
      },
      [&](std::uint32_t) {
        const std::size_t n = staging.count;
        const auto [x, y] = frame.startWriteScan(n);
        std::copy_n(staging.indices.data(), n, x);
        std::copy_n(staging.intensities.data(), n, y);
        frame.endWriteScan(n);
      },
      normalization);
}

}  // namespace qarn::io::tims
