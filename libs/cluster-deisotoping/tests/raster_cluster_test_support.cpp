/*
 * Turns hand-written pixel rows into raster clusters without rasterising peaks. `data` starts from
 * a peakless RasterData and overwrites its images, offsets and intervals; `cluster` builds on
 * that, and `pooled` then moves the result into the container pool. Clusters of one fixture share
 * its raster and pools.
 */
#include "raster_cluster_test_support.hpp"

#include "raster_test_support.hpp"

#include <cluster-deisotoping/store/structured_cluster_reader.hpp>

#include <opencv2/core.hpp>

namespace qarn::algorithm::cluster_deisotoping::test {
namespace {

// Pixels not given in `rows` stay 0, so empty `rows` yield an all-zero image. `rows` must not
// exceed height × width, because the loops follow its own size.
OcvMat imageOf(Rows const& rows, std::size_t height, std::size_t width, std::shared_ptr<MemoryAllocator> const& pool) {
  OcvMat image(static_cast<int>(height), static_cast<int>(width), CV_32F, pool, 0.0);
  for (std::size_t r = 0; r < rows.size(); ++r)
    for (std::size_t c = 0; c < rows[r].size(); ++c)
      image.mat.at<float>(static_cast<int>(r), static_cast<int>(c)) = rows[r][c];
  return image;
}

}  // namespace

std::shared_ptr<Raster const> testRaster() {
  auto raster = std::make_shared<Raster>();
  raster->rt = evenAxis(0.5f, 1.0f, 40);
  raster->mob = evenAxis(0.5f, 0.25f, 40);
  raster->mz = evenAxis(100.0, 1.0, 20);
  raster->voxelSzRt = 2;
  return raster;
}

TimsRasterizationParams RasterClusterFixture::unfiltered() {
  TimsRasterizationParams p;
  p.timsKSizeMz = 1;
  p.timsCutoffFraction = 0.0f;
  return p;
}

RasterData RasterClusterFixture::data(ClusterSpec const& spec) const {
  RasterData d(StructuredClusterReader(), *raster, work, params, false);
  std::size_t const height = spec.intensity.size();
  // Without rows there is no front() to ask for a width.
  std::size_t const width = height == 0 ? 0 : spec.intensity.front().size();
  d.m_intensImg = imageOf(spec.intensity, height, width, work);
  d.m_mzImg = imageOf(spec.mzOffset, height, width, work);
  d.m_rtOffset = spec.rtOffset;
  d.m_mobOffset = spec.mobOffset;
  d.m_mzCenter = spec.mzCenter;
  d.m_numPeaks = spec.numPeaks;
  d.m_maxPeakIntensity = spec.maxPeakIntensity;
  // The intervals are constants: a spec with another mzCenter or rtOffset still gets these.
  d.m_rtInterval = ClosedInterval<float>(1.0f, 2.0f);
  d.m_mobInterval = ClosedInterval<float>(0.8f, 1.4f);
  d.m_mzInterval = ClosedInterval<double>(499.0, 501.0);
  return d;
}

RasterCluster RasterClusterFixture::cluster(ClusterSpec const& spec) const {
  return RasterCluster(data(spec), work, params, raster, spec.sequenceNumber);
}

RasterCluster RasterClusterFixture::pooled(ClusterSpec const& spec) const {
  RasterCluster c = cluster(spec);
  c.allocateInPool(pool);
  return c;
}

Rows valuesOf(cv::Mat const& image) {
  cv::Mat asFloat;
  // Converting first lets one at<float> read both 16-bit and float images; 16-bit codes are exact
  // as floats.
  image.convertTo(asFloat, CV_32F);
  Rows rows(static_cast<std::size_t>(image.rows));
  for (int r = 0; r < image.rows; ++r)
    for (int c = 0; c < image.cols; ++c) rows[static_cast<std::size_t>(r)].push_back(asFloat.at<float>(r, c));
  return rows;
}

}  // namespace qarn::algorithm::cluster_deisotoping::test
