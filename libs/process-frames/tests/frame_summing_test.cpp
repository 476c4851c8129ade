/*
 * Tests summing several frames into one and projecting a frame onto a single profile. For the sum,
 * frames are added as peaks, merge() combines peaks of equal scan and index, and getAsAFrame()
 * writes the result back as a frame. Both paths clamp sums at the largest int, and both can be
 * given a fixed capacity that they must not exceed.
 */
#include <datastructures/data_frame.hpp>
#include <process-frames/full_profile_projector.hpp>
#include <process-frames/raw_peak.hpp>
#include <process-frames/triple_based_accumulator.hpp>

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using qarn::algorithm::checkCapacity;
using qarn::algorithm::DataFrame;
using qarn::algorithm::FullProfileProjector;
using qarn::algorithm::getAsAFrame;
using Peak = qarn::algorithm::RawPeak<int, int>;
using Accumulator = qarn::algorithm::TripleBasedAccumulator<Peak>;
using Frame = DataFrame<int, int>;
using Scan = std::vector<std::pair<int, int>>;
constexpr qarn::algorithm::tbmc_detail::sequential_execution_policy sequential;

Frame frameOf(std::vector<Scan> const& scans) {
  Frame f;
  for (Scan const& scan : scans) {
    auto const [x, y] = f.startWriteScan(scan.size());
    for (std::size_t k = 0; k < scan.size(); ++k) {
      x[k] = scan[k].first;
      y[k] = scan[k].second;
    }
    f.endWriteScan(scan.size());
  }
  return f;
}

// The reverse of frameOf(), so that results can be compared as plain lists, empty scans included.
std::vector<Scan> scansOf(Frame const& f) {
  std::vector<Scan> scans;
  for (std::size_t s = 0; s < f.numScans(); ++s) {
    auto const [x, y] = f.getScan(s);
    Scan scan;
    for (std::size_t k = 0; k < x.size(); ++k) scan.emplace_back(x[k], y[k]);
    scans.push_back(scan);
  }
  return scans;
}

// Catches only E. An exception of another type leaves the function and fails the test, so a
// matching text also confirms the exception type.
template <class E, class F>
std::string messageOf(F f) {
  try {
    f();
  } catch (E const& e) {
    return e.what();
  }
  return "no exception";
}

/// Adds the frames, merges and writes the sum out as a frame.
std::vector<Scan> summed(std::vector<std::vector<Scan>> const& frames) {
  Accumulator acc;
  for (auto const& f : frames) acc.addFrame(frameOf(f));
  acc.merge(sequential);
  Frame out;
  // merged() tells the writer whether the peaks are already in order, so merge() has to run before
  // this call.
  getAsAFrame(sequential, out, acc.peaks(), 0, acc.merged());
  return scansOf(out);
}

TEST(FrameSumming, EqualScanAndIndexMergeWhileOtherScansStayApart) {
  // Frame A: index 100 in scans 0 and 1; frame B: index 100 in scan 0 again, 50 and 200 in scan 1.
  std::vector<Scan> const a = {{{100, 5}, {300, 1}}, {{100, 7}}};
  std::vector<Scan> const b = {{{100, 2}}, {{200, 4}, {50, 3}}};
  // Index 100 in scan 0 gives 5 + 2 = 7, while the same index in scan 1 keeps its own 7. The
  // unsorted 200 and 50 of frame b come out in ascending order.
  EXPECT_EQ(summed({a, b}), (std::vector<Scan>{{{100, 7}, {300, 1}}, {{50, 3}, {100, 7}, {200, 4}}}));
  // One frame alone: only sorted, nothing lost; three frames sum three times.
  EXPECT_EQ(summed({b}), (std::vector<Scan>{{{100, 2}}, {{50, 3}, {200, 4}}}));
  EXPECT_EQ(summed({a, a, a}), (std::vector<Scan>{{{100, 15}, {300, 3}}, {{100, 21}}}));
}

TEST(FrameSumming, SumsBeyondTheIntRangeSaturate) {
  std::vector<Scan> const big = {{{10, INT_MAX - 5}, {20, 1}}};
  std::vector<Scan> const small = {{{10, 100}, {20, 2}}};
  // INT_MAX - 5 + 100 would pass the limit by 95 and is held at INT_MAX. Index 20 still sums
  // normally, 1 + 2 = 3.
  EXPECT_EQ(summed({big, small}), (std::vector<Scan>{{{10, INT_MAX}, {20, 3}}}));
  EXPECT_EQ(summed({big, big, big}), (std::vector<Scan>{{{10, INT_MAX}, {20, 3}}}));
}

TEST(FrameSumming, FramesOfOneCycleNeedEqualScanCounts) {
  Accumulator acc;
  // Scans without points count as well; the comparison is about the number of scans, not of peaks.
  acc.addFrame(frameOf(std::vector<Scan>(10)));
  EXPECT_EQ(messageOf<std::runtime_error>([&] { acc.addFrame(frameOf(std::vector<Scan>(11))); }),
            "All frames in one cycle must have the same number of scans.");
  acc.addFrame(frameOf(std::vector<Scan>(10)));
  // The refused frame is not counted, and the accumulator accepts a matching frame afterwards.
  EXPECT_EQ(acc.numFrames(), 2u);
  EXPECT_EQ(acc.numScans(), 10u);
}

TEST(FrameSumming, MergeLeavesTooFewPeaksAlone) {
  Accumulator none;
  none.merge(sequential);
  // Merging nothing still marks the accumulator as merged.
  EXPECT_TRUE(none.merged());
  EXPECT_TRUE(none.peaks().empty());
  Accumulator one;
  one.addFrame(frameOf({{}, {{7, 3}}}));
  one.merge(sequential);
  // The peak fields are index, value and scan, in this order: the pair (7, 3) came from scan 1.
  EXPECT_EQ(one.peaks(), (std::vector<Peak>{{7, 3, 1}}));
}

TEST(FrameSumming, FixedCapacityIsChecked) {
  std::vector<Peak> const four(4);
  // The first argument is the number of peaks to be added: 4 + 1 fits a capacity of 5 exactly, 4 +
  // 2 does not. Without a capacity there is no limit.
  EXPECT_NO_THROW(checkCapacity(1, four, std::optional<std::size_t>(5)));
  EXPECT_NO_THROW(checkCapacity(100, four, std::nullopt));
  EXPECT_EQ(messageOf<std::runtime_error>([&] { checkCapacity(2, four, std::optional<std::size_t>(5)); }),
            "Fixed capacity (5) exceeded.");
  Accumulator acc(std::optional<std::size_t>(2));
  EXPECT_EQ(messageOf<std::runtime_error>([&] { acc.addFrame(frameOf({{{1, 1}, {2, 2}, {3, 3}}})); }),
            "Fixed capacity (2) exceeded.");
}

TEST(FrameSumming, FrameLayoutOfThePeaks) {
  struct Case {
    std::vector<Peak> peaks;
    std::size_t minScans;
    bool sorted;
    std::vector<Scan> expected;
  };
  std::vector<Case> const cases = {
      // Every peak in scan 3: four scans, the first three empty.
      {{{5, 1, 3}, {9, 2, 3}}, 0, true, {{}, {}, {}, {{5, 1}, {9, 2}}}},
      // Padded with empty scans up to minScans.
      {{{5, 1, 1}}, 4, true, {{}, {{5, 1}}, {}, {}}},
      // No peaks: minScans empty scans (none for 0).
      {{}, 3, true, {{}, {}, {}}},
      {{}, 0, true, {}},
      // Unsorted input is sorted by scan, then index (equal pairs are not summed here).
      {{{9, 1, 2}, {5, 2, 0}, {3, 3, 2}, {3, 4, 2}}, 0, false, {{{5, 2}}, {}, {{3, 3}, {3, 4}, {9, 1}}}},
  };
  // Taken by value because the table is const; the peaks handed to getAsAFrame() are then a copy
  // that may be changed.
  for (Case c : cases) {
    Frame out = frameOf({{{77, 77}}});  // written over
    getAsAFrame(sequential, out, c.peaks, c.minScans, c.sorted);
    EXPECT_EQ(scansOf(out), c.expected) << c.peaks.size() << " peaks, minScans " << c.minScans;
  }
}

TEST(FrameSumming, ProjectionOntoAProfile) {
  FullProfileProjector<int> projector;
  projector.project(Frame());
  // The profile has 100 slots beyond the largest last index, so an empty frame gives 100, last
  // index 250 gives 350 and last index 2 gives 102.
  EXPECT_EQ(projector.profile(), std::vector<int>(100, 0)) << "no pairs: 100 zeros";
  EXPECT_EQ(projector.offset(), 0u);

  // The length follows the largest last index of a scan; equal indices of scans add up.
  projector.project(frameOf({{{3, 1}, {250, 4}}, {}, {{3, 2}, {40, 5}}}));
  ASSERT_EQ(projector.size(), 350u);
  ASSERT_EQ(projector.profile().size(), 350u);
  std::vector<int> expected(350, 0);
  // Scans 0 and 2 both hold index 3, which adds up to 1 + 2.
  expected[3] = 3;
  expected[40] = 5;
  expected[250] = 4;
  EXPECT_EQ(projector.profile(), expected);

  // A fresh projection forgets the previous one; sums saturate.
  projector.project(frameOf({{{2, INT_MAX}}, {{2, INT_MAX}}}));
  EXPECT_EQ(projector.profile().size(), 102u);
  EXPECT_EQ(projector.profile()[2], INT_MAX);
}

TEST(FrameSumming, ProjectorKeepsIndicesInsideItsRange) {
  FullProfileProjector<int> projector;
  // Sets the first index to 10 and the length to 5, so indices 10 to 14 are kept. Index 14 lands
  // in slot 14 - 10 = 4, while 9, 15 and -1 are ignored.
  projector.setParameters(10, 5);
  projector.add(frameOf({{{9, 1}, {10, 2}, {14, 3}, {15, 4}, {-1, 5}}}));
  EXPECT_EQ(projector.profile(), (std::vector<int>{2, 0, 0, 0, 3}));

  FullProfileProjector<int> fixed(std::optional<std::size_t>(8));
  EXPECT_NO_THROW(fixed.setParameters(0, 8));
  // A length equal to the capacity is accepted and one more is refused. The projector reports this
  // as std::invalid_argument, the accumulator as std::runtime_error.
  EXPECT_EQ(messageOf<std::invalid_argument>([&] { fixed.setParameters(0, 9); }), "Fixed capacity (8) exceeded.");
}

}  // namespace
