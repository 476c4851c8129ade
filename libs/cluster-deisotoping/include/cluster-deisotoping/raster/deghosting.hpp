#pragma once

#include <cluster-deisotoping/geometry.hpp>

#include <functional>
#include <memory>
#include <vector>

namespace qarn::mavo {
class IAlgorithmCallback;
}

// Removing ghosts: an abundant ion-mobility cluster may come with smaller copies of itself at
// slightly higher and lower m/z in the same retention-time and mobility cells. A cluster more
// than half of whose intensity lies in cells that bigger clusters explain this way is deleted.
namespace qarn::algorithm::cluster_deisotoping {

class FlatClusterContainer;
class RasterContainer;

/// The share of a source's intensity above which a cell of a candidate at m/z offset `mzOffset`
/// (candidate centroid − source centroid) counts as the source's ghost: 0.011 above +1, 0.016
/// up to +1, 0.028 up to +0.5, 0.6 up to +0.1, 0.3 from just above −0.14 up to 0, 0.003 from
/// just above −1, 0.0008 at and below −1; times `multiplier` (single precision), at most 0.8.
float getDeghostingFactor(double mzOffset, float multiplier);

/// Takes the boxes (`getBoundingBox(false, false)`, in three dimensions) of the clusters that
/// survive the deghosting, in the order that `RasterContainer::sort` gives them.
using SurvivorBoxes = std::function<void(std::vector<BgBox3D> boxes)>;

/// Deletes the ghost clusters of `rasterContainer` (16-bit clusters without empty slots) and,
/// when `flat` is given, their raw-peak records. With `flat`, both are replaced by new containers
/// in fresh pools that hold the survivors in their order (cluster k of the new container belongs
/// to record k of the new flat store); without it, the container keeps its survivors where they
/// are, in their order (keepSurvivorsInPlace), and no flat store stays none.
///
/// Marking pass, biggest cluster first (apex intensity, then sequence number): each cluster that
/// is not a ghost explains the cells of every other non-ghost cluster whose box meets its
/// retention-time and mobility intervals and whose m/z lies within ±2 of its centroid, with the
/// factor of their m/z offset. A candidate counts only when its apex lies within two raster cells
/// of the source's (a ghost duplicates its source's cells) and it has no isotope partner of its
/// own: a cluster one isotope step (charge 1 to 4) above or below it, within 15 ppm, its apex
/// beside the candidate's, that no cluster with its apex beside explains as a ghost (apex times
/// the factor of their offset). The copies of a source's isotopes are explained by those
/// isotopes; the isotopes of a weak ion beside a strong one are not. With several threads in the
/// calling task arena the marking runs on them, in groups of clusters that reach each other, each
/// group in that order; the marks are those of one thread. Rebuild pass in container order (see
/// moveSurvivors: with several threads they move in ascending runs; the containers are those of
/// one thread; without `flat`, keepSurvivorsInPlace). Progress 0.48 + 0.13 i/n while
/// marking and 0.61 + 0.04 i/n while rebuilding, once per 10000 clusters (on several threads:
/// 0.48 first, then by the count of sources done); a cancellation is polled after each cluster
/// (on one thread not after a skipped ghost) and throws CancelRequested.
///
/// A cancellation or failure while marking leaves both containers as they were. One while
/// rebuilding (when clusters have already moved; without `flat`, at either poll of
/// keepSurvivorsInPlace) releases both old containers and leaves the two arguments null, so
/// that nothing reads a half-moved container. Other errors: "in deghosting: nullptr" without
/// raster container, "in deghosting: empty slot", "in Box3D::box3d(): mobility not set", "wrong
/// image type in getIntensIntType" and those of the pools.
///
/// `survivorBoxes`, when given, is called with the boxes of the survivors once the marks are
/// done and before any cluster moves, so that what needs only their geometry in the final order
/// can start while the rebuild runs; a failure of the call passes on with both containers as
/// they were.
void deghosting(std::shared_ptr<RasterContainer>& rasterContainer, std::shared_ptr<FlatClusterContainer>& flat,
                float multiplier, qarn::mavo::IAlgorithmCallback const* callback,
                SurvivorBoxes const& survivorBoxes = {});

}  // namespace qarn::algorithm::cluster_deisotoping
