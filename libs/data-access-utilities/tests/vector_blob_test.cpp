#include <qarn/io/decode_array.hpp>
#include <qarn/io/vector_serializer.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace qarn::io {
namespace {

using Bytes = std::vector<unsigned char>;

struct Capture {
  int calls = 0;
  const unsigned char* pointer = nullptr;
  Bytes bytes;
  VectorSerializer::Callback callback() {
    return [this](const unsigned char* p, int n) {
      ++calls;
      pointer = p;
      bytes.assign(p, p + n);
    };
  }
};

template <class T>
Capture serialize(VectorSerializer& s, const std::vector<T>& v) {
  Capture c;
  s.serialize(v, c.callback());
  EXPECT_EQ(c.calls, 1);
  return c;
}

TEST(VectorSerializer, EncodingsOfEachElementType) {
  VectorSerializer s;
  EXPECT_EQ(serialize(s, std::vector<double>{1.0, -2.0}).bytes,
            (Bytes{0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0xC0}));
  EXPECT_EQ(serialize(s, std::vector<int>{1, -1}).bytes, (Bytes{1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(serialize(s, std::vector<std::string>{"ab", "", "c"}).bytes, (Bytes{0x61, 0x62, 0, 0, 0x63, 0}));
  EXPECT_EQ(serialize(s, std::vector<std::string>{""}).bytes, (Bytes{0}));
}

TEST(VectorSerializer, EmptyVectorsGiveANonNullPointerAndCountZero) {
  VectorSerializer s;
  for (const Capture& c : {serialize(s, std::vector<int>{}), serialize(s, std::vector<double>{}),
                           serialize(s, std::vector<std::string>{})}) {
    EXPECT_NE(c.pointer, nullptr);
    EXPECT_TRUE(c.bytes.empty());
  }
}

TEST(VectorSerializer, StringBytesLiveUntilTheNextStringSerialisation) {
  VectorSerializer s;
  const Capture first = serialize(s, std::vector<std::string>{"keep"});
  serialize(s, std::vector<int>{7});
  EXPECT_EQ(Bytes(first.pointer, first.pointer + 5), (Bytes{'k', 'e', 'e', 'p', 0}));
}

TEST(VectorSerializer, RefusesWhatCannotBeReadBackAndPassesCallbackErrors) {
  VectorSerializer s;
  Capture c;
  EXPECT_THROW(s.serialize(std::vector<std::string>{"a", std::string("b\0c", 3)}, c.callback()), std::invalid_argument);
  EXPECT_EQ(c.calls, 0);
  EXPECT_THROW(s.serialize(std::vector<int>{1}, VectorSerializer::Callback{}), std::bad_function_call);
  EXPECT_THROW(s.serialize(std::vector<int>{1}, [](const unsigned char*, int) { throw std::logic_error("callback"); }),
               std::logic_error);
}

TEST(DecodeArray, NumbersFromBlobs) {
  const unsigned char twelve[12] = {1, 0, 0, 0, 2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
  const char* p = reinterpret_cast<const char*>(twelve);
  EXPECT_EQ(utilities::decodeArray<int>(p, 12), (std::vector<int>{1, 2, -1}));
  EXPECT_TRUE(utilities::decodeArray<int>(nullptr, 0).empty());
  EXPECT_TRUE(utilities::decodeArray<double>(nullptr, 0).empty());
  try {
    utilities::decodeArray<double>(p, 12);
    ADD_FAILURE() << "12 bytes decoded as doubles";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Blob length not a multiple of expected-type size.");
  }
  // An unaligned source decodes the same.
  unsigned char shifted[17] = {0xAA, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0xC0};
  EXPECT_EQ(utilities::decodeArray<double>(reinterpret_cast<const char*>(shifted + 1), 16),
            (std::vector<double>{1.0, -2.0}));
}

TEST(DecodeArray, StringsSplitAtEveryNul) {
  using V = std::vector<std::string>;
  const std::pair<std::string, V> cases[] = {
      {std::string("ab", 2), V{"ab"}},
      {std::string("\0", 1), V{""}},
      {std::string("\0\0", 2), V{"", ""}},
      {std::string("ab\0\0", 4), V{"ab", ""}},
      {std::string("ab\0\0c\0", 6), V{"ab", "", "c"}},
      {std::string("\0a", 2), V{"", "a"}},
  };
  for (const auto& [blob, expected] : cases) {
    EXPECT_EQ(utilities::decodeArrayOfStrings(blob.data(), blob.size()), expected);
    EXPECT_EQ(utilities::decodeArray<std::string>(blob.data(), blob.size()), expected);
  }
  EXPECT_TRUE(utilities::decodeArrayOfStrings(nullptr, 0).empty());
}

TEST(VectorBlobs, SerialisedVectorsDecodeToThemselves) {
  VectorSerializer s;
  const std::vector<std::vector<std::string>> stringCases = {{}, {""}, {"", ""}, {"a", "", "b"}, {"x", "yz", ""}};
  for (const auto& v : stringCases) {
    const Bytes b = serialize(s, v).bytes;
    EXPECT_EQ(utilities::decodeArrayOfStrings(reinterpret_cast<const char*>(b.data()), b.size()), v);
  }
  const std::vector<double> d{0.5, -0.0, 1e300};
  const Bytes b = serialize(s, d).bytes;
  EXPECT_EQ(utilities::decodeArray<double>(reinterpret_cast<const char*>(b.data()), b.size()), d);
}

}  // namespace
}  // namespace qarn::io
