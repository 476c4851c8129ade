#pragma once

#include <cluster-deisotoping/image/ocv_mat.hpp>
#include <cluster-deisotoping/memory/memory_allocator.hpp>

#include <memory>

namespace qarn::algorithm::cluster_deisotoping {

class RasterCluster;

/// What deghosting knows about one raster cluster: how much of its intensity other clusters
/// explain as their ghost, and which of its cells are already explained (the mask). A cell is
/// counted at most once, whichever source explains it first; once a ghost, always a ghost.
///
/// Movable (the mask moves with it), not copyable. The cluster is not owned.
class DeghostInfo {
public:
  /// A record of `cluster`: nothing explained, no mask yet.
  explicit DeghostInfo(RasterCluster const* cluster) : cluster(cluster) {}
  DeghostInfo(DeghostInfo&&) noexcept = default;
  DeghostInfo& operator=(DeghostInfo&&) = default;
  DeghostInfo(DeghostInfo const&) = delete;
  DeghostInfo& operator=(DeghostInfo const&) = delete;

  /// Explains the cells that `source` covers as well: every common cell still in the mask whose
  /// source intensity × `factor` exceeds the own intensity leaves the mask and adds its
  /// intensity to `ghostIntensity`. The cluster becomes a ghost once that exceeds half of its
  /// total intensity. Nothing when `source` is the own cluster or the two share no cell. Both
  /// intensity images must be 16-bit codes ("wrong image type in getIntensIntType").
  void update(RasterCluster const* source, float factor, std::shared_ptr<MemoryAllocator> const& allocator);

  /// The 8-bit mask over the cluster's intensity image (1 = still the cluster's own signal),
  /// made from `allocator` with every cell 1 on first use. "wrong image type in
  /// getIntensIntType" when the cluster's intensity image is not 16-bit codes; OpenCV's
  /// "total() == 0 || data != NULL" when the allocator gives no buffer.
  OcvMat& mask(std::shared_ptr<MemoryAllocator> const& allocator);

  /// The intensity of the cells explained as ghost so far (codes × the cluster's scale).
  double ghostIntensity = 0.0;
  /// Half the cluster's total intensity; computed on the first update (again while below 1e-7).
  double halfIntensity = 0.0;
  bool isGhost = false;
  RasterCluster const* cluster = nullptr;
  OcvMat maskImage;
};

}  // namespace qarn::algorithm::cluster_deisotoping
