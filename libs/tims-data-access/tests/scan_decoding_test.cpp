// The decoders of single scans and the normalisers, on hand-made words and LZF streams.

#include "log_capture.hpp"
#include "store_fixtures.hpp"

#include <io/tims/detail/decode_rle2.hpp>
#include <io/tims/detail/decompress_uimf.hpp>
#include <io/tims/detail/normalizers.hpp>
#include <tims-data-reader/lzf_decompress.hpp>

#include <tdfsynth/block_encoding.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace {

using namespace tims_test;
using qarn::io::tims::CorruptScanDataError;
using qarn::io::tims::decompressUimf;
using qarn::io::tims::decoding::decodeRLE2;
namespace detail = qarn::io::tims::detail;
using Peaks = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

// 4 MiB, the largest size in bytes to which the decompression buffer may grow. It is a multiple of
// 4, so content of exactly this size is whole words.
constexpr std::size_t kMax = 4'194'304;

Bytes lzf(const Bytes& raw) {
  Bytes out;
  tdfsynth::lzfCompress(raw.data(), raw.size(), out);
  return out;
}

Bytes wordBytes(const std::vector<std::int32_t>& words) {
  Bytes b;
  for (std::int32_t w : words) putU32(b, static_cast<std::uint32_t>(w));
  return b;
}

// Stands in for the frame as the receiver of the peaks. The normalisers below write into the same
// object, so it shows what passes them and in which order.
struct Collect {
  Peaks peaks;
  void operator()(std::uint32_t i, std::uint32_t v) { peaks.emplace_back(i, v); }
};

/// Decodes one type 1 payload of run-length words with a fresh 1000-byte buffer.
Peaks decodeType1(const Bytes& payload, std::optional<std::uint32_t> bins, std::atomic<bool>* flag = nullptr,
                  Bytes* buffer = nullptr) {
  Bytes own(1000, 0);
  Bytes& b = buffer ? *buffer : own;
  Collect c;
  // The closing 7 and 3 are the frame id and the scan number, which come back in the error texts
  // as "FrameId=7, Scan=3".
  decompressUimf(payload.data(), static_cast<std::int32_t>(payload.size()), c, b, kMax, bins, flag, 7, 3);
  return c.peaks;
}

Peaks decodeType2(const std::vector<std::uint32_t>& words, std::uint32_t first, std::uint32_t end,
                  std::optional<std::uint32_t> bins, std::atomic<bool>* flag = nullptr) {
  const Bytes frame = planes(words);
  Collect c;
  decodeRLE2(7, 3, frame, first, end, c, bins, flag);
  return c.peaks;
}

// A positive word is a peak in the current bin, a negative one skips that many bins. For {5, -3,
// 0, 7}: 5 goes to bin 0, -3 moves from 1 to 4, the 0 uses up bin 4, and 7 lands in bin 5.
TEST(ScanDecoding, RunLengthWords) {
  // A stored 0 occupies its bin without a peak.
  EXPECT_EQ(decodeType1(lzf(wordBytes({5, -3, 0, 7})), 100u), (Peaks{{0, 5}, {5, 7}}));
  // The skips add up to 2 x 2147483647 + 2 = 2^32. A 32-bit index would be back at 0 and report
  // the 4 in bin 0, even though no bin count is given to stop it.
  EXPECT_EQ(decodeType1(lzf(wordBytes({-2147483647, -2147483647, -2, 4})), std::nullopt), (Peaks{}))
      << "an index beyond 32 bits never wraps back into range";
  EXPECT_EQ(decodeType1(lzf(wordBytes({-1000, 2147483647})), std::nullopt), (Peaks{{1000, 2147483647u}}));
}

TEST(ScanDecoding, Type1IndicesBeyondTheBinsAreDroppedWithOneWarningPerFlag) {
  // The skip leads to bin 3, so the values 9, 8 and 6 have the indices 3, 4 and 5. With 4 bins, 3
  // is the last valid one.
  const Bytes payload = lzf(wordBytes({-3, 9, 8, 6}));
  std::atomic<bool> flag{false};
  Peaks first;
  std::string log = capturedLog([&] { first = decodeType1(payload, 4u, &flag); });
  EXPECT_EQ(first, (Peaks{{3, 9}}));
  EXPECT_EQ(linesOf(log, "WARN ", "qarn.io.tims.decodeUimfRle"),
            "Index 4 exceeds number of bins = 4, silently dropping from now on.\n");
  EXPECT_TRUE(flag.load());
  log = capturedLog([&] { decodeType1(payload, 4u, &flag); });
  EXPECT_EQ(linesOf(log, "WARN ", "qarn.io.tims.decodeUimfRle"), "") << "the flag is already set";
  log = capturedLog([&] { decodeType1(payload, 4u, nullptr); });
  EXPECT_EQ(linesOf(log, "WARN ", "qarn.io.tims.decodeUimfRle"),
            "Index 4 exceeds number of bins = 4, silently dropping from now on.\n"
            "Index 5 exceeds number of bins = 4, silently dropping from now on.\n")
      << "without a flag every drop is logged";
}

TEST(ScanDecoding, LzfBufferGrowsGeometricallyUpToTheCap) {
  // 1250 words = 5000 bytes: 1000 -> 2001 -> 4003 -> 8007.
  std::vector<std::int32_t> words(1250, 1);
  // The decompressor returns 0 when its output is too small, and the step is repeated with 2n + 1
  // bytes. 4003 is still below 5000, so the growth ends at 8007.
  Bytes buffer(1000, 0);
  EXPECT_EQ(decodeType1(lzf(wordBytes(words)), std::nullopt, nullptr, &buffer).size(), 1250u);
  EXPECT_EQ(buffer.size(), 8007u);
  EXPECT_EQ(decodeType1(lzf(wordBytes({3})), std::nullopt, nullptr, &buffer), (Peaks{{0, 3}}));
  EXPECT_EQ(buffer.size(), 8007u) << "the buffer keeps its size";

  // Exactly the cap fits; 4 bytes more do not.
  const Bytes atCap = lzf(Bytes(kMax, 0));
  EXPECT_EQ(decodeType1(atCap, std::nullopt, nullptr, &buffer), (Peaks{}));
  // Growing from 8007 by 2n + 1 reaches 4100095, and the next step would be 8200191. It is cut to
  // the cap, so content of exactly that size still fits.
  EXPECT_EQ(buffer.size(), kMax);
  Bytes beyond(kMax + 4, 0);
  beyond[kMax] = 1;
  expectThrow<CorruptScanDataError>([&] { decodeType1(lzf(beyond), std::nullopt, nullptr, &buffer); },
                                    "CorruptScanDataError for FrameId=7, Scan=3: Maximum decompression-buffer size exceeded.");
}

TEST(ScanDecoding, Type1Errors) {
  const struct {
    Bytes payload;
    std::string text;
  } cases[] = {
      {lzf(Bytes(6, 1)), "LZF-decompressed size not a multiple of 4."},
      {Bytes{0x05, 'a'}, "Corrupt LZF input stream."},        // six literals announced, one there
      {Bytes{0x00, 1, 0x20, 0x05}, "Corrupt LZF input stream."},  // back reference before the start
  };
  // In the last stream, 0x00 1 writes a single literal, and 0x20 0x05 then asks for a copy from 6
  // bytes back, before the start of the output.
  for (const auto& c : cases) {
    expectThrow<CorruptScanDataError>([&] { decodeType1(c.payload, 100u); },
                                      "CorruptScanDataError for FrameId=7, Scan=3: " + c.text);
  }
  // This case must be settled before the LZF step, which throws std::invalid_argument for an input
  // of length 0.
  EXPECT_EQ(decodeType1(Bytes{}, 100u), (Peaks{})) << "an empty payload is an empty scan";
}

TEST(ScanDecoding, LzfStep) {
  using qarn::io::uimf::decompressLzf;
  const Bytes in = lzf(Bytes(100, 9));
  Bytes out(100);
  EXPECT_EQ(decompressLzf(in.data(), in.size(), out.data(), out.size()), 100u);
  EXPECT_EQ(out, Bytes(100, 9));
  // A return of 0 is the signal to try again with more room, while a damaged stream throws. The
  // two must stay apart, or damaged data would only make the buffer grow.
  EXPECT_EQ(decompressLzf(in.data(), in.size(), out.data(), 99), 0u) << "output too small";
  EXPECT_EQ(decompressLzf(in.data(), in.size(), nullptr, 100), 0u);
  EXPECT_THROW(decompressLzf(in.data(), 0, out.data(), out.size()), std::invalid_argument);
  // The length is far beyond the real input, so it has to be refused before any byte is read.
  EXPECT_THROW(decompressLzf(in.data(), 4'294'967'295u, out.data(), out.size()), std::invalid_argument);
  try {
    const Bytes bad{0x05, 'a'};
    decompressLzf(bad.data(), bad.size(), out.data(), out.size());
    ADD_FAILURE() << "no exception";
  } catch (const qarn::io::uimf::InvalidInputStream& e) {
    EXPECT_STREQ(e.what(), "Invalid input stream");
  }
}

// The index starts one before bin 0, so a first delta of 1 means bin 0. The deltas 1, 2 and 3 give
// the bins 0, 2 and 5, and bin 2 is left out for its intensity of 0.
TEST(ScanDecoding, DeltaPairs) {
  // Scan index word, then the pairs (1, 10), (2, 0), (3, 30): the 0 only advances the index.
  EXPECT_EQ(decodeType2({1, 1, 10, 2, 0, 3, 30}, 1, 7, 100u), (Peaks{{0, 10}, {5, 30}}));
  EXPECT_EQ(decodeType2({1, 1, 10}, 1, 1, 100u), (Peaks{}));
  expectThrow<CorruptScanDataError>([] { decodeType2({1, 1, 10, 2}, 1, 4, 100u); },
                                    "CorruptScanDataError for FrameId=7, Scan=3: number of decompressed entries not an even number.");
  // A range past the end of the words is a wrong argument and not damaged scan data, hence the
  // other exception type.
  EXPECT_THROW(decodeType2({1, 1, 10}, 1, 5, 100u), std::invalid_argument) << "words beyond the frame";
}

TEST(ScanDecoding, Type2IndicesBeyondTheBinsAreDroppedWithOneWarningPerFlag) {
  const std::vector<std::uint32_t> words{0, 4, 9, 1, 8, 1, 6};  // indices 3, 4, 5
  std::atomic<bool> flag{false};
  Peaks peaks;
  const std::string log = capturedLog([&] {
    // Both calls share the flag, so four dropped peaks leave one line in the log.
    peaks = decodeType2(words, 1, 7, 4u, &flag);
    decodeType2(words, 1, 7, 4u, &flag);
  });
  EXPECT_EQ(peaks, (Peaks{{3, 9}}));
  EXPECT_EQ(linesOf(log, "WARN ", "qarn.io.tims.decodeUimfRle"),
            "Index 4 exceeds number of bins = 4, silently dropping from now on.\n");
  EXPECT_EQ(decodeType2(words, 1, 7, std::nullopt), (Peaks{{3, 9}, {4, 8}, {5, 6}})) << "no bin count, no drop";
}

TEST(ScanDecoding, Normalisers) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    const char* what;
    double factor;
    double addend;
    std::uint32_t stored;
    std::uint32_t expected;  // 0: dropped
  } cases[] = {
      {"DutyCycle 50/100, 3 -> 1.5", 0.5, 0.0, 3, 1},
      {"DutyCycle 50/100, 1 -> 0.5 dropped", 0.5, 0.0, 1, 0},
      {"DutyCycleRounded 50/100, 3 -> 2", 0.5, 0.5, 3, 2},
      {"DutyCycleRounded 50/100, 1 -> 1", 0.5, 0.5, 1, 1},
      {"AccuTime100ms at 200 ms, 3 -> 2", 0.5, 0.5, 3, 2},
      {"AccuTime100ms at 0 ms (factor 1), 3 -> 3", 1.0, 0.5, 3, 3},
      {"beyond int32 clamps", 4.0, 0.5, 4'000'000'000u, 2'147'483'647u},
      {"just below the bound", 1.0, 0.0, 2'147'483'646u, 2'147'483'646u},
      {"negative factor drops", -1.0, 0.0, 5, 0},
      {"NaN factor drops", nan, 0.0, 5, 0},
  };
  // The result is stored x factor + addend, cut to an integer and limited to 2147483647. An addend
  // of 0.5 turns the cut into rounding: 3 x 0.5 + 0.5 = 2, against 1 without it.
  for (const auto& c : cases) {
    EXPECT_EQ(detail::normalizedIntensity(c.stored, c.factor, c.addend), c.expected) << c.what;
  }
  EXPECT_EQ(detail::dutyCycleFactor(50.0, 100.0), 0.5);
  EXPECT_EQ(detail::dutyCycleFactor(100.0, 200.0), 0.5);
  // A ramp time of 0 gives the factor 1 and not a division by zero.
  EXPECT_EQ(detail::dutyCycleFactor(50.0, 0.0), 1.0);

  Collect c;
  detail::Normalizer_DutyCycle<Collect> duty(c, 0.5, 0.0);
  duty(1, 3);
  duty(2, 1);
  detail::Normalizer_AccuTime_100ms<Collect> accu(c, 0.5);
  accu(3, 3);
  detail::Normalizer_Raw<Collect> raw(c);
  raw(4, 0);
  raw(5, 4'294'967'295u);
  raw(6, 17);
  // Index 2 is missing because 1 x 0.5 is cut to 0, and index 4 because a raw 0 is no peak. The
  // raw normaliser also limits values to the int32 range.
  EXPECT_EQ(c.peaks, (Peaks{{1, 1}, {3, 2}, {5, 2'147'483'647u}, {6, 17}}));
}

}  // namespace
