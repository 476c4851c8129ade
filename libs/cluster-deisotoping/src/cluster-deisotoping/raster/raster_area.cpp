/*
 * Turns two positions on a raster axis into a range of cells with weights for the partly covered
 * end cells, and sums one image row over such a range.
 */
#include <cluster-deisotoping/raster/raster_area.hpp>

#include <cluster-deisotoping/misc/helper.hpp>

#include <cmath>
#include <cstdint>

namespace qarn::algorithm::cluster_deisotoping {
namespace {

float positionOf(RangePos const& p) {
  float position = static_cast<float>(p.index);
  if (p.interpolate) position += static_cast<float>(p.fraction);
  return position;
}

int roundHalfUp(float v) { return static_cast<int>(std::floor(v + 0.5f)); }

}  // namespace

IndexAndWeight getIndexAndWeight(RangePos const& lower, RangePos const& upper, int lastIndex) {
  if (!lower.valid || !upper.valid) throwLogic("in getIndexAndWeight: no index");
  float const h = positionOf(lower);
  float const m = positionOf(upper);
  IndexAndWeight r;
  r.first = roundHalfUp(h);
  r.last = roundHalfUp(m);
  if (r.last < r.first || m < h - 1e-5f) throwLogic("in getIndexAndWeight: upper < lower");
  if (r.first == r.last) return r;
  // Cell k spans k - 0.5 to k + 0.5, so a lower position of 2.3 gives cell 2 the weight 2 - 2.3 +
  // 0.5 = 0.2; the outermost cells 0 and lastIndex count whole.
  r.firstWeight = r.first == 0 ? 1.0f : static_cast<float>(r.first) - h + 0.5f;
  r.lastWeight = r.last == lastIndex ? 1.0f : m - static_cast<float>(r.last) + 0.5f;
  return r;
}

void accumulateRow(cv::Mat const& image, int row, int first, int last, float rowWeight, float firstWeight,
                   float lastWeight, double& sum) {
  std::uint16_t const* v = image.ptr<std::uint16_t>(row);
  double const w = rowWeight;
  // A single column takes neither column weight, only the row's.
  if (first == last) {
    sum += w * v[first];
    return;
  }
  double middle = 0.0;
  for (int c = first + 1; c < last; ++c) middle += v[c];
  sum += w * firstWeight * v[first] + w * middle + w * lastWeight * v[last];
}

}  // namespace qarn::algorithm::cluster_deisotoping
