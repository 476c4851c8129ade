#pragma once

#include <cstdint>

namespace qarn::io::tims::detail {

/// What the readers need of one Frames row (one spectrum of a spectra store).
struct FrameInfo {
  std::int64_t timsId = -1;        ///< block offset in the binary file; -1 when TimsId is NULL (no block)
  double accumulationTime = 0.0;   ///< ms; 0 for schema 1 and spectra stores
  double rampTime = 0.0;           ///< ms; 0 for schema 1 and spectra stores
  std::int64_t numPeaks = -1;      ///< spectra store: line-spectrum peaks (-1 when NULL); -1 for frame stores
  bool negativePolarity = false;   ///< Polarity is exactly "-"
  double t1 = 0.0;                 ///< NULL reads as 0
  double t2 = 0.0;                 ///< NULL reads as 0
  /// Frame store: NumScans, the scans the frame's block must hold; -1 when NULL or not stored.
  std::int64_t numScans = -1;
  /// Frame store: NumPeaks as stored; -1 when NULL or not stored. Only a hint: writers count
  /// the pairs of intensity 0 or not, or leave it approximate, so no block is judged by it.
  std::int64_t framePeaks = -1;

  friend bool operator==(const FrameInfo&, const FrameInfo&) = default;
};

}  // namespace qarn::io::tims::detail
