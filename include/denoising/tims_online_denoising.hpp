#pragma once

#include <denoising/denoise_frame.hpp>
#include <denoising/denoising_window.hpp>
#include <denoising/detail/tims_denoising_events.hpp>
#include <denoising/tims_online_denoising_parameters.hpp>

#include <boost/circular_buffer.hpp>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qarn::algorithm {

/// Online noise removal for streamed ion-mobility frames of raw TOF indices and intensities.
///
/// Frames are submitted in acquisition order together with a metadata record (only stored and
/// copied). Each peak survives when at least `minimalFrequency` peaks lie within `xTolerance`
/// TOF indices and `scanNrTolerance` scans of it, counted over its own frame and the k =
/// `frameNrTolerance` frames on each side. Only the events of the last 2k + 1 frames are held.
/// Every submitted frame is appended exactly once, in submission order, to the frame sink, each
/// followed at once by its metadata record in the metadata sink; an emitted frame has the scan
/// count of the submitted one, with the survivors of each scan in ascending TOF index.
///
/// `Frame`: numScans(), getScan(i) -> (x span, y span), clear(), startWriteScan(n) -> (x*, y*),
/// endWriteScan(count), copyable and default-constructible (e.g. DataFrame<int, int>).
/// `FrameSink` / `MetaSink`: push_back of a Frame / MetaData (e.g. std::vector); held by
/// reference, so they must outlive the denoiser.
///
/// With k = 0 each submit emits its frame. With k > 0 nothing is emitted until 2k + 1 frames are
/// buffered; that submit emits frames 0..k, every later one the window's centre, and
/// finalProcessing the rest, after which the object starts a new stream at frame number 0. So
/// frame j of a stream of n frames is judged against the frames denoisingWindow(j, n, k) names;
/// ParallelFrameDenoising makes the same frames with several frames judged at a time.
/// One thread at a time.
template <class Frame, class MetaData, class FrameSink = std::vector<Frame>, class MetaSink = std::vector<MetaData>>
class TIMSOnlineDenoising {
public:
  TIMSOnlineDenoising(TimsOnlineDenoisingParameters const& parameters, FrameSink& frameSink, MetaSink& metaSink)
      : parameters_(parameters),
        frameSink_(&frameSink),
        metaSink_(&metaSink),
        metaRing_(windowCapacity()),
        scanCountRing_(windowCapacity()),
        frameNumberRing_(windowCapacity()),
        eventRing_(windowCapacity()) {}

  TimsOnlineDenoisingParameters const& parameters() const { return parameters_; }

  /// Hands on the next frame of the stream; appends zero or more denoised frames to the sinks.
  void submit(Frame const& frame, MetaData const& meta) {
    if (parameters_.frameNrTolerance == 0) {
      submitAlone(frame, meta);
      return;
    }
    std::uint32_t const n = frameNumberRing_.empty() ? 0u : frameNumberRing_.front() + 1u;
    frameNumberRing_.push_front(n);
    metaRing_.push_front(meta);
    scanCountRing_.push_front(frame.numScans());
    eventRing_.push_front(DenoisingFrameEvents());
    denoisingEventsOf(frame, eventRing_.front(), sortScratch_);
    if (!frameNumberRing_.full()) return;

    std::size_t const k = parameters_.frameNrTolerance;
    if (std::size_t{n} == 2 * k) {
      for (std::size_t pos = 2 * k + 1; pos-- > k;) denoiseFrame(pos);
    } else {
      denoiseFrame(k);
    }
    // The oldest frame's events leave the window; its place stays until the next frame.
    eventRing_.back().clear();
  }

  /// Emits every frame not emitted yet, oldest first, then returns to the initial state.
  void finalProcessing() {
    if (parameters_.frameNrTolerance > 0 && !frameNumberRing_.empty()) {
      std::size_t const count =
          frameNumberRing_.full() ? std::size_t{parameters_.frameNrTolerance} : frameNumberRing_.size();
      for (std::size_t pos = count; pos-- > 0;) denoiseFrame(pos);
    }
    metaRing_.clear();
    scanCountRing_.clear();
    frameNumberRing_.clear();
    eventRing_.clear();
    filteredEvents_.clear();
    sortScratch_.clear();
    orderedEvents_.clear();
    scanStarts_.clear();
    workFrame_.clear();
  }

  /// Frames buffered and not yet emitted or dropped from the window (k > 0), for inspection.
  std::size_t bufferedFrameCount() const { return frameNumberRing_.size(); }
  /// Events currently held for the window.
  std::size_t bufferedEventCount() const {
    std::size_t count = 0;
    for (auto const& events : eventRing_) count += events.size();
    return count;
  }

private:
  std::size_t windowCapacity() const { return 2 * std::size_t{parameters_.frameNrTolerance} + 1; }

  /// k = 0: the frame alone, emitted at once.
  void submitAlone(Frame const& frame, MetaData const& meta) {
    Frame output;
    denoiseFrameAlone(frame, output, parameters_, singleEvents_, filteredEvents_);
    frameSink_->push_back(output);
    metaSink_->push_back(meta);
  }

  /// Judges the frame at ring position `pos` against every buffered frame, assembles it and emits it.
  void denoiseFrame(std::size_t pos) {
    window_.clear();
    for (auto const& events : eventRing_) window_.push_back(&events);
    judgeFrameInWindow(window_, eventRing_[pos], scanCountRing_[pos], parameters_, filteredEvents_, orderedEvents_,
                       scanStarts_, workFrame_);
    emitFrame(pos);
  }

  /// Appends the work frame and the metadata record at `pos`.
  void emitFrame(std::size_t pos) {
    frameSink_->push_back(workFrame_);
    metaSink_->push_back(metaRing_[pos]);
  }

  TimsOnlineDenoisingParameters parameters_;
  FrameSink* frameSink_;
  MetaSink* metaSink_;

  DenoisingFrameEvents filteredEvents_;
  DenoisingFrameEvents singleEvents_;
  DenoisingFrameEvents sortScratch_;
  DenoisingFrameEvents orderedEvents_;
  std::vector<std::uint32_t> scanStarts_;
  std::vector<DenoisingFrameEvents const*> window_;
  Frame workFrame_;

  // Newest frame at position 0; the three rings move in lockstep. Space-optimised rings allocate
  // as frames arrive, so a large frame tolerance costs memory only for frames actually buffered.
  boost::circular_buffer_space_optimized<MetaData> metaRing_;
  boost::circular_buffer_space_optimized<std::size_t> scanCountRing_;
  boost::circular_buffer_space_optimized<std::uint32_t> frameNumberRing_;
  /// The sorted events of each buffered frame (emptied once a frame has left the window).
  boost::circular_buffer_space_optimized<DenoisingFrameEvents> eventRing_;
};

}  // namespace qarn::algorithm
