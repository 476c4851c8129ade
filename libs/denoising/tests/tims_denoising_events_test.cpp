#include "denoising_test_support.hpp"

#include <denoising/detail/tims_denoising_events.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace {

using qarn::algorithm::detail::copyEventsToFrame;
using qarn::algorithm::detail::EventRangeSweep;
using qarn::algorithm::detail::EventXYM;
using qarn::algorithm::detail::EventXYMF;
using qarn::algorithm::detail::eventRangeForBlockOfXValues;
using qarn::algorithm::detail::sortEventsMZ;
using qarn::algorithm::detail::sortScanOrderedEventsMZ;

/// Events listed scan after scan, each scan in ascending index, as a frame gives them; indices
/// drawn from [low, low + span], so that equal indices across scans are common.
std::vector<EventXYM> scanOrderedEvents(std::size_t scans, std::size_t perScan, std::int32_t low, std::int32_t span,
                                        unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<std::int32_t> index(low, low + span);
  std::vector<EventXYM> events;
  for (std::size_t s = 0; s < scans; ++s) {
    std::vector<std::int32_t> xs(perScan);
    for (auto& x : xs) x = index(random);
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    for (auto x : xs) events.push_back(EventXYM{x, static_cast<std::int32_t>(random() % 1000), s});
  }
  return events;
}

// The radix sort gives the (index, scan) order of the comparison sort on every size class: the
// insertion sort of a handful, one and several passes, negative indices, one index for all.
TEST(SortScanOrderedEvents, MatchesTheComparisonSort) {
  struct Case {
    std::size_t scans;
    std::size_t perScan;
    std::int32_t low;
    std::int32_t span;
  };
  Case const cases[] = {
      {0, 0, 0, 0},          {1, 1, 5, 0},         {3, 9, 0, 20},          {40, 30, 0, 1500},
      {120, 80, 0, 400000},  {50, 40, -7000, 9000}, {30, 50, 1000, 0},     {20, 20, -2147483000, 2147483000},
      {200, 60, 16, 3000000}};
  unsigned seed = 1;
  for (Case const& c : cases) {
    std::vector<EventXYM> events = scanOrderedEvents(c.scans, c.perScan, c.low, c.span, seed++);
    std::vector<EventXYM> expected = events;
    sortEventsMZ(expected);
    std::vector<EventXYM> scratch;
    sortScanOrderedEventsMZ(events, scratch);
    EXPECT_EQ(events, expected) << c.scans << " scans of " << c.perScan << " in [" << c.low << ", +" << c.span << "]";
  }
}

// The events that carry their frame sort the same way, in the library's compiled form for them:
// ascending index, equal indices in list order (their frame numbers kept), on both paths.
TEST(SortScanOrderedEvents, EventsWithTheirFrameKeepTheListOrderOfEqualIndices) {
  for (std::size_t scans : {std::size_t{4}, std::size_t{90}}) {
    std::vector<EventXYMF> events;
    for (EventXYM const& e : scanOrderedEvents(scans, 12, 100, 30, 11))
      events.push_back(EventXYMF{e.x, e.y, e.m, events.size() % 5});
    std::vector<EventXYMF> expected = events;
    std::stable_sort(expected.begin(), expected.end(), [](EventXYMF const& a, EventXYMF const& b) { return a.x < b.x; });
    std::vector<EventXYMF> scratch;
    sortScanOrderedEventsMZ(events, scratch);
    EXPECT_EQ(events, expected) << scans << " scans";
  }
}

// The sweep's ranges are those of the searches for every block of a sorted list, the tolerance
// clipped at index 0, blocks far apart or beyond the list's ends included.
TEST(EventRangeSweep, MatchesTheSearchPerBlock) {
  std::vector<EventXYM> list = scanOrderedEvents(60, 40, 0, 5000, 7);
  sortEventsMZ(list);
  std::vector<EventXYM> own = scanOrderedEvents(30, 25, -100, 5400, 8);
  sortEventsMZ(own);
  for (std::uint32_t tolerance : {0u, 3u, 40u, 6000u}) {
    EventRangeSweep<EventXYM> sweep(list);
    std::size_t searchFrom = 0;
    for (std::size_t i = 0; i < own.size(); ++i) {
      if (i > 0 && own[i].x == own[i - 1].x) continue;
      auto const expected = eventRangeForBlockOfXValues(list, searchFrom, own[i].x, tolerance);
      searchFrom = expected.first;
      EXPECT_EQ(sweep.next(own[i].x, tolerance), expected) << "index " << own[i].x << ", tolerance " << tolerance;
    }
  }
  std::vector<EventXYM> const empty;
  EventRangeSweep<EventXYM> none(empty);
  EXPECT_EQ(none.next(10, 5), (std::pair<std::size_t, std::size_t>{0, 0}));
}

// Survivors in index order become scans 0 to the last surviving scan, each in ascending index and
// in the survivors' order on equal indices, on the counting path and on the sorting path of scan
// numbers far beyond the survivors' count; the working lists are reused from call to call.
TEST(CopyEventsToFrame, WritesEachScansSurvivorsInIndexOrder) {
  std::vector<EventXYM> ordered;
  std::vector<std::uint32_t> starts;
  denoising_test::Frame frame;
  for (std::size_t farScan : {std::size_t{0}, std::size_t{9000}}) {
    std::vector<EventXYM> survivors = scanOrderedEvents(25, 30, 0, 300, static_cast<unsigned>(11 + farScan));
    survivors.push_back(EventXYM{150, 77, 3});  // a second event at an index another of scan 3 may hold
    if (farScan > 0) survivors.push_back(EventXYM{42, 5, farScan});
    sortEventsMZ(survivors);
    std::uint64_t lastScan = 0;
    for (auto const& e : survivors) lastScan = std::max(lastScan, e.m);
    copyEventsToFrame(survivors, frame, ordered, starts);
    ASSERT_EQ(frame.numScans(), lastScan + 1);
    for (std::size_t s = 0; s <= lastScan; ++s) {
      std::vector<std::pair<int, int>> expected;
      for (auto const& e : survivors)
        if (e.m == s) expected.emplace_back(e.x, e.y);
      auto const [xs, ys] = frame.getScan(s);
      std::vector<std::pair<int, int>> got;
      for (std::size_t i = 0; i < xs.size(); ++i) got.emplace_back(xs[i], ys[i]);
      ASSERT_EQ(got, expected) << "scan " << s << " of " << lastScan;
    }
  }
  copyEventsToFrame(std::vector<EventXYM>{}, frame, ordered, starts);
  EXPECT_EQ(frame.numScans(), 0u);
}

}  // namespace
