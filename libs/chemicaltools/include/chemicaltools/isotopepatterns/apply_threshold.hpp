#pragma once

#include <vector>

namespace qarn::algorithm {

/// Keeps the peaks whose intensity lies strictly above `threshold` and leaves them in ascending
/// m/z order. The two vectors are parallel (peak i is (masses[i], intensities[i])); the scale of
/// the intensities is not assumed.
///
/// Both vectors are first ordered by decreasing intensity, cut before the first intensity that is
/// not above the threshold, then ordered by increasing m/z. Peaks of equal intensity, or of equal
/// m/z, end in no defined order among themselves. A NaN intensity is never above the threshold,
/// so its peak is dropped; NaN m/z values end up last.
///
/// `masses` shorter or longer than `intensities` throws `std::out_of_range` "Argument length
/// differs from reference length: <masses length> != <intensities length>"; `intensities` has then
/// already been reordered, `masses` is unchanged.
void applyThreshold(double threshold, std::vector<double>& intensities, std::vector<double>& masses);

}  // namespace qarn::algorithm
