// The byte cursors of the legacy calibration blob: reads and seeks at and beyond both ends of the
// read cursor (offsets from a damaged blob never read outside it), sub-cursors, the appending
// writer and the little-endian field writers.

#include "calibration_test_support.hpp"
#include "model_test_support.hpp"

#include <calibration-core/legacy/calib_blob_read_access.hpp>
#include <calibration-core/legacy/calib_blob_write_access.hpp>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <numeric>
#include <stdexcept>
#include <vector>

using namespace qarn::vxqlegacy::CALIBRATION;
using qarn::calibration::test::hasStackTrace;
using qarn::calibration::test::messageOf;

namespace {

// Extreme lengths for Read: adding either to a position could overflow, so a bounds check must
// refuse them without forming such a sum.
constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kInt64Min = std::numeric_limits<std::int64_t>::min();

/// 60 bytes 0, 1, 2, ...: every byte names its own position.
std::vector<unsigned char> numberedBytes() {
  // Sixty values fit an unsigned char without wrapping, so no two positions hold the same byte.
  std::vector<unsigned char> bytes(60);
  std::iota(bytes.begin(), bytes.end(), 0);
  return bytes;
}

}  // namespace

// Runs one cursor through a table of seeks and reads, checking after each the result, the offset
// and the bytes delivered. The cursor is shared by all steps, so their order matters: a step
// without a seek starts at the offset the step before it left.
TEST(CalibBlobReadAccess, ReadsAndSeeksAtAndBeyondBothEnds) {
  std::vector<unsigned char> const blob = numberedBytes();
  // Each step: seek (when `seek` is set), then read `length` bytes from a 10-byte cursor over
  // bytes 20..29.
  struct Step {
    char const* name;
    bool seek;
    std::int64_t seekTo;
    std::int64_t length;
    bool ok;
    // A successful read advances the offset by its length; a refused one leaves it where the seek
    // or the previous step put it, even outside the range.
    std::int64_t offsetAfter;
    int firstByte;  // expected first byte read, when ok and length > 0
  };
  // For example, seeking to 4 and reading 3 delivers bytes 24, 25, 26 and leaves offset 7. Three
  // bytes then remain, so a read of 4 is refused at 7 and a read of 3 ends at 10. Reading nothing
  // succeeds at the end (offset 10) but fails at 12 or -1.
  std::vector<Step> const steps{
      {"whole cursor", true, 0, 10, true, 10, 20},
      {"one more at the end", false, 0, 1, false, 10, 0},
      {"nothing at the end", false, 0, 0, true, 10, 0},
      {"back to the fifth byte", true, 4, 3, true, 7, 24},
      {"more than remain", false, 0, 4, false, 7, 0},
      {"exactly what remains", false, 0, 3, true, 10, 27},
      {"past the end", true, 12, 0, false, 12, 0},
      {"past the end, one byte", false, 0, 1, false, 12, 0},
      {"before the begin", true, -1, 1, false, -1, 0},
      {"before the begin, nothing", false, 0, 0, false, -1, 0},
      {"far before the begin", true, std::numeric_limits<std::int32_t>::min(), 5, false, std::numeric_limits<std::int32_t>::min(), 0},
      {"low 32 bits only: 2^32 + 4 is 4", true, (std::int64_t{1} << 32) + 4, 2, true, 6, 24},
      {"low 32 bits as signed: 0xFFFFFFFF is -1", true, 0xFFFFFFFFll, 1, false, -1, 0},
      {"0x80000000 is the most negative", true, 0x80000000ll, 1, false, std::numeric_limits<std::int32_t>::min(), 0},
      {"huge length from inside", true, 5, kInt64Max, false, 5, 0},
      {"negative length", false, 0, -1, false, 5, 0},
      {"most negative length", false, 0, kInt64Min, false, 5, 0},
      {"most positive int32 offset", true, std::numeric_limits<std::int32_t>::max(), 1, false,
       std::numeric_limits<std::int32_t>::max(), 0},
      {"back inside after all that", true, 9, 1, true, 10, 29},
  };
  // The blob has valid bytes on both sides of this window, so a read that strayed outside would
  // deliver recognisable wrong numbers.
  CalibBlobReadAccess cursor(blob.data() + 20, blob.data() + 20, blob.data() + 30);
  EXPECT_EQ(cursor.GetOffsetBeg(), 0);
  for (Step const& s : steps) {
    SCOPED_TRACE(s.name);
    if (s.seek) cursor.SeekFromBeg(s.seekTo);
    std::array<unsigned char, 16> destination;
    // 0xEE is 238, a value none of the sixty numbered bytes has, so an overwritten slot shows.
    destination.fill(0xEE);
    // Only a successful step's length is converted, since the refused ones include negative and
    // huge values; the successful ones are at most 10 and fit the 16-byte destination.
    std::size_t const safeLength = s.ok ? static_cast<std::size_t>(s.length) : 0;
    EXPECT_EQ(cursor.Read(destination.data(), s.length), s.ok);
    EXPECT_EQ(cursor.GetOffsetBeg(), s.offsetAfter);
    for (std::size_t i = 0; i < destination.size(); ++i) {
      if (i < safeLength) {
        EXPECT_EQ(destination[i], s.firstByte + static_cast<int>(i)) << i;
      } else {
        EXPECT_EQ(destination[i], 0xEE) << "untouched beyond what was read: " << i;
      }
    }
  }
}

TEST(CalibBlobReadAccess, CurrentPositionAndSubCursors) {
  std::vector<unsigned char> const blob = numberedBytes();
  CalibBlobReadAccess cursor(blob.data() + 20, blob.data() + 20, blob.data() + 50);
  EXPECT_EQ(cursor.GetOffsetBeg(), 0);
  EXPECT_EQ(cursor.Current(), blob.data() + 20);
  cursor.SeekFromBeg(8);
  EXPECT_EQ(cursor.Current(), blob.data() + 28);
  // The window spans 50 - 20 = 30 bytes, so offset 30 is its end and 31 the first position
  // outside.
  cursor.SeekFromBeg(30);
  EXPECT_EQ(cursor.Current(), blob.data() + 50) << "the end itself is a position";
  cursor.SeekFromBeg(31);
  EXPECT_EQ(cursor.Current(), nullptr) << "outside [begin, end] there is no position to hand out";
  cursor.SeekFromBeg(-3);
  EXPECT_EQ(cursor.Current(), nullptr);

  // A nested reader over an extension block: same begin, starting where the outer cursor stands.
  cursor.SeekFromBeg(10);
  // Offsets count from the begin pointer, not from the starting position, hence 10 at once and
  // byte 20 + 10 = 30 as the first one read.
  CalibBlobReadAccess nested(blob.data() + 20, cursor.Current(), blob.data() + 50);
  EXPECT_EQ(nested.GetOffsetBeg(), 10);
  unsigned char byte = 0;
  ASSERT_TRUE(nested.Read(&byte, 1));
  EXPECT_EQ(byte, 30);

  // An empty blob: only a read of nothing succeeds.
  CalibBlobReadAccess empty(blob.data(), blob.data(), blob.data());
  EXPECT_TRUE(empty.Read(&byte, 0));
  EXPECT_FALSE(empty.Read(&byte, 1));
  // Null pointers form an empty range too and must behave like the empty blob above.
  CalibBlobReadAccess none(nullptr, nullptr, nullptr);
  EXPECT_TRUE(none.Read(&byte, 0));
  EXPECT_FALSE(none.Read(&byte, 1));

  // The current position must lie inside the cursor's range.
  EXPECT_NE(messageOf<std::invalid_argument>([&] { CalibBlobReadAccess(blob.data() + 20, blob.data() + 51, blob.data() + 50); }),
            "<no exception>");
  // One byte before the begin is refused, as one past the end is above.
  EXPECT_NE(messageOf<std::invalid_argument>([&] { CalibBlobReadAccess(blob.data() + 20, blob.data() + 19, blob.data() + 50); }),
            "<no exception>");
}

TEST(CalibBlobWriteAccess, AppendsInTheOrderWrittenAndFieldsAreLittleEndian) {
  // The byte already present shows that the writer appends to the vector instead of replacing its
  // contents.
  std::vector<unsigned char> blob{0xAA};
  CalibBlobWriteAccess writer(blob);
  unsigned char const first[] = {1, 2, 3};
  unsigned char const second[] = {4, 5, 6, 7, 8};
  EXPECT_TRUE(writer.Write(first, 3));
  EXPECT_TRUE(writer.Write(second, 5));
  // A null buffer is accepted when there is nothing to write, while a negative length is refused
  // and adds nothing.
  EXPECT_TRUE(writer.Write(nullptr, 0));
  EXPECT_FALSE(writer.Write(first, -1));
  EXPECT_EQ(blob, (std::vector<unsigned char>{0xAA, 1, 2, 3, 4, 5, 6, 7, 8}));

  // The writer keeps working on the same vector after it is emptied from outside.
  blob.clear();
  WriteLittleEndian(writer, 1.0);
  WriteLittleEndian(writer, std::int32_t{-2});
  WriteLittleEndian(writer, std::int32_t{0x01020304});
  WriteLittleEndian(writer, -0.0);
  // The double 1.0 is 0x3FF0000000000000, so its F0 3F come last; -2 is 0xFFFFFFFE and starts with
  // FE. Of -0.0 only the sign bit is set, which puts 0x80 in the final byte and shows that the
  // sign of zero survives.
  EXPECT_EQ(blob, (std::vector<unsigned char>{0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0xFE, 0xFF, 0xFF, 0xFF, 4, 3, 2, 1, 0, 0, 0, 0, 0, 0, 0,
                                              0x80}));

  try {
    WriteAndThrow(writer, first, -1);
    FAIL() << "a refused write throws";
  } catch (std::runtime_error const& e) {
    EXPECT_STREQ(e.what(), "WriteAndThrow: fileAccess.Write(pBuffer, Bytes) is false: CVXQBaseException::WRITE_NUMBER_OF_BYTES");
    EXPECT_TRUE(hasStackTrace(e));
  }
  // Two doubles and two 32-bit integers make 8 + 4 + 4 + 8 = 24 bytes, so the refused write left
  // nothing behind.
  EXPECT_EQ(blob.size(), 24u);
}
