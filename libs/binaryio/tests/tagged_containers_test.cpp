/*
 * Pins down the byte layout of sequences and strings that start with a magic number and a count,
 * by assembling streams by hand, reading them, and comparing written output with the same kind of
 * bytes. Successful reads go through readFrom, which also demands that the whole stream is
 * consumed. Corrupt streams are listed as FailureCase rows and run by expectFailureKeepsTarget,
 * which checks both the error and that the target kept its value. The last test puts a corrupt
 * count behind a compression layer.
 */
#include <qarn/binaryio/binary_failure.hpp>
#include <qarn/binaryio/idecompress_binary.hpp>
#include <qarn/binaryio/iheap_binary.hpp>
#include <qarn/binaryio/manipulators.hpp>
#include <qarn/binaryio/ocompress_binary.hpp>
#include <qarn/binaryio/oheap_binary.hpp>
#include <qarn/binaryio/sequence_io.hpp>
#include <qarn/binaryio/string_io.hpp>

#include "test_bytes.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace qarn::binaryio {
namespace {

using test::Bytes;
using test::cat;
using test::le;

const Bytes kArrayMagic = le(0xBFA00001u, 4);
const Bytes kStringMagic = le(0xBFAB271Du, 4);  // hash of "CString-ASCII"
const Bytes kLegacyMagic = le(0xBFA29610u, 4);  // hash of "std_string_ascii"

/// A record with its own stream form, to exercise sequences of non-primitive elements.
struct Point {
  int x = 0;
  short y = 0;
};
// Reads field by field, so a record takes 6 stream bytes (4 for x, 2 for y) whatever padding the
// struct has in memory.
IBinaryBase& operator>>(IBinaryBase& in, Point& p) { return in >> p.x >> p.y; }

template <class T>
T readFrom(const Bytes& bytes, bool count64 = false) {
  IHeapBinary in(bytes.data(), bytes.size());
  // The count width is a state of the stream, so it has to be set before the value is read.
  if (count64) in >> contSizeAlign64;
  T value{};
  in >> value;
  // Catches a reader that returns the right value but leaves bytes behind, such as a string's
  // terminator.
  EXPECT_TRUE(in.eof());
  return value;
}

TEST(TaggedSequence, ReadsWith32And64BitCounts) {
  // The IEEE 754 bit patterns of 1.0 and -2.0.
  const Bytes twoDoubles = cat({le(0x3FF0000000000000ull, 8), le(0xC000000000000000ull, 8)});
  EXPECT_EQ(readFrom<std::vector<double>>(cat({kArrayMagic, le(2, 4), twoDoubles})), (std::vector<double>{1.0, -2.0}));
  EXPECT_EQ(readFrom<std::vector<double>>(cat({kArrayMagic, le(2, 8), twoDoubles}), true),
            (std::vector<double>{1.0, -2.0}));
  EXPECT_TRUE(readFrom<std::vector<int>>(cat({kArrayMagic, le(0, 4)})).empty());
  EXPECT_EQ(readFrom<std::vector<std::uint8_t>>(cat({kArrayMagic, le(3, 4), {7, 8, 9}})), (Bytes{7, 8, 9}));
  // Bools take one byte each, and any non-zero byte counts as true: the 2 reads as true.
  EXPECT_EQ(readFrom<std::vector<bool>>(cat({kArrayMagic, le(3, 4), {0, 2, 1}})), (std::vector<bool>{false, true, true}));

  const auto points = readFrom<std::vector<Point>>(cat({kArrayMagic, le(2, 4), le(-1, 4), le(2, 2), le(3, 4), le(4, 2)}));
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(points[0].x, -1);
  EXPECT_EQ(points[1].y, 4);

  OHeapBinary out;
  out << std::vector<double>{1.0, -2.0};
  EXPECT_EQ(out.contents(), cat({kArrayMagic, le(2, 4), twoDoubles}));
  out.clear();
  // An empty sequence still writes its magic and count, here 4 + 8 bytes.
  out << contSizeAlign64 << std::vector<float>{};
  EXPECT_EQ(out.contents(), cat({kArrayMagic, le(0, 8)}));
}

TEST(TaggedString, CurrentAndLegacyForms) {
  // The count includes the terminating zero, so "ab" has 3; the legacy form counts 2 and stores no
  // terminator.
  const Bytes current = cat({kStringMagic, le(3, 4), {'a', 'b', 0}});
  const Bytes legacy = cat({kLegacyMagic, le(2, 4), {'a', 'b'}});
  EXPECT_EQ(readFrom<std::string>(current), "ab");
  EXPECT_EQ(readFrom<std::string>(cat({kStringMagic, le(3, 8), {'a', 'b', 0}}), true), "ab");
  EXPECT_EQ(readFrom<std::string>(legacy), "ab");
  EXPECT_EQ(readFrom<std::string>(cat({kStringMagic, le(1, 4), {0}})), "");

  OHeapBinary out;
  out << std::string("ab");
  EXPECT_EQ(out.contents(), current);
  out.clear();
  writeLegacyString(out, "ab");
  EXPECT_EQ(out.contents(), legacy);
}

struct FailureCase {
  const char* name;
  Bytes bytes;
  bool count64;
  const char* text;  // the exception text; nullptr: std::length_error
};

// `original` stays untouched as the reference for the final comparison. An exception of another
// type is not caught here and fails the test.
template <class T>
void expectFailureKeepsTarget(const FailureCase& c, T original) {
  SCOPED_TRACE(c.name);
  IHeapBinary in(c.bytes.data(), c.bytes.size());
  if (c.count64) in >> contSizeAlign64;
  T target = original;
  try {
    in >> target;
    ADD_FAILURE() << "no failure";
  } catch (const BinaryFailure& e) {
    ASSERT_NE(c.text, nullptr) << e.what();
    EXPECT_STREQ(e.what(), c.text);
  } catch (const std::length_error& e) {
    EXPECT_EQ(c.text, nullptr) << e.what();
  }
  EXPECT_EQ(target, original);
}

TEST(TaggedString, FailuresLeaveTheTargetUnchanged) {
  // A length of 0 is an error because even an empty string counts its terminator. With the
  // terminator missing, 3 announced bytes meet 2 present ones, so the size check reports it.
  const FailureCase cases[] = {
      {"legacy with 64-bit counts", cat({kLegacyMagic, le(2, 4), {'a', 'b'}}), true,
       "Incompatible container size alignment: Unspecified stream error"},
      {"sequence magic", cat({kArrayMagic, le(0, 4)}), false,
       "Found bfa00001x (CArray) but expected bfab271dx (CString-ASCII): Unexpected magic number"},
      {"zero length", cat({kStringMagic, le(0, 4)}), false, nullptr},
      {"length beyond the data", cat({kStringMagic, le(0xFFFFFFFFu, 4), {'a', 0}}), false,
       "String of 4294967295 elements of 1 bytes exceeds the 2 bytes left in the stream: Binary position out of "
       "bounds"},
      {"legacy length beyond the data", cat({kLegacyMagic, le(3, 4), {'a', 'b'}}), false,
       "String of 3 elements of 1 bytes exceeds the 2 bytes left in the stream: Binary position out of bounds"},
      {"missing terminator", cat({kStringMagic, le(3, 4), {'a', 'b'}}), false,
       "String of 3 elements of 1 bytes exceeds the 2 bytes left in the stream: Binary position out of bounds"},
  };
  // The type is given explicitly, since "kept" alone would deduce a character pointer.
  for (const auto& c : cases) expectFailureKeepsTarget<std::string>(c, "kept");
}

TEST(TaggedSequence, CorruptCountsFailBeforeAllocating) {
  // The byte size must not wrap: 0x40000000 elements of 8 bytes are 2^33, which is 0 in 32 bits.
  const FailureCase cases[] = {
      {"count beyond the data", cat({kArrayMagic, le(0x40000000u, 4), le(1, 8)}), false,
       "Sequence of 1073741824 elements of 8 bytes exceeds the 8 bytes left in the stream: Binary position out of "
       "bounds"},
      {"huge 64-bit count", cat({kArrayMagic, le(0x0FFFFFFFFFFFFFFFull, 8)}), true,
       "Sequence of 1152921504606846975 elements of 8 bytes exceeds the 0 bytes left in the stream: Binary "
       "position out of bounds"},
      {"count beyond a vector", cat({kArrayMagic, le(~0ull, 8)}), true, nullptr},
      {"string magic", cat({kStringMagic, le(1, 4), {0}}), false,
       "Found bfab271dx (CString-ASCII) but expected bfa00001x (CArray): Unexpected magic number"},
  };
  for (const auto& c : cases) expectFailureKeepsTarget<std::vector<double>>(c, {4.0});
  // One complete 6-byte record follows a count of 4294967295.
  const Bytes records = cat({kArrayMagic, le(0xFFFFFFFFu, 4), le(1, 4), le(2, 2)});
  IHeapBinary in(records.data(), records.size());
  std::vector<Point> points;
  EXPECT_THROW(in >> points, BinaryFailure);
}

TEST(TaggedSequence, CorruptCountOnAStreamOfUnknownSizeFailsWhenTheDataEnds) {
  // Through a decompressing stream the size is not known in advance: memory must grow only with the
  // data actually read, and the short data fails as a read past the end.
  OHeapBinary packed;
  {
    // The block destroys the compressor before `packed` is read, so anything it writes on
    // destruction is included.
    OCompressBinary z(packed);
    z << magic::arrayID() << 0xFFFFFFFFu << 1.0 << 2.0;
    // With these 10 bytes, 26 follow the count: enough for three doubles and 2 bytes of a fourth.
    const Bytes current = cat({kStringMagic, le(0xFFFFFFFFu, 4), {'a', 0}});
    z.write(current.data(), current.size());
  }
  IHeapBinary source(packed);
  IDecompressBinary z(source);
  std::vector<double> values{4.0};
  EXPECT_THROW(z >> values, BinaryFailure);
  // Elements read before the failure must not show up in the target.
  EXPECT_EQ(values, std::vector<double>{4.0});
}

}  // namespace
}  // namespace qarn::binaryio
