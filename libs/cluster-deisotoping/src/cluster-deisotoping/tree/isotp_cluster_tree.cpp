/*
 * Indexes clusters by their boxes in an R-tree, in two dimensions for Cluster3D and three for
 * Cluster4D. The index holds only pairs of box and id, while m_clusters holds the clusters, so a
 * lookup first queries the index and then resolves the ids. Insertion and removal must keep the
 * two in step: an indexed id without a cluster makes the lookups throw. Small overloads chosen by
 * a tag argument hide the difference between the two kinds of box.
 */
#include <cluster-deisotoping/isotp_cluster_tree.hpp>

#include <cluster-deisotoping/misc/helper.hpp>

#include <boost/geometry/algorithms/equals.hpp>
#include <boost/geometry/algorithms/intersects.hpp>
#include <boost/iterator/function_output_iterator.hpp>
#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/parallel_for.h>

#include <algorithm>

#include <iterator>
#include <limits>
#include <string>

namespace qarn::algorithm::cluster_deisotoping {
namespace {

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;

// lowest() is the most negative finite double, whereas min() would be the smallest positive normal
// one and would cut off zero and negative values.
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

/// The box with which getIntersecting(Box3D) queries the tree.
BgBox2D queryBox(Cluster3D, Box3D const& box) { return box.box2d(); }
// Without mobility limits the query spans the whole third axis, so only retention time and m/z
// decide.
BgBox3D queryBox(Cluster4D, Box3D const& box) {
  if (box.mobility) return box.box3d();
  return BgBox3D(BgPoint3D(box.rt.lower, box.mz.lower, kLowest), BgPoint3D(box.rt.upper, box.mz.upper, kHighest));
}

/// Boxes looked up by one task of the lookups for many boxes.
constexpr std::size_t kLookupGrain = 64;

}  // namespace

IsotpClusterTreeBase::~IsotpClusterTreeBase() = default;

// The base refuses the lookups for many boxes, and those defaults throw. Callers can ask here
// first and fall back to single queries.
bool IsotpClusterTreeBase::answersMany() const { return false; }

std::vector<std::vector<IsotopeClusterBase*>> IsotpClusterTreeBase::clustersIntersectingEach(
    std::vector<Box3D> const&) const {
  throwLogic("IsotpClusterTreeBase::clustersIntersectingEach: not answered by this tree");
}

std::vector<std::vector<std::uint32_t>> IsotpClusterTreeBase::earlierIntersecting(std::vector<Box3D> const&,
                                                                                  std::size_t) const {
  throwLogic("IsotpClusterTreeBase::earlierIntersecting: not answered by this tree");
}

std::shared_ptr<IsotopeClusterBase> IsotpClusterTreeBase::removeInserted(std::uint64_t, Box3D const&) {
  throwLogic("IsotpClusterTreeBase::removeInserted: not answered by this tree");
}

// Stores the cluster first and indexes it second, so that an entry never lacks its cluster. The
// box passed here is needed again for removal, because the index finds entries by box and id
// together.
template <class C>
void IsotpClusterTree<C>::insert(std::shared_ptr<IsotopeClusterBase> cluster, Box3D const& box) {
  if (!cluster) throwLogic(treeName<C>() + "::insert: cluster not set");
  box_type const stored = storedBox(C{}, box);
  // The id is read before the pointer is moved away below.
  std::uint64_t const id = cluster->m_id;
  // This check has to come before add, which raises its count without looking for a duplicate.
  if (m_clusters.contains(id)) throwLogic(treeName<C>() + "::insert: id already present");
  m_clusters.add(id, std::move(cluster));
  try {
    m_tree.insert(entry_type(stored, id));
  } catch (...) {
    // Undoes the add, so a failed insertion leaves no cluster that the index cannot reach.
    m_clusters.take(id);
    throw;
  }
}

// The value must carry the box under which its cluster is indexed, as values returned by the
// lookups do. The id alone is not enough.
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
  m_clusters.take(id);
}

// Shared by the lookups that return values. The box of a value comes from the index entry, not
// from the cluster, so the value can be passed back to remove.
template <class C>
template <class Predicate>
std::vector<IsotpClusterTreeValue> IsotpClusterTree<C>::_getValues(Predicate const& predicate) const {
  // Each hit becomes its value as the index reports it, in the index's order.
  std::vector<IsotpClusterTreeValue> values;
  m_tree.query(predicate, boost::make_function_output_iterator([&](entry_type const& hit) {
                 auto const* const found = m_clusters.find(hit.second);
                 if (found == nullptr) throwLogic("IsotpClusterTree::_getValues: id not found");
                 IsotpClusterTreeValue& value = values.emplace_back();
                 setValueBox(value, hit.first);
                 value.m_cluster = *found;
               }));
  return values;
}

template <class C>
std::vector<IsotpClusterTreeValue> IsotpClusterTree<C>::getIntersecting(BgBox2D const& box) const {
  if constexpr (std::is_same_v<C, Cluster3D>) {
    return _getValues(bgi::intersects(box));
  } else {
    // In the tree with mobility the retention time limits are rounded to single precision and
    // back, so 0.1 becomes about 0.1000000015, while m/z keeps double precision. An edge can
    // therefore move slightly either way. The flat box has no mobility, so the query covers that
    // whole axis.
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
    // An absent mobility range widens the query as in queryBox, instead of excluding entries.
    if (box.mobility) return _getValues(bgi::intersects(box.box3d()));
    BgBox3D const query(BgPoint3D(box.rt.lower, box.mz.lower, kLowest), BgPoint3D(box.rt.upper, box.mz.upper, kHighest));
    return _getValues(bgi::intersects(query));
  }
}

// Searches with the box held by the value, so a value that is itself in the tree is among its own
// results.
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
  // The predicate accepts every entry, so the query walks the whole index.
  return _getValues(bgi::satisfies([](entry_type const&) { return true; }));
}

template <class C>
bool IsotpClusterTree<C>::answersMany() const {
  return true;
}

// Result i belongs to boxes[i], with hits in the index's order, unsorted. The pointers are plain
// and do not keep their clusters alive, so they must not outlive the owners. No insertion or
// removal may run during the call, since the tasks read the index and the slots without a lock.
template <class C>
std::vector<std::vector<IsotopeClusterBase*>> IsotpClusterTree<C>::clustersIntersectingEach(
    std::vector<Box3D> const& boxes) const {
  std::vector<std::vector<IsotopeClusterBase*>> hits(boxes.size());
  tbb::parallel_for(tbb::blocked_range<std::size_t>(0, boxes.size(), kLookupGrain),
                    [&](tbb::blocked_range<std::size_t> const& range) {
                      for (std::size_t i = range.begin(); i < range.end(); ++i) {
                        m_tree.query(bgi::intersects(queryBox(C{}, boxes[i])),
                                     boost::make_function_output_iterator([&](entry_type const& hit) {
                                       auto const* const found = m_clusters.find(hit.second);
                                       if (found == nullptr)
                                         throwLogic("IsotpClusterTree::clustersIntersectingEach: id not found");
                                       // Each task appends only to the lists of its own range, and
                                       // hits has its final size beforehand, so the writes need no
                                       // lock.
                                       hits[i].push_back(found->get());
                                     }));
                      }
                    });
  return hits;
}

// Compares the given boxes with one another and leaves the clusters of this tree out of it. Result
// k lists, in ascending order, the positions before from + k whose boxes intersect box from + k.
// Five boxes with from = 2 give three lists, for boxes 2, 3 and 4; a from past the end gives none.
template <class C>
std::vector<std::vector<std::uint32_t>> IsotpClusterTree<C>::earlierIntersecting(std::vector<Box3D> const& boxes,
                                                                                  std::size_t from) const {
  // Positions are returned as 32-bit numbers, and this bound keeps the cast below from losing
  // digits.
  if (boxes.size() > std::numeric_limits<std::uint32_t>::max())
    throwLogic(treeName<C>() + "::earlierIntersecting: too many boxes");
  std::vector<entry_type> entries(boxes.size());
  // Here the second half of an entry is the position in boxes, not a cluster id.
  for (std::size_t i = 0; i < boxes.size(); ++i) entries[i] = entry_type(storedBox(C{}, boxes[i]), i);
  // Building from the full range lets Boost pack the index in one go, which is faster than single
  // insertions and gives a better tree to query. Boxes before from are included, as they can be
  // hits for later ones.
  rtree_type const index(entries.begin(), entries.end());
  std::size_t const first = std::min(from, boxes.size());
  std::vector<std::vector<std::uint32_t>> earlier(boxes.size() - first);
  tbb::parallel_for(tbb::blocked_range<std::size_t>(first, boxes.size(), kLookupGrain),
                    [&](tbb::blocked_range<std::size_t> const& range) {
                      for (std::size_t i = range.begin(); i < range.end(); ++i) {
                        std::vector<std::uint32_t>& mine = earlier[i - first];
                        index.query(bgi::intersects(queryBox(C{}, boxes[i])),
                                    boost::make_function_output_iterator([&](entry_type const& hit) {
                                      // Skips the box itself and later ones, so a pair is reported
                                      // at most once, at its later box.
                                      if (hit.second < i) mine.push_back(static_cast<std::uint32_t>(hit.second));
                                    }));
                        // The index reports hits in an order set by its layout; sorting makes the
                        // result depend on the boxes alone.
                        std::sort(mine.begin(), mine.end());
                      }
                    });
  return earlier;
}

// Removes by id and the box given to insert, and hands the stored pointer to the caller. Both
// checks come before take, so a wrong id or box throws with index and slots unchanged.
template <class C>
std::shared_ptr<IsotopeClusterBase> IsotpClusterTree<C>::removeInserted(std::uint64_t id, Box3D const& box) {
  if (!m_clusters.contains(id)) throwLogic(treeName<C>() + "::removeInserted: entry not found");
  if (m_tree.remove(entry_type(storedBox(C{}, box), id)) == 0) throwLogic(treeName<C>() + "::removeInserted: entry not found");
  return m_clusters.take(id);
}

// The member templates are defined in this source file, so these instantiations provide them to
// other translation units for the two supported kinds.
template class IsotpClusterTree<Cluster3D>;
template class IsotpClusterTree<Cluster4D>;

}  // namespace qarn::algorithm::cluster_deisotoping
