/*
 * Pins the text form that sqlite3_encode_binary gives to raw bytes, and the CppSQLite3Binary class
 * that holds bytes in either form. The helpers encode and decode call the C functions and size
 * their buffers, so the tests compare plain strings and vectors. The class tests take encode as
 * the reference for getEncoded and pass text between objects to show that changing form loses
 * nothing.
 */
#include <sqlite/cppsqlite3.hpp>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

std::string encode(const Bytes& raw) {
  // Integer arithmetic gives the room: 1000 bytes get 257000 / 254 + 3 = 1014, and empty input
  // still gets 3, enough for "x" and its terminator.
  std::vector<unsigned char> out(raw.size() * 257 / 254 + 3);
  const int length = sqlite3_encode_binary(raw.data(), static_cast<int>(raw.size()), out.data());
  EXPECT_EQ(out[static_cast<std::size_t>(length)], 0);
  return std::string(out.begin(), out.begin() + length);
}

Bytes decode(const std::string& text, int& length) {
  Bytes out(text.size() + 1);
  length = sqlite3_decode_binary(reinterpret_cast<const unsigned char*>(text.c_str()), out.data());
  // A malformed text reports -1, which must not reach resize as a huge unsigned size.
  out.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
  return out;
}

TEST(BinaryEncoding, RoundTripsAndAvoidsZeroAndApostrophe) {
  // Every byte value occurs three times, so whichever offset is chosen, some bytes still collide
  // with it and need escaping.
  Bytes all(256 * 3);
  for (std::size_t i = 0; i < all.size(); ++i) {
    all[i] = static_cast<unsigned char>(i % 256);
  }
  const Bytes cases[] = {{}, {0, 1, 39, 255}, {0}, {39, 39, 39}, all, Bytes(1000, 0x01)};
  for (const auto& raw : cases) {
    const std::string text = encode(raw);
    EXPECT_EQ(text.find('\0'), std::string::npos);
    EXPECT_EQ(text.find('\''), std::string::npos);
    EXPECT_LE(text.size() + 1, raw.size() * 257 / 254 + 3);
    int length = 0;
    EXPECT_EQ(decode(text, length), raw);
    EXPECT_EQ(length, static_cast<int>(raw.size()));
  }
}

TEST(BinaryEncoding, EmptyInputAndOffsetChoice) {
  EXPECT_EQ(encode({}), "x");
  int length = -1;
  EXPECT_TRUE(decode("x", length).empty());
  EXPECT_EQ(length, 0);
  // One repeated value v: the first offset e (not 39) with v not in {e, e+1, e+39} is chosen.
  EXPECT_EQ(encode(Bytes(3, 1)), std::string("\x02\xFF\xFF\xFF"));  // e=1 hits 1; e=2 gives 255
  EXPECT_EQ(encode(Bytes(2, 0x80)), std::string("\x01\x7F\x7F"));
  EXPECT_EQ(encode(Bytes(2, 40)), std::string("\x02\x26\x26"));  // e=1 hits 40 = 1+39
}

TEST(BinaryEncoding, MalformedTextsDoNotDecode) {
  int length = 0;
  // After the offset byte, 1 starts a two-byte escape. Here 4 is no valid second byte, then the
  // text ends inside the escape, and last even the offset byte is absent.
  for (const std::string& text : {std::string("\x05\x01\x04", 3), std::string("\x05\x01", 2), std::string()}) {
    decode(text, length);
    EXPECT_EQ(length, -1);
  }
}

TEST(CppSQLite3Binary, RawAndEncodedForms) {
  const unsigned char raw[] = {0, 1, 39, 255, 7};
  CppSQLite3Binary binary;
  binary.setBinary(raw, 5);
  const std::string text(reinterpret_cast<const char*>(binary.getEncoded()));
  EXPECT_EQ(text, encode(Bytes(raw, raw + 5)));

  CppSQLite3Binary other;
  other.setEncoded(reinterpret_cast<const unsigned char*>(text.c_str()));
  ASSERT_EQ(other.getBinaryLength(), 5);
  EXPECT_EQ(std::memcmp(other.getBinary(), raw, 5), 0);
  // Encoding again after decoding gives the same text.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(other.getEncoded())), text);

  // The three bytes must be written before getEncoded, which turns the buffer's content into text.
  unsigned char* filled = other.allocBuffer(3);
  filled[0] = 'a';
  filled[1] = 0;
  filled[2] = 'b';
  CppSQLite3Binary back;
  back.setEncoded(other.getEncoded());
  ASSERT_EQ(back.getBinaryLength(), 3);
  EXPECT_EQ(Bytes(back.getBinary(), back.getBinary() + 3), (Bytes{'a', 0, 'b'}));

  CppSQLite3Binary empty;
  EXPECT_STREQ(reinterpret_cast<const char*>(empty.getEncoded()), "x");
  EXPECT_EQ(empty.getBinaryLength(), 0);
}

TEST(CppSQLite3Binary, MalformedTextThrows) {
  CppSQLite3Binary binary;
  // setEncoded accepts the text as it is; decoding, and so the error, waits until raw bytes are
  // asked for.
  binary.setEncoded(reinterpret_cast<const unsigned char*>("\x05\x01\x04"));
  try {
    binary.getBinary();
    FAIL() << "no error";
  } catch (const CppSQLite3Exception& e) {
    EXPECT_EQ(e.errorCode(), CPPSQLITE_ERROR);
    EXPECT_STREQ(e.what(), "CPPSQLITE_ERROR[1000]: Cannot decode binary");
  }
  EXPECT_THROW(binary.getBinaryLength(), CppSQLite3Exception);  // still encoded, still malformed
  EXPECT_THROW(binary.setBinary(nullptr, -1), CppSQLite3Exception);
}

}  // namespace
