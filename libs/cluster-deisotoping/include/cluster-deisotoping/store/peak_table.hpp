#pragma once

#include <cluster-deisotoping/deisotoping_tables.hpp>

#include <cstdint>

namespace qarn::algorithm::cluster_deisotoping {

/// Checks that a cluster's peaks are in the order the structured store needs: ascending
/// retention time, distinct retention times at least 0.001 apart, equal retention times in
/// descending mobility at least 0.00001 apart. Throws the processing event "wrongRtOrder",
/// "smallRtDelta", "wrongMobilityOrder" or "smallMobilityDelta" at the first pair of neighbouring
/// rows that breaks it (the order events with the texts of peak_order_texts.hpp, the delta events
/// with an empty one); tables of fewer than two rows pass.
void checkOrder(StoreTable const& peaks);

/// Content hash of a peak table: the 64-bit combination of RT, Mobility, MZ, Intensity of every
/// row in order (0 for no rows).
std::uint64_t peakTableHash(StoreTable const& peaks);
/// Content hash of an LC-MS peak list: RT, MZ, Intensity of every row in order.
std::uint64_t peakTableHash(LcmsPeakList const& peaks);

}  // namespace qarn::algorithm::cluster_deisotoping
