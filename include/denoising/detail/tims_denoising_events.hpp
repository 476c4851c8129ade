#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <utility>
#include <vector>

namespace qarn::algorithm::detail {

/// One peak of a raw frame: TOF index, intensity and the 0-based scan it lies in.
struct EventXYM {
  using x_type = std::int32_t;
  using m_type = std::uint64_t;
  x_type x = 0;
  std::int32_t y = 0;
  m_type m = 0;
  bool operator==(EventXYM const&) const = default;
};

/// EventXYM with the sequence number of its frame inside the denoiser.
struct EventXYMF {
  using x_type = std::int32_t;
  using m_type = std::uint64_t;
  using f_type = std::uint64_t;
  x_type x = 0;
  std::int32_t y = 0;
  m_type m = 0;
  f_type f = 0;
  bool operator==(EventXYMF const&) const = default;
};

/// Sorts events by ascending TOF index (scan as second key, which only fixes the order of equal
/// indices; nothing relies on it).
template <class Event>
void sortEventsMZ(std::vector<Event>& events) {
  std::sort(events.begin(), events.end(), [](Event const& a, Event const& b) { return a.x < b.x || (a.x == b.x && a.m < b.m); });
}

/// Orders events listed scan after scan (ascending scan index, each scan in ascending TOF index,
/// as a frame's scans give them) by ascending TOF index, equal indices keeping their list order:
/// ascending scan, the order sortEventsMZ makes (events equal in index and scan stay as listed).
/// A stable radix sort on the index, 11 bits a pass over the bits in which the indices differ
/// (two passes for the index span of a frame): a comparison sort would neither use the scans'
/// order nor avoid its mispredicted branches. `scratch` is a working buffer; the two may trade
/// their storage.
/// Compiled for EventXYM and EventXYMF.
template <class Event>
void sortScanOrderedEventsMZ(std::vector<Event>& events, std::vector<Event>& scratch);

namespace tims_events_internal {
template <class Frame, class Event, class MakeEvent>
void collect(Frame const& frame, std::vector<Event>& out, MakeEvent make) {
  out.clear();
  for (std::size_t s = 0; s < frame.numScans(); ++s) {
    auto const [xs, ys] = frame.getScan(s);
    for (std::size_t i = 0; i < xs.size(); ++i) out.push_back(make(xs[i], ys[i], s));
  }
}

/// Merges the sorted `fresh` into the sorted `events` in one pass, existing events first on equal
/// index; `scratch` is the reused output buffer.
template <class Event>
void mergeSorted(std::vector<Event>& events, std::vector<Event>& fresh, std::vector<Event>& scratch) {
  if (fresh.empty()) return;
  if (events.empty()) {
    events.swap(fresh);
    fresh.clear();
    return;
  }
  scratch.resize(events.size() + fresh.size());
  std::merge(events.begin(), events.end(), fresh.begin(), fresh.end(), scratch.begin(),
             [](Event const& a, Event const& b) { return a.x < b.x; });
  events.swap(scratch);
  fresh.clear();
}
}  // namespace tims_events_internal

/// Adds one event per peak of `frame` (scan index as `m`) to the sorted list `events`.
/// `fresh` and `scratch` are working buffers kept by the caller so that repeated calls reuse them.
template <class Frame>
void extractEvents(Frame const& frame, std::vector<EventXYM>& events, std::vector<EventXYM>& fresh,
                   std::vector<EventXYM>& scratch) {
  tims_events_internal::collect(frame, fresh, [](auto x, auto y, std::size_t s) {
    return EventXYM{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), s};
  });
  sortScanOrderedEventsMZ(fresh, scratch);
  tims_events_internal::mergeSorted(events, fresh, scratch);
}

/// As above, every event carrying the frame's sequence number `f`.
template <class Frame>
void extractEvents(Frame const& frame, EventXYMF::f_type f, std::vector<EventXYMF>& events, std::vector<EventXYMF>& fresh,
                   std::vector<EventXYMF>& scratch) {
  tims_events_internal::collect(frame, fresh, [f](auto x, auto y, std::size_t s) {
    return EventXYMF{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), s, f};
  });
  sortScanOrderedEventsMZ(fresh, scratch);
  tims_events_internal::mergeSorted(events, fresh, scratch);
}

/// First position in [begin, end) where `before` is false (the list is partitioned by it),
/// searched outward from `begin` in doubling steps and then by bisection: cheap when the answer
/// lies close to `begin`, as it does for consecutive blocks of a sorted list.
template <class It, class Before>
It gallopingPartitionPoint(It begin, It end, Before before) {
  std::ptrdiff_t const size = end - begin;
  std::ptrdiff_t step = 1;
  std::ptrdiff_t lo = 0;
  while (step <= size && before(begin[step - 1])) {
    lo = step;
    step *= 2;
  }
  std::ptrdiff_t const hi = std::min(step, size);
  return std::partition_point(begin + lo, begin + hi, before);
}

/// The candidate neighbours of TOF index `x` in the sorted list: the half-open index range
/// [first, last) of the events with max(x - tolerance, 0) <= index <= x + tolerance. Both ends are
/// binary searches; the lower one starts at `searchFrom` (the previous block's lower end), the
/// upper one at the lower end.
template <class Event>
std::pair<std::size_t, std::size_t> eventRangeForBlockOfXValues(std::vector<Event> const& events, std::size_t searchFrom,
                                                                typename Event::x_type x, std::uint32_t tolerance) {
  std::int64_t const low = std::max<std::int64_t>(std::int64_t{x} - tolerance, 0);
  std::int64_t const high = std::int64_t{x} + tolerance;
  auto const begin = events.begin() + static_cast<std::ptrdiff_t>(std::min(searchFrom, events.size()));
  auto const first = gallopingPartitionPoint(begin, events.end(), [low](Event const& e) { return e.x < low; });
  auto const last = gallopingPartitionPoint(first, events.end(), [high](Event const& e) { return e.x <= high; });
  return {static_cast<std::size_t>(first - events.begin()), static_cast<std::size_t>(last - events.begin())};
}

/// The candidate neighbour ranges of consecutive index blocks in one sorted list, found by
/// moving both ends forward: the blocks' indices ascend, so neither end ever moves back, and the
/// ends of all blocks together cost one pass over the list (the same ranges as
/// eventRangeForBlockOfXValues, without its searches per block).
template <class Event>
class EventRangeSweep {
public:
  EventRangeSweep() = default;
  explicit EventRangeSweep(std::vector<Event> const& events) : events_(&events) {}

  /// The half-open range of the events with max(x - tolerance, 0) <= index <= x + tolerance;
  /// `x` must not be below the `x` of the previous call.
  std::pair<std::size_t, std::size_t> next(typename Event::x_type x, std::uint32_t tolerance) {
    std::int64_t const low = std::max<std::int64_t>(std::int64_t{x} - tolerance, 0);
    std::int64_t const high = std::int64_t{x} + tolerance;
    std::vector<Event> const& events = *events_;
    std::size_t const size = events.size();
    while (first_ < size && events[first_].x < low) ++first_;
    if (last_ < first_) last_ = first_;
    while (last_ < size && events[last_].x <= high) ++last_;
    return {first_, last_};
  }

private:
  std::vector<Event> const* events_ = nullptr;
  std::size_t first_ = 0;
  std::size_t last_ = 0;
};

/// Scan distance of two events: the scan indices taken as signed 32-bit numbers.
template <class Event>
std::int64_t scanDistance(Event const& a, Event const& b) {
  std::int64_t const d = std::int64_t{static_cast<std::int32_t>(a.m)} - std::int64_t{static_cast<std::int32_t>(b.m)};
  return d < 0 ? -d : d;
}

/// The shortcut before the neighbour count: clears `result`; returns true when the filter is
/// done already. That is so for an empty list, and for a minimal frequency of 0 or 1, with which
/// every event is its own sufficient neighbour (all events survive).
bool filterEventsByFrequencyFirstStep(std::vector<EventXYM> const& events, std::vector<EventXYM>& result,
                                      std::uint32_t minimalFrequency);

/// Multi-frame form: with a minimal frequency of 0 or 1 every event of frame `frame` survives.
bool filterEventsByFrequencyFirstStep(std::vector<EventXYMF> const& events, std::vector<EventXYMF>& result,
                                      std::uint32_t minimalFrequency, EventXYMF::f_type frame);

/// Keeps, in list order, the events of frame `frame` that have at least `minimalFrequency`
/// events of any buffered frame (themselves included) within `xTolerance` TOF indices and
/// `scanNrTolerance` scans.
void filterEventsByFrequency(std::vector<EventXYMF> const& events, std::vector<EventXYMF>& result,
                             std::uint32_t xTolerance, std::uint32_t scanNrTolerance, std::uint32_t minimalFrequency,
                             EventXYMF::f_type frame);

/// The same rule inside one frame.
void filterEventsByFrequency(std::vector<EventXYM> const& events, std::vector<EventXYM>& result,
                             std::uint32_t xTolerance, std::uint32_t scanNrTolerance, std::uint32_t minimalFrequency);

/// Writes the survivors into `frame`, reset first: scans 0 up to the largest surviving scan
/// index, each with its survivors in ascending TOF index (scans without survivors empty), given
/// survivors in ascending index. A stable counting sort by scan into `ordered`, with `starts` the
/// scans' positions there; both are working lists.
template <class Event, class Frame>
void copyEventsToFrame(std::vector<Event> const& survivors, Frame& frame, std::vector<Event>& ordered,
                       std::vector<std::uint32_t>& starts) {
  frame.clear();
  if (survivors.empty()) return;
  typename Event::m_type lastScan = 0;
  for (Event const& e : survivors) lastScan = std::max(lastScan, e.m);
  if (lastScan > 4 * survivors.size() + 4096) {
    // Scan numbers far beyond the events' count (not a frame's): sort rather than count.
    ordered.assign(survivors.begin(), survivors.end());
    std::stable_sort(ordered.begin(), ordered.end(), [](Event const& a, Event const& b) { return a.m < b.m; });
    starts.clear();
    std::size_t i = 0;
    for (typename Event::m_type s = 0; s <= lastScan; ++s) {
      std::size_t j = i;
      while (j < ordered.size() && ordered[j].m == s) ++j;
      auto [xs, ys] = frame.startWriteScan(j - i);
      for (std::size_t k = i; k < j; ++k) {
        xs[k - i] = ordered[k].x;
        ys[k - i] = ordered[k].y;
      }
      frame.endWriteScan(j - i);
      i = j;
    }
    return;
  }
  auto const scans = static_cast<std::size_t>(lastScan) + 1;
  // starts[s + 1] counts scan s; summed, starts[s] is where scan s begins; after the scatter it
  // is where scan s ends.
  starts.assign(scans + 1, 0);
  for (Event const& e : survivors) ++starts[static_cast<std::size_t>(e.m) + 1];
  for (std::size_t s = 1; s <= scans; ++s) starts[s] += starts[s - 1];
  ordered.resize(survivors.size());
  for (Event const& e : survivors) ordered[starts[static_cast<std::size_t>(e.m)]++] = e;
  std::size_t begin = 0;
  for (std::size_t s = 0; s < scans; ++s) {
    std::size_t const end = starts[s];
    auto [xs, ys] = frame.startWriteScan(end - begin);
    for (std::size_t k = begin; k < end; ++k) {
      xs[k - begin] = ordered[k].x;
      ys[k - begin] = ordered[k].y;
    }
    frame.endWriteScan(end - begin);
    begin = end;
  }
}

/// As above with working lists of its own.
template <class Event, class Frame>
void copyEventsToFrame(std::vector<Event> const& survivors, Frame& frame) {
  std::vector<Event> ordered;
  std::vector<std::uint32_t> starts;
  copyEventsToFrame(survivors, frame, ordered, starts);
}

/// Drops every event of frame `frame`, keeping the order of the others.
inline void removeFirstFrameEvents(std::vector<EventXYMF>& events, EventXYMF::f_type frame) {
  std::erase_if(events, [frame](EventXYMF const& e) { return e.f == frame; });
}

}  // namespace qarn::algorithm::detail
