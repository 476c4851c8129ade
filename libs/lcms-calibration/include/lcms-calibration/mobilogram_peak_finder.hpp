#pragma once

#include <cstddef>
#include <vector>

namespace qarn::algorithm::lcms_calibration::mobilogram_peak_finder {

/// An accepted mobilogram peak: its half-height centroid in scan indices, its first and last
/// (inclusive) scan index and its apex value.
struct Peak {
  double position = 0.0;
  unsigned long begin = 0;
  unsigned long end = 0;
  double height = 0.0;

  bool operator==(Peak const&) const = default;
};

/// The peaks of a mobilogram (one value per scan index): the candidates of the mobilogram
/// analysis with minimal width `minWidth` that hold more than `minWidth` positive values. A peak's
/// position is the intensity-weighted mean index of the stretch around its apex whose values
/// reach half the apex value.
std::vector<Peak> findPeaks(std::vector<int> const& mobilogram, std::size_t minWidth);

}  // namespace qarn::algorithm::lcms_calibration::mobilogram_peak_finder
