#pragma once

#include <cluster-deisotoping/deisotoping2015/match.hpp>

#include <cstdint>
#include <optional>
#include <utility>

namespace qarn::algorithm::cluster_deisotoping::deisotoping2015 {

/// The overlap of a charge z and a charge 2z match whose members interleave: the two envelopes
/// share the peaks where the series coincide, and each of those peaks holds the intensity of both
/// ions. Counting that whole intensity as shared makes two real ions look like two readings of
/// one.
///
/// Here each match is scaled to the members only it holds (least squares of the pattern on their
/// intensities). At every shared input cluster, what both scaled patterns claim beyond what the
/// cluster holds (the larger of the two component intensities: a match made with the other's
/// share taken out holds less) counts as shared. A match's overlap is that shared amount over its
/// member intensity (the members only it holds as measured, the shared ones up to its scaled
/// pattern). When both ions are real the two scaled patterns add up to the shared peaks and the
/// overlaps are small; a reading that only repeats the other's peaks claims them twice.
///
/// No result (the plain measure holds) unless one charge is twice the other, and none when the
/// members a match holds alone neither include its monoisotopic position nor carry at least
/// 1 - `maxClusterOverlap` (of its parameters) of its pattern on its members: a reading that lies
/// inside the other or adds only a tail keeps the plain measure. None either when a scale is not
/// a positive finite number.
std::optional<std::pair<double, double>> interleavedOverlap(Match& first, std::int32_t firstCharge, Match& second,
                                                            std::int32_t secondCharge);

}  // namespace qarn::algorithm::cluster_deisotoping::deisotoping2015
