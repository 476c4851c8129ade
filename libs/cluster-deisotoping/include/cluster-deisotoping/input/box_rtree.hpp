#pragma once

#include <boost/geometry/core/cs.hpp>
#include <boost/geometry/geometries/box.hpp>
#include <boost/geometry/geometries/point.hpp>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qarn::algorithm::cluster_deisotoping {

/// An R-tree of double-precision boxes over (retention time, m/z), or (retention time, m/z,
/// mobility) with three axes, with 64-bit values, built by inserting entries one by one.
/// Insertion follows Boost.Geometry's `rtree` with `quadratic<16, 4>` step for step: the subtree
/// of least content enlargement (ties: least content, then the first), the quadratic split with
/// its seeds, distribution order, tie-breaks and minimum fill, node boxes grown on the way down,
/// a new root above a split root. The same floating-point operations run in the same order, so
/// the tree is node for node the one Boost builds of the same insertions, and a query reports its
/// hits in Boost's order: depth first, children in node order.
///
/// The nodes lie in one array; the child boxes of a node are kept coordinate by coordinate, so
/// that a query tests all children of a node in one tight loop. Queries allocate nothing.
template <std::size_t Axes>
class BasicBoxRTree {
public:
  static_assert(Axes == 2 || Axes == 3, "boxes over retention time and m/z, and mobility with three axes");
  static constexpr std::size_t kAxes = Axes;
  static constexpr std::size_t kMaxEntries = 16;
  static constexpr std::size_t kMinEntries = 4;

  using point_type = boost::geometry::model::point<double, kAxes, boost::geometry::cs::cartesian>;
  using box_type = boost::geometry::model::box<point_type>;
  using entry_type = std::pair<box_type, std::uint64_t>;

  /// A node in depth-first order: its level (0 for the root), whether it is a leaf, and its
  /// children's boxes with, in a leaf, the entries' values.
  struct NodeRecord {
    std::size_t level = 0;
    bool leaf = false;
    std::vector<box_type> boxes;
    std::vector<std::uint64_t> values;
  };

  /// Appends an entry.
  void insert(box_type const& box, std::uint64_t value);
  /// Drops every entry.
  void clear();
  std::size_t size() const { return m_size; }
  bool empty() const { return m_size == 0; }

  /// Calls `hit(value)` for every entry whose box intersects `box` (closed on every axis), in
  /// the tree's depth-first order.
  template <class F>
  void query(box_type const& box, F&& hit) const {
    if (m_size == 0) return;
    Bounds const q = boundsOf(box);
    visit(m_root, m_height, q, hit);
  }
  /// Appends the values of `query(box, ...)` to `out`.
  void query(box_type const& box, std::vector<std::uint64_t>& out) const;

  /// Every entry in the depth-first order of the tree.
  std::vector<entry_type> entries() const;
  /// Calls `f(lower, upper, value)` for every entry in the depth-first order of the tree (the
  /// order of `entries` and of every query's hits), with its box's corners per axis; allocates
  /// nothing.
  template <class F>
  void forEachEntry(F&& f) const {
    if (m_size != 0) walkEntries(m_root, m_height, f);
  }
  /// Every node in depth-first order, parents before their children.
  std::vector<NodeRecord> nodes() const;

private:
  struct Bounds {
    double lo[kAxes];
    double hi[kAxes];
  };
  /// Where an axis is kept in a node: m/z first (see `intersecting`), then retention time, then
  /// mobility. The mapping is its own inverse.
  static constexpr std::size_t slotOf(std::size_t axis) { return axis < 2 ? 1 - axis : axis; }
  /// The children of a node: per axis (in slot order) their lower and upper bounds side by side,
  /// then node indices (inner node) or values (leaf).
  struct Node {
    std::uint32_t count = 0;
    bool leaf = false;
    struct Axis {
      double lo[kMaxEntries] = {};
      double hi[kMaxEntries] = {};
    } axis[kAxes];
    std::uint64_t ref[kMaxEntries] = {};
  };

  static Bounds boundsOf(box_type const& box);
  static box_type boxOf(Bounds const& b);
  static Bounds childBounds(Node const& node, std::size_t i) {
    Bounds b;
    for (std::size_t d = 0; d < kAxes; ++d) {
      b.lo[d] = node.axis[slotOf(d)].lo[i];
      b.hi[d] = node.axis[slotOf(d)].hi[i];
    }
    return b;
  }
  static void setChild(Node& node, std::size_t i, Bounds const& b, std::uint64_t ref);

  /// The children of `node` whose boxes intersect `q`, one bit per child. The axes are tested
  /// m/z first, as it tells the boxes apart best, and no further once no child is left.
  static std::uint32_t intersecting(Node const& node, Bounds const& q) {
    std::uint32_t mask = (std::uint32_t{1} << node.count) - 1;
    for (std::size_t slot = 0; slot < kAxes && mask != 0; ++slot) {
      std::size_t const d = slotOf(slot);
      mask &= overlapping(node.axis[slot], node.count, q.lo[d], q.hi[d]);
    }
    return mask;
  }
  /// The first `count` children (and at most one beyond) whose interval on an axis meets
  /// [lo, hi]: neither above it nor below it.
  static std::uint32_t overlapping(typename Node::Axis const& axis, std::uint32_t count, double lo, double hi) {
    std::uint32_t mask = 0;
#if defined(__SSE2__)
    // Two children at a time; "not less" and "not greater" give the scalar test's answer for NaN.
    __m128d const qlo = _mm_set1_pd(lo);
    __m128d const qhi = _mm_set1_pd(hi);
    for (std::uint32_t i = 0; i < count; i += 2) {
      __m128d const meets =
          _mm_and_pd(_mm_cmpnlt_pd(_mm_loadu_pd(axis.hi + i), qlo), _mm_cmpngt_pd(_mm_loadu_pd(axis.lo + i), qhi));
      mask |= std::uint32_t(_mm_movemask_pd(meets)) << i;
    }
#else
    for (std::uint32_t i = 0; i < count; ++i) mask |= std::uint32_t(!(axis.hi[i] < lo) && !(axis.lo[i] > hi)) << i;
#endif
    return mask;
  }

  template <class F>
  void visit(std::uint32_t n, std::size_t levelsBelow, Bounds const& q, F& hit) const {
    Node const& node = m_nodes[n];
    std::uint32_t mask = intersecting(node, q);
    if (levelsBelow == 0) {
      for (; mask != 0; mask &= mask - 1) hit(node.ref[std::countr_zero(mask)]);
    } else {
      // The children to visit are fetched together before the first one is entered.
      for (std::uint32_t m = mask; m != 0; m &= m - 1) {
        char const* const child = reinterpret_cast<char const*>(&m_nodes[node.ref[std::countr_zero(m)]]);
        for (std::size_t offset = 0; offset < kFirstTestBytes; offset += 64) __builtin_prefetch(child + offset);
      }
      for (; mask != 0; mask &= mask - 1) visit(std::uint32_t(node.ref[std::countr_zero(mask)]), levelsBelow - 1, q, hit);
    }
  }

  template <class F>
  void walkEntries(std::uint32_t n, std::size_t levelsBelow, F& f) const {
    Node const& node = m_nodes[n];
    for (std::uint32_t i = 0; i < node.count; ++i) {
      if (levelsBelow != 0) {
        walkEntries(std::uint32_t(node.ref[i]), levelsBelow - 1, f);
        continue;
      }
      Bounds const bounds = childBounds(node, i);
      f(bounds.lo, bounds.hi, node.ref[i]);
    }
  }

  /// The bytes of a node that every visit reads: the count and the bounds on the first axis.
  static constexpr std::size_t kFirstTestBytes = offsetof(Node, axis) + sizeof(typename Node::Axis);

  /// The child of an inner node whose box grows least in content to take `b`.
  static std::size_t chooseSubtree(Node const& node, Bounds const& b);
  /// Splits full node `n` together with the extra child (`extra`, `extraRef`) in two: `n` keeps
  /// the first group, a new node the second; returns the new node and both groups' boxes.
  std::uint32_t split(std::uint32_t n, Bounds const& extra, std::uint64_t extraRef, Bounds& box1, Bounds& box2);
  std::uint32_t newNode(bool leaf);

  std::vector<Node> m_nodes;
  std::uint32_t m_root = 0;
  /// The number of inner levels above the leaves.
  std::size_t m_height = 0;
  std::size_t m_size = 0;
};

/// Boxes over (retention time, m/z).
using BoxRTree = BasicBoxRTree<2>;
/// Boxes over (retention time, m/z, mobility).
using BoxRTree3 = BasicBoxRTree<3>;

extern template class BasicBoxRTree<2>;
extern template class BasicBoxRTree<3>;

}  // namespace qarn::algorithm::cluster_deisotoping
