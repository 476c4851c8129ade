#include "codec_test_support.hpp"

#include "compression/compress_variable_vli2_impl.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <random>

namespace {

using namespace codec_test;
using qarn::compression::CompressVariableVLI2Impl;

constexpr const char* kCountMismatch = "!(originalSize == *integerInDestination)";
/// Header, configuration length and the 26-byte configuration.
const char* const kConfig = "0000001a 00040506 0709 0a0b20 010203040506070809 00000001 0000000a";
/// Bytes before the first code: 8 header bytes and 30 configuration bytes.
constexpr std::size_t kCodesStart = 38;

std::vector<std::int32_t> decodeInt32(CompressVariableVLI2Impl& codec, const Bytes& bytes) {
  std::vector<std::int32_t> out;
  codec.Decompress(bytes, out);
  return out;
}

TEST(Vli2Codec, WorkedExamples) {
  CompressVariableVLI2Impl codec;
  const Bytes empty = compressed(codec, std::vector<std::int32_t>{});
  EXPECT_EQ(empty, hex(std::string("77ee0000 00000000 ") + kConfig + " 0001 000000"));
  EXPECT_EQ(empty.size(), 43u);
  EXPECT_TRUE(decodeInt32(codec, empty).empty());

  const Bytes three = compressed(codec, std::vector<std::int32_t>{100, 103, 95});
  EXPECT_EQ(three, hex(std::string("77ee0000 03000000 ") + kConfig + " 1cc91780 0080 000000"));
  EXPECT_EQ(three.size(), 47u);
  EXPECT_EQ(decodeInt32(codec, three), (std::vector<std::int32_t>{100, 103, 95}));
}

TEST(Vli2Codec, ZeroRunsTakeTheShorterCode) {
  CompressVariableVLI2Impl codec;
  // 41 zero differences: 41 one-bit codes.
  const Bytes b41 = compressed(codec, std::vector<std::int32_t>(41, 0));
  EXPECT_EQ(Bytes(b41.begin() + kCodesStart, b41.begin() + kCodesStart + 6), hex("ffffffff ff80"));
  // 42: one run code, nine 0 bits, a 1 and the length in 32 bits.
  const Bytes b42 = compressed(codec, std::vector<std::int32_t>(42, 0));
  EXPECT_EQ(Bytes(b42.begin() + kCodesStart, b42.begin() + kCodesStart + 6), hex("00400000 0a80"));
  EXPECT_EQ(decodeInt32(codec, b41), std::vector<std::int32_t>(41, 0));
  EXPECT_EQ(decodeInt32(codec, b42), std::vector<std::int32_t>(42, 0));
}

TEST(Vli2Codec, ExtremeStepsAndRandomRoundTrips) {
  CompressVariableVLI2Impl codec;
  const std::int32_t lo = std::numeric_limits<std::int32_t>::min();
  const std::int32_t hi = std::numeric_limits<std::int32_t>::max();
  const std::vector<std::int32_t> extremes = {0, lo, hi, lo, 0, -1, 16, 17, 3824, 3825, -3825, hi, 0};
  EXPECT_EQ(decodeInt32(codec, compressed(codec, extremes)), extremes);

  std::mt19937 rng(72);
  for (int round = 0; round < 40; ++round) {
    const std::size_t n = rng() % 6000;
    const int spread = 1 << (rng() % 31);
    std::vector<std::uint32_t> words(n);
    std::int64_t v = rng();
    for (auto& x : words) {
      // Long flat stretches (zero runs of every length), small and large steps.
      if (rng() % 3 == 0) v += static_cast<std::int64_t>(rng() % (2 * static_cast<std::uint32_t>(spread) + 1)) - spread;
      x = static_cast<std::uint32_t>(v);
    }
    std::vector<std::uint32_t> out;
    codec.Decompress(compressed(codec, words), out);
    ASSERT_EQ(out, words) << round;
    const std::vector<std::int32_t> values(words.begin(), words.end());
    ASSERT_EQ(decodeInt32(codec, compressed(codec, values)), values) << round;
  }
}

TEST(Vli2Codec, TheDecoderUsesItsOwnTablesAndOnlyTheConfigurationLength) {
  CompressVariableVLI2Impl codec;
  Bytes three = compressed(codec, std::vector<std::int32_t>{100, 103, 95});
  three[13] = 0x7F;  // a class width of the configuration
  EXPECT_EQ(decodeInt32(codec, three), (std::vector<std::int32_t>{100, 103, 95}));
  // A longer configuration is skipped by its length.
  three[11] = 30;
  three.insert(three.begin() + kCodesStart, {1, 2, 3, 4});
  EXPECT_EQ(decodeInt32(codec, three), (std::vector<std::int32_t>{100, 103, 95}));
}

TEST(Vli2Codec, DecoderErrors) {
  CompressVariableVLI2Impl codec;
  std::vector<std::int32_t> kept = {9};
  EXPECT_EQ(messageOf<std::invalid_argument>([&] { codec.Decompress(Bytes{}, kept); }),
            "vli2 compressor: int32_t decompression invalid source data");
  std::vector<std::uint32_t> words;
  EXPECT_EQ(messageOf<std::invalid_argument>([&] { codec.Decompress(Bytes{}, words); }),
            "vli2 compressor: uint32_t decompression invalid source data");
  EXPECT_EQ(messageOf<std::runtime_error>([&] { codec.Decompress(hex("77ee0000 0000"), kept); }),
            "!(bytesInSource >= g_compressionOffset)");
  Bytes wrongMagic = compressed(codec, std::vector<std::int32_t>{1});
  wrongMagic[0] = 0x76;
  EXPECT_EQ(messageOf<std::runtime_error>([&] { codec.Decompress(wrongMagic, kept); }), "!(magic == g_magicNumber)");
  Bytes wrongCount = compressed(codec, std::vector<std::int32_t>{1, 2});
  wrongCount[4] = 3;
  EXPECT_EQ(messageOf<std::runtime_error>([&] { codec.Decompress(wrongCount, kept); }), kCountMismatch);
  // A stream cut before its end code.
  const Bytes full = compressed(codec, std::vector<std::int32_t>{100, 103, 95});
  EXPECT_EQ(messageOf<std::runtime_error>([&] { codec.Decompress(Bytes(full.begin(), full.end() - 5), kept); }),
            kCountMismatch);
  // A prefix of 11 bits names no class: no configuration (length 0), then 00000000 001.
  EXPECT_EQ(messageOf<std::runtime_error>([&] { codec.Decompress(hex("77ee0000 01000000 00000000 00200001"), kept); }),
            kCountMismatch);
  EXPECT_EQ(kept, std::vector<std::int32_t>{9});

  const std::int32_t* values = nullptr;
  std::uint32_t count = 0;
  EXPECT_EQ(messageOf<std::invalid_argument>([&] { codec.DecompressInt32(nullptr, 8, &values, &count); }),
            "vli2 compressor - invalid decompression input");
  const std::uint8_t* data = nullptr;
  std::uint32_t length = 0;
  EXPECT_EQ(messageOf<std::invalid_argument>([&] { codec.CompressUInt32(nullptr, 1, &data, &length); }),
            "vli2 compressor - invalid compression input");
}

TEST(Vli2Codec, RunsBeyondTheDeclaredCountFailWithoutMakingTheirValues) {
  // Five values declared, then one run of 4294967295 zero differences (16 GiB as values).
  CompressVariableVLI2Impl codec;
  std::vector<std::int32_t> out;
  EXPECT_EQ(messageOf<std::runtime_error>(
                [&] { codec.Decompress(hex("77ee0000 05000000 00000000 007fffff ffc00040"), out); }),
            kCountMismatch);
  EXPECT_LT(codec.retainedBytes(), 4096u);
  CompressVariableVLI2Impl small(4);
  EXPECT_EQ(messageOf<std::runtime_error>(
                [&] { small.Decompress(compressed(small, std::vector<std::int32_t>{1, 2, 3, 4, 5}), out); }),
            "vli2 compressor: element count 5 above the limit of 4");
}

TEST(Vli2Codec, BuffersDoNotStayFarAboveTheLastArray) {
  CompressVariableVLI2Impl codec;
  const Bytes bigBytes = compressed(codec, std::vector<std::int32_t>(1 << 20, 3));
  const Bytes smallBytes = compressed(codec, std::vector<std::int32_t>{1, 2});
  codec.FreeCompressMemory();
  std::vector<std::int32_t> out;
  codec.Decompress(bigBytes, out);
  EXPECT_GE(codec.retainedBytes(), 4u << 20);
  codec.Decompress(smallBytes, out);
  EXPECT_LT(codec.retainedBytes(), 1u << 20);
  EXPECT_EQ(out, (std::vector<std::int32_t>{1, 2}));
}

}  // namespace
