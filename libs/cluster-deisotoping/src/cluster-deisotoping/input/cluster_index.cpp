#include <cluster-deisotoping/input/cluster_index.hpp>

#include <mavo/nodes/i_algorithm_callback.hpp>

#include <boost/geometry/algorithms/intersects.hpp>
#include <boost/iterator/function_output_iterator.hpp>

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/task_group.h>

#include <atomic>
#include <iterator>
#include <limits>
#include <type_traits>
#include <utility>

namespace qarn::algorithm::cluster_deisotoping {
namespace {

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;

constexpr double kLowest = std::numeric_limits<double>::lowest();
constexpr double kHighest = std::numeric_limits<double>::max();

template <class C>
constexpr bool kIsTims = std::is_same_v<C, Cluster4D>;

bool cancelled(qarn::mavo::IAlgorithmCallback const* callback) {
  return callback != nullptr && callback->cancellationRequested();
}

/// The stored geometry of a cluster.
BgBox2D boxOf(Cluster3D, PeakCluster const& cluster) { return cluster.getBoundingBox(false, false).box2d(); }
BgBox3D boxOf(Cluster4D, PeakCluster const& cluster) { return cluster.getBoundingBox(false, false).box3d(); }
BgPoint2D pointOf(Cluster3D, PeakCluster const& cluster) { return cluster.getApex4D(true).point2d(); }
BgPoint3D pointOf(Cluster4D, PeakCluster const& cluster) { return cluster.getApex4D(true).point(); }

/// The query box of a search box: LC-MS over retention time and m/z; ion mobility over every
/// mobility when the box has none.
BgBox2D queryBox(Cluster3D, Box3D const& box) { return box.box2d(); }
BgBox3D queryBox(Cluster4D, Box3D const& box) {
  if (box.mobility) return box.box3d();
  return BgBox3D(BgPoint3D(box.rt.lower, box.mz.lower, kLowest), BgPoint3D(box.rt.upper, box.mz.upper, kHighest));
}

/// The box of a strict query: LC-MS over retention time and m/z; ion mobility needs the mobility.
BgBox2D strictBox(Cluster3D, Box3D const& box) { return box.box2d(); }
BgBox3D strictBox(Cluster4D, Box3D const& box) { return box.box3d(); }

/// Whether the point lies strictly inside the box on every axis.
template <class Point, class Box>
bool strictlyInside(Point const& p, Box const& b) {
  bool inside = true;
  [&]<std::size_t... D>(std::index_sequence<D...>) {
    inside = ((bg::get<bg::min_corner, D>(b) < bg::get<D>(p) && bg::get<D>(p) < bg::get<bg::max_corner, D>(b)) && ...);
  }(std::make_index_sequence<bg::dimension<Point>::value>());
  return inside;
}

/// Whether two boxes have the same corners, coordinate for coordinate.
template <class Box>
bool sameBox(Box const& a, Box const& b) {
  bool same = true;
  [&]<std::size_t... D>(std::index_sequence<D...>) {
    same = ((bg::get<bg::min_corner, D>(a) == bg::get<bg::min_corner, D>(b) &&
             bg::get<bg::max_corner, D>(a) == bg::get<bg::max_corner, D>(b)) &&
            ...);
  }(std::make_index_sequence<bg::dimension<Box>::value>());
  return same;
}

/// Inserts one entry into a box index or a point index.
template <std::size_t A, class Geometry>
void insertEntry(BasicBoxRTree<A>& tree, Geometry const& box, std::uint64_t i) {
  tree.insert(box, i);
}
template <class Tree, class Geometry>
void insertEntry(Tree& tree, Geometry const& geometry, std::uint64_t i) {
  tree.insert(typename Tree::value_type(geometry, i));
}

/// Calls `hit(index)` for every entry of a box index whose box intersects `box`, in the index's
/// traversal order.
template <std::size_t A, class F>
void forEachIntersecting(BasicBoxRTree<A> const& tree, typename BasicBoxRTree<A>::box_type const& box, F&& hit) {
  tree.query(box, hit);
}
template <class Tree, class Box, class F>
void forEachIntersecting(Tree const& tree, Box const& box, F&& hit) {
  tree.query(bgi::intersects(box), boost::make_function_output_iterator(
                                       [&](typename Tree::value_type const& e) { hit(e.second); }));
}

/// Builds `tree` from scratch, inserting (geometry(i), i) for i = 0 .. n-1 one by one; a
/// cancellation reported before an entry drops the tree.
template <class Tree, class Geometry>
void insertOneByOne(std::optional<Tree>& tree, std::size_t n, Geometry const& geometry,
                    qarn::mavo::IAlgorithmCallback const* callback) {
  if (tree) tree->clear();
  else tree.emplace();
  for (std::size_t i = 0; i < n; ++i) {
    if (cancelled(callback)) {
      tree.reset();
      return;
    }
    insertEntry(*tree, geometry(i), i);
  }
}

}  // namespace

/// A box index started ahead: its boxes and the task that inserts them. The task runs in a
/// context of its own, so that a cancelled caller's group does not skip it unseen.
template <class C>
struct ClusterIndex<C>::PendingBuild {
  std::vector<box_type> boxes;
  std::atomic<bool> finished{false};
  tbb::task_group_context context{tbb::task_group_context::isolated};
  tbb::task_group tasks{context};
};

template <class C>
ClusterIndex<C>::ClusterIndex() = default;

template <class C>
ClusterIndex<C>::~ClusterIndex() {
  if (!m_pending) return;
  try {
    m_pending->tasks.wait();
  } catch (...) {
    // The index goes with its owner; a failed build has nothing left to report to.
  }
}

template <class C>
std::unique_ptr<typename ClusterIndex<C>::PendingBuild> ClusterIndex<C>::takePendingBuild() {
  std::unique_ptr<PendingBuild> pending = std::move(m_pending);
  if (pending) pending->tasks.wait();
  return pending;
}

template <class C>
void ClusterIndex<C>::orderBoxesByMz() {
  m_mzOrdered = MzOrderedBoxes();
  if constexpr (!kIsTims<C>) {
    if (m_boxTree) m_mzOrdered = MzOrderedBoxes(*m_boxTree);
  }
}

template <class C>
template <class F>
void ClusterIndex<C>::forEachBoxHit(box_type const& box, F&& hit) const {
  if constexpr (!kIsTims<C>) {
    if (m_mzOrdered.answers(box)) {
      m_mzOrdered.query(box, hit);
      return;
    }
  }
  forEachIntersecting(*m_boxTree, box, hit);
}

template <class C>
void ClusterIndex<C>::adoptBoxTree(box_tree_type&& tree) {
  m_boxTree.emplace(std::move(tree));
  orderBoxesByMz();
}

template <class C>
void ClusterIndex<C>::startBoxTree(std::vector<box_type> boxes, qarn::mavo::IAlgorithmCallback const* callback) {
  takePendingBuild();
  m_mzOrdered = MzOrderedBoxes();
  auto pending = std::make_unique<PendingBuild>();
  pending->boxes = std::move(boxes);
  PendingBuild* const build = pending.get();
  m_pending = std::move(pending);
  build->tasks.run([this, build, callback] {
    insertOneByOne(m_boxTree, build->boxes.size(), [build](std::size_t i) { return build->boxes[i]; }, callback);
    build->finished.store(true);
  });
}

template <class C>
void ClusterIndex<C>::buildBoxTree(std::vector<PeakCluster*> const& clusters,
                                   qarn::mavo::IAlgorithmCallback const* callback) {
  if (m_pending) {
    // Compared while the started build runs; its boxes are only read by both.
    std::vector<box_type> const& boxes = m_pending->boxes;
    std::atomic<bool> same{boxes.size() == clusters.size()};
    if (same.load()) {
      tbb::parallel_for(tbb::blocked_range<std::size_t>(0, clusters.size(), 2048),
                        [&](tbb::blocked_range<std::size_t> const& range) {
                          for (std::size_t i = range.begin(); i < range.end() && same.load(std::memory_order_relaxed); ++i)
                            if (!sameBox(boxes[i], boxOf(*clusters[i]))) same.store(false, std::memory_order_relaxed);
                        });
    }
    std::unique_ptr<PendingBuild> const done = takePendingBuild();
    if (same.load() && done->finished.load()) {
      orderBoxesByMz();
      return;
    }
  }
  insertOneByOne(m_boxTree, clusters.size(), [&](std::size_t i) { return boxOf(*clusters[i]); }, callback);
  orderBoxesByMz();
}

template <class C>
typename ClusterIndex<C>::box_type ClusterIndex<C>::boxOf(PeakCluster const& cluster) {
  return cluster_deisotoping::boxOf(C{}, cluster);
}

template <class C>
void ClusterIndex<C>::buildPointTree(std::vector<PeakCluster*> const& clusters,
                                     qarn::mavo::IAlgorithmCallback const* callback) {
  insertOneByOne(m_pointTree, clusters.size(), [&](std::size_t i) { return pointOf(C{}, *clusters[i]); }, callback);
}

template <class C>
std::vector<std::uint64_t> ClusterIndex<C>::getIntersecting(Box3D const& box) const {
  std::vector<std::uint64_t> out;
  if (!m_boxTree || m_boxTree->empty()) return out;
  forEachBoxHit(queryBox(C{}, box), [&](std::uint64_t id) { out.push_back(id); });
  return out;
}

template <class C>
std::vector<std::uint64_t> ClusterIndex<C>::getWithin(Box3D const& box) const {
  // Converted first: an ion-mobility box without mobility is refused also when there is no index.
  box_type const b = strictBox(C{}, box);
  std::vector<std::uint64_t> out;
  if (!m_pointTree || m_pointTree->empty()) return out;
  // The index narrows by closed intersection; the strict test drops the points on the boundary.
  m_pointTree->query(bgi::intersects(b) && bgi::satisfies([&](point_entry const& e) { return strictlyInside(e.first, b); }),
                     boost::make_function_output_iterator([&](point_entry const& e) { out.push_back(e.second); }));
  return out;
}

template <class C>
std::vector<std::pair<std::uint64_t, Point2D2>> ClusterIndex<C>::getIntersecting(
    Box3D const& searchBox, std::vector<PeakCluster*> const& clusters, Point2D const& point, float mobilityTolerance,
    ClosedInterval<double> const& mz) const {
  if constexpr (kIsTims<C>) (void)searchBox.box3d();
  std::vector<std::pair<std::uint64_t, Point2D2>> out;
  if (!m_boxTree || m_boxTree->empty()) return out;
  forEachBoxHit(queryBox(C{}, searchBox), [&](std::uint64_t id) {
    std::optional<Point2D2> const found = clusters[id]->getPointAt(point, mobilityTolerance);
    if (found && mz.contains(found->mz)) out.emplace_back(id, *found);
  });
  return out;
}

template class ClusterIndex<Cluster3D>;
template class ClusterIndex<Cluster4D>;

}  // namespace qarn::algorithm::cluster_deisotoping
