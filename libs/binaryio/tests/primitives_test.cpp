/*
 * Fixes the byte form of the basic types and the behaviour of errors, state words and byte order
 * helpers. Expected bytes are written out by hand, so a change of format fails even if reader and
 * writer still agree. encode() and decode() pass a value through the wrapped form, which the
 * primitive tests use to name the exact C++ type.
 */
#include <qarn/binaryio/base.hpp>
#include <qarn/binaryio/iheap_binary.hpp>
#include <qarn/binaryio/oheap_binary.hpp>

#include "test_bytes.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <cmath>
#include <limits>

namespace qarn::binaryio {
namespace {

using test::Bytes;

// T is given explicitly by the callers, because it decides how many bytes are written.
template <class T>
Bytes encode(T value) {
  OHeapBinary out;
  out << wrap(value);
  return out.contents();
}

template <class T>
T decode(const Bytes& bytes) {
  IHeapBinary in(bytes.data(), bytes.size());
  wrapped_type<T> w{};
  in >> w;
  // Catches a reader that takes fewer bytes than the type should occupy.
  EXPECT_TRUE(in.eof());
  return w.value;
}

TEST(Primitives, EncodeLittleEndianWithTypeWidth) {
  EXPECT_EQ(encode<int>(-2), (Bytes{0xFE, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(encode<unsigned short>(0x1234), (Bytes{0x34, 0x12}));
  EXPECT_EQ(encode<short>(-1), (Bytes{0xFF, 0xFF}));
  // Expects an eight-byte long, as on 64-bit Linux.
  EXPECT_EQ(encode<long>(0x0102030405060708L), (Bytes{8, 7, 6, 5, 4, 3, 2, 1}));
  EXPECT_EQ(encode<unsigned long>(1ul), (Bytes{1, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(encode<unsigned int>(0xA1B2C3D4u), (Bytes{0xD4, 0xC3, 0xB2, 0xA1}));
  EXPECT_EQ(encode<signed char>(-1), (Bytes{0xFF}));
  EXPECT_EQ(encode<char>('A'), (Bytes{0x41}));
  EXPECT_EQ(encode<bool>(true), (Bytes{0x01}));
  EXPECT_EQ(encode<bool>(false), (Bytes{0x00}));
  // IEEE 754 gives 0x3F800000 for 1.0f, stored from the low byte up; -2.0 is 0xC000000000000000,
  // so its one non-zero byte comes last.
  EXPECT_EQ(encode<float>(1.0f), (Bytes{0x00, 0x00, 0x80, 0x3F}));
  EXPECT_EQ(encode<double>(-2.0), (Bytes{0, 0, 0, 0, 0, 0, 0, 0xC0}));
}

TEST(Primitives, DecodeRoundTripsAndAnyNonZeroByteIsTrue) {
  EXPECT_EQ(decode<int>({0xFE, 0xFF, 0xFF, 0xFF}), -2);
  EXPECT_EQ(decode<unsigned short>({0x34, 0x12}), 0x1234);
  EXPECT_EQ(decode<long>({8, 7, 6, 5, 4, 3, 2, 1}), 0x0102030405060708L);
  EXPECT_TRUE(decode<bool>({0x02}));
  EXPECT_FALSE(decode<bool>({0x00}));
  for (double v : {-0.0, std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::infinity()}) {
    // Compares bit patterns, because -0.0 == 0.0 would hide a lost sign.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(decode<double>(encode(v))), std::bit_cast<std::uint64_t>(v));
  }
  // A NaN is unequal even to itself, and its low bits could be lost on the way, so this too is
  // checked bit by bit.
  const double nanWithPayload = std::bit_cast<double>(0x7FF8000000012345ull);
  EXPECT_EQ(std::bit_cast<std::uint64_t>(decode<double>(encode(nanWithPayload))), 0x7FF8000000012345ull);
}

TEST(Primitives, PlainOperatorsChainAndReadPastEndFails) {
  OHeapBinary out;
  // The literals choose the widths: int, short and double take 4, 2 and 8 bytes, and the variables
  // read below must follow the same order.
  out << 1 << static_cast<short>(2) << 3.5;
  IHeapBinary in(out);
  int a = 0;
  short b = 0;
  double c = 0;
  in >> a >> b >> c;
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(c, 3.5);
  // All 14 bytes are used up, so one more int has nothing to read.
  EXPECT_THROW(in >> a, BinaryFailure);
}

TEST(StreamErrors, CategoryMessagesForEveryCode) {
  // Plain integers on purpose: renumbering the enum would fail here. 8 and -1 lie just outside the
  // known codes.
  const std::pair<int, const char*> cases[] = {
      {0, "Success"},
      {1, "Unspecified stream error"},
      {2, "Binary position out of bounds"},
      {3, "Unexpected magic number"},
      {4, "Empty version number"},
      {5, "Unexpected version number"},
      {6, "End of stream"},
      {7, "Invalid operation"},
      {8, "Unknown stream error"},
      {-1, "Unknown stream error"},
  };
  for (const auto& [code, text] : cases) {
    const auto ec = make_error_code(static_cast<errc::type>(code));
    EXPECT_EQ(ec.message(), text) << code;
    // Comparing addresses makes sure that codes share a single category object.
    EXPECT_EQ(&ec.category(), &stream_category());
  }
  EXPECT_STREQ(stream_category().name(), "binary io stream");
}

TEST(StreamErrors, FailureTextsAndCodes) {
  const BinaryFailure plain("oops");
  // A failure built from text alone gets the unspecified code.
  EXPECT_EQ(plain.code(), make_error_code(errc::unspecified_stream_error));
  EXPECT_STREQ(plain.what(), "oops: Unspecified stream error");

  const BinaryFailure withCode(std::string("Write position"), errc::position_out_of_bounds);
  EXPECT_STREQ(withCode.what(), "Write position: Binary position out of bounds");

  // With an empty text the ": " separator is dropped as well.
  const BinaryFailure empty("", make_error_code(errc::invalid_operation));
  EXPECT_STREQ(empty.what(), "Invalid operation");
  // The complete text must also reach handlers that catch the standard base class.
  const std::runtime_error& asRuntime = empty;
  EXPECT_STREQ(asRuntime.what(), "Invalid operation");
}

TEST(StateWord, DefaultGivenCopiedAndSwitchedByTags) {
  // The default state is 1. The 64-bit tag turns it into 3 and the 32-bit tag turns it back, so
  // the tags switch bit value 2 and keep the rest.
  EXPECT_EQ(OHeapBinary().getState(), 1u);
  IHeapBinary in(BinaryBase::state_type{3});
  EXPECT_EQ(in.getState(), 3u);
  IHeapBinary copy(in);
  EXPECT_EQ(copy.getState(), 3u);
  OHeapBinary out(BinaryBase::state_type{3});
  OHeapBinary outCopy(out);
  EXPECT_EQ(outCopy.getState(), 3u);

  // Switching the copy must work on its own state word, which started as 3.
  copy >> contSizeAlign32;
  EXPECT_EQ(copy.getState(), 1u);
  copy >> contSizeAlign64;
  EXPECT_EQ(copy.getState(), 3u);
  outCopy << contSizeAlign32;
  EXPECT_EQ(outCopy.getState(), 1u);
}

TEST(ByteOrder, ConversionsKeepLittleEndianWordsOnThisHost) {
  const std::uint8_t raw[8] = {0x78, 0x56, 0x34, 0x12, 0x01, 0x00, 0x00, 0x00};
  std::uint32_t src[2];
  // memcpy fills the words without breaking alignment or aliasing rules.
  std::memcpy(src, raw, sizeof src);
  std::uint32_t dest[2] = {0, 0};
  // The count is in words, not bytes: 2 covers all 8 bytes here and 4 bytes in the 16-bit call
  // below, which converts in place instead of into a second array.
  internals::uint32FromLittleEndian(dest, src, 2);
  EXPECT_EQ(dest[0], 0x12345678u);
  EXPECT_EQ(dest[1], 1u);
  std::uint16_t half[2];
  std::memcpy(half, raw, sizeof half);
  internals::uint16FromLittleEndian(half, 2);
  EXPECT_EQ(half[0], 0x5678u);
  EXPECT_EQ(half[1], 0x1234u);
}

}  // namespace
}  // namespace qarn::binaryio
