/*
 * Turns planned frames into encoded blocks with their statistics and hands them on in frame order.
 * produce() lets the builder fill peaks_, derives totals and maxima from them, then encodes them
 * as a frame block or, for a spectra store, through encodeSpectrum(), which also reads the
 * builder's line counts. Peaks and scratch arrays belong to the encoder and are overwritten by the
 * next frame, so runFrames() gives each worker its own.
 */
#include "frame_pipeline.hpp"

#include <synthcommon/ordered_pipeline.hpp>

#include <algorithm>
#include <memory>
#include <numeric>
#include <stdexcept>

namespace tdfsynth::detail {

FrameEncoder::FrameEncoder(const Plan& plan) : plan_(plan), builder_(plan) {}

void FrameEncoder::produce(std::uint32_t frameIndex, EncodedFrame& out) {
  const FramePlan& frame = plan_.frames[frameIndex];
  builder_.build(frameIndex, peaks_, out.tally);
  // Output slots are reused for later frames, so the running values must start from zero.
  out.summedIntensity = 0;
  out.maxIntensity = 0;
  out.maxPeaksPerScan = 0;
  for (const ScanPeak& p : peaks_.peaks) {
    out.summedIntensity += p.intensity;
    out.maxIntensity = std::max<std::uint64_t>(out.maxIntensity, p.intensity);
  }
  for (std::uint32_t s = 0; s < peaks_.numScans; ++s) {
    out.maxPeaksPerScan = std::max<std::uint64_t>(out.maxPeaksPerScan, peaks_.scanStart[s + 1] - peaks_.scanStart[s]);
  }
  out.numPeaks = peaks_.peaks.size();
  // Differs from numPeaks when zero peaks were added, since those count as peaks there.
  out.nonZeroPeaks = static_cast<std::uint64_t>(std::count_if(
      peaks_.peaks.begin(), peaks_.peaks.end(), [](const ScanPeak& p) { return p.intensity != 0; }));

  BlockFlaws flaws;
  flaws.unusedIndexWords = plan_.options.indexGap;
  // padEvery is used as a divisor and is looked at just when padding is on, so it must then be
  // non-zero. A value of 3 pads the frames with ids 3, 6, 9 and so on.
  if (plan_.options.padBytes > 0 && frame.id % plan_.options.padEvery == 0) {
    flaws.trailingBytes = plan_.options.padBytes;
  }
  if (frame.id == plan_.damageFrame) {
    const DamageOptions& d = plan_.options.damage;
    flaws.inconsistentBlockSize = d.inconsistentBlockSize;
    flaws.inconsistentScanOffsets = d.inconsistentScanOffsets;
    flaws.zstdWithoutContentSize = d.zstdWithoutContentSize;
    flaws.zstdBomb = d.zstdBomb;
    flaws.scanIndexBeyondContent = d.scanIndexBeyondContent;
  }
  // Rethrown with the frame's id, because the encoder's own message reaches the caller without
  // telling which frame failed.
  try {
    if (plan_.options.store == StoreKind::SpectraStore) {
      encodeSpectrum(frameIndex, out, flaws);
    } else if (plan_.options.compressionType == 1) {
      encoder_.encodeType1(peaks_, out.block, flaws);
    } else {
      encoder_.encodeType2(peaks_, out.block, flaws);
    }
  } catch (const std::exception& e) {
    throw std::runtime_error("frame " + std::to_string(frame.id) + ": " + e.what());
  }
}

// Relies on builder_ having just built this frame: peaks_ and lineCounts() must belong together.
void FrameEncoder::encodeSpectrum(std::uint32_t, EncodedFrame& out, const BlockFlaws& flaws) {
  const Options& o = plan_.options;
  // The profile is dense, one value per bin, so indices without a peak must read 0 and not a value
  // of the previous spectrum.
  profile_.assign(o.bins, 0);
  for (const ScanPeak& p : peaks_.scan(0)) {
    profile_[p.index] = p.intensity;
  }
  // Line spectrum: one centroid per planted isotope peak that received counts, at its m/z as the
  // store's own calibration reads it.
  const double stored = 1.0 + o.mzShiftPpm * 1.0e-6;
  lineMz_.clear();
  lineIntensity_.clear();
  lineWidth_.clear();
  for (const auto& c : builder_.lineCounts()) {
    if (c.count == 0) {
      continue;
    }
    const Species& s = plan_.features[c.feature].species;
    const double mz = plan_.isoMz[s.isoOffset + c.isotope] * stored;
    lineMz_.push_back(mz);
    lineIntensity_.push_back(static_cast<float>(c.count));
    // Width follows from the resolving power: m/z 600 at 50000 gives 0.012.
    lineWidth_.push_back(static_cast<float>(mz / o.resolvingPower));
  }
  // Lines arrive by feature and isotope, not by m/z. Sorting a permutation lets the three parallel
  // arrays be reordered in step, and the stable sort keeps lines of equal m/z in their arrival
  // order.
  order_.resize(lineMz_.size());
  std::iota(order_.begin(), order_.end(), 0u);
  std::stable_sort(order_.begin(), order_.end(), [this](std::uint32_t a, std::uint32_t b) { return lineMz_[a] < lineMz_[b]; });
  std::vector<double> mz(order_.size());
  std::vector<float> intensity(order_.size());
  std::vector<float> width(order_.size());
  for (std::size_t i = 0; i < order_.size(); ++i) {
    mz[i] = lineMz_[order_[i]];
    intensity[i] = lineIntensity_[order_[i]];
    width[i] = lineWidth_[order_[i]];
  }
  // Replaces the count of profile peaks set by produce() with the number of lines.
  out.numPeaks = mz.size();
  encoder_.encodeType3(mz, intensity, width, o.linePeakWidths, profile_, out.block, flaws);
}

void runFrames(const Plan& plan, unsigned threads,
               const std::function<void(std::uint32_t, EncodedFrame&)>& sink) {
  const auto count = static_cast<std::uint32_t>(plan.frames.size());
  // With one thread or at most one frame, a single encoder and a single slot do; otherwise 8
  // threads get 8 encoders and 32 slots.
  const bool parallel = threads > 1 && count > 1;
  // Each worker owns an encoder (its compression context is neither copied nor moved).
  using Encoder = std::unique_ptr<FrameEncoder>;
  std::vector<Encoder> encoders;
  for (unsigned t = 0; t < (parallel ? threads : 1); ++t) {
    encoders.push_back(std::make_unique<FrameEncoder>(plan));
  }
  // A wide window keeps every worker busy although MS1 frames cost far more than MS/MS frames.
  std::vector<EncodedFrame> slots(parallel ? 4 * threads : 1);
  synthcommon::runOrdered<Encoder, EncodedFrame>(
      count, encoders, slots,
      [](Encoder& encoder, std::size_t i, EncodedFrame& frame) {
        encoder->produce(static_cast<std::uint32_t>(i), frame);
      },
      [&sink](std::size_t i, EncodedFrame& frame) { sink(static_cast<std::uint32_t>(i), frame); });
}

}  // namespace tdfsynth::detail
