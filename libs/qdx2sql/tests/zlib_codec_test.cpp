/*
 * Checks CompressZLibImpl in both directions: its streams are inflated by zlib itself, and streams
 * made by zlib are given to its Decompress. Most tests use one codec object for several calls, so
 * state left over from an earlier array would show up in a later one. The remaining tests pin down
 * failures: exact messages, an output array that stays as it was, and limits on the inflated size
 * and on the memory the codec keeps.
 */
#include "codec_test_support.hpp"

#include "compression/compress_zlib_impl.hpp"

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>
#include <limits>
#include <random>

namespace {

using namespace codec_test;
using qarn::compression::CompressZLibImpl;

/// zlib's own compression of `bytes` at `level`.
Bytes zlibCompress(const Bytes& bytes, int level) {
  // compressBound gives the worst-case size, so compress2 cannot run out of room. It then writes
  // the real length into size, and the surplus is cut off.
  uLongf size = compressBound(static_cast<uLong>(bytes.size()));
  Bytes out(size);
  EXPECT_EQ(compress2(out.data(), &size, bytes.data(), static_cast<uLong>(bytes.size()), level), Z_OK);
  out.resize(size);
  return out;
}

/// zlib's own inflation of a complete stream.
Bytes zlibInflate(const Bytes& bytes, std::size_t expected) {
  // The spare byte lets a stream that is one byte too long inflate and fail the caller's
  // comparison by its length. It also keeps the buffer non-empty when expected is 0.
  Bytes out(expected + 1);
  uLongf size = static_cast<uLongf>(out.size());
  EXPECT_EQ(uncompress(out.data(), &size, bytes.data(), static_cast<uLong>(bytes.size())), Z_OK);
  out.resize(size);
  return out;
}

TEST(ZlibCodec, WorkedExamples) {
  CompressZLibImpl codec;
  const Bytes empty = compressed(codec, std::vector<float>{});
  EXPECT_FALSE(empty.empty());
  // The old value shows that decompressing an empty array clears the output instead of leaving it
  // alone.
  std::vector<float> floats = {9.0f};
  codec.Decompress(empty, floats);
  EXPECT_TRUE(floats.empty());

  const Bytes two = compressed(codec, std::vector<float>{1.0f, -2.0f});
  // The values are stored as little-endian IEEE floats: 1.0f is 0x3F800000, hence 00 00 80 3f, and
  // -2.0f is 0xC0000000.
  EXPECT_EQ(zlibInflate(two, 8), hex("0000803f 000000c0"));
  codec.Decompress(two, floats);
  EXPECT_EQ(floats, (std::vector<float>{1.0f, -2.0f}));
  // Level 0: stored blocks, the raw bytes plus the framing.
  EXPECT_LT(two.size(), 8u + 16u);
}

TEST(ZlibCodec, RoundTripsOverEveryTypeAndStepBoundary) {
  CompressZLibImpl codec;
  std::mt19937 rng(73);
  // Lengths just below, at and just above 10000, plus one that covers it two and a half times.
  for (const std::size_t n : {1u, 9999u, 10000u, 10001u, 25000u}) {
    SCOPED_TRACE(n);
    std::vector<std::int32_t> ints(n);
    for (auto& v : ints) v = static_cast<std::int32_t>(rng());
    ints[0] = std::numeric_limits<std::int32_t>::min();
    std::vector<std::int32_t> intsOut;
    codec.Decompress(compressed(codec, ints), intsOut);
    EXPECT_EQ(intsOut, ints);
    // The conversion is modulo 2^32, so the words have the same bit patterns as the signed values;
    // the minimum becomes 0x80000000.
    std::vector<std::uint32_t> words(ints.begin(), ints.end());
    std::vector<std::uint32_t> wordsOut;
    codec.Decompress(compressed(codec, words), wordsOut);
    EXPECT_EQ(wordsOut, words);
    std::vector<float> floats(n);
    for (auto& v : floats) v = std::ldexp(static_cast<float>(rng() % 1000) - 500.0f, static_cast<int>(rng() % 60) - 30);
    // NaN does not compare equal to itself, so the floats are compared with memcmp. The size is
    // asserted first, or memcmp could read past a short result.
    floats[0] = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> floatsOut;
    codec.Decompress(compressed(codec, floats), floatsOut);
    ASSERT_EQ(floatsOut.size(), n);
    EXPECT_EQ(std::memcmp(floatsOut.data(), floats.data(), n * 4), 0);
  }
}

TEST(ZlibCodec, AnyZlibWriterAndTrailingBytesOfNoWholeValue) {
  CompressZLibImpl codec;
  Bytes raw(10);
  for (std::size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<std::uint8_t>(i + 1);
  std::vector<std::uint32_t> out;
  codec.Decompress(zlibCompress(raw, 9), out);
  // Ten bytes hold two whole values; the bytes 9 and 10 are left over and are dropped without an
  // error.
  EXPECT_EQ(out, (std::vector<std::uint32_t>{0x04030201u, 0x08070605u}));
  const Bytes zeros(400000, 0);
  codec.Decompress(zlibCompress(zeros, 9), out);
  EXPECT_EQ(out, std::vector<std::uint32_t>(100000, 0));
}

TEST(ZlibCodec, AStreamEndingEarlyIsADataError) {
  CompressZLibImpl codec;
  const Bytes full = compressed(codec, std::vector<std::int32_t>(20000, 7));
  std::vector<std::int32_t> kept = {1};
  // The last cut removes a single byte of the closing checksum: every value is already there, yet
  // the stream must still count as incomplete.
  for (const std::size_t cut : {std::size_t{4}, full.size() / 2, full.size() - 1}) {
    SCOPED_TRACE(cut);
    EXPECT_EQ(messageOf<std::runtime_error>([&] { codec.Decompress(Bytes(full.begin(), full.begin() + cut), kept); }),
              "An error occurred during zlib inflation: compressed stream ends before its end marker.");
  }
  EXPECT_EQ(kept, std::vector<std::int32_t>{1});
  // A zlib header read as a big-endian 16-bit number must be a multiple of 31; 0x0102 is 258,
  // which leaves 10.
  EXPECT_EQ(messageOf<std::runtime_error>([&] { codec.Decompress(Bytes{1, 2, 3, 4}, kept); }),
            "An error occurred during zlib inflation: incorrect header check.");
}

TEST(ZlibCodec, InflationIsBoundedAndFailedArraysKeepNoMemory) {
  // 4 MB of zeros deflate to about 4 KB; a codec allowed 100000 values refuses them.
  const Bytes bomb = zlibCompress(Bytes(4u << 20, 0), 9);
  ASSERT_LT(bomb.size(), 8192u);
  CompressZLibImpl small(100000);
  std::vector<std::uint32_t> out;
  EXPECT_EQ(messageOf<std::runtime_error>([&] { small.Decompress(bomb, out); }),
            "ZLib compressor: inflated data exceed 400000 bytes (" + std::to_string(bomb.size()) +
                " compressed bytes)");
  // Half of the 400000 bytes allowed, so a buffer that had grown up to the limit must have been
  // released after the failure.
  EXPECT_LT(small.retainedBytes(), 200000u);

  // A large array, then a small one: the buffer follows the small one.
  CompressZLibImpl codec;
  codec.Decompress(bomb, out);
  EXPECT_EQ(out.size(), 1u << 20);
  // The first array took 4 MiB; afterwards less than 1 MiB may remain. out owns its values, so
  // freeing the codec's memory does not touch them.
  codec.Decompress(compressed(codec, std::vector<std::uint32_t>{5, 6}), out);
  codec.FreeCompressMemory();
  EXPECT_EQ(out, (std::vector<std::uint32_t>{5, 6}));
  EXPECT_LT(codec.retainedBytes(), 1u << 20);
}

TEST(ZlibCodec, InputErrors) {
  CompressZLibImpl codec;
  std::vector<std::int32_t> ints;
  std::vector<std::uint32_t> words;
  std::vector<float> floats;
  // Each typed overload names its own element type in the message, so all three are checked.
  EXPECT_EQ(messageOf<std::invalid_argument>([&] { codec.Decompress(Bytes{}, ints); }),
            "ZLib compressor: int32_t decompression invalid source data");
  EXPECT_EQ(messageOf<std::invalid_argument>([&] { codec.Decompress(Bytes{}, words); }),
            "ZLib compressor: uint32_t decompression invalid source data");
  EXPECT_EQ(messageOf<std::invalid_argument>([&] { codec.Decompress(Bytes{}, floats); }),
            "ZLib compressor: float decompression invalid source data");
  const float* values = nullptr;
  std::uint32_t count = 0;
  // The pointer interface gets a null source with a non-zero length here, and has to refuse it
  // before reading.
  EXPECT_EQ(messageOf<std::invalid_argument>([&] { codec.DecompressReal32(nullptr, 4, &values, &count); }),
            "ZLib compressor - invalid decompression input");
  const std::uint8_t* data = nullptr;
  std::uint32_t length = 0;
  EXPECT_EQ(messageOf<std::invalid_argument>([&] { codec.CompressReal32(nullptr, 1, &data, &length); }),
            "ZLib compressor - invalid compression input");
}

}  // namespace
