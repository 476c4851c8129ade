#pragma once

#include <cluster-deisotoping/range_pos.hpp>

#include <opencv2/core/mat.hpp>

namespace qarn::algorithm::cluster_deisotoping {

/// The image cells a window covers along one axis, with the covered part of its border cells.
struct IndexAndWeight {
  int first = 0;
  int last = 0;
  float firstWeight = 1.0f;
  float lastWeight = 1.0f;
};

/// The cells between two positions on the cell centres of one image axis (`lastIndex` the last
/// cell): h and m are the positions as index plus fraction (single precision), the first and
/// last cells h and m rounded half up. Their weights are the covered parts of these cells: first
/// − h + 0.5 and m − last + 0.5, except that the image's end cells (0 and `lastIndex`) and a
/// single cell count fully. Logic errors: "in getIndexAndWeight: no index" for an invalid
/// position, "in getIndexAndWeight: upper < lower" when the upper position lies before the lower
/// one.
IndexAndWeight getIndexAndWeight(RangePos const& lower, RangePos const& upper, int lastIndex);

/// Adds row `row` of the 16-bit `image` between columns `first` and `last` (both included) to
/// `sum`, weighted by `rowWeight`, with the first column also weighted by `firstWeight` and the
/// last by `lastWeight` (one column: `rowWeight` alone). The columns must lie in the image.
void accumulateRow(cv::Mat const& image, int row, int first, int last, float rowWeight, float firstWeight,
                   float lastWeight, double& sum);

}  // namespace qarn::algorithm::cluster_deisotoping
