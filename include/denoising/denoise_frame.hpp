#pragma once

#include <denoising/detail/tims_denoising_events.hpp>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qarn::algorithm {

/// Filters one frame by exact TOF index: every peak whose index occurs at least
/// `minimalFrequency` times in the frame, in any scans, is kept (with 0 or 1 every peak). The
/// output is reset first and receives scans up to the last scan with a survivor (none for a frame
/// without scans or survivors); the caller pads it to the input's scan count when it needs that.
template <class Frame>
void denoiseFrame(Frame const& input, Frame& output, std::uint32_t minimalFrequency) {
  output.clear();
  if (input.numScans() == 0) return;
  std::vector<detail::EventXYM> events;
  std::vector<detail::EventXYM> fresh;
  std::vector<detail::EventXYM> scratch;
  detail::extractEvents(input, events, fresh, scratch);
  std::vector<detail::EventXYM> survivors;
  if (!detail::filterEventsByFrequencyFirstStep(events, survivors, minimalFrequency)) {
    std::size_t runStart = 0;
    for (std::size_t i = 1; i <= events.size(); ++i) {
      if (i < events.size() && events[i].x == events[runStart].x) continue;
      if (i - runStart >= minimalFrequency) survivors.insert(survivors.end(), events.begin() + runStart, events.begin() + i);
      runStart = i;
    }
  }
  detail::copyEventsToFrame(survivors, output);
}

}  // namespace qarn::algorithm
