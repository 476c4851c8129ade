#pragma once

#include <cstdint>
#include <optional>

// How the LC-MS isotope traces of a seed's grid are judged for co-elution with the seed beyond
// their plain correlation: traces cut into pieces, traces with samples a near-isobar's line
// merged into, and traces whose samples say nothing of elution.
namespace qarn::algorithm::cluster_deisotoping {
class InputDataBase;
class PeakCluster;
struct DeisotopingParameters;
}  // namespace qarn::algorithm::cluster_deisotoping

namespace qarn::algorithm::cluster_deisotoping::deisotoping2015::detail {

/// Whether an LC-MS trace piece that does not correlate with the seed says nothing of whether it
/// co-elutes: the seed's samples follow an elution profile over the seed's whole range, and the
/// piece lies within that range where the seed's samples scatter about one level
/// (utils::followsProfile), as on the broad top of a slow elution. The clustering cuts a weak
/// isotope's trace into short pieces there, and a piece's correlation with the seed over the few
/// spectra they share measures the two traces' scatter alone. So does a piece whose own samples
/// scatter about one level, following no elution: a weak isotope's trace counting a few ions per
/// spectrum, and lines of a near-isobar beside it that merge with it in some spectra, show the
/// counting scatter and not the elution, wherever in the seed's range the piece lies; a piece
/// eluting on its own still shows its own profile. A seed that is itself a sliver, scattering over
/// its whole range, has no profile for a piece to lie on. (Match::correlationsOk still asks for an
/// isotope besides the seed that correlates.) `seedProfile` holds whether the seed's samples follow
/// an elution over its whole range, read where a piece first lies within that range and kept for
/// the seed's other pieces.
bool saysNothingOfElution(PeakCluster const& seed, std::optional<bool>& seedProfile, PeakCluster const& piece);

/// Whether the line an LC-MS trace piece at an isotope position of seed `seedId` belongs to
/// correlates with the seed, read on the piece joined with the other pieces of that line over the
/// seed's retention-time range, the piece lying within that range: the traces whose raw m/z
/// centroid lies within the isotope tolerance of the piece's, that lie within the seed's range and
/// follow the piece or each other without running beside them (utils::joinPieces). A weak line's
/// centroids scatter by more than the trace tolerance, and the clustering cuts its trace into
/// short pieces along the elution;
/// one such piece's correlation with the seed over the few spectra they share measures the
/// scatter. A trace running beside the piece is a parallel line, a near-isobar's, and is not
/// joined. False where the piece has no other piece to join.
bool joinedCorrelates(InputDataBase const& data, std::uint64_t seedId, PeakCluster const& seed,
                      std::uint64_t pieceId, PeakCluster const& piece, DeisotopingParameters const& p);

/// Whether an LC-MS trace at an isotope position of seed `seedId` correlates with the seed once
/// the samples that a parallel line merged into it are left out (utils::withoutMergedSamples). A
/// near-isobar's line a peak width or less beside the isotope, eluting with it, is centroided
/// together with it in some spectra: the one centroid holds both lines' counts and falls on one
/// of the two traces, leaving a hole in the other. Those samples stand above the isotope's own
/// elution, and a weak isotope's trace holding a few of them reads as another elution. The
/// parallel lines are the traces within kParallelLineTolerances of the trace's centroid that run
/// beside it. False where no sample of the trace is such a merge, or where the samples kept do
/// not cover the seed's apex from both sides.
bool correlatesWithoutMergedSamples(InputDataBase const& data, std::uint64_t seedId, PeakCluster const& seed,
                                    std::uint64_t pieceId, PeakCluster const& piece, DeisotopingParameters const& p);

}  // namespace qarn::algorithm::cluster_deisotoping::deisotoping2015::detail
