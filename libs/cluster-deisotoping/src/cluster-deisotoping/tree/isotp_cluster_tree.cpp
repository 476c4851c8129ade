#include <cluster-deisotoping/isotp_cluster_tree.hpp>

#include <cluster-deisotoping/misc/helper.hpp>

#include <boost/geometry/algorithms/equals.hpp>
#include <boost/geometry/algorithms/intersects.hpp>
#include <boost/iterator/function_output_iterator.hpp>

#include <iterator>
#include <limits>
#include <string>

namespace qarn::algorithm::cluster_deisotoping {
namespace {

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;

constexpr double kLowest = std::numeric_limits<double>::lowest();
constexpr double kHighest = std::numeric_limits<double>::max();

template <class C>
std::string treeName();
template <>
std::string treeName<Cluster3D>() {
  return "IsotpClusterTree<Cluster3D>";
}
template <>
std::string treeName<Cluster4D>() {
  return "IsotpClusterTree<Cluster4D>";
}

/// The stored box of a Box3D.
BgBox2D storedBox(Cluster3D, Box3D const& box) { return box.box2d(); }
BgBox3D storedBox(Cluster4D, Box3D const& box) { return box.box3d(); }

/// A value's box of the tree's kind.
std::optional<BgBox2D> const& valueBox(Cluster3D, IsotpClusterTreeValue const& value) { return value.m_bbox2d; }
std::optional<BgBox3D> const& valueBox(Cluster4D, IsotpClusterTreeValue const& value) { return value.m_bbox3d; }

void setValueBox(IsotpClusterTreeValue& value, BgBox2D const& box) { value.m_bbox2d = box; }
void setValueBox(IsotpClusterTreeValue& value, BgBox3D const& box) { value.m_bbox3d = box; }

}  // namespace

IsotpClusterTreeBase::~IsotpClusterTreeBase() = default;

template <class C>
void IsotpClusterTree<C>::insert(std::shared_ptr<IsotopeClusterBase> cluster, Box3D const& box) {
  if (!cluster) throwLogic(treeName<C>() + "::insert: cluster not set");
  box_type const stored = storedBox(C{}, box);
  std::uint64_t const id = cluster->m_id;
  if (m_clusters.contains(id)) throwLogic(treeName<C>() + "::insert: id already present");
  auto const [position, inserted] = m_clusters.emplace(id, std::move(cluster));
  try {
    m_tree.insert(entry_type(stored, id));
  } catch (...) {
    m_clusters.erase(position);
    throw;
  }
}

template <class C>
void IsotpClusterTree<C>::remove(IsotpClusterTreeValue const& value) {
  auto const& box = valueBox(C{}, value);
  if (!box) {
    if constexpr (std::is_same_v<C, Cluster3D>) throwLogic("IsotpClusterTree<Cluster3D>::remove: m_bbox2d not set");
    else throwLogic("IsotpClusterTree<Cluster4D>::remove: bbox3d not set");
  }
  if (!value.m_cluster) throwLogic(treeName<C>() + "::remove: cluster not set");
  std::uint64_t const id = value.m_cluster->m_id;
  // The index entry first: a value whose box matches no entry leaves the tree as it was, so that
  // every entry keeps its cluster.
  if (m_tree.remove(entry_type(*box, id)) == 0) throwLogic(treeName<C>() + "::remove: entry not found");
  m_clusters.erase(id);
}

template <class C>
template <class Predicate>
std::vector<IsotpClusterTreeValue> IsotpClusterTree<C>::_getValues(Predicate const& predicate) const {
  // Each hit becomes its value as the index reports it, in the index's order.
  std::vector<IsotpClusterTreeValue> values;
  m_tree.query(predicate, boost::make_function_output_iterator([&](entry_type const& hit) {
                 auto const found = m_clusters.find(hit.second);
                 if (found == m_clusters.end()) throwLogic("IsotpClusterTree::_getValues: id not found");
                 IsotpClusterTreeValue& value = values.emplace_back();
                 setValueBox(value, hit.first);
                 value.m_cluster = found->second;
               }));
  return values;
}

template <class C>
std::vector<IsotpClusterTreeValue> IsotpClusterTree<C>::getIntersecting(BgBox2D const& box) const {
  if constexpr (std::is_same_v<C, Cluster3D>) {
    return _getValues(bgi::intersects(box));
  } else {
    auto const single = [](double v) { return static_cast<double>(static_cast<float>(v)); };
    BgBox3D const query(BgPoint3D(single(box.min_corner().get<0>()), box.min_corner().get<1>(), kLowest),
                        BgPoint3D(single(box.max_corner().get<0>()), box.max_corner().get<1>(), kHighest));
    return _getValues(bgi::intersects(query));
  }
}

template <class C>
std::vector<IsotpClusterTreeValue> IsotpClusterTree<C>::getIntersecting(Box3D const& box) const {
  if constexpr (std::is_same_v<C, Cluster3D>) {
    return _getValues(bgi::intersects(box.box2d()));
  } else {
    if (box.mobility) return _getValues(bgi::intersects(box.box3d()));
    BgBox3D const query(BgPoint3D(box.rt.lower, box.mz.lower, kLowest), BgPoint3D(box.rt.upper, box.mz.upper, kHighest));
    return _getValues(bgi::intersects(query));
  }
}

template <class C>
std::vector<IsotpClusterTreeValue> IsotpClusterTree<C>::getIntersecting(IsotpClusterTreeValue const& value) const {
  auto const& box = valueBox(C{}, value);
  if (!box) {
    if constexpr (std::is_same_v<C, Cluster3D>) throwLogic("in IsotpClusterTree<Cluster3D>::getIntersecting: bbox2d not set");
    else throwLogic("in IsotpClusterTree<Cluster4D>::getIntersecting: bbox3d not set");
  }
  return _getValues(bgi::intersects(*box));
}

template <class C>
std::vector<IsotpClusterTreeValue> IsotpClusterTree<C>::getAll() const {
  return _getValues(bgi::satisfies([](entry_type const&) { return true; }));
}

template class IsotpClusterTree<Cluster3D>;
template class IsotpClusterTree<Cluster4D>;

}  // namespace qarn::algorithm::cluster_deisotoping
