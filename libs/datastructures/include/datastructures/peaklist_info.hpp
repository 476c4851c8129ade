#pragma once

#include <datastructures/peak_width_estimator.hpp>

#include <cstdint>

namespace qarn::algorithm {

/// What the MS/MS workflows know about one MS/MS peak list before it is deconvoluted: which
/// spectrum it is, its polarity, the precursor's isolation m/z and the expected peak width.
/// A new record says "no spectrum" (-1), "no polarity" (0), m/z 0 and constant resolution 50000.
struct PeaklistInfo {
  /// Spectrum (precursor) number, -1 for none.
  std::int32_t spectrumNumber = -1;
  /// 1 positive, -1 negative; any other value is not a known polarity.
  std::int32_t polarity = 0;
  /// Isolation m/z of the precursor.
  double precursorIsolationMass = 0.0;
  /// Peak-width model of the spectrum.
  PeakWidthEstimator peakWidthEstimator;
};

}  // namespace qarn::algorithm
