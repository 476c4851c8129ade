/*
 * Counts the events of several lists whose scan lies within a tolerance of a given event's scan.
 * The entry point picks a vectorised count when the processor and the values allow it, and a
 * serial one otherwise. Both go through the lists in turn and stop once enough are found. A result
 * below that number is the full count; one at or above it says only that the number was reached.
 */
#include <denoising/detail/scan_neighbour_count.hpp>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
// The vector functions carry their own target attribute, so the rest of the code needs no AVX-512
// build flag. Whether they run is decided on the machine.
#define QARN_SCAN_NEIGHBOURS_AVX512 1
#endif

#include <cstddef>

namespace qarn::algorithm::detail {

static_assert(sizeof(EventXYM) == 16 && offsetof(EventXYM, m) == 8,
              "the vector count reads the scans as the third 32-bit word of 16-byte events");

// The range is half-open, and the result never exceeds enough.
std::uint32_t countScanNeighboursSerially(EventXYM const* events, std::size_t first, std::size_t last,
                                          EventXYM const& event, std::uint32_t tolerance, std::uint32_t enough) {
  std::uint32_t count = 0;
  for (std::size_t p = first; p < last && count < enough; ++p)
    if (scanDistance(events[p], event) <= std::int64_t{tolerance}) ++count;
  return count;
}

namespace {

/// countScanNeighboursSerially over the lists in turn, until enough are found.
std::uint32_t countListsSerially(EventXYM const* const* lists, std::pair<std::size_t, std::size_t> const* ranges,
                                 std::size_t count, EventXYM const& event, std::uint32_t tolerance,
                                 std::uint32_t enough) {
  std::uint32_t found = 0;
  // The loop condition keeps enough - found above zero, so the unsigned subtraction cannot wrap.
  for (std::size_t w = 0; w < count && found < enough; ++w)
    found += countScanNeighboursSerially(lists[w], ranges[w].first, ranges[w].second, event, tolerance, enough - found);
  return found;
}

}  // namespace

#if QARN_SCAN_NEIGHBOURS_AVX512

namespace {

/// Scans and tolerance small enough that the scan distance's test can run on wrapped 32-bit
/// lanes: with |scan| and tolerance at most 2^29, (p - scan + tolerance) mod 2^32 is at most
/// 2 * tolerance exactly when |p - scan| <= tolerance, for every 32-bit p.
constexpr std::int64_t kLaneLimit = std::int64_t{1} << 29;

__attribute__((target("avx512f"))) std::uint32_t countAvx512(EventXYM const* events, std::size_t first,
                                                             std::size_t last, std::int32_t scan,
                                                             std::uint32_t tolerance, std::uint32_t enough) {
  // The low 32 bits of each event's scan: word 2 of its four.
  constexpr __mmask16 kScans = 0x4444;
  // One unsigned comparison tests both sides of the tolerance. For scan 100 and tolerance 3, a
  // scan of 98 becomes 1 and 103 becomes 6, both within the width of 6. 104 becomes 7, and 96
  // wraps to 2^32 - 1, so both fail.
  __m512i const bias = _mm512_set1_epi32(static_cast<int>(tolerance - static_cast<std::uint32_t>(scan)));
  __m512i const width = _mm512_set1_epi32(static_cast<int>(2 * tolerance));
  char const* const bytes = reinterpret_cast<char const*>(events);
  std::uint32_t count = 0;
  std::size_t p = first;
  // Each round reads eight 16-byte events in two registers. The stop is checked only after a whole
  // round, so the count may end above enough.
  for (; p + 8 <= last; p += 8) {
    __m512i const a = _mm512_loadu_si512(bytes + 16 * p);
    __m512i const b = _mm512_loadu_si512(bytes + 16 * (p + 4));
    __mmask16 const nearA = _mm512_mask_cmple_epu32_mask(kScans, _mm512_add_epi32(a, bias), width);
    __mmask16 const nearB = _mm512_mask_cmple_epu32_mask(kScans, _mm512_add_epi32(b, bias), width);
    count += static_cast<std::uint32_t>(__builtin_popcount(nearA) + __builtin_popcount(nearB));
    if (count >= enough) return count;
  }
  for (; p < last; p += 4) {
    // Up to seven events remain, so this loop runs at most twice. For three events the mask has
    // its low 12 bits set, for four all 16.
    std::size_t const n = last - p < 4 ? last - p : 4;
    // Only the words of the events left are loaded.
    __mmask16 const words = static_cast<__mmask16>((1u << (4 * n)) - 1u);
    // Masked-out words are not accessed, so the load does not read past the end of the list, and
    // they come back as zero.
    __m512i const v = _mm512_maskz_loadu_epi32(words, bytes + 16 * p);
    __mmask16 const nearV =
        _mm512_mask_cmple_epu32_mask(static_cast<__mmask16>(kScans & words), _mm512_add_epi32(v, bias), width);
    count += static_cast<std::uint32_t>(__builtin_popcount(nearV));
    if (count >= enough) return count;
  }
  return count;
}

__attribute__((target("avx512f"))) std::uint32_t countListsAvx512(EventXYM const* const* lists,
                                                                  std::pair<std::size_t, std::size_t> const* ranges,
                                                                  std::size_t count, std::int32_t scan,
                                                                  std::uint32_t tolerance, std::uint32_t enough) {
  std::uint32_t found = 0;
  // A list may overshoot enough, but the loop then ends before the remainder is computed again.
  for (std::size_t w = 0; w < count && found < enough; ++w) {
    if (ranges[w].first < ranges[w].second)
      found += countAvx512(lists[w], ranges[w].first, ranges[w].second, scan, tolerance, enough - found);
  }
  return found;
}

bool hasAvx512() {
  // The processor is asked once; the static's initialisation is thread-safe.
  static bool const has = __builtin_cpu_supports("avx512f");
  return has;
}

}  // namespace

std::uint32_t countScanNeighboursInLists(EventXYM const* const* lists, std::pair<std::size_t, std::size_t> const* ranges,
                                         std::size_t count, EventXYM const& event, std::uint32_t tolerance,
                                         std::uint32_t enough) {
  auto const scan = static_cast<std::int32_t>(event.m);
  // The limits are those under which the wrapped 32-bit comparison is exact. A larger tolerance or
  // scan goes to the serial count, which compares in 64 bits.
  if (hasAvx512() && std::int64_t{tolerance} <= kLaneLimit && scan <= kLaneLimit && scan >= -kLaneLimit) {
    return countListsAvx512(lists, ranges, count, scan, tolerance, enough);
  }
  return countListsSerially(lists, ranges, count, event, tolerance, enough);
}

#else

// On other compilers and processors only the serial count is built, behind the same signature, so
// callers need no switch.
std::uint32_t countScanNeighboursInLists(EventXYM const* const* lists, std::pair<std::size_t, std::size_t> const* ranges,
                                         std::size_t count, EventXYM const& event, std::uint32_t tolerance,
                                         std::uint32_t enough) {
  return countListsSerially(lists, ranges, count, event, tolerance, enough);
}

#endif

}  // namespace qarn::algorithm::detail
