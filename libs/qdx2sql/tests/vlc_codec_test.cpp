#include "codec_test_support.hpp"

#include "compression/compress_vlc_impl.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <random>

namespace {

using namespace codec_test;
using qarn::compression::CompressVLCImpl;

constexpr const char* kCountMismatch = "!(originalSize == *integerInDestination)";

std::vector<std::int32_t> decodeInt32(CompressVLCImpl& codec, const Bytes& bytes) {
  std::vector<std::int32_t> out;
  codec.Decompress(bytes, out);
  return out;
}

TEST(VlcCodec, WorkedExamples) {
  CompressVLCImpl codec;
  EXPECT_EQ(compressed(codec, std::vector<std::int32_t>{}), hex("a3bc0000 00000000"));
  EXPECT_TRUE(decodeInt32(codec, hex("a3bc0000 00000000")).empty());
  EXPECT_EQ(compressed(codec, std::vector<std::int32_t>{7}), hex("a3bc0000 01000000 01000000 070001"));
  EXPECT_EQ(compressed(codec, std::vector<std::int32_t>{100, 103, 95}),
            hex("a3bc0000 03000000 01000000 649b1000 10"));
  EXPECT_EQ(decodeInt32(codec, hex("a3bc0000 03000000 01000000 649b1000 10")),
            (std::vector<std::int32_t>{100, 103, 95}));
  // The uint32 routine writes its own type marker; reading ignores it.
  EXPECT_EQ(compressed(codec, std::vector<std::uint32_t>{7}), hex("a2bc0000 01000000 01000000 070001"));
  EXPECT_EQ(decodeInt32(codec, hex("a2bc0000 01000000 01000000 070001")), std::vector<std::int32_t>{7});
}

/// Bits of the stream written for the values 0, d (escape + first value 40 bits, end 16).
std::size_t codeBitsOf(std::int64_t d) {
  CompressVLCImpl codec;
  const Bytes b = compressed(codec, std::vector<std::int32_t>{0, static_cast<std::int32_t>(d)});
  return (b.size() - 8) * 8;
}

TEST(VlcCodec, DifferencesFallIntoTheirClasses) {
  // Stream bits rounded up to bytes: 40 + code + 16.
  const std::vector<std::pair<std::int64_t, std::size_t>> rows = {
      {15, 6}, {-15, 6}, {16, 8}, {47, 8}, {48, 10}, {111, 10}, {112, 12}, {239, 12}, {240, 14},
      {495, 14}, {496, 16}, {1007, 16}, {1008, 18}, {2031, 18}, {2032, 40}, {-2032, 40}};
  for (const auto& [d, bits] : rows) {
    SCOPED_TRACE(d);
    EXPECT_EQ(codeBitsOf(d), (40 + bits + 16 + 7) / 8 * 8);
    CompressVLCImpl codec;
    const std::vector<std::int32_t> values = {0, static_cast<std::int32_t>(d), 0};
    EXPECT_EQ(decodeInt32(codec, compressed(codec, values)), values);
  }
}

TEST(VlcCodec, ExtremeStepsRoundTripModulo2To32) {
  CompressVLCImpl codec;
  const std::int32_t lo = std::numeric_limits<std::int32_t>::min();
  const std::int32_t hi = std::numeric_limits<std::int32_t>::max();
  const std::vector<std::int32_t> values = {0, lo, hi, lo, 0, -1, hi, 2031, -2032, lo + 15, lo};
  EXPECT_EQ(decodeInt32(codec, compressed(codec, values)), values);
  const std::vector<std::uint32_t> words = {0, 0xFFFFFFFFu, 0x80000000u, 1, 0xFFFFFFF0u};
  std::vector<std::uint32_t> out;
  codec.Decompress(compressed(codec, words), out);
  EXPECT_EQ(out, words);
}

TEST(VlcCodec, RandomRoundTripsOverBothTypes) {
  std::mt19937 rng(71);
  CompressVLCImpl codec;
  for (int round = 0; round < 40; ++round) {
    const std::size_t n = rng() % 5000;
    const int spread = 1 << (rng() % 31);
    std::vector<std::int32_t> values(n);
    std::int64_t v = static_cast<std::int32_t>(rng());
    for (auto& x : values) {
      // Random walks with long flat runs, small and large steps.
      if (rng() % 4 != 0) v += static_cast<std::int64_t>(rng() % (2 * static_cast<std::uint32_t>(spread) + 1)) - spread;
      x = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
    }
    ASSERT_EQ(decodeInt32(codec, compressed(codec, values)), values) << round;
    std::vector<std::uint32_t> words(values.begin(), values.end());
    std::vector<std::uint32_t> out;
    codec.Decompress(compressed(codec, words), out);
    ASSERT_EQ(out, words) << round;
  }
  const std::vector<std::int32_t> zeros(100000, 0);
  EXPECT_EQ(decodeInt32(codec, compressed(codec, zeros)), zeros);
}

TEST(VlcCodec, StreamsOfOtherWritersDecode) {
  CompressVLCImpl codec;
  // Escape 5; 00000000 00000000 repeats it; end.
  EXPECT_EQ(decodeInt32(codec, hex("a3bc0000 02000000 01000000 05000000 01")), (std::vector<std::int32_t>{5, 5}));
  // Escape 0; a 10-bit code of +53 (class base 48, width 6); then 00000000 with h = 00001010 as a
  // code of the remembered class, completed by 2 more bits 10: +69; end.
  // Bits: 00000001 [0 x32] 001 000101 0 | 00000000 00001010 10 | 00000000 00000001
  EXPECT_EQ(decodeInt32(codec, hex("a3bc0000 03000000 01000000 00228002 a00010")),
            (std::vector<std::int32_t>{0, 53, 122}));
  // A 6-bit code of -3 (width 4) followed by 00000000 00000111: minus 3 again.
  // Bits: 00000001 [0 x32] 1 0011 1 | 00000000 00000111 | 00000000 00000001
  EXPECT_EQ(decodeInt32(codec, hex("a3bc0000 03000000 01000000 009c001c 0004")),
            (std::vector<std::int32_t>{0, -3, -6}));
}

TEST(VlcCodec, DecoderErrors) {
  CompressVLCImpl codec;
  std::vector<std::int32_t> kept = {9};
  EXPECT_EQ(messageOf<std::invalid_argument>([&] { codec.Decompress(Bytes{}, kept); }),
            "vlc compressor: int32_t decompression invalid source data");
  std::vector<std::uint32_t> words;
  EXPECT_EQ(messageOf<std::invalid_argument>([&] { codec.Decompress(Bytes{}, words); }),
            "vlc compressor: uint32_t decompression invalid source data");
  EXPECT_EQ(messageOf<std::runtime_error>([&] { codec.Decompress(hex("a3bc0000 0000"), kept); }),
            "!(bytesInSource >= g_compressionOffset)");
  EXPECT_EQ(messageOf<std::runtime_error>([&] { codec.Decompress(hex("a3bc0000 05000000"), kept); }), kCountMismatch);
  // One value too many, one too few.
  EXPECT_EQ(messageOf<std::runtime_error>([&] { codec.Decompress(hex("a3bc0000 00000000 01000000 070001"), kept); }),
            kCountMismatch);
  EXPECT_EQ(messageOf<std::runtime_error>([&] { codec.Decompress(hex("a3bc0000 02000000 01000000 070001"), kept); }),
            kCountMismatch);
  // A stream cut inside a code (the zeros behind it would read as a repetition).
  EXPECT_EQ(messageOf<std::runtime_error>([&] { codec.Decompress(hex("a3bc0000 02000000 01000000 0700"), kept); }),
            kCountMismatch);
  EXPECT_EQ(kept, std::vector<std::int32_t>{9});

  const std::int32_t* values = nullptr;
  std::uint32_t count = 0;
  EXPECT_EQ(messageOf<std::invalid_argument>([&] { codec.DecompressInt32(nullptr, 8, &values, &count); }),
            "vlc compressor - invalid int32 decompression input");
  const std::uint32_t* uvalues = nullptr;
  EXPECT_EQ(messageOf<std::invalid_argument>([&] { codec.DecompressUInt32(nullptr, 8, &uvalues, &count); }),
            "vlc compressor - invalid uint32 decompression input");
  const std::uint8_t* data = nullptr;
  std::uint32_t length = 0;
  EXPECT_EQ(messageOf<std::invalid_argument>([&] { codec.CompressInt32(nullptr, 1, &data, &length); }),
            "vlc compressor - invalid int32 compression input");
  EXPECT_EQ(messageOf<std::invalid_argument>([&] { codec.CompressUInt32(nullptr, 1, &data, &length); }),
            "vlc compressor - invalid uint32 compression input");
}

TEST(VlcCodec, CountsTheStreamCannotHoldFailBeforeAllocating) {
  // 4294967295 values declared for 8 stream bytes: decoding them would need 16 GiB.
  CompressVLCImpl codec;
  std::vector<std::int32_t> out;
  EXPECT_EQ(messageOf<std::runtime_error>([&] { codec.Decompress(hex("a3bc0000 ffffffff 01000000 070001"), out); }),
            kCountMismatch);
  EXPECT_LT(codec.retainedBytes(), 4096u);
  // Within what the stream can hold, a limit of its own still applies.
  CompressVLCImpl small(2);
  const std::vector<std::int32_t> three = {1, 2, 3};
  EXPECT_EQ(messageOf<std::runtime_error>([&] { small.Decompress(compressed(small, three), out); }),
            "vlc compressor: element count 3 above the limit of 2");
}

TEST(VlcCodec, BuffersDoNotStayFarAboveTheLastArray) {
  CompressVLCImpl codec;
  const std::vector<std::int32_t> big(1 << 20, 3);
  const Bytes bigBytes = compressed(codec, big);
  codec.FreeCompressMemory();
  std::vector<std::int32_t> out;
  codec.Decompress(bigBytes, out);
  EXPECT_GE(codec.retainedBytes(), 4u << 20);
  const Bytes smallBytes = compressed(codec, std::vector<std::int32_t>{1, 2});
  codec.FreeCompressMemory();
  codec.Decompress(smallBytes, out);
  EXPECT_LT(codec.retainedBytes(), 4u << 20);
  EXPECT_EQ(out, (std::vector<std::int32_t>{1, 2}));
}

}  // namespace
