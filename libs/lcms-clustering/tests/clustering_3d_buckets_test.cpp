// The point grid of the 3D clustering (cell counts, clamped cell indices, the visiting order),
// the bucketed input (point order, the order checks and the frames released before a failure)
// and the input and result fingerprints against the hash formula worked out here.
#include "recording_callback.hpp"

#include <clustering-testdata/frame_table_builder.hpp>
#include <lcms-clustering/detail/tims_clustering_3d/bucket_container.hpp>
#include <lcms-clustering/detail/tims_clustering_3d/hashes.hpp>
#include <lcms-clustering/tims_clustering_result.hpp>


#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace qarn::algorithm::timsclustering {
namespace {

using qarn::testdata::FrameTable;
using qarn::testdata::FrameTableBuilder;

// The counts in the table match max / size + 1.1 cut down to a whole number: 3.89 gives 4.99, so 4
// cells, and 3.95 gives 5.05, so 5. A quotient up to 0.1 below a whole number thus already gets
// the next cell, and a maximum of 0 still gets one.
TEST(BucketGrid, CellCountsFollowTheOnePointOneRule) {
  struct Case {
    double max, size;
    std::uint64_t cells;
  };
  for (Case const& c : {Case{0, 1, 1}, Case{3.85, 1, 4}, Case{3.95, 1, 5}, Case{3.89, 1, 4}, Case{1700, 0.05, 34001},
                        Case{1.45, 1e6, 1}, Case{2.0, 0.5, 5}}) {
    SCOPED_TRACE(c.max);
    EXPECT_EQ(BucketGrid::cellCount(c.max, c.size), c.cells);
  }
  // Three maxima come first, then three cell sizes, each in the order rt, mobility, m/z. With one
  // mobility cell, a step of one rt cell skips just the 34001 m/z cells.
  BucketGrid const g(10, 1.45, 1700, 1e6, 1e6, 0.05);
  EXPECT_EQ(g.numRt, 1u);
  EXPECT_EQ(g.numMob, 1u);
  EXPECT_EQ(g.numMz, 34001u);
  EXPECT_EQ(g.strideRt, 34001u);
  EXPECT_EQ(g.numBuckets, 34001u);
  EXPECT_FALSE(g.keysOverflow);
  // Each dimension has about 1e11 cells here, so the product of about 1e33 cannot fit a 64-bit
  // key; the grid reports this by its flag and does not throw.
  EXPECT_TRUE(BucketGrid(1e6, 1e6, 1e6, 1e-5, 1e-5, 1e-5).keysOverflow);
}

TEST(BucketGrid, CellIndicesAreClampedToTheGrid) {
  BucketGrid const g(3.95, 9, 9, 1, 1, 1);  // 5 x 10 x 10 cells
  struct Case {
    double v;
    std::uint64_t cell;
  };
  // The index is the plain quotient cut down, without the 1.1 of the count: 3.95 falls in cell 3
  // although cell 4 exists, and 4.5 reaches cell 4. The range has to be limited before the
  // conversion, because converting 1e30 or NaN to an integer is undefined in C++.
  for (Case const& c : {Case{-3, 0}, Case{-0.0, 0}, Case{0.99, 0}, Case{1.0, 1}, Case{3.95, 3}, Case{4.5, 4},
                        Case{1e30, 4}, Case{std::numeric_limits<double>::quiet_NaN(), 0}}) {
    SCOPED_TRACE(c.v);
    EXPECT_EQ(g.rtCell(c.v), c.cell);
  }
  // The rectangle lists a low and a high bound per dimension, and both limits it yields are
  // inclusive cells: mobility 2.5 to 3.5 covers cells 2 and 3, while rt -1 to 100 is cut to the
  // whole range 0 to 4.
  BucketLimits const l = g.getBucketLimits(Rect3D{-1.f, 100.f, 2.5f, 3.5f, -7.0, 0.5});
  EXPECT_EQ(l.rtFirst, 0u);
  EXPECT_EQ(l.rtLast, 4u);
  EXPECT_EQ(l.mobFirst, 2u);
  EXPECT_EQ(l.mobLast, 3u);
  EXPECT_EQ(l.mzFirst, 0u);
  EXPECT_EQ(l.mzLast, 0u);
}

TEST(BucketGrid, FillVisitsRtOutermostAndMzInnermost) {
  BucketGrid const g(2, 2, 2, 1, 1, 1);  // 3 x 3 x 3 cells
  std::unordered_map<unsigned long, std::vector<int>, IdHash> map;
  std::vector<std::uint64_t> order;
  // Inclusive pairs: rt 1 to 2, mobility 0 to 1, m/z 1 to 2. A key is rt * 9 + mobility * 3 + m/z,
  // so the first is 1 * 9 + 0 * 3 + 1 = 10 and the last 2 * 9 + 1 * 3 + 2 = 23.
  BucketLimits const l{1, 2, 0, 1, 1, 2};
  g.forEachKey(l, [&](std::uint64_t k) { order.push_back(k); });
  EXPECT_THAT(order, ::testing::ElementsAre(10, 11, 13, 14, 19, 20, 22, 23));
  g.fill(l, map, 7);
  // A second fill over the same cells appends to the lists already there, so the number of keys
  // stays 8 and each list holds its values in the order of the calls.
  g.fill(l, map, 8);
  EXPECT_EQ(map.size(), 8u);
  EXPECT_THAT(map[23], ::testing::ElementsAre(7, 8));
  // A first cell above the last one means an empty range: no key is visited and no empty list is
  // created.
  g.fill(BucketLimits{2, 1, 0, 0, 0, 0}, map, 9);  // empty rt range
  EXPECT_EQ(map.size(), 8u);
}

using clustering_test::RecordingCallback;

TEST(BucketContainer, PointsKeepFrameScanAndPeakOrderInsideABucket) {
  // Scans are read from the last (lowest mobility) to the first, so mobility grows inside a frame.
  FrameTable const in = FrameTableBuilder()
                            .frame(5, 1.0f)
                            .scan(1.2f).peak(500.01, 1).peak(500.02, 2)
                            .scan(1.1f).peak(500.00, 3).peak(700.0, 4)
                            .scan(1.1f)  // a scan without peaks
                            .frame(6, 1.0f)
                            .scan(0.9f).peak(500.03, 5)
                            .frame(7, 2.5f)
                            .scan(1.0f).peak(500.00, 6).peak(500.00, 7)
                            .build();
  RecordingCallback cb;
  // Cell sizes of 1e6 leave one rt and one mobility cell, so the key equals the m/z cell: 500.00
  // to 500.03 over 0.05 give 10000, and 700 gives 14000. The null pointer is cast so that it has
  // the table's pointer type.
  BucketContainer const c(in, static_cast<FrameTable*>(nullptr), ProgressReporter{&cb, 0.0, 0.08}, 1e6, 1e6, 0.05);
  EXPECT_DOUBLE_EQ(c.maxRt, 2.5);
  EXPECT_DOUBLE_EQ(c.maxMob, static_cast<double>(1.2f));
  EXPECT_DOUBLE_EQ(c.maxMz, 700.0);
  EXPECT_EQ(c.numPoints, 7u);
  ASSERT_EQ(c.buckets.size(), 2u);
  EXPECT_EQ(c.buckets[0].key, 10000u);
  EXPECT_EQ(c.buckets[1].key, 14000u);
  EXPECT_EQ(c.bucketIndex.at(14000), 1u);
  std::vector<float> intensities;
  for (Point3D const& p : c.buckets[0].points) {
    intensities.push_back(p.intensity);
    // lowest() is the most negative float; min() would be the smallest positive normal one.
    EXPECT_EQ(p.maxVal, std::numeric_limits<float>::lowest());
  }
  // Frame 5 is read from its last scan: the empty one, then 1.1 with intensity 3 (its 4 goes to
  // the other bucket), then 1.2 with 1 and 2. Frames 6 and 7 follow with 5, 6 and 7.
  EXPECT_THAT(intensities, ::testing::ElementsAre(3, 1, 2, 5, 6, 7));
  EXPECT_TRUE(c.buckets[0].aggregateIds.empty());
  // The point lists hold no spare capacity.
  EXPECT_EQ(c.buckets[0].points.capacity(), c.buckets[0].points.size());
  EXPECT_THAT(cb.fractions, ::testing::ElementsAre(0.0));
  EXPECT_EQ(in.size(), 3u);  // not consumed without inPtr
}

TEST(BucketContainer, AnEmptyTableGivesOneCellPerDimensionAndNoBuckets) {
  FrameTable const in;
  // With no points the maxima stay 0, which still counts as one cell per dimension. The bucket
  // list remains empty because it holds occupied cells only, not the cells of the grid.
  BucketContainer const c(in, static_cast<FrameTable*>(nullptr), ProgressReporter{}, 1e6, 1e6, 0.05);
  EXPECT_EQ(c.maxRt, 0);
  EXPECT_EQ(c.maxMob, 0);
  EXPECT_EQ(c.maxMz, 0);
  EXPECT_EQ(c.grid.numBuckets, 1u);
  EXPECT_TRUE(c.buckets.empty());
  // The hash starts from 0 and nothing is combined into it for an empty table.
  EXPECT_EQ(inputHash(in), 0u);
}

std::size_t scansLeft(FrameTable const& t, std::size_t frame) {
  // The Frame column holds one nested scan table per row, so a released frame shows up as size 0
  // while its row is still there.
  return t.getColumn<tags::Frame>()[frame].size();
}

TEST(BucketContainer, OrderErrorsNameTheirCauseAndReleaseOnlyTheFramesDone) {
  struct Case {
    char const* name;
    FrameTable table;
    std::string message;
    std::size_t released;  // frames emptied before the failure
  };
  std::vector<Case> cases;
  // The first frame is in order and is released. In the second, m/z falls from 2 to 1.5, so that
  // frame must keep its scans.
  cases.push_back({"mz", FrameTableBuilder().frame().scan(1).peak(1, 1).frame().scan(1).peak(2, 1).peak(1.5, 1).build(),
                   "wrong mz order", 1});
  // Scans are read backwards, so mobility has to fall, or stay equal, in table order. Here the
  // reader meets 1.2 and then 1.1 in the only frame, and nothing has been released by then.
  cases.push_back({"mobility rising",
                   FrameTableBuilder().frame().scan(1).peak(1, 1).scan(1.1f).peak(1, 1).scan(1.2f).peak(1, 1).build(),
                   "wrong mobility order", 0});
  // The message numbers frames by their position from 0 and gives IndexRT separately: positions 1
  // and 2 carry IndexRT 6 and 7. The two frames before the offending one are already released.
  cases.push_back({"rt", FrameTableBuilder().frame(5, 10).scan(1).peak(1, 1).frame(6, 12).scan(1).peak(1, 1).frame(7, 11)
                             .scan(1).peak(1, 1).build(),
                   "wrong rt order: frame 1: IndexRT = 6, RT = 12, frame 2: IndexRT = 7, RT = 11", 2});
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::size_t const frames = c.table.size();
    try {
      // Passing the address of the input itself asks for it to be consumed while it is read.
      BucketContainer const b(c.table, &c.table, ProgressReporter{}, 1e6, 1e6, 0.05);
      ADD_FAILURE() << "accepted";
    } catch (std::logic_error const& e) {
      EXPECT_EQ(e.what(), c.message);
    }
    ASSERT_EQ(c.table.size(), frames);
    // Compares two truth values, so it fails both when a finished frame kept its scans and when an
    // unfinished one lost them.
    for (std::size_t i = 0; i < frames; ++i) EXPECT_EQ(scansLeft(c.table, i) == 0, i < c.released) << "frame " << i;
  }
  FrameTable a = FrameTableBuilder().frame().scan(1).peak(1, 1).build();
  FrameTable other = a;
  // The consuming pointer must refer to the very table being read. An equal copy is refused, and
  // it keeps its scan.
  EXPECT_THROW(BucketContainer(a, &other, ProgressReporter{}, 1, 1, 1), std::logic_error);
  EXPECT_EQ(scansLeft(other, 0), 1u);
}

TEST(BucketContainer, EqualNeighboursPassAndAConsumedInputEndsEmpty) {
  // Neighbours repeat m/z 5, mobility 1 and rt 3, which shows that all three order checks accept
  // equality.
  FrameTable in = FrameTableBuilder()
                      .frame(1, 3).scan(1).peak(5, 1).peak(5, 2).scan(1).peak(5, 3)
                      .frame(2, 3).scan(1).peak(5, 4)
                      .build();
  BucketContainer const c(in, &in, ProgressReporter{}, 1e6, 1e6, 0.05);
  EXPECT_EQ(in.size(), 0u);
  // The column's memory is given back too, not just its rows cleared.
  EXPECT_EQ(in.getColumn<tags::RT>().capacity(), 0u);
  ASSERT_EQ(c.buckets.size(), 1u);
  EXPECT_EQ(c.buckets[0].points.size(), 4u);
}

/// The combination step, written out from its seven steps.
void mix(std::uint64_t& h, std::uint64_t value) {
  std::uint64_t const m = 0xc6a4a7935bd1e995ULL;
  // The value is scrambled on its own before it enters h, with unsigned arithmetic wrapping modulo
  // 2^64. As h is multiplied after each value, the result depends on the order of the calls.
  std::uint64_t k = value * m;
  k ^= k >> 47;
  k *= m;
  h ^= k;
  h *= m;
  h += 0xe6546b64ULL;
}
// Both zeros compare equal to 0 and so give 0. The 32-bit pattern is widened with zero bits, so
// the same number gives different results as float and as double; callers must pass the type that
// the column stores.
std::uint64_t bits(float f) { return f == 0 ? 0 : std::bit_cast<std::uint32_t>(f); }
std::uint64_t bits(double d) { return d == 0 ? 0 : std::bit_cast<std::uint64_t>(d); }

TEST(Clustering3DHashes, InputHashFollowsTheFormula) {
  // The frame has no scans, so its retention time 0 is the sole value: k is 0, h stays 0 through
  // the multiplication, and just the final constant remains.
  FrameTable const zero = FrameTableBuilder().frame(1, 0).build();
  EXPECT_EQ(inputHash(zero), 0xe6546b64ULL);  // one combination of 0 into 0

  FrameTable const in = FrameTableBuilder()
                            .frame(1, 1.5f).scan(1.25f).peak(500.5, 10).peak(501.0, -0.0f).scan(1.0f)
                            .frame(2, 1.75f).scan(0.5f).peak(300.25, 3)
                            .build();
  // Values enter as the rt of a frame, then for each scan its mobility followed by m/z and
  // intensity per peak. Scans go in table order here, 1.25 before 1.0, unlike the backward reading
  // of the buckets.
  std::uint64_t h = 0;
  mix(h, bits(1.5f));
  mix(h, bits(1.25f));
  mix(h, bits(500.5));
  mix(h, bits(10.0f));
  mix(h, bits(501.0));
  mix(h, 0);
  // The scan without peaks adds its mobility and nothing else. That single step is what the table
  // without this scan lacks below.
  mix(h, bits(1.0f));
  mix(h, bits(1.75f));
  mix(h, bits(0.5f));
  mix(h, bits(300.25));
  mix(h, bits(3.0f));
  EXPECT_EQ(inputHash(in), h);

  // IndexRT does not enter, and -0 hashes like +0; a scan without peaks still counts.
  FrameTable const renumbered = FrameTableBuilder()
                                    .frame(8, 1.5f).scan(1.25f).peak(500.5, 10).peak(501.0, 0.0f).scan(1.0f)
                                    .frame(9, 1.75f).scan(0.5f).peak(300.25, 3)
                                    .build();
  EXPECT_EQ(inputHash(renumbered), h);
  FrameTable const noEmptyScan = FrameTableBuilder()
                                     .frame(1, 1.5f).scan(1.25f).peak(500.5, 10).peak(501.0, 0.0f)
                                     .frame(2, 1.75f).scan(0.5f).peak(300.25, 3)
                                     .build();
  EXPECT_NE(inputHash(noEmptyScan), h);
}

TEST(Clustering3DHashes, ResultHashTakesPeaksAsMzRtMobilityIntensity) {
  TimsClusteringResultType out;
  EXPECT_EQ(resultHash(out), 0u);
  // The peak constructor takes m/z, mobility, rt, intensity, whereas the hash takes rt before
  // mobility. Hence 1.25f stands before 12.5f here but after it in the steps below.
  out.push_back(TimsClusteringResultType::row_type(
      3, -1, 500.5, 12.5, 1.25, 80.0,
      ClusterPeakType(std::vector<double>{500.5}, std::vector<float>{1.25f}, std::vector<float>{12.5f},
                      std::vector<float>{80.0f})));
  std::uint64_t h = 0;
  mix(h, 3);
  // Converting -1 to unsigned gives all 64 bits set.
  mix(h, static_cast<std::uint64_t>(-1));
  mix(h, bits(500.5));
  // The row's own values are doubles, while rt, mobility and intensity of its peaks are floats.
  // The literal suffixes matter: 12.5 and 12.5f have different bit patterns.
  mix(h, bits(12.5));
  mix(h, bits(1.25));
  mix(h, bits(80.0));
  mix(h, bits(500.5));
  mix(h, bits(12.5f));
  mix(h, bits(1.25f));
  mix(h, bits(80.0f));
  EXPECT_EQ(resultHash(out), h);
}

}  // namespace
}  // namespace qarn::algorithm::timsclustering
