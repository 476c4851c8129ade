// The count of an event's neighbours in scan, eight events a step where the processor allows it,
// gives the verdict of the one-at-a-time count on every range, tolerance and scan value.

#include <denoising/detail/scan_neighbour_count.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using qarn::algorithm::detail::countScanNeighboursInLists;
using qarn::algorithm::detail::countScanNeighboursSerially;
using qarn::algorithm::detail::EventXYM;

EventXYM eventAtScan(std::uint64_t m) { return EventXYM{1000, 5, m}; }

/// The count over events[first, last) alone.
std::uint32_t countScanNeighbours(std::vector<EventXYM> const& events, std::size_t first, std::size_t last,
                                  EventXYM const& e, std::uint32_t tolerance, std::uint32_t enough) {
  EventXYM const* const lists[] = {events.data()};
  std::pair<std::size_t, std::size_t> const ranges[] = {{first, last}};
  return countScanNeighboursInLists(lists, ranges, 1, e, tolerance, enough);
}

/// Both counts agree: exactly when below `enough`, and both at least `enough` otherwise.
void expectSameVerdict(std::vector<EventXYM> const& events, std::size_t first, std::size_t last, EventXYM const& e,
                       std::uint32_t tolerance, std::uint32_t enough, std::string const& what) {
  std::uint32_t const serial = countScanNeighboursSerially(events.data(), first, last, e, tolerance, enough);
  std::uint32_t const fast = countScanNeighbours(events, first, last, e, tolerance, enough);
  if (serial < enough) {
    EXPECT_EQ(fast, serial) << what;
  } else {
    EXPECT_GE(fast, enough) << what;
  }
}

TEST(ScanNeighbourCount, CountsTheScansWithinTheToleranceOnEveryRangeLength) {
  // Scans 0, 1, 2, ... : an event at scan 10 with tolerance 3 has the neighbours 7 to 13.
  std::vector<EventXYM> events;
  for (std::uint64_t s = 0; s < 40; ++s) events.push_back(eventAtScan(s));
  EventXYM const e = eventAtScan(10);
  for (std::size_t first = 0; first < 12; ++first) {
    for (std::size_t last = first; last <= events.size(); ++last) {
      std::uint32_t expected = 0;
      for (std::size_t p = first; p < last; ++p) expected += (p >= 7 && p <= 13) ? 1 : 0;
      std::string const what = "[" + std::to_string(first) + ", " + std::to_string(last) + ")";
      EXPECT_EQ(countScanNeighbours(events, first, last, e, 3, 100), expected) << what;
      expectSameVerdict(events, first, last, e, 3, 4, what + ", enough 4");
    }
  }
  // Tolerance 0 finds the equal scan only; no range, or nothing asked for, finds nothing.
  EXPECT_EQ(countScanNeighbours(events, 0, events.size(), e, 0, 100), 1u);
  EXPECT_EQ(countScanNeighbours(events, 5, 5, e, 3, 100), 0u);
  EXPECT_EQ(countScanNeighbours(events, 0, events.size(), e, 3, 0), 0u);
}

TEST(ScanNeighbourCount, ScansOutsideTheLanesAndTheirWrapAroundGiveTheVerdictOfTheSerialCount) {
  // Scans are compared as the low 32 bits of m, signed: values near the ends of that range, and
  // tolerances beyond what the lanes hold, must not wrap into a neighbour.
  std::uint64_t const edges[] = {0,
                                 1,
                                 20,
                                 (std::uint64_t{1} << 29) - 1,
                                 std::uint64_t{1} << 29,
                                 (std::uint64_t{1} << 29) + 1,
                                 std::uint64_t{1} << 30,
                                 (std::uint64_t{1} << 31) - 1,
                                 std::uint64_t{1} << 31,
                                 0xFFFFFFFFull,
                                 0xFFFFFFF0ull,
                                 0xE0000000ull,
                                 std::uint64_t{1} << 32,
                                 (std::uint64_t{1} << 32) + 3,
                                 0xFFFFFFFFFFFFFFFFull};
  std::uint32_t const tolerances[] = {0, 1, 20, (1u << 29) - 1, 1u << 29, (1u << 29) + 1, 1u << 30, 1u << 31,
                                      0xFFFFFFFFu};
  std::vector<EventXYM> events;
  for (std::uint64_t m : edges) {
    for (std::int64_t d = -25; d <= 25; d += 5) events.push_back(eventAtScan(m + static_cast<std::uint64_t>(d)));
  }
  for (std::uint64_t m : edges) {
    for (std::uint32_t tolerance : tolerances) {
      for (std::uint32_t enough : {1u, 7u, 1000u}) {
        expectSameVerdict(events, 0, events.size(), eventAtScan(m), tolerance, enough,
                          "scan " + std::to_string(m) + ", tolerance " + std::to_string(tolerance) + ", enough " +
                              std::to_string(enough));
      }
    }
  }
}

TEST(ScanNeighbourCount, RandomRangesOfAFrameGiveTheSerialVerdict) {
  std::mt19937_64 random(3);
  std::uniform_int_distribution<std::uint64_t> scan(0, 900);
  std::vector<EventXYM> events(3000);
  for (EventXYM& e : events) e = eventAtScan(scan(random));
  std::uniform_int_distribution<std::size_t> position(0, events.size());
  for (int k = 0; k < 2000; ++k) {
    std::size_t a = position(random);
    std::size_t b = position(random);
    if (a > b) std::swap(a, b);
    std::uint32_t const tolerance = static_cast<std::uint32_t>(random() % 40);
    std::uint32_t const enough = 1 + static_cast<std::uint32_t>(random() % 30);
    expectSameVerdict(events, a, b, eventAtScan(scan(random)), tolerance, enough, "case " + std::to_string(k));
  }
}

// The window's lists are counted in turn until enough are found in all of them together: the
// verdict is the serial count's over the concatenated ranges, also where one list holds a scan
// beyond the lanes (then the event is counted one at a time).
TEST(ScanNeighbourCount, TheListsOfAWindowAddUpToTheVerdictOfTheSerialCount) {
  std::mt19937_64 random(5);
  std::uniform_int_distribution<std::uint64_t> scan(0, 300);
  for (int k = 0; k < 500; ++k) {
    std::size_t const count = 1 + static_cast<std::size_t>(random() % 5);
    std::vector<std::vector<EventXYM>> lists(count);
    std::vector<EventXYM const*> data;
    std::vector<std::pair<std::size_t, std::size_t>> ranges;
    std::vector<EventXYM> all;
    for (auto& list : lists) {
      list.resize(random() % 60);
      for (EventXYM& e : list) e = eventAtScan(k % 50 == 0 ? 0xFFFFFFF0ull : scan(random));
      std::size_t a = list.empty() ? 0 : random() % (list.size() + 1);
      std::size_t b = list.empty() ? 0 : random() % (list.size() + 1);
      if (a > b) std::swap(a, b);
      data.push_back(list.data());
      ranges.emplace_back(a, b);
      all.insert(all.end(), list.begin() + static_cast<std::ptrdiff_t>(a), list.begin() + static_cast<std::ptrdiff_t>(b));
    }
    EventXYM const e = eventAtScan(k % 70 == 0 ? (std::uint64_t{1} << 30) : scan(random));
    std::uint32_t const tolerance = static_cast<std::uint32_t>(random() % 30);
    std::uint32_t const enough = 1 + static_cast<std::uint32_t>(random() % 25);
    std::uint32_t const serial = countScanNeighboursSerially(all.data(), 0, all.size(), e, tolerance, enough);
    std::uint32_t const fast = countScanNeighboursInLists(data.data(), ranges.data(), count, e, tolerance, enough);
    if (serial < enough) {
      EXPECT_EQ(fast, serial) << "case " << k;
    } else {
      EXPECT_GE(fast, enough) << "case " << k;
    }
  }
}

}  // namespace
