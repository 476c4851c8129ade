#pragma once

#include <cluster-deisotoping/deisotoping_tables.hpp>
#include <cluster-deisotoping/parameters/cluster_processing_params.hpp>
#include <cluster-deisotoping/peak_cluster.hpp>
#include <cluster-deisotoping/store/flat_cluster_container.hpp>

#include <datastructures/closed_interval.hpp>

#include <boost/shared_ptr.hpp>

#include <memory>
#include <vector>

namespace qarn::mavo {
class IAlgorithmCallback;
}

// The builders of string clusters: every input cluster, as the clustering delivered it, becomes
// one (ion mobility) or several (LC-MS, split at deep valleys) single traces over retention time,
// each described by a new row of the input's component table.
namespace qarn::algorithm::cluster_deisotoping {

class BoxTreeAhead;

/// The owned clusters that a builder appends to, in cluster-index order.
using OwnedClusters = std::vector<std::unique_ptr<PeakCluster>>;

/// LC-MS builder. Estimates the noise model over the intensities of every peak list, turns it
/// into the split delta 2 d^2 s^2 (F + 1) / (F - 1) (d `splitDeltaFactor`, F
/// `clusteringSplitFactor`), then per row (peaks ascending in retention time): checks for
/// cancellation (CancelRequested), splits the peak list at its valleys (`splitClusters`), empties
/// the row's peak list and makes one `StringCluster<Cluster3D>` per non-empty part, numbered from
/// 0 across the call. With a smoothing sigma set, the cluster keeps the smoothed part
/// (`filterPeaks`) as its own samples; otherwise it reads the part from its component row, which
/// takes the part over in either case. The lists are split, and their clusters made, a block at a
/// time on the task pool; the clusters come in list order all the same.
///
/// With `boxes`, the clusters' index boxes are handed to it in cluster order, a block at a time,
/// for the box index to be built beside the clusters.
///
/// Clusters made before a cancellation stay in `clusters`.
void createStringClusters(LcmsConvertedClusterTable& table, OwnedClusters& clusters,
                          boost::shared_ptr<LcmsComponentTable> const& components, ClusterProcessingParams const& params,
                          qarn::mavo::IAlgorithmCallback const* callback, BoxTreeAhead* boxes = nullptr);

/// Ion-mobility builder. Per row: checks for cancellation (CancelRequested), skips an empty peak
/// list, checks the peak order (the order events of `checkOrder`), appends the peaks to the flat
/// store when there is one, reduces them to one sample per frame (`reduceToString`), releases
/// the row's peak list and makes one `StringCluster<Cluster4D>`, numbered from 0 across the
/// call, with its component row.
void createStringClusters(TimsConvertedClusterTable& table, OwnedClusters& clusters,
                          std::shared_ptr<FlatClusterContainer> const& flatStore,
                          boost::shared_ptr<TimsComponentTable> const& components, ClusterProcessingParams const& params,
                          qarn::mavo::IAlgorithmCallback const* callback);

/// Splits an LC-MS peak list at the valleys that `minmax_split` finds in its intensities (split
/// factor, delta and minimum size from `split`): appends the whole list when there is none,
/// otherwise the stretches between consecutive split positions (a split position opens the next
/// stretch), skipping empty ones.
void splitClusters(LcmsPeakList const& peaks, std::vector<LcmsPeakList>& parts, StringSplitParams const& split,
                   double delta);

/// A copy of the peak list with its m/z column smoothed by `smoothTraceSigmaMz` and its
/// intensity column by `smoothTraceSigma` (a sigma of 0 or less copies the column).
LcmsPeakList filterPeaks(LcmsPeakList const& peaks, ClusterProcessingParams const& params);

/// The string of an ion-mobility peak list (ordered as `checkOrder` demands): one sample per
/// frame (run of equal retention times) with the intensity-weighted mobility and, with
/// `timsStringCentroid`, the intensity-weighted m/z and the intensity-weighted mean intensity,
/// else the m/z and intensity of the frame's brightest peak (the last of equal maxima). The m/z
/// and intensity columns are then smoothed as `filterPeaks` does.
///
/// Outputs: `rtRaw` the first and last retention time, `mobRaw` the raw mobility extent (each
/// frame's first peak widens the upper bound, its last peak the lower bound), `mzRaw` the raw
/// m/z extent, `mobString` and `mzString` the extent of the samples before smoothing,
/// `maxPeakIntensity` the brightest raw peak. A logic error "in reduceToString: peaks empty" for
/// an empty list.
StoreTable reduceToString(StoreTable const& peaks, ClusterProcessingParams const& params, ClosedInterval<float>& rtRaw,
                          ClosedInterval<float>& mobRaw, ClosedInterval<double>& mzRaw,
                          ClosedInterval<float>& mobString, ClosedInterval<double>& mzString,
                          float& maxPeakIntensity);

}  // namespace qarn::algorithm::cluster_deisotoping
