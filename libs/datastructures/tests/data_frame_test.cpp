/*
 * Checks a buffer that stores scans one after another in shared x and y storage, with offsets
 * marking where each scan ends. Writing goes in pairs: startWriteScan reserves room and hands out
 * write positions, endWriteScan fixes how much was used. The tests follow this cycle through
 * clearing, reuse, forbidden growth and copying.
 */
#include <datastructures/data_frame.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace qarn::algorithm {
namespace {

using Frame = DataFrame<int, int>;

// Writes one scan with x = base, base+1, ... and y = 10 × x.
void writeScan(Frame& f, std::vector<int> const& xs, std::size_t room) {
  auto [x, y] = f.startWriteScan(room);
  for (std::size_t i = 0; i < xs.size(); ++i) {
    x[i] = xs[i];
    y[i] = 10 * xs[i];
  }
  f.endWriteScan(xs.size());
}

std::vector<int> xsOf(Frame const& f, std::size_t scan) {
  auto [x, y] = f.getScan(scan);
  return {x.begin(), x.end()};
}

TEST(DataFrame, NewBufferHasNoScans) {
  Frame f;
  EXPECT_EQ(f.numScans(), 0u);
  EXPECT_EQ(f.offsets(), std::vector<std::size_t>{0});
  try {
    f.getScan(0);
    ADD_FAILURE() << "no error";
  } catch (std::out_of_range const& e) {
    EXPECT_STREQ(e.what(), "DataFrame::testScanRange(size_t idx): index is out of range");
  }
}

TEST(DataFrame, ScansAreContiguousAndDelimitedByOffsets) {
  Frame f;
  writeScan(f, {1, 2}, 2);
  writeScan(f, {}, 0);
  writeScan(f, {3, 4, 5, 6, 7}, 5);
  EXPECT_EQ(f.numScans(), 3u);
  // There is one offset more than scans. The empty scan repeats the 2, so scan i always spans
  // offsets i to i + 1.
  EXPECT_EQ(f.offsets(), (std::vector<std::size_t>{0, 2, 2, 7}));
  EXPECT_THAT(xsOf(f, 0), testing::ElementsAre(1, 2));
  EXPECT_TRUE(xsOf(f, 1).empty());
  EXPECT_THAT(xsOf(f, 2), testing::ElementsAre(3, 4, 5, 6, 7));
  EXPECT_EQ(f.getScan(2).second[4], 70);
  EXPECT_THROW(f.getScan(3), std::out_of_range);
}

TEST(DataFrame, ShortScanLeavesRoomForTheNext) {
  Frame f;
  writeScan(f, {1, 2, 3, 4}, 10);
  EXPECT_GE(f.valueCapacity(), 10u);
  auto [x, y] = f.startWriteScan(1);
  // Scan 0 reserved 10 but used 4, so the next scan starts right behind its fourth value.
  EXPECT_EQ(x, f.getScan(0).first.data() + 4);
  (void)y;
}

TEST(DataFrame, ReusedBufferDoesNotGrowForTheSameShape) {
  Frame f;
  for (int frame = 0; frame < 3; ++frame) {
    f.clear();
    writeScan(f, {frame, 1, 2}, 3);
    writeScan(f, {5}, 1);
    // Capacities match the first frame exactly: 2 scans and 3 + 1 values.
    EXPECT_EQ(f.scanCapacity(), 2u);
    EXPECT_EQ(f.valueCapacity(), 4u);
    EXPECT_THAT(xsOf(f, 0), testing::ElementsAre(frame, 1, 2));
  }
}

TEST(DataFrame, WithoutGrowthOnlyWhatFitsIsWritten) {
  Frame f;
  writeScan(f, {1, 2, 3}, 3);
  writeScan(f, {4}, 1);
  f.clear();
  f.setGrowthAllowed(false);
  writeScan(f, {9}, 1);
  writeScan(f, {7, 8, 9}, 3);  // exactly fills the value room
  EXPECT_THAT(xsOf(f, 1), testing::ElementsAre(7, 8, 9));
  struct Case {
    char const* name;
    std::vector<std::size_t> scans;  // rooms asked for after clear
  };
  // The capacity is 2 scans and 4 values. Rooms 2 + 3 need 5 values; rooms 1 + 1 + 1 need only 3
  // but a third scan slot.
  Case const cases[] = {{"one value too many", {2, 3}}, {"one scan slot too many", {1, 1, 1}}};
  for (auto const& c : cases) {
    f.clear();
    try {
      for (std::size_t room : c.scans) {
        f.startWriteScan(room);
        f.endWriteScan(room);
      }
      ADD_FAILURE() << c.name;
    } catch (std::runtime_error const& e) {
      EXPECT_STREQ(e.what(), "reallocation of dataframe not allowed") << c.name;
    }
    EXPECT_EQ(f.scanCapacity(), 2u) << c.name;
    EXPECT_EQ(f.valueCapacity(), 4u) << c.name;
  }
}

TEST(DataFrame, EndingAScanBeyondItsRoomIsRefused) {
  Frame f;
  f.startWriteScan(2);
  EXPECT_THROW(f.endWriteScan(3), std::logic_error);
  // The refused call leaves the scan open, so it can still be ended with a valid length.
  f.endWriteScan(2);
  EXPECT_THROW(f.endWriteScan(0), std::logic_error);  // no scan started
  EXPECT_EQ(f.numScans(), 1u);
}

TEST(DataFrame, CopyIsIndependent) {
  Frame f;
  writeScan(f, {1, 2}, 2);
  writeScan(f, {3}, 1);
  Frame const copy = f;
  f.clear();
  writeScan(f, {8, 9}, 2);
  ASSERT_EQ(copy.numScans(), 2u);
  EXPECT_THAT(xsOf(copy, 0), testing::ElementsAre(1, 2));
  EXPECT_THAT(xsOf(copy, 1), testing::ElementsAre(3));
}

}  // namespace
}  // namespace qarn::algorithm
