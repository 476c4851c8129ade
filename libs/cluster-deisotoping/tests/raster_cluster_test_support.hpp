#pragma once

#include <cluster-deisotoping/memory/custom_pool.hpp>
#include <cluster-deisotoping/memory/memory_pool.hpp>
#include <cluster-deisotoping/parameters/tims_rasterization_params.hpp>
#include <cluster-deisotoping/raster/raster.hpp>
#include <cluster-deisotoping/raster/raster_cluster.hpp>
#include <cluster-deisotoping/raster/raster_data.hpp>

#include <cstdint>
#include <memory>
#include <vector>

// Raster clusters made from hand-written images, for the tests of the raster clusters, their
// container and what is built on them.
namespace qarn::algorithm::cluster_deisotoping::test {

/// An image, row by row (rows are retention-time cells, columns mobility cells).
using Rows = std::vector<std::vector<float>>;

/// The raster of the tests: retention-time cells (k + 0.5, k + 1.5] with centre k + 1, mobility
/// cells (0.5 + 0.25 k, 0.75 + 0.25 k] with centre 0.625 + 0.25 k, 40 of each, m/z cells of 1
/// from 100; the voxel size along retention time is 2. Every edge and centre is exact.
std::shared_ptr<Raster const> testRaster();

/// Centre of retention-time cell k and of mobility cell k of the test raster.
inline float rtCentre(std::uint64_t k) { return static_cast<float>(k) + 1.0f; }
inline float mobCentre(std::uint64_t k) { return 0.625f + 0.25f * static_cast<float>(k); }

/// What a raster cluster is made of besides its images.
struct ClusterSpec {
  /// Float intensities; its size is the image size.
  Rows intensity;
  /// m/z offsets from `mzCenter`; empty for 0 everywhere.
  Rows mzOffset;
  std::uint64_t rtOffset = 0;
  std::uint64_t mobOffset = 0;
  double mzCenter = 500.0;
  std::uint64_t sequenceNumber = 0;
  std::uint64_t numPeaks = 12;
  float maxPeakIntensity = 1000.0f;
};

/// The raster, the working pool of a rasterisation thread and the container pool, and raster
/// clusters made on them.
struct RasterClusterFixture {
  std::shared_ptr<Raster const> raster = testRaster();
  std::shared_ptr<CustomPool> work = std::make_shared<CustomPool>();
  std::shared_ptr<MemoryPool> pool = std::make_shared<MemoryPool>();
  /// No cut-off and no m/z filtering unless a test sets them.
  TimsRasterizationParams params = unfiltered();

  static TimsRasterizationParams unfiltered();

  /// The raster data of `spec` (images from the working pool); intervals of the raw peaks are
  /// [1, 2] in retention time, [0.8, 1.4] in mobility and [499, 501] in m/z.
  RasterData data(ClusterSpec const& spec) const;
  /// A whole cluster made from `spec` with `params`: float intensities, working-pool buffers.
  RasterCluster cluster(ClusterSpec const& spec) const;
  /// The same cluster after `allocateInPool` with `pool`: 16-bit intensities.
  RasterCluster pooled(ClusterSpec const& spec) const;
};

/// The 16-bit codes (or float values) of an image, row by row, as floats.
Rows valuesOf(cv::Mat const& image);

}  // namespace qarn::algorithm::cluster_deisotoping::test
