/*
 * Indexes boxes in several small trees, each covering a run of boxes that are neighbours in m/z.
 * The constructor sorts the boxes by lower m/z bound, cuts them into slabs and builds the trees in
 * parallel. A query uses the m/z extent stored for each slab to pass over trees that cannot hold a
 * hit.
 */
#include <cluster-deisotoping/raster/box_slabs.hpp>

#include <boost/geometry/algorithms/intersects.hpp>

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/parallel_sort.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

namespace qarn::algorithm::cluster_deisotoping {
namespace {

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;

/// The m/z axis of the boxes (retention time, m/z, mobility).
constexpr std::size_t kMz = 1;

}  // namespace

BoxSlabs::BoxSlabs(std::vector<entry> const& entries) {
  std::size_t const n = entries.size();
  // Lower m/z bound and position: a strict order (a bound that is not a number sorts last).
  std::vector<std::pair<double, std::size_t>> keys(n);
  tbb::parallel_for(tbb::blocked_range<std::size_t>(0, n, 4096), [&](tbb::blocked_range<std::size_t> const& range) {
    for (std::size_t i = range.begin(); i < range.end(); ++i) {
      double const lower = bg::get<bg::min_corner, kMz>(entries[i].first);
      // NaN would break the ordering that the sort relies on, so infinity takes its place in the
      // key; the box itself is unchanged.
      keys[i] = {std::isnan(lower) ? std::numeric_limits<double>::infinity() : lower, i};
    }
  });
  tbb::parallel_sort(keys.begin(), keys.end());
  // Rounds up so that a partial slab counts: with a slab size of 4, 10 entries would make 3 slabs.
  std::size_t const count = (n + kSlabSize - 1) / kSlabSize;
  m_trees.resize(count);
  m_mzLower.resize(count);
  m_mzUpper.resize(count);
  tbb::parallel_for(std::size_t{0}, count, [&](std::size_t s) {
    std::size_t const begin = s * kSlabSize;
    std::size_t const end = std::min(n, begin + kSlabSize);
    std::vector<entry> slab;
    slab.reserve(end - begin);
    double lower = std::numeric_limits<double>::infinity();
    double upper = -std::numeric_limits<double>::infinity();
    for (std::size_t k = begin; k < end; ++k) {
      entry const& e = entries[keys[k].second];
      lower = std::min(lower, bg::get<bg::min_corner, kMz>(e.first));
      upper = std::max(upper, bg::get<bg::max_corner, kMz>(e.first));
      slab.push_back(e);
    }
    // Each task writes only the elements at its own s, so the presized vectors need no lock.
    m_trees[s] = tree_type(slab.begin(), slab.end());
    m_mzLower[s] = lower;
    m_mzUpper[s] = upper;
  });
}

// Appends to hits without clearing it, so the caller empties the list between queries.
void BoxSlabs::query(BgBox3D const& box, std::vector<entry>& hits) const {
  double const lower = bg::get<bg::min_corner, kMz>(box);
  double const upper = bg::get<bg::max_corner, kMz>(box);
  for (std::size_t s = 0; s < m_trees.size(); ++s) {
    if (upper < m_mzLower[s] || lower > m_mzUpper[s]) continue;
    m_trees[s].query(bgi::intersects(box), std::back_inserter(hits));
  }
}

}  // namespace qarn::algorithm::cluster_deisotoping
