// Decodes arbitrary bytes as the decompressed content of a frame-wise compressed frame (words in
// four byte planes) holding (delta, intensity) pairs: the word range given by the first word, as
// a scan range of the frame, and the whole content, once without and once with a bin count.
//
// Every input must end in peaks, in CorruptScanDataError (an odd number of words) or, for a word
// range outside the content, in std::invalid_argument. Peaks have non-zero intensities; with a
// bin count they are exactly the peaks below it, and a drop sets the warning flag.

#include "fuzz_support.hpp"

#include <io/tims/detail/decode_rle2.hpp>
#include <tims-data-reader/corrupt_frame_data_error.hpp>

#include <atomic>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

using Peaks = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
using fuzz_support::require;

enum class Outcome { Peaks, Odd, Range };

Outcome decode(const std::vector<std::uint8_t>& frame, std::uint32_t first, std::uint32_t end,
               std::optional<std::uint32_t> bins, std::atomic<bool>& flag, Peaks& peaks) {
  peaks.clear();
  try {
    qarn::io::tims::decoding::decodeRLE2(
        3, 4, frame, first, end, [&](std::uint32_t i, std::uint32_t v) { peaks.emplace_back(i, v); }, bins, &flag);
  } catch (const qarn::io::tims::CorruptScanDataError&) {
    return Outcome::Odd;
  } catch (const std::invalid_argument&) {
    return Outcome::Range;
  }
  return Outcome::Peaks;
}

void check(const std::vector<std::uint8_t>& frame, std::uint32_t first, std::uint32_t end) {
  const std::size_t n = frame.size() / 4;
  std::atomic<bool> flag{false};
  Peaks all;
  const Outcome outcome = decode(frame, first, end, std::nullopt, flag, all);
  const bool inside = first <= end && end <= n;
  require((outcome == Outcome::Range) == !inside, "only a range outside the words is refused");
  if (inside) require((outcome == Outcome::Odd) == ((end - first) % 2 != 0), "an odd word count fails");
  if (outcome != Outcome::Peaks) return;
  require(!flag.load(), "nothing dropped without a bin count");
  require(all.size() <= (end - first) / 2, "at most one peak per pair");
  for (const auto& p : all) require(p.second != 0, "no peak of intensity 0");

  const std::uint32_t bins = all.empty() ? 1 : all[all.size() / 2].first;
  Peaks kept;
  std::atomic<bool> binFlag{false};
  require(decode(frame, first, end, bins, binFlag, kept) == Outcome::Peaks, "a bin count adds no failure");
  Peaks expected;
  for (const auto& p : all) {
    if (p.first < bins) expected.push_back(p);
  }
  require(kept == expected, "the bin count drops exactly the peaks at or beyond it");
  if (expected.size() < all.size()) require(binFlag.load(), "a drop sets the flag");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1u << 20)) return 0;
  const std::vector<std::uint8_t> frame(data, data + size);
  const std::size_t n = size / 4;
  check(frame, 0, static_cast<std::uint32_t>(n));
  if (n > 0) {
    // The first word as the start of a scan that runs to the end (the frame's scan index form).
    const std::uint32_t first = fuzz_support::u32(data) % static_cast<std::uint32_t>(n + 2);
    check(frame, first, static_cast<std::uint32_t>(n));
  }
  return 0;
}
