#pragma once

#include <string>

namespace qarn::algorithm::cluster_deisotoping {

/// The information text of "wrongRtOrder": the retention time falls from `before` to `after`
/// seconds, which points at the acquisition's frame (or spectrum) times.
std::string rtFallsText(float before, float after);

/// The information text of "wrongMobilityOrder": the peaks of one retention time `rt` do not
/// descend in mobility; frames that share one time (frame times that do not ascend) lead there.
std::string mobilityRisesText(float rt);

}  // namespace qarn::algorithm::cluster_deisotoping
