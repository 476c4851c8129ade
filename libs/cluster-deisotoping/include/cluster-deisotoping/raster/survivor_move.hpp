#pragma once

#include <cstddef>
#include <vector>

namespace qarn::mavo {
class IAlgorithmCallback;
}

namespace qarn::algorithm::cluster_deisotoping {

class FlatClusterContainer;
class RasterContainer;

/// Moves the clusters of `from` whose position `keep` marks into `to`, in position order, and
/// gives up every cluster of `from` (its slot cleared, its memory back to its pool). With `flat`
/// (and then `toFlat`), record i of `flat` follows cluster i: a kept one is copied to `toFlat`,
/// every one is released. `keep` has one entry per position of `from`, which has no empty slot.
///
/// Progress `first + band` × i / n once per 10000 positions (i counting the positions done) and
/// a cancellation poll after each position, which throws CancelRequested. With several threads
/// in the calling task arena (and more than 64 positions) the positions are taken up by up to
/// four of them in ascending runs of 64, so that the blocks of the old pools empty roughly in
/// order as on one thread, and each run is polled once; the kept clusters and records are listed in position
/// order once all have moved, so the containers are the ones that one thread makes. After a
/// cancellation or failure both sides are half moved: the caller must drop them. Logic errors
/// "in moveSurvivors: sizes don't match" when `keep` or `flat` has another size than `from`, "in
/// moveSurvivors: one flat store without the other"; nothing moves then.
void moveSurvivors(RasterContainer& from, FlatClusterContainer* flat, std::vector<bool> const& keep, RasterContainer& to,
                   FlatClusterContainer* toFlat, qarn::mavo::IAlgorithmCallback const* callback, double first,
                   double band);

/// Keeps the clusters of `container` whose position `keep` marks where they are (in position
/// order, their images in place) and destroys the others (RasterContainer::keepOnly). A
/// cancellation is polled before anything changes and once more at the end, after the progress
/// of moveSurvivors (`first + band` × i / n for every multiple i of 10000 below n), and throws
/// CancelRequested; the container is whole either way. The logic error "in moveSurvivors: sizes
/// don't match" when `keep` has another size than `container`; nothing changes then.
void keepSurvivorsInPlace(RasterContainer& container, std::vector<bool> const& keep,
                          qarn::mavo::IAlgorithmCallback const* callback, double first, double band);

}  // namespace qarn::algorithm::cluster_deisotoping
