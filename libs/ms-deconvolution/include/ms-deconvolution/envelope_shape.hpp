#pragma once

#include <vector>

namespace qarn::algorithm::msdeconvolution_legacy {

/// Whether a sequence of intensities (the main peaks of a compound's charge states, in the order
/// they were found) has the shape of one charge-state envelope: its maximum must lie in the
/// middle part that `cutoffPercent` allows, and its first differences (second differences when
/// the first do not settle it), sign-flipped from the maximum on and centred on their mean, must
/// stay within a threshold that grows with the cutoff and the maximum. A dip followed by a rise
/// among the first quarter's differences counts as a deviation. An empty sequence passes.
bool EvalShape(std::vector<float> const& values, double cutoffPercent);

}  // namespace qarn::algorithm::msdeconvolution_legacy
