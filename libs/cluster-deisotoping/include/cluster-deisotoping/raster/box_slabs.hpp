#pragma once

#include <cluster-deisotoping/geometry.hpp>

#include <boost/geometry/index/rtree.hpp>

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace qarn::algorithm::cluster_deisotoping {

/// Numbered boxes in slabs along m/z, each slab an R-tree packed on the task pool, so that the
/// index of many boxes is built on several threads. A query gives the entries whose boxes
/// intersect the query box (closed on every axis), the same entries as one tree over all boxes,
/// in an order of its own: for callers whose results do not depend on the order of the hits.
///
/// The slabs are runs of kSlabSize entries (the last one shorter) by ascending lower m/z bound,
/// equal bounds by position in the list given; each slab knows the m/z extent of its boxes, and a
/// query asks only the slabs whose extent it meets. Built once; queries may run concurrently.
class BoxSlabs {
public:
  using entry = std::pair<BgBox3D, std::uint64_t>;

  static constexpr std::size_t kSlabSize = 4096;

  explicit BoxSlabs(std::vector<entry> const& entries);

  /// Appends the entries whose boxes intersect `box` to `hits`.
  void query(BgBox3D const& box, std::vector<entry>& hits) const;

  std::size_t slabCount() const { return m_trees.size(); }

private:
  using tree_type = boost::geometry::index::rtree<entry, boost::geometry::index::quadratic<16, 4>>;

  std::vector<tree_type> m_trees;
  /// The smallest lower and the greatest upper m/z bound of each slab's boxes.
  std::vector<double> m_mzLower;
  std::vector<double> m_mzUpper;
};

}  // namespace qarn::algorithm::cluster_deisotoping
