#include <cluster-deisotoping/input/cluster_index.hpp>

#include <mavo/nodes/i_algorithm_callback.hpp>

#include <boost/geometry/algorithms/intersects.hpp>
#include <boost/iterator/function_output_iterator.hpp>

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

}  // namespace

template <class C>
void ClusterIndex<C>::buildBoxTree(std::vector<PeakCluster*> const& clusters,
                                   qarn::mavo::IAlgorithmCallback const* callback) {
  if (m_boxTree) m_boxTree->clear();
  else m_boxTree.emplace();
  for (std::size_t i = 0; i < clusters.size(); ++i) {
    if (cancelled(callback)) {
      m_boxTree.reset();
      return;
    }
    m_boxTree->insert(box_entry(boxOf(*clusters[i]), i));
  }
}

template <class C>
typename ClusterIndex<C>::box_type ClusterIndex<C>::boxOf(PeakCluster const& cluster) {
  return cluster_deisotoping::boxOf(C{}, cluster);
}

template <class C>
void ClusterIndex<C>::buildPointTree(std::vector<PeakCluster*> const& clusters,
                                     qarn::mavo::IAlgorithmCallback const* callback) {
  if (m_pointTree) m_pointTree->clear();
  else m_pointTree.emplace();
  for (std::size_t i = 0; i < clusters.size(); ++i) {
    if (cancelled(callback)) {
      m_pointTree.reset();
      return;
    }
    m_pointTree->insert(point_entry(pointOf(C{}, *clusters[i]), i));
  }
}

template <class C>
std::vector<std::uint64_t> ClusterIndex<C>::getIntersecting(Box3D const& box) const {
  std::vector<std::uint64_t> out;
  if (!m_boxTree || m_boxTree->empty()) return out;
  m_boxTree->query(bgi::intersects(queryBox(C{}, box)),
                   boost::make_function_output_iterator([&](box_entry const& e) { out.push_back(e.second); }));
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
  m_boxTree->query(bgi::intersects(queryBox(C{}, searchBox)),
                   boost::make_function_output_iterator([&](box_entry const& e) {
                     std::optional<Point2D2> const found = clusters[e.second]->getPointAt(point, mobilityTolerance);
                     if (found && mz.contains(found->mz)) out.emplace_back(e.second, *found);
                   }));
  return out;
}

template class ClusterIndex<Cluster3D>;
template class ClusterIndex<Cluster4D>;

}  // namespace qarn::algorithm::cluster_deisotoping
