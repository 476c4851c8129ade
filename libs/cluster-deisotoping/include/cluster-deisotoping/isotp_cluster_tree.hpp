#pragma once

#include <cluster-deisotoping/cluster_tags.hpp>
#include <cluster-deisotoping/geometry.hpp>
#include <cluster-deisotoping/isotope_cluster_base.hpp>
#include <cluster-deisotoping/isotp_cluster_slots.hpp>

#include <boost/geometry/index/rtree.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace qarn::algorithm::cluster_deisotoping {

/// One entry of an isotope-cluster tree as the queries return it: the box it is stored with (the
/// 2-D box in the LC-MS tree, the 3-D box in the ion-mobility tree; the other field is unset) and
/// the cluster.
struct IsotpClusterTreeValue {
  std::optional<BgBox2D> m_bbox2d;
  std::optional<BgBox3D> m_bbox3d;
  std::shared_ptr<IsotopeClusterBase> m_cluster;
};

/// The store of the isotope clusters that a deisotoping search has accepted: a spatial index of
/// boxes over retention time, m/z and (ion mobility) mobility, each box standing for one cluster,
/// through which the search finds the accepted clusters that overlap a candidate, removes the
/// losers and inserts the winner. One tree per run, used by one thread.
class IsotpClusterTreeBase {
public:
  virtual ~IsotpClusterTreeBase();

  /// Stores `cluster` under its `m_id` with exactly the given box.
  virtual void insert(std::shared_ptr<IsotopeClusterBase> cluster, Box3D const& box) = 0;
  /// Removes the entry that a query returned.
  virtual void remove(IsotpClusterTreeValue const& value) = 0;
  /// The entries whose boxes intersect the box (closed: touching boxes intersect), in the
  /// index's traversal order.
  virtual std::vector<IsotpClusterTreeValue> getIntersecting(BgBox2D const& box) const = 0;
  virtual std::vector<IsotpClusterTreeValue> getIntersecting(Box3D const& box) const = 0;
  /// The entries whose boxes intersect the value's box, the value's own entry included.
  virtual std::vector<IsotpClusterTreeValue> getIntersecting(IsotpClusterTreeValue const& value) const = 0;
  /// Every entry.
  virtual std::vector<IsotpClusterTreeValue> getAll() const = 0;

  // Lookups for many boxes at once, for a search that decides its offers ahead of the tree's
  // changes (each tree of this library answers them; the plain queries above serve a tree that
  // does not, one cluster at a time).

  /// Whether the two lookups below are answered.
  virtual bool answersMany() const;
  /// For each box, the clusters of the entries that getIntersecting(box) returns, in its order.
  /// Looked up on the task pool: nothing may change the tree meanwhile. The tree holds the
  /// clusters; a logic error when the tree does not answer.
  virtual std::vector<std::vector<IsotopeClusterBase*>> clustersIntersectingEach(std::vector<Box3D> const& boxes) const;
  /// For each box from position `from` on, the positions before it of the boxes that a query with
  /// it would meet, were they stored as entries (insert) of this tree: its own geometry, without
  /// reading its entries. Ascending; looked up on the task pool. A logic error when the tree does
  /// not answer.
  virtual std::vector<std::vector<std::uint32_t>> earlierIntersecting(std::vector<Box3D> const& boxes,
                                                                       std::size_t from) const;
  /// Removes the entry inserted with `box` under `id` and returns its cluster; a logic error when
  /// there is none or the tree does not answer.
  virtual std::shared_ptr<IsotopeClusterBase> removeInserted(std::uint64_t id, Box3D const& box);

protected:
  IsotpClusterTreeBase() = default;
  IsotpClusterTreeBase(IsotpClusterTreeBase const&) = default;
  IsotpClusterTreeBase& operator=(IsotpClusterTreeBase const&) = default;
};

namespace tree_detail {

template <class C>
struct TreeKind;
template <>
struct TreeKind<Cluster3D> {
  using box_type = BgBox2D;
};
template <>
struct TreeKind<Cluster4D> {
  using box_type = BgBox3D;
};

}  // namespace tree_detail

/// The isotope-cluster tree of LC-MS data (`Cluster3D`: boxes over retention time and m/z; the
/// mobility of every box is ignored) or of ion-mobility data (`Cluster4D`: boxes over retention
/// time, m/z and mobility).
///
/// Every id in the index has its cluster, and every id is stored once: `insert` refuses an id
/// that is present, and `remove` takes an entry out of the index before it forgets the cluster,
/// refusing a value whose box matches no stored entry. Failures are logic errors raised before
/// anything changes.
template <class C>
class IsotpClusterTree : public IsotpClusterTreeBase {
public:
  using box_type = typename tree_detail::TreeKind<C>::box_type;
  using entry_type = std::pair<box_type, std::uint64_t>;
  using rtree_type = boost::geometry::index::rtree<entry_type, boost::geometry::index::quadratic<16, 4>>;

  IsotpClusterTree() = default;

  /// Refuses a null cluster ("IsotpClusterTree<...>::insert: cluster not set"), an id already
  /// present ("IsotpClusterTree<...>::insert: id already present") and, in the ion-mobility
  /// tree, a box without mobility ("in Box3D::box3d(): mobility not set").
  void insert(std::shared_ptr<IsotopeClusterBase> cluster, Box3D const& box) override;
  /// Refuses a value without the box of this tree's kind ("IsotpClusterTree<Cluster3D>::remove:
  /// m_bbox2d not set", "IsotpClusterTree<Cluster4D>::remove: bbox3d not set"), a value without
  /// cluster ("IsotpClusterTree<...>::remove: cluster not set") and a value whose box and id
  /// match no stored entry within the index's equality tolerance ("IsotpClusterTree<...>::remove:
  /// entry not found").
  void remove(IsotpClusterTreeValue const& value) override;
  /// LC-MS: the box as given. Ion mobility: the box's retention-time bounds rounded to single
  /// precision, every mobility.
  std::vector<IsotpClusterTreeValue> getIntersecting(BgBox2D const& box) const override;
  /// LC-MS: the 2-D box, the mobility ignored. Ion mobility: the 3-D box; without mobility
  /// interval every mobility.
  std::vector<IsotpClusterTreeValue> getIntersecting(Box3D const& box) const override;
  /// The value's box of this tree's kind; without it a logic error "in
  /// IsotpClusterTree<Cluster3D>::getIntersecting: bbox2d not set" or "in
  /// IsotpClusterTree<Cluster4D>::getIntersecting: bbox3d not set".
  std::vector<IsotpClusterTreeValue> getIntersecting(IsotpClusterTreeValue const& value) const override;
  std::vector<IsotpClusterTreeValue> getAll() const override;
  bool answersMany() const override;
  std::vector<std::vector<IsotopeClusterBase*>> clustersIntersectingEach(std::vector<Box3D> const& boxes) const override;
  std::vector<std::vector<std::uint32_t>> earlierIntersecting(std::vector<Box3D> const& boxes,
                                                               std::size_t from) const override;
  std::shared_ptr<IsotopeClusterBase> removeInserted(std::uint64_t id, Box3D const& box) override;

  /// The number of stored entries.
  std::size_t size() const { return m_tree.size(); }

private:
  template <class Predicate>
  std::vector<IsotpClusterTreeValue> _getValues(Predicate const& predicate) const;

  rtree_type m_tree;
  /// The clusters by id; only looked up (the queries follow the index's order).
  IsotpClusterSlots m_clusters;
};

extern template class IsotpClusterTree<Cluster3D>;
extern template class IsotpClusterTree<Cluster4D>;

}  // namespace qarn::algorithm::cluster_deisotoping
