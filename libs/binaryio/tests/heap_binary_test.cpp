/*
 * Pins down how the in-memory streams move their positions and change their contents. The output
 * tests cover overwriting, growing, seeking and resizing; the input tests contrast strict reads
 * with partial ones and check what a view takes over from its source. After a failed call the
 * position is compared as well, since failures must not move it.
 */
#include <qarn/binaryio/binary_failure.hpp>
#include <qarn/binaryio/iheap_binary.hpp>
#include <qarn/binaryio/oheap_binary.hpp>

#include "test_bytes.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace qarn::binaryio {
namespace {

using test::Bytes;

const BinaryBase::byte_type kFive[] = {1, 2, 3, 4, 5};

TEST(OHeapBinary, WritesOverwriteAndGrowAtThePosition) {
  // A stream built from bytes starts at their end, so the first write appends.
  OHeapBinary out(kFive, 3);
  EXPECT_EQ(out.getWritePos(), 3);
  out.write("\x09\x09", 2);
  EXPECT_EQ(out.contents(), (Bytes{1, 2, 3, 9, 9}));
  EXPECT_EQ(out.getWritePos(), 5);

  out.setWritePos(origin::begin, 0);
  out.write("\x07", 1);
  EXPECT_EQ(out.contents(), (Bytes{7, 2, 3, 9, 9}));
  EXPECT_EQ(out.getWritePos(), 1);

  // Starting on the last of five bytes, three new ones overwrite one and add two, giving a range
  // of 7.
  out.setWritePos(origin::begin, 4);
  out.write("\x0A\x0B\x0C", 3);
  EXPECT_EQ(out.contents(), (Bytes{7, 2, 3, 9, 10, 11, 12}));
  EXPECT_EQ(out.getWriteRange(), 7);
  EXPECT_EQ(out.getWritePos(), 7);

  // A null pointer is fine as long as the count is 0.
  out.write(nullptr, 0);
  EXPECT_EQ(out.getWriteRange(), 7);

  // Appending the stream's own bytes, which growing the content moves elsewhere.
  OHeapBinary self(kFive, 5);
  self.append(self.contents().data(), 5);
  EXPECT_EQ(self.contents(), (Bytes{1, 2, 3, 4, 5, 1, 2, 3, 4, 5}));
}

struct SeekCase {
  origin_type from;
  pos_type start;
  pos_type offset;
  pos_type expected;  // -1: fails and the position stays at `start`
};

TEST(OHeapBinary, SeekWithinBoundsOnly) {
  // Offsets from the end are subtracted, so from size 5 an offset of 5 lands on 0 and -1 on 6,
  // which is out of bounds. The two numeric limits make the sum 2 + max and the difference 5 - min
  // overflow; both must fail instead of wrapping into the valid range.
  const SeekCase cases[] = {
      {origin::end, 5, 0, 5},
      {origin::end, 2, 5, 0},
      {origin::end, 2, -1, -1},
      {origin::end, 2, 6, -1},
      {origin::current, 0, -1, -1},
      {origin::current, 2, 3, 5},
      {origin::current, 2, std::numeric_limits<pos_type>::max(), -1},
      {origin::end, 2, std::numeric_limits<pos_type>::min(), -1},
      {origin::begin, 2, 6, -1},
      {origin::begin, 2, 5, 5},
  };
  for (const auto& c : cases) {
    OHeapBinary out(kFive, 5);
    // Each case gets a new stream and a known start, so one seek cannot influence the next.
    out.setWritePos(origin::begin, c.start);
    if (c.expected < 0) {
      try {
        out.setWritePos(c.from, c.offset);
        ADD_FAILURE() << "no failure for origin " << c.from << " offset " << c.offset;
      } catch (const BinaryFailure& e) {
        EXPECT_STREQ(e.what(), "Write position: Binary position out of bounds");
      }
      // The rejected seek must leave the position where it was.
      EXPECT_EQ(out.getWritePos(), c.start);
    } else {
      out.setWritePos(c.from, c.offset);
      EXPECT_EQ(out.getWritePos(), c.expected) << "origin " << c.from << " offset " << c.offset;
    }
  }
  OHeapBinary out(kFive, 5);
  out.setWritePos(static_cast<origin_type>(7), 1);  // an unknown origin leaves the position alone
  EXPECT_EQ(out.getWritePos(), 5);
}

TEST(OHeapBinary, ResizeClearAssignAndCompare) {
  OHeapBinary out(kFive, 5);
  // Shrinking pulls the position back from 5 to the new end at 2. Growing again fills with zeros,
  // not the old bytes, and leaves the position at 2.
  out.resize(2);
  EXPECT_EQ(out.contents(), (Bytes{1, 2}));
  EXPECT_EQ(out.getWritePos(), 2);
  out.resize(5);
  EXPECT_EQ(out.contents(), (Bytes{1, 2, 0, 0, 0}));
  EXPECT_EQ(out.getWritePos(), 2);

  OHeapBinary other(kFive, 2);
  other.resize(5);
  // Moves this position to 0 while the other stays at 2, which shows that the comparison looks at
  // contents alone.
  other.setWritePos(origin::begin, 0);
  EXPECT_TRUE(equalContents(out, other));

  out.assign(out.contents().data(), 1);  // the own content: nothing changes
  EXPECT_EQ(out.contents().size(), 5u);
  out.assign(kFive + 3, 2);
  EXPECT_EQ(out.contents(), (Bytes{4, 5}));
  EXPECT_EQ(out.getWritePos(), 2);

  OHeapBinary const& itself = out;  // self-assignment, through a reference that compilers do not flag
  out = itself;
  EXPECT_EQ(out.contents(), (Bytes{4, 5}));
  out.clear();
  EXPECT_TRUE(out.contents().empty());
  EXPECT_EQ(out.getWritePos(), 0);
  EXPECT_FALSE(equalContents(out, other));
}

TEST(IHeapBinary, ReadsTriesAndIgnoresWithinTheView) {
  const Bytes ten{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  IHeapBinary in(ten.data(), ten.size());
  // Two bytes remain from here. A strict read of 4 fails without moving, whereas tryRead hands
  // over the two and reaches the end.
  in.setReadPos(origin::begin, 8);
  std::uint8_t buf[4] = {};
  try {
    in.read(buf, 4);
    ADD_FAILURE() << "read past the end did not fail";
  } catch (const BinaryFailure& e) {
    EXPECT_EQ(e.code(), make_error_code(errc::position_out_of_bounds));
    EXPECT_STREQ(e.what(),
                 "Trying to read 4 bytes from buffer of size 10 at offset 8: Binary position out of bounds");
  }
  EXPECT_EQ(in.getReadPos(), 8);
  EXPECT_EQ(in.tryRead(buf, 4), 2u);
  EXPECT_EQ(buf[0], 8);
  EXPECT_EQ(buf[1], 9);
  EXPECT_TRUE(in.eof());

  in.setReadPos(origin::begin, 3);
  in.ignore(2);
  EXPECT_EQ(in.getReadPos(), 5);
  // Skipping past the end stops at 10 instead of failing.
  in.ignore(100);
  EXPECT_EQ(in.getReadPos(), 10);
  // Ten back from the end of ten bytes is position 0, so the ignore() without a count has the
  // whole view to skip.
  in.setReadPos(origin::end, 10);
  in.ignore();
  EXPECT_TRUE(in.eof());
  in.setReadPos(origin::begin, 0);
  EXPECT_THROW(in.setReadPos(origin::current, -1), BinaryFailure);
  EXPECT_EQ(in.getReadPos(), 0);
  // A count so large that position + count wraps must still fail, not read.
  in.setReadPos(origin::begin, 1);
  EXPECT_THROW(in.read(buf, std::numeric_limits<BinaryBase::size_type>::max()), BinaryFailure);
}

TEST(IHeapBinary, ViewsOfOutputStreamsAndEmptyInput) {
  OHeapBinary empty;
  IHeapBinary in(empty);
  EXPECT_TRUE(in.eof());
  std::uint8_t b = 0;
  EXPECT_EQ(in.tryRead(&b, 1), 0u);
  EXPECT_THROW(in.read(&b, 1), BinaryFailure);

  OHeapBinary out(kFive, 5);
  out.setWritePos(origin::begin, 1);  // the view covers the content, not the write position
  // Assigning a new source restarts reading at 0, even though the writer stands at 1.
  in.assign(out);
  EXPECT_EQ(in.getReadRange(), 5);
  EXPECT_EQ(in.getReadPos(), 0);
  in.ignore(3);
  // The copy inherits read position 3, so its next byte is the fourth one, 4.
  IHeapBinary copy(in);
  EXPECT_EQ(copy.getReadPos(), 3);
  copy.read(&b, 1);
  EXPECT_EQ(b, 4);
}

}  // namespace
}  // namespace qarn::binaryio
