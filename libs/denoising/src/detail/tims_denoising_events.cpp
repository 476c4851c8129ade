/*
 * Sorts scan-ordered events by x and drops events with too few neighbours in x and scan. The
 * filters first settle the trivial cases, then walk the list once and reuse one index range for
 * all events of equal x. That walk needs its input ascending in x, which the sort provides. Being
 * stable, the sort also keeps the scan order among events of equal x.
 */
#include <denoising/detail/tims_denoising_events.hpp>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <tuple>
#include <utility>
#include <vector>

namespace qarn::algorithm::detail {

template <class Event>
void sortScanOrderedEventsMZ(std::vector<Event>& events, std::vector<Event>& scratch) {
  std::size_t const n = events.size();
  if (n < 64) {
    // Insertion sort: stable, and cheaper than counting for a handful of events.
    for (std::size_t i = 1; i < n; ++i) {
      Event const e = events[i];
      std::size_t j = i;
      // The strict comparison stops at an equal x, which is what keeps the sort stable.
      for (; j > 0 && events[j - 1].x > e.x; --j) events[j] = events[j - 1];
      events[j] = e;
    }
    return;
  }
  auto const [lowest, highest] = std::minmax_element(events.begin(), events.end(),
                                                     [](Event const& a, Event const& b) { return a.x < b.x; });
  // The difference is taken in 64 bits because x may be negative. Even the full 32-bit range gives
  // a span of 2^32 - 1, which still fits the unsigned type.
  std::int64_t const base = lowest->x;
  auto const span = static_cast<std::uint32_t>(std::int64_t{highest->x} - base);
  if (span == 0) return;
  constexpr unsigned kBits = 11;
  constexpr std::uint32_t kMask = (std::uint32_t{1} << kBits) - 1;
  scratch.resize(n);
  std::vector<Event>* from = &events;
  std::vector<Event>* to = &scratch;
  std::array<std::uint32_t, std::size_t{1} << kBits> start;
  // Radix passes go from the lowest digit up and stop once the span has no bits left: a span of
  // 1500 takes one pass, 5000 takes two. The bound on shift avoids an undefined shift by 33.
  for (unsigned shift = 0; shift < 32 && (span >> shift) != 0; shift += kBits) {
    start.fill(0);
    auto const digit = [base, shift](Event const& e) {
      return (static_cast<std::uint32_t>(std::int64_t{e.x} - base) >> shift) & kMask;
    };
    for (Event const& e : *from) ++start[digit(e)];
    std::uint32_t sum = 0;
    // Turns counts into start positions: counts 3, 0, 2 become 0, 3, 3.
    for (std::uint32_t& c : start) sum += std::exchange(c, sum);
    Event* const out = to->data();
    // Reading forwards and filling each bucket upwards keeps equal digits in their earlier order.
    // Later passes rely on that.
    for (Event const& e : *from) out[start[digit(e)]++] = e;
    std::swap(from, to);
  }
  // After an odd number of passes the sorted events are in scratch, so the buffers trade places.
  if (from != &events) events.swap(scratch);
}

template void sortScanOrderedEventsMZ<EventXYM>(std::vector<EventXYM>&, std::vector<EventXYM>&);
template void sortScanOrderedEventsMZ<EventXYMF>(std::vector<EventXYMF>&, std::vector<EventXYMF>&);

// Returns true when result is already final. On false it is empty and the neighbour count must
// fill it. As result is cleared first, it must not be the input list.
bool filterEventsByFrequencyFirstStep(std::vector<EventXYM> const& events, std::vector<EventXYM>& result,
                                      std::uint32_t minimalFrequency) {
  result.clear();
  if (events.empty()) return true;
  if (minimalFrequency <= 1) {
    result = events;
    return true;
  }
  return false;
}

bool filterEventsByFrequencyFirstStep(std::vector<EventXYMF> const& events, std::vector<EventXYMF>& result,
                                      std::uint32_t minimalFrequency, EventXYMF::f_type frame) {
  result.clear();
  if (events.empty()) return true;
  if (minimalFrequency <= 1) {
    // Only the given frame's events may be kept, even when no neighbours are required.
    for (auto const& e : events)
      if (e.f == frame) result.push_back(e);
    return true;
  }
  return false;
}

namespace tims_events_internal {
/// The neighbour count over the judged events (those `judged` accepts), in list order.
template <class Event, class Judged>
void countNeighbours(std::vector<Event> const& events, std::vector<Event>& result, std::uint32_t xTolerance,
                     std::uint32_t scanNrTolerance, std::uint32_t minimalFrequency, Judged judged) {
  std::size_t searchFrom = 0;
  std::size_t first = 0;
  std::size_t last = 0;
  bool haveBlock = false;
  typename Event::x_type blockX = 0;
  for (auto const& e : events) {
    if (!judged(e)) continue;
    if (!haveBlock || e.x != blockX) {
      std::tie(first, last) = eventRangeForBlockOfXValues(events, searchFrom, e.x, xTolerance);
      // The next search starts at this range's beginning, not its end, because ranges overlap:
      // with tolerance 5, x = 100 covers 95 to 105 and x = 103 covers 98 to 108.
      searchFrom = first;
      blockX = e.x;
      haveBlock = true;
    }
    std::uint32_t count = 0;
    // The event itself lies in its range and counts, so a minimal frequency of 3 asks for two
    // others. The loop ends as soon as the verdict is certain.
    for (std::size_t p = first; p < last && count < minimalFrequency; ++p)
      if (scanDistance(events[p], e) <= std::int64_t{scanNrTolerance}) ++count;
    if (count >= minimalFrequency) result.push_back(e);
  }
}
}  // namespace tims_events_internal

// Events of all frames in the list count as neighbours, but only those of the given frame are
// judged and kept.
void filterEventsByFrequency(std::vector<EventXYMF> const& events, std::vector<EventXYMF>& result,
                             std::uint32_t xTolerance, std::uint32_t scanNrTolerance, std::uint32_t minimalFrequency,
                                    EventXYMF::f_type frame) {
  if (filterEventsByFrequencyFirstStep(events, result, minimalFrequency, frame)) return;
  tims_events_internal::countNeighbours(events, result, xTolerance, scanNrTolerance, minimalFrequency,
                                        [frame](EventXYMF const& e) { return e.f == frame; });
}

void filterEventsByFrequency(std::vector<EventXYM> const& events, std::vector<EventXYM>& result,
                             std::uint32_t xTolerance, std::uint32_t scanNrTolerance,
                             std::uint32_t minimalFrequency) {
  if (filterEventsByFrequencyFirstStep(events, result, minimalFrequency)) return;
  tims_events_internal::countNeighbours(events, result, xTolerance, scanNrTolerance, minimalFrequency,
                                        [](EventXYM const&) { return true; });
}

}  // namespace qarn::algorithm::detail
