#pragma once

#include <cluster-deisotoping/image/ocv_mat.hpp>
#include <cluster-deisotoping/parameters/cluster_processing_params.hpp>
#include <cluster-deisotoping/raster/deghosting.hpp>
#include <cluster-deisotoping/raster/raster.hpp>
#include <cluster-deisotoping/raster/raster_cluster.hpp>

#include <datastructures/closed_interval.hpp>

#include <opencv2/core/mat.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qarn::logging {
class Logger;
}
namespace qarn::mavo {
class IAlgorithmCallback;
}

// The rasterisation of all clusters of one ion-mobility run: the global raster, one raster
// cluster per store record (or one per region of a split one), deghosting and the final order.
namespace qarn::algorithm::cluster_deisotoping {

class FlatClusterContainer;
class RasterContainer;
class StructuredClusterContainer;
class StructuredClusterReader;

/// Rasterises every cluster of `store` into `rasterContainer` (must be set) and, when given,
/// their raw peaks into `flatContainer`, consuming the store record by record: the global
/// figures, the raster (`findRaster`), the cluster loop (`RasterTask`; a parallel loop with
/// `parallelClusterProcessing`, an exception of any worker reaching the caller with its type),
/// deghosting when `timsDeghosting` is set (which replaces both containers) and the order of
/// `RasterContainer::sort`. The result does not depend on the number of threads.
///
/// Cancellation is checked before and after the raster, after the loop (also when the loop was
/// cut short by a cancelled task group) and after deghosting, and throws CancelRequested; the
/// containers then keep what was stored. "in rasterize: nullptr" without raster container;
/// "in rasterize: invalid id", "wrong image type in getIntensFloat", the errors of
/// `splitPeakTables`, `expandIdImage` and of the called parts pass through. Exhausted memory
/// surfaces as std::bad_alloc, an OpenCV error of code StsNoMem or NoPoolBuffer (see
/// `isOutOfMemory`).
///
/// `finalBoxes`, when given, is called with the boxes of the clusters in their final order as
/// soon as deghosting has marked its ghosts (see `deghosting`); without deghosting it is not
/// called.
void rasterize(StructuredClusterContainer& store, std::shared_ptr<RasterContainer>& rasterContainer,
               std::shared_ptr<FlatClusterContainer>& flatContainer, ClusterProcessingParams const& params,
               qarn::mavo::IAlgorithmCallback const* callback, qarn::logging::Logger& logger,
               SurvivorBoxes const& finalBoxes = {});

/// The global figures of the store's clusters with peaks: mobility and m/z intervals (smallest
/// lower to greatest upper bound), the total peak count and the mean intensity at position
/// floor(n/2) of the ascending means (the upper middle one for even n). Without such clusters
/// both intervals are [0, 0] and the figures 0. Released records and records without peaks
/// (whose headers hold no intervals) are left out.
void getGlobalData(StructuredClusterContainer const& store, ClosedInterval<float>& mobInterval,
                   ClosedInterval<double>& mzInterval, std::uint64_t& peakCount, float& medianMeanIntensity);

/// Gives every peak of the reader's record (read from its current position, which should be the
/// start) to the label that `ids` (32-bit signed; rows for RT cells [r0, r1], columns for
/// mobility cells [c0, c1]) holds at the peak's cells: a frame belongs to the first cell in
/// [r0, r1) whose upper bound reaches its RT, else r1; a spectrum likewise on the mobility axis.
/// Label v >= 1 appends the spectrum's peaks to tables[v - 1]; labels below 1 drop them. Logic
/// errors: "in splitPeakTables: RT raster too small", "in splitPeakTables: mobility raster too
/// small", "in splitPeakTables: sizeRt != idImg.rows", "in splitPeakTables: sizeMob ==
/// idImg.cols", "in splitPeakTables: id image not 32-bit signed", "in splitPeakTables: index too
/// big".
void splitPeakTables(StructuredClusterReader& reader, ClosedInterval<unsigned long> const& rtCells,
                     ClosedInterval<unsigned long> const& mobCells, cv::Mat const& ids, std::vector<StoreTable>& tables,
                     Raster const& raster);

/// A new matrix of `size` (width = columns) from the id image's allocator holding `ids` at
/// (row `top`, column `left`), the margins filled by replicating the nearest edge pixel. "in
/// expandIdImage: negative border" when the image does not fit there; "numBytes: unknown image
/// type" for a type outside the element-size table.
OcvMat expandIdImage(OcvMat const& ids, cv::Size size, int left, int top);

/// The file name of a cluster's debug image: "clst" + number (+ "_" + piece when piece >= 0) +
/// ", mz " + centroid (6 significant digits) + ", rt " + lower-upper + ", mob " + lower-upper
/// (raw intervals, 4 significant digits) + suffix + ".png".
std::string getFName(RasterCluster const& cluster, std::uint64_t number, int piece, std::string const& suffix);

}  // namespace qarn::algorithm::cluster_deisotoping
