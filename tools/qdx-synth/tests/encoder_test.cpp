#include "plain_codecs.hpp"

#include <qdxsynth/byte_writer.hpp>
#include <qdxsynth/codec.hpp>
#include <qdxsynth/vlc_encoder.hpp>
#include <qdxsynth/vli2_encoder.hpp>
#include <qdxsynth/zlib_encoder.hpp>

#include <synthcommon/random.hpp>

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <limits>
#include <vector>

namespace {

using plain::Bytes;

Bytes vlc(std::vector<std::int32_t> v) {
  Bytes out;
  qdxsynth::encodeVlc(std::span<const std::int32_t>(v), out);
  return out;
}

Bytes vli2(std::vector<std::int32_t> v) {
  Bytes out;
  qdxsynth::encodeVli2(std::span<const std::int32_t>(v), out);
  return out;
}

TEST(VlcEncoder, WorkedExamples) {
  EXPECT_EQ(vlc({}), (Bytes{0xa3, 0xbc, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(vlc({7}), (Bytes{0xa3, 0xbc, 0, 0, 1, 0, 0, 0, 0x01, 0, 0, 0, 0x07, 0x00, 0x01}));
  EXPECT_EQ(vlc({100, 103, 95}),
            (Bytes{0xa3, 0xbc, 0, 0, 3, 0, 0, 0, 0x01, 0, 0, 0, 0x64, 0x9b, 0x10, 0x00, 0x10}));
  Bytes u;
  const std::vector<std::uint32_t> unsignedValues = {100, 103, 95};
  qdxsynth::encodeVlc(std::span<const std::uint32_t>(unsignedValues), u);
  EXPECT_EQ(u[0], 0xa2);  // only the marker differs
  EXPECT_TRUE(std::equal(u.begin() + 1, u.end(), vlc({100, 103, 95}).begin() + 1));
}

TEST(VlcEncoder, ClassBoundariesAndEscapes) {
  // Each difference lands in its class: code length 6, 8, 8, 10, 18 bits, then an escape (40).
  struct Case {
    std::int32_t step;
    std::size_t bits;
  };
  for (const Case c : {Case{15, 6}, Case{16, 8}, Case{47, 8}, Case{48, 10}, Case{2031, 18}, Case{2032, 40},
                       Case{-2031, 18}, Case{-2032, 40}}) {
    const Bytes a = vlc({0, c.step});
    // header 8 bytes, escape + first value 40 bits, the code, 16-bit end code.
    EXPECT_EQ(a.size(), 8 + (40 + c.bits + 16 + 7) / 8) << c.step;
    EXPECT_EQ(plain::decodeVlc(a), (std::vector<std::uint32_t>{0, static_cast<std::uint32_t>(c.step)})) << c.step;
  }
  const std::int32_t low = std::numeric_limits<std::int32_t>::min();
  EXPECT_EQ(plain::decodeVlc(vlc({0, low, 5})),
            (std::vector<std::uint32_t>{0, static_cast<std::uint32_t>(low), 5}));
}

TEST(Vli2Encoder, WorkedExamples) {
  const Bytes empty = vli2({});
  EXPECT_EQ(empty.size(), 43u);  // header, 32 stream bytes, the 3 trailing zero bytes
  EXPECT_TRUE(plain::decodeVli2(empty).empty());
  const Bytes expected = {0x77, 0xee, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0x1a, 0, 4, 5, 6, 7, 9, 0x0a, 0x0b, 0x20, 1, 2, 3,
                          4, 5, 6, 7, 8, 9, 0, 0, 0, 1, 0, 0, 0, 0x0a, 0x1c, 0xc9, 0x17, 0x80, 0x00, 0x80, 0, 0, 0};
  EXPECT_EQ(vli2({100, 103, 95}), expected);
}

TEST(Vli2Encoder, ZeroRunsAndWideDifferences) {
  // 41 zero differences cost 41 bits, 42 and more one 42-bit run code: all three streams fill
  // ten words (240 configuration bits, 7 for the first value, the zeros, 16 for the end code).
  for (std::size_t count : {42u, 43u, 1001u}) {
    const std::vector<std::int32_t> v(count, 9);
    const Bytes a = vli2(v);
    EXPECT_EQ(a.size(), 8u + 40u + 3u) << count;
    EXPECT_EQ(plain::decodeVli2(a), std::vector<std::uint32_t>(count, 9)) << count;
  }
  EXPECT_EQ(vli2(std::vector<std::int32_t>(100, 9)).size(), 51u);
  const std::int32_t low = std::numeric_limits<std::int32_t>::min();
  EXPECT_EQ(plain::decodeVli2(vli2({0, low, 0, 3824, 3825, -1776, -1777})),
            (std::vector<std::uint32_t>{0, static_cast<std::uint32_t>(low), 0, 3824, 3825,
                                        static_cast<std::uint32_t>(-1776), static_cast<std::uint32_t>(-1777)}));
}

TEST(ArrayCodecs, RandomProfilesRoundTrip) {
  synthcommon::Rng rng(77);
  for (int round = 0; round < 20; ++round) {
    std::vector<std::uint32_t> values(static_cast<std::size_t>(rng.below(3000)));
    for (auto& v : values) {
      const double u = rng.uniform();
      v = u < 0.6 ? 0u : u < 0.9 ? static_cast<std::uint32_t>(rng.below(3000)) : static_cast<std::uint32_t>(rng.next());
    }
    const std::span<const std::uint8_t> raw(reinterpret_cast<const std::uint8_t*>(values.data()), values.size() * 4);
    Bytes a, b, c;
    qdxsynth::encodeArray(qdxsynth::Codec::Vlc, qdxsynth::ValueType::UInt32, raw, 0, a);
    qdxsynth::encodeArray(qdxsynth::Codec::Vli2, qdxsynth::ValueType::Int32, raw, 0, b);
    qdxsynth::encodeArray(qdxsynth::Codec::Zlib, qdxsynth::ValueType::UInt32, raw, round % 10, c);
    EXPECT_EQ(plain::decodeVlc(a), values);
    EXPECT_EQ(plain::decodeVli2(b), values);
    EXPECT_EQ(plain::inflateAll(c), Bytes(raw.begin(), raw.end()));
  }
}

TEST(ZlibEncoder, FormatLevelKeepsTheBytes) {
  const float values[] = {1.0f, -2.0f};
  const std::span<const std::uint8_t> raw(reinterpret_cast<const std::uint8_t*>(values), sizeof values);
  Bytes z;
  qdxsynth::encodeZlib(raw, qdxsynth::kFormatZlibLevel, z);
  EXPECT_EQ(plain::inflateAll(z), (Bytes{0, 0, 0x80, 0x3f, 0, 0, 0, 0xc0}));
  Bytes empty;
  qdxsynth::encodeZlib({}, qdxsynth::kFormatZlibLevel, empty);
  EXPECT_FALSE(empty.empty());
  EXPECT_TRUE(plain::inflateAll(empty).empty());
  EXPECT_THROW(qdxsynth::encodeZlib(raw, 10, z), std::invalid_argument);
}

TEST(CodecIdentities, StoredUuidsAndRoutines) {
  using qdxsynth::Codec;
  using qdxsynth::ValueType;
  const auto& vlcId = qdxsynth::codecIdentity(Codec::Vlc);
  EXPECT_EQ(vlcId.storedUuid, (std::array<std::uint8_t, 16>{0xCB, 0xA0, 0x1E, 0x4F, 0x6A, 0x5A, 0xED, 0x43, 0x95, 0x62,
                                                            0xD6, 0xD8, 0x73, 0x03, 0x45, 0x77}));
  EXPECT_EQ(qdxsynth::uuidTextFromStored(vlcId.storedUuid), "4f1ea0cb-5a6a-43ed-9562-d6d873034577");
  EXPECT_EQ(std::string(qdxsynth::codecIdentity(Codec::Vli2).uuid), "7F88E97F-2038-40ba-8F3A-FCA9A9719569");
  EXPECT_EQ(qdxsynth::uuidTextFromStored(qdxsynth::codecIdentity(Codec::Zlib).storedUuid),
            "6bb2e64a-27a0-4575-a66a-4e312c8b9ad7");
  EXPECT_THROW(qdxsynth::codecIdentity(Codec::None), std::invalid_argument);
  EXPECT_TRUE(qdxsynth::codecHandles(Codec::Zlib, ValueType::Float32));
  EXPECT_FALSE(qdxsynth::codecHandles(Codec::Vlc, ValueType::Float32));
  EXPECT_FALSE(qdxsynth::codecHandles(Codec::Vli2, ValueType::Float64));
  EXPECT_FALSE(qdxsynth::codecHandles(Codec::None, ValueType::UInt32));
  Bytes out;
  const std::uint8_t four[4] = {};
  EXPECT_THROW(qdxsynth::encodeArray(Codec::Vlc, ValueType::Float32, four, 0, out), std::invalid_argument);
}

}  // namespace
