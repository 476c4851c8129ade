/*
 * Chooses the frames a frame is judged against and keeps those of its events that have enough
 * neighbours there. The window is a pair of inclusive frame indices; the filter takes the event
 * lists themselves. For each new x it finds one index range per list, and the scan count then runs
 * over these ranges.
 */
#include <denoising/denoising_window.hpp>

#include <denoising/detail/scan_neighbour_count.hpp>
#include <denoising/detail/tims_denoising_events.hpp>

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <utility>
#include <vector>

namespace qarn::algorithm {

// Both ends are inclusive. With k = 2 and 10 frames, frame 5 gets {3, 7} and frame 1 gets {0, 4}.
// For k above 0 the count must be at least 1, or count - 1 wraps.
std::pair<std::size_t, std::size_t> denoisingWindow(std::size_t frame, std::size_t count, std::size_t k) {
  if (k == 0) return {frame, frame};
  if (count <= 2 * k) return {0, count - 1};
  if (frame <= k) return {0, 2 * k};
  if (frame + k >= count) return {count - 2 * k, count - 1};
  return {frame - k, frame + k};
}

template <class Lists>
void filterFrameInWindow(Lists const& window, DenoisingFrameEvents const& own, std::uint32_t xTolerance,
                         std::uint32_t scanNrTolerance, std::uint32_t minimalFrequency, DenoisingFrameEvents& survivors) {
  // Clearing comes first, so survivors must not be the same object as own or a list of the window.
  survivors.clear();
  if (minimalFrequency <= 1) {
    survivors = own;
    return;
  }
  using Event = detail::EventXYM;
  // Per list the ends of the current index block's range; indices ascend in `own`, so the ends
  // only move forward.
  std::vector<detail::EventRangeSweep<Event>> sweeps;
  sweeps.reserve(std::size(window));
  for (DenoisingFrameEvents const* list : window) sweeps.emplace_back(*list);
  std::vector<std::pair<std::size_t, std::size_t>> ranges(std::size(window));
  std::vector<Event const*> lists;
  lists.reserve(std::size(window));
  for (DenoisingFrameEvents const* list : window) lists.push_back(list->data());
  bool haveBlock = false;
  Event::x_type blockX = 0;
  for (Event const& e : own) {
    // The flag is needed because the first event may itself have x = 0, the initial value of
    // blockX.
    if (!haveBlock || e.x != blockX) {
      for (std::size_t w = 0; w < sweeps.size(); ++w) ranges[w] = sweeps[w].next(e.x, xTolerance);
      blockX = e.x;
      haveBlock = true;
    }
    // Counting may stop at minimalFrequency, so the result is good for this comparison only, not
    // as a total.
    std::uint32_t const count = detail::countScanNeighboursInLists(lists.data(), ranges.data(), lists.size(), e,
                                                                   scanNrTolerance, minimalFrequency);
    if (count >= minimalFrequency) survivors.push_back(e);
  }
}

// The template body is visible only here, so these instantiations are the window types other
// sources can link against.
template void filterFrameInWindow<std::vector<DenoisingFrameEvents const*>>(
    std::vector<DenoisingFrameEvents const*> const&, DenoisingFrameEvents const&, std::uint32_t, std::uint32_t,
    std::uint32_t, DenoisingFrameEvents&);
template void filterFrameInWindow<DenoisingFrameEvents const* [1]>(DenoisingFrameEvents const* const (&)[1],
                                                                   DenoisingFrameEvents const&, std::uint32_t,
                                                                   std::uint32_t, std::uint32_t, DenoisingFrameEvents&);

}  // namespace qarn::algorithm
