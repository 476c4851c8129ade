#pragma once

#include <denoising/denoise_frame.hpp>
#include <denoising/detail/tims_denoising_events.hpp>
#include <denoising/tims_online_denoising_parameters.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace qarn::algorithm {

/// The peaks of one raw frame as the windowed denoiser judges them: one event per peak (TOF
/// index, intensity, scan), sorted by index and then scan.
using DenoisingFrameEvents = std::vector<detail::EventXYM>;

/// The events of `frame` in denoising order; `events` is replaced. `scratch` is a working list
/// (the two may trade their storage).
template <class Frame>
void denoisingEventsOf(Frame const& frame, DenoisingFrameEvents& events, DenoisingFrameEvents& scratch) {
  detail::tims_events_internal::collect(frame, events, [](auto x, auto y, std::size_t s) {
    return detail::EventXYM{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), s};
  });
  // Collected scan after scan: a stable sort by index alone gives the (index, scan) order.
  detail::sortScanOrderedEventsMZ(events, scratch);
}

/// As above with a working list of its own.
template <class Frame>
void denoisingEventsOf(Frame const& frame, DenoisingFrameEvents& events) {
  DenoisingFrameEvents scratch;
  denoisingEventsOf(frame, events, scratch);
}

/// The frames [first, last] of a stream of `count` frames against which the windowed denoiser
/// with frame tolerance k judges frame `frame`: its own frame and k on each side, the window
/// shifted inside the stream at its start (the first k + 1 frames share frames 0 to 2k) and at
/// its end (the last k frames share the last 2k frames), and the whole stream when it is shorter
/// than 2k + 1 frames.
std::pair<std::size_t, std::size_t> denoisingWindow(std::size_t frame, std::size_t count, std::size_t k);

/// The events of `own` (the sorted events of the judged frame) with at least `minimalFrequency`
/// events (themselves included) within `xTolerance` TOF indices (the lower bound not below 0)
/// and `scanNrTolerance` scans, counted over the sorted event lists of the window's frames (the
/// judged frame's own list among them), in the order of `own`. With a minimal frequency of 0 or 1
/// every event of `own` survives. `survivors` is replaced.
/// Compiled for the lists std::vector<DenoisingFrameEvents const*> and DenoisingFrameEvents
/// const* [1] (a frame judged alone).
template <class Lists>
void filterFrameInWindow(Lists const& window, DenoisingFrameEvents const& own, std::uint32_t xTolerance,
                         std::uint32_t scanNrTolerance, std::uint32_t minimalFrequency, DenoisingFrameEvents& survivors);

/// The denoised frame: the survivors of `own` in the window (filterFrameInWindow) as a frame of
/// `scans` scans, each with its survivors in ascending TOF index. `survivors`, `ordered` and
/// `scanStarts` are working lists.
template <class Lists, class Frame>
void judgeFrameInWindow(Lists const& window, DenoisingFrameEvents const& own, std::size_t scans,
                        TimsOnlineDenoisingParameters const& parameters, DenoisingFrameEvents& survivors,
                        DenoisingFrameEvents& ordered, std::vector<std::uint32_t>& scanStarts, Frame& output) {
  filterFrameInWindow(window, own, parameters.xTolerance, parameters.scanNrTolerance, parameters.minimalFrequency,
                      survivors);
  detail::copyEventsToFrame(survivors, output, ordered, scanStarts);
  while (output.numScans() < scans) {
    output.startWriteScan(0);
    output.endWriteScan(0);
  }
}

/// As above with working lists of its own besides `survivors`.
template <class Lists, class Frame>
void judgeFrameInWindow(Lists const& window, DenoisingFrameEvents const& own, std::size_t scans,
                        TimsOnlineDenoisingParameters const& parameters, DenoisingFrameEvents& survivors, Frame& output) {
  DenoisingFrameEvents ordered;
  std::vector<std::uint32_t> scanStarts;
  judgeFrameInWindow(window, own, scans, parameters, survivors, ordered, scanStarts, output);
}

/// The windowed denoiser's result for a frame with frame tolerance 0, judged alone: the exact
/// index rule of denoiseFrame when both other tolerances are 0, else the neighbour rule within
/// the frame; the output has the input's scan count. `events` and `survivors` are working lists.
template <class Frame>
void denoiseFrameAlone(Frame const& frame, Frame& output, TimsOnlineDenoisingParameters const& parameters,
                       DenoisingFrameEvents& events, DenoisingFrameEvents& survivors) {
  output.clear();
  if (frame.numScans() > 0) {
    if (parameters.xTolerance == 0 && parameters.scanNrTolerance == 0) {
      ::qarn::algorithm::denoiseFrame(frame, output, parameters.minimalFrequency);
    } else {
      denoisingEventsOf(frame, events, survivors);
      DenoisingFrameEvents const* const own[] = {&events};
      filterFrameInWindow(own, events, parameters.xTolerance, parameters.scanNrTolerance, parameters.minimalFrequency,
                          survivors);
      detail::copyEventsToFrame(survivors, output);
    }
  }
  while (output.numScans() < frame.numScans()) {
    output.startWriteScan(0);
    output.endWriteScan(0);
  }
}

}  // namespace qarn::algorithm
