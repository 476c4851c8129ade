/*
 * Checks magic numbers and version numbers: how they are derived, ordered, printed and streamed,
 * and how they fail. Mismatches are examined by code, full text and, for versions, the read
 * position left behind. The name registry of MagicNumber is shared by the whole process, so
 * entries made in one test remain visible to later ones and the tests use numbers of their own.
 */
#include <qarn/binaryio/binary_failure.hpp>
#include <qarn/binaryio/iheap_binary.hpp>
#include <qarn/binaryio/magic_number.hpp>
#include <qarn/binaryio/oheap_binary.hpp>
#include <qarn/binaryio/version_number.hpp>

#include "test_bytes.hpp"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace qarn::binaryio {
namespace {

using test::Bytes;

// Returns a copy of the failure, so a test can examine code and text together. If nothing was
// thrown, the test is marked failed and a dummy failure lets it run on.
template <class F>
BinaryFailure catchFailure(F&& f) {
  try {
    f();
  } catch (const BinaryFailure& e) {
    return e;
  }
  ADD_FAILURE() << "no BinaryFailure thrown";
  return BinaryFailure("none");
}

TEST(MagicNumber, HashOfNames) {
  // A null name hashes like an empty one, and both give the bare base value.
  const std::pair<const char*, std::uint32_t> cases[] = {
      {"abc", 0xBFA02463u},
      {"", 0xBFA00000u},
      {nullptr, 0xBFA00000u},
  };
  for (const auto& [name, value] : cases) {
    // Streaming a null char pointer is not allowed, hence the replacement text.
    EXPECT_EQ(MagicNumber(name, MagicNumber::NoMapEntryTag{}).value(), value) << (name ? name : "<null>");
  }
  // A std::string name counts only up to its first zero byte.
  EXPECT_EQ(MagicNumber(std::string("abc\0def", 7), MagicNumber::NoMapEntryTag{}).value(), 0xBFA02463u);
  // Long names rotate the accumulator's top bit back into bit 0; bytes above 0x7F count unsigned.
  EXPECT_EQ(MagicNumber("0123456789abcdefghij\xe9", MagicNumber::NoMapEntryTag{}).value(), 0xBFA54525u);
}

TEST(MagicNumber, RegistryLastNameWinsAndUnknownNumbers) {
  // The temporaries die at once, but the names they registered stay; the second replaces the
  // first.
  MagicNumber(5u, "first name");
  MagicNumber(5u, std::string("second name"));
  EXPECT_EQ(MagicNumber::findNameForNum(5u), "second name");
  EXPECT_EQ(MagicNumber::findNameForNum(0x0BADF00Du), "<unknown number>");
  MagicNumber named("magic-test-type");
  EXPECT_EQ(MagicNumber::findNameForNum(named.value()), "magic-test-type");
}

TEST(MagicNumber, RegistryIsSafeUnderConcurrentUse) {
  std::vector<std::thread> threads;
  for (unsigned t = 0; t < 8; ++t) {
    // Thread t registers numbers from 1000 + 1000t upwards, so the ranges do not overlap. The
    // lookups all go to thread 0's range, which mixes reads with that thread's inserts. Their
    // result is ignored because the name may not be there yet.
    threads.emplace_back([t] {
      for (unsigned i = 0; i < 200; ++i) {
        MagicNumber(1000u + t * 1000u + i, "concurrent");
        (void)MagicNumber::findNameForNum(1000u + i);
      }
    });
  }
  // All threads must be done before the lookup below, which asks for the last number of thread 7,
  // 8199.
  for (auto& th : threads) th.join();
  EXPECT_EQ(MagicNumber::findNameForNum(1000u + 7u * 1000u + 199u), "concurrent");
}

TEST(MagicNumber, WriteReadAndMismatchMessage) {
  const MagicNumber expected(0xBFA0CAFEu, "ExpectedType");
  OHeapBinary out;
  out << expected;
  // The number is stored with its lowest byte first.
  EXPECT_EQ(out.contents(), (Bytes{0xFE, 0xCA, 0xA0, 0xBF}));

  IHeapBinary in(out);
  EXPECT_NO_THROW(in >> expect(expected));

  // This number is never registered here, so the message has to fall back to the unknown name.
  const Bytes other = test::le(0x12345678u, 4);
  IHeapBinary wrong(other.data(), other.size());
  const BinaryFailure e = catchFailure([&] { wrong >> expect(expected); });
  EXPECT_EQ(e.code(), make_error_code(errc::unexpected_magic_number));
  EXPECT_STREQ(e.what(),
               "Found 12345678x (<unknown number>) but expected bfa0cafex (ExpectedType): Unexpected magic number");
}

TEST(MagicNumber, ReadFromAdoptsWhenUnsetAndAssertsWhenSet) {
  // Two different numbers in a row: the unset object adopts the first, and its second read must
  // then find that same number again, which 0x22222222 is not.
  const Bytes bytes = test::cat({test::le(0x11111111u, 4), test::le(0x22222222u, 4)});
  IHeapBinary in(bytes.data(), bytes.size());
  MagicNumber unset;
  unset.readFrom(in);
  EXPECT_EQ(unset.value(), 0x11111111u);
  EXPECT_THROW(unset.readFrom(in), BinaryFailure);
}

TEST(VersionNumber, OrderEqualityAndText) {
  const VersionNumber empty;
  const VersionNumber v1_2(1, 2), v1_10(1, 10), v2_0(2, 0);
  // The parts compare as numbers: as text, "1.10" would come before "1.2".
  EXPECT_TRUE(v1_2.isLessThan(v1_10));
  EXPECT_FALSE(v1_10.isLessThan(v1_2));
  EXPECT_TRUE(v1_10.isLessThan(v2_0));
  EXPECT_FALSE(v1_2.isLessThan(v1_2));
  EXPECT_TRUE(empty.isLessThan(v1_2));
  EXPECT_FALSE(v1_2.isLessThan(empty));
  EXPECT_FALSE(empty.isLessThan(empty));
  EXPECT_TRUE(empty.isEqualTo(VersionNumber()));
  EXPECT_FALSE(empty.isEqualTo(v1_2));
  EXPECT_FALSE(v1_2.isEqualTo(empty));
  EXPECT_TRUE(v1_2.isEqualTo(VersionNumber(1, 2)));
  EXPECT_EQ(v1_2.toUInt32(), 65536u + 2u);
  // The largest parts fill all 32 bits without spilling into each other.
  EXPECT_EQ(VersionNumber(65535, 65535).toUInt32(), 0xFFFFFFFFu);
  EXPECT_EQ(v1_2.toString(), "1.2");
  EXPECT_EQ(v1_10.toString(), "1.10");
  EXPECT_EQ(VersionNumber(3, 12).toString(), "3.12");
  EXPECT_EQ(empty.toString(), "");
}

TEST(VersionNumber, EmptyVersionFailsEverywhereWithCode4) {
  const VersionNumber empty;
  OHeapBinary out;
  // The plus sign turns each lambda into a plain function pointer. Lambdas have distinct types,
  // and the list needs a single element type.
  const auto checks = {
      +[](const VersionNumber& v, OHeapBinary& o) { o << v; },
      +[](const VersionNumber& v, OHeapBinary&) { (void)v.toUInt32(); },
      +[](const VersionNumber& v, OHeapBinary&) { (void)v.getMajorNumber(); },
      +[](const VersionNumber& v, OHeapBinary&) { (void)v.getMinorNumber(); },
  };
  for (auto check : checks) {
    const BinaryFailure e = catchFailure([&] { check(empty, out); });
    EXPECT_EQ(e.code(), make_error_code(errc::empty_version_number));
    EXPECT_STREQ(e.what(), "Invalid empty version: Empty version number");
  }
  // The failed write must not have left any bytes behind.
  EXPECT_TRUE(out.contents().empty());

  // These bytes are a readable version 1.0, so the failure comes from the empty expectation alone.
  // Position 0 shows that it is raised before anything is read.
  const Bytes bytes{1, 0, 0, 0};
  IHeapBinary in(bytes.data(), bytes.size());
  const BinaryFailure e = catchFailure([&] { in >> expect(empty); });
  EXPECT_EQ(e.code(), make_error_code(errc::empty_version_number));
  EXPECT_EQ(in.getReadPos(), 0);
}

TEST(VersionNumber, StreamFormAndMismatch) {
  OHeapBinary out;
  // Different bytes in all four places show both orders: major before minor, and the low byte
  // first within each.
  out << VersionNumber(0x0102, 0x0304);
  EXPECT_EQ(out.contents(), (Bytes{0x02, 0x01, 0x04, 0x03}));
  IHeapBinary in(out);
  VersionNumber read;
  in >> read;
  EXPECT_TRUE(read.isEqualTo(VersionNumber(0x0102, 0x0304)));

  const Bytes v1_0{1, 0, 0, 0};
  IHeapBinary in2(v1_0.data(), v1_0.size());
  const BinaryFailure e = catchFailure([&] { in2 >> expect(VersionNumber(2, 0)); });
  EXPECT_EQ(e.code(), make_error_code(errc::unexpected_version_number));
  EXPECT_STREQ(e.what(), "Found V1.0 but expecting V2.0: Unexpected version number");
  // Unlike the empty expectation, a mismatch is found after reading, so the four bytes are
  // consumed.
  EXPECT_EQ(in2.getReadPos(), 4);
}

}  // namespace
}  // namespace qarn::binaryio
