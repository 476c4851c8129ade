/*
 * Tracks how much of a cluster's intensity stronger signals from other clusters can explain. Each
 * update compares the overlapping raster cells with one source, clears the mask where the source
 * explains them and adds their intensity to a running total. Once that total passes half of the
 * cluster's intensity, the cluster is marked as a ghost.
 */
#include <cluster-deisotoping/raster/deghost_info.hpp>

#include <cluster-deisotoping/misc/helper.hpp>
#include <cluster-deisotoping/raster/raster_cluster.hpp>

#include <opencv2/core.hpp>

#include <cstdint>

namespace qarn::algorithm::cluster_deisotoping {
namespace {

cv::Mat const& intensCodes(RasterCluster const& cluster) {
  cv::Mat const& image = cluster.intensImg().mat;
  if (image.type() != CV_16U || image.dims != 2) throwLogic("wrong image type in getIntensIntType");
  return image;
}

}  // namespace

OcvMat& DeghostInfo::mask(std::shared_ptr<MemoryAllocator> const& allocator) {
  if (maskImage.mat.data != nullptr && maskImage.mat.total() > 0) return maskImage;
  cv::Mat const& image = intensCodes(*cluster);
  maskImage = OcvMat(image.rows, image.cols, CV_8U, allocator, 1.0);
  return maskImage;
}

void DeghostInfo::update(RasterCluster const* source, float factor, std::shared_ptr<MemoryAllocator> const& allocator) {
  if (source == cluster) return;
  cv::Mat const& own = intensCodes(*cluster);
  cv::Mat const& theirs = intensCodes(*source);
  cv::Mat& cells = mask(allocator).mat;

  int ownColumn = 0, ownRow = 0, sourceColumn = 0, sourceRow = 0, columns = 0, rows = 0;
  if (cluster->getCommonRange(*source, ownColumn, ownRow, sourceColumn, sourceRow, columns, rows) == 0) return;

  double const ownScale = cluster->intensScale();
  // Brings source codes onto this cluster's scale. With scales 2 and 0.5 and a factor of 0.1 the
  // ratio is 0.4, so a source code of 100 explains an own code of 30.
  auto const ratio = static_cast<float>(source->intensScale() / ownScale * static_cast<double>(factor));
  double sum = 0.0;
  for (int r = 0; r < rows; ++r) {
    std::uint16_t const* mine = own.ptr<std::uint16_t>(ownRow + r) + ownColumn;
    std::uint16_t const* other = theirs.ptr<std::uint16_t>(sourceRow + r) + sourceColumn;
    std::uint8_t* m = cells.ptr<std::uint8_t>(ownRow + r) + ownColumn;
    for (int c = 0; c < columns; ++c) {
      // A cell already cleared is skipped, so its intensity counts once however many sources
      // explain it.
      if (m[c] == 0 || !(static_cast<float>(other[c]) * ratio > static_cast<float>(mine[c]))) continue;
      m[c] = 0;
      sum += mine[c];
    }
  }
  ghostIntensity += sum * ownScale;
  // Summed over the whole image on first need, then kept for later updates.
  if (halfIntensity < 1e-7) halfIntensity = ownScale * cv::sum(own)[0] * 0.5;
  if (ghostIntensity > halfIntensity) isGhost = true;
}

}  // namespace qarn::algorithm::cluster_deisotoping
