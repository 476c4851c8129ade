#pragma once

#include "plan.hpp"

#include <tdfsynth/block_encoding.hpp>

#include <synthcommon/random.hpp>

#include <cstdint>
#include <utility>
#include <vector>

namespace tdfsynth::detail {

/// Counts planted in one frame, by source.
struct FrameTally {
  std::uint64_t noise = 0;
  std::uint64_t features = 0;
  std::uint64_t fragments = 0;
  std::uint64_t calibrants = 0;
  std::vector<std::pair<std::uint32_t, std::uint64_t>> perFeature;  ///< (feature index, counts)

  void clear() {
    noise = features = fragments = calibrants = 0;
    perFeature.clear();
  }
};

/// Builds the peaks of one frame from the plan: features (MS1), calibrants (calibration
/// segment), fragments (MS/MS) and noise, drawn from the frame's own random stream. One builder
/// per thread; it keeps its buffers.
class FrameBuilder {
 public:
  explicit FrameBuilder(const Plan& plan);

  void build(std::uint32_t frameIndex, FramePeaks& out, FrameTally& tally);

  /// The counts of every isotope peak of the features in a frame, summed over mobility (for the
  /// line spectra of a spectra store): (feature index, isotope, counts), in feature order.
  struct LineCount {
    std::uint32_t feature;
    std::uint32_t isotope;
    std::uint64_t count;
  };
  const std::vector<LineCount>& lineCounts() const { return lineCounts_; }

 private:
  struct Entry {
    std::uint32_t scan;
    std::uint32_t index;
    std::uint32_t count;
  };

  /// One peak of lambda expected counts at an index centre, of sigma index bins, with an
  /// exponential tail of tau bins toward higher indices (0: Gaussian).
  std::uint64_t emit(std::uint32_t scan, double center, double sigma, double tau, double lambda);
  /// The profile model (PeakModel::Profile): deterministic rounded samples of the peak.
  std::uint64_t emitProfile(std::uint32_t scan, double center, double sigma, double tau, double lambda);
  std::uint64_t emitSpecies(const Species& species, double lambda, double g, std::uint32_t scanBegin,
                            std::uint32_t scanEnd, std::uint32_t feature = UINT32_MAX);
  void addNoise(std::uint32_t scans);
  void merge(FramePeaks& out);
  /// Options::zeroPeaks: adds the peaks of intensity 0 to every scan that holds peaks.
  void addZeroPeaks(FramePeaks& frame);

  const Plan& plan_;
  synthcommon::Rng rng_;
  std::vector<Entry> entries_;
  std::vector<Entry> sorted_;
  std::vector<ScanPeak> withZeros_;
  std::vector<std::uint32_t> bucket_;
  std::vector<std::uint32_t> local_;
  std::vector<double> centers_;
  std::vector<LineCount> lineCounts_;
};

}  // namespace tdfsynth::detail
