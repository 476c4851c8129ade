// Decodes arbitrary bytes as the LZF payload of one scan-wise compressed scan (run-length words),
// once without and once with a bin count, reusing one LZF buffer across inputs as a reader does.
//
// Every input must end in peaks or in CorruptScanDataError. Peaks have non-zero intensities and
// strictly increasing indices; with a bin count they are exactly the peaks below it, and a drop
// sets the warning flag.

#include "fuzz_support.hpp"

#include <io/tims/detail/decompress_uimf.hpp>
#include <tims-data-reader/corrupt_frame_data_error.hpp>

#include <atomic>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

using Peaks = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
using fuzz_support::require;

constexpr std::size_t kMaxBuffer = 4'194'304;

bool decode(const std::uint8_t* data, std::size_t size, std::optional<std::uint32_t> bins, std::atomic<bool>& flag,
            Peaks& peaks) {
  static std::vector<std::uint8_t> buffer(1000, 0);
  peaks.clear();
  try {
    qarn::io::tims::decompressUimf(
        data, static_cast<std::int32_t>(size), [&](std::uint32_t i, std::uint32_t v) { peaks.emplace_back(i, v); },
        buffer, kMaxBuffer, bins, &flag, 1, 2);
  } catch (const qarn::io::tims::CorruptScanDataError&) {
    return false;
  }
  require(buffer.size() <= kMaxBuffer, "the buffer stays within its cap");
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1u << 20)) return 0;
  std::atomic<bool> flag{false};
  Peaks all;
  const bool ok = decode(data, size, std::nullopt, flag, all);
  require(!flag.load() || ok, "nothing dropped without a bin count unless indices left 32 bits");
  if (!ok) return 0;
  for (std::size_t k = 0; k < all.size(); ++k) {
    require(all[k].second != 0, "no peak of intensity 0");
    require(all[k].second <= 2147483647u, "intensities are non-negative words");
    require(k == 0 || all[k - 1].first < all[k].first, "indices strictly increase");
  }

  // A bin count in the middle of the indices keeps exactly the peaks below it.
  const std::uint32_t bins = all.empty() ? 1 : all[all.size() / 2].first;
  Peaks kept;
  std::atomic<bool> binFlag{false};
  require(decode(data, size, bins, binFlag, kept), "a bin count adds no failure");
  Peaks expected;
  for (const auto& p : all) {
    if (p.first < bins) expected.push_back(p);
  }
  require(kept == expected, "the bin count drops exactly the peaks at or beyond it");
  if (expected.size() < all.size()) require(binFlag.load(), "a drop sets the flag");
  return 0;
}
