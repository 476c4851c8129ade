#pragma once

#include <cluster-deisotoping/image/ocv_mat.hpp>
#include <cluster-deisotoping/memory/memory_allocator.hpp>

#include <opencv2/core/mat.hpp>
#include <opencv2/core/types.hpp>

#include <cstdint>
#include <memory>
#include <vector>

// Cutting a raster cluster's image into regions at its valleys. Regions grow from successive
// intensity maxima along the paths whose lowest intensity is as high as possible; a path may
// climb only by the split factor or by the split delta above its lowest point, so two maxima
// separated by a deep enough valley end up in different regions. Regions whose bounding box is
// too small are then merged into the big region that grows least by taking them.
//
// Images are single-channel, continuous and of one size: rows are retention-time cells, columns
// mobility cells; a position is an OpenCV point (column, row). No state: the functions may run
// concurrently on different images.
namespace qarn::algorithm::cluster_deisotoping {

/// The bounding box of one region: `id` the label, columns [xMin, xEnd), rows [yMin, yEnd). A
/// new box is {id, columns + 1, -1, rows + 1, -1}, so a box that never saw a pixel has
/// xEnd <= xMin.
struct ClusterBox {
  std::int32_t id = 0;
  std::int32_t xMin = 0;
  std::int32_t xEnd = 0;
  std::int32_t yMin = 0;
  std::int32_t yEnd = 0;

  std::int32_t width() const { return xEnd - xMin; }
  std::int32_t height() const { return yEnd - yMin; }
  std::int32_t area() const { return width() * height(); }

  bool operator==(ClusterBox const&) const = default;
};

/// Labels the pixels of `intens` (32-bit float) with region numbers 1..n and returns n. `ids`
/// is replaced by a new 32-bit signed image of the same size from `allocator` (its previous
/// buffer goes back to its own allocator); pixels that no region reaches keep 0. The first region
/// grows from the first maximum in row-major order, each further one from the greatest positive
/// pixel not yet reached (`findSplitMax`). An empty image gives 0 and an empty id image.
/// Errors: "in calcSplitIdImg: intensity image not 32-bit float", OpenCV's "total() == 0 ||
/// data != NULL" when the allocator gives no buffer, and the allocator's own.
int calcSplitIdImg(OcvMat const& intens, OcvMat& ids, std::shared_ptr<MemoryAllocator> const& allocator,
                   float splitFactor, float splitDelta);

/// One flood pass: grows region `label` from `seed` over `ids` (32-bit signed) and `flood` (the
/// level at which each pixel's region reached it, 32-bit float), visiting the neighbours above,
/// left, right and below of the highest-level pixel first. A step to a neighbour of intensity g
/// from level c is admissible when factor × min(g, c) >= g or delta >= g - min(g, c); it takes
/// the pixel when it reaches it at a higher level than its region did. Pixels that another
/// region reached at exactly the same level are given to the side of this region's bounding box
/// that faces that region's seed (`seeds[X]` for region X).
void computeF(cv::Mat const& intens, cv::Point seed, int label, cv::Mat& flood, cv::Mat& ids,
              std::vector<cv::Point> const& seeds, float splitFactor, float splitDelta);

/// The pixel of greatest intensity among those with id 0 and intensity above 0, the first in
/// row-major order on ties; (-1, -1) when there is none.
cv::Point findSplitMax(cv::Mat const& intens, cv::Mat const& ids);

/// Merges the small regions of `ids` (n regions; width below `minColumns` or height below
/// `minRows`, the boxes taken from the pixels of intensity above 0) into the big region whose box
/// grows least by the union (the earlier big box on equal growth) and lists the big regions,
/// largest box area first, equal areas by ascending label, with their rectangles (the boxes,
/// widened by what they took over). Without any big region every pixel becomes 1 and the only
/// label is 1 with the whole image. A region without a pixel above 0 gets no box, is not merged
/// and keeps its label. `labels` and `rects` are cleared first.
void cleanupIdImg(cv::Mat const& intens, int n, int minRows, int minColumns, cv::Mat& ids, std::vector<int>& labels,
                  std::vector<cv::Rect>& rects);

}  // namespace qarn::algorithm::cluster_deisotoping
