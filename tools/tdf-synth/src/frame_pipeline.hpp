#pragma once

#include "frame_builder.hpp"
#include "plan.hpp"

#include <tdfsynth/block_encoding.hpp>

#include <cstdint>
#include <functional>
#include <vector>

namespace tdfsynth::detail {

/// One frame built and encoded (its peaks stay with the encoder that built them).
struct EncodedFrame {
  std::vector<std::uint8_t> block;
  FrameTally tally;
  std::uint64_t numPeaks = 0;       ///< peaks (frame store) or line peaks (spectra store)
  std::uint64_t nonZeroPeaks = 0;   ///< frame store: the peaks of non-zero intensity
  std::uint64_t summedIntensity = 0;
  std::uint64_t maxIntensity = 0;
  std::uint64_t maxPeaksPerScan = 0;
};

/// Builds and encodes one frame at a time (one per thread).
class FrameEncoder {
 public:
  explicit FrameEncoder(const Plan& plan);
  void produce(std::uint32_t frameIndex, EncodedFrame& out);
  /// The peaks of the frame produced last.
  const FramePeaks& peaks() const { return peaks_; }

 private:
  void encodeSpectrum(std::uint32_t frameIndex, EncodedFrame& out, const BlockFlaws& flaws);

  const Plan& plan_;
  FrameBuilder builder_;
  BlockEncoder encoder_;
  FramePeaks peaks_;
  std::vector<std::uint32_t> profile_;
  std::vector<double> lineMz_;
  std::vector<float> lineIntensity_;
  std::vector<float> lineWidth_;
  std::vector<std::uint32_t> order_;
};

/// Builds every frame on `threads` workers and hands them to `sink` in frame order, at most a
/// bounded number ahead of the sink, so that memory stays bounded whatever the frame count.
void runFrames(const Plan& plan, unsigned threads,
               const std::function<void(std::uint32_t frameIndex, EncodedFrame& frame)>& sink);

}  // namespace tdfsynth::detail
