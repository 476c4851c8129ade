#include <cluster-deisotoping/input/box_rtree.hpp>

#include <algorithm>
#include <cstdint>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qarn::algorithm::cluster_deisotoping {
namespace {

/// Grows `b` to take `s` in, as Boost.Geometry expands a box by a box: the lower corner of `s`
/// on every axis first, then its upper corner, each tested against both bounds. A coordinate
/// replaces a bound only when it lies strictly beyond it (the forms of SSE's min and max).
template <class Bounds, std::size_t D>
[[gnu::always_inline]] inline void expand(Bounds& b, Bounds const& s) {
  for (std::size_t d = 0; d < D; ++d) {
    double const c = s.lo[d];
    b.lo[d] = c < b.lo[d] ? c : b.lo[d];
    b.hi[d] = c > b.hi[d] ? c : b.hi[d];
  }
  for (std::size_t d = 0; d < D; ++d) {
    double const c = s.hi[d];
    b.lo[d] = c < b.lo[d] ? c : b.lo[d];
    b.hi[d] = c > b.hi[d] ? c : b.hi[d];
  }
}

/// The content of a box: the product of its extents, multiplied from the first axis on.
template <class Bounds, std::size_t D>
[[gnu::always_inline]] inline double content(Bounds const& b) {
  double c = b.hi[0] - b.lo[0];
  for (std::size_t d = 1; d < D; ++d) c = c * (b.hi[d] - b.lo[d]);
  return c;
}

/// The boxes of a split, axis by axis, with room to read two past the last.
template <std::size_t D>
struct SplitBoxes {
  static constexpr std::size_t kRoom = 18;
  double lo[D][kRoom] = {};
  double hi[D][kRoom] = {};
  std::uint8_t index[kRoom] = {};

  /// Box k leaves; the last one takes its place.
  void take(std::size_t k, std::size_t count) {
    std::size_t const last = count - 1;
    if (k == last) return;
    for (std::size_t d = 0; d < D; ++d) {
      lo[d][k] = lo[d][last];
      hi[d][k] = hi[d][last];
    }
    index[k] = index[last];
  }
};

/// out[k] = the content of `target` (lower bounds tlo, upper bounds thi) expanded by box
/// first + k of `boxes`, for k < count: the operations of `expand` and `content`, in their order.
template <std::size_t D>
void grownContents(double const* tlo, double const* thi, SplitBoxes<D> const& boxes, std::size_t first,
                   std::size_t count, double* out) {
#if defined(__SSE2__)
  for (std::size_t k = 0; k < count; k += 2) {
    __m128d product = _mm_setzero_pd();
    for (std::size_t d = 0; d < D; ++d) {
      __m128d const slo = _mm_loadu_pd(boxes.lo[d] + first + k);
      __m128d const shi = _mm_loadu_pd(boxes.hi[d] + first + k);
      // _mm_min_pd(a, b) is a < b ? a : b, _mm_max_pd(a, b) is a > b ? a : b: the expansion's tests.
      __m128d const lo = _mm_min_pd(shi, _mm_min_pd(slo, _mm_set1_pd(tlo[d])));
      __m128d const hi = _mm_max_pd(shi, _mm_max_pd(slo, _mm_set1_pd(thi[d])));
      __m128d const extent = _mm_sub_pd(hi, lo);
      product = d == 0 ? extent : _mm_mul_pd(product, extent);
    }
    _mm_storeu_pd(out + k, product);
  }
#else
  for (std::size_t k = 0; k < count; ++k) {
    double product = 0;
    for (std::size_t d = 0; d < D; ++d) {
      double const slo = boxes.lo[d][first + k];
      double const shi = boxes.hi[d][first + k];
      double lo = slo < tlo[d] ? slo : tlo[d];
      double hi = slo > thi[d] ? slo : thi[d];
      lo = shi < lo ? shi : lo;
      hi = shi > hi ? shi : hi;
      product = d == 0 ? hi - lo : product * (hi - lo);
    }
    out[k] = product;
  }
#endif
}

}  // namespace

template <std::size_t Axes>
typename BasicBoxRTree<Axes>::Bounds BasicBoxRTree<Axes>::boundsOf(box_type const& box) {
  Bounds b;
  [&]<std::size_t... A>(std::index_sequence<A...>) {
    ((b.lo[A] = boost::geometry::get<boost::geometry::min_corner, A>(box),
      b.hi[A] = boost::geometry::get<boost::geometry::max_corner, A>(box)),
     ...);
  }(std::make_index_sequence<kAxes>());
  return b;
}

template <std::size_t Axes>
typename BasicBoxRTree<Axes>::box_type BasicBoxRTree<Axes>::boxOf(Bounds const& b) {
  box_type box;
  [&]<std::size_t... A>(std::index_sequence<A...>) {
    (boost::geometry::set<boost::geometry::min_corner, A>(box, b.lo[A]), ...);
    (boost::geometry::set<boost::geometry::max_corner, A>(box, b.hi[A]), ...);
  }(std::make_index_sequence<kAxes>());
  return box;
}

template <std::size_t Axes>
void BasicBoxRTree<Axes>::setChild(Node& node, std::size_t i, Bounds const& b, std::uint64_t ref) {
  for (std::size_t d = 0; d < kAxes; ++d) {
    node.axis[slotOf(d)].lo[i] = b.lo[d];
    node.axis[slotOf(d)].hi[i] = b.hi[d];
  }
  node.ref[i] = ref;
}

template <std::size_t Axes>
std::uint32_t BasicBoxRTree<Axes>::newNode(bool leaf) {
  m_nodes.emplace_back();
  m_nodes.back().leaf = leaf;
  return std::uint32_t(m_nodes.size() - 1);
}

template <std::size_t Axes>
void BasicBoxRTree<Axes>::clear() {
  m_nodes.clear();
  m_root = 0;
  m_height = 0;
  m_size = 0;
}

template <std::size_t Axes>
std::size_t BasicBoxRTree<Axes>::chooseSubtree(Node const& node, Bounds const& b) {
  // The grown and own contents of the children axis by axis, two children at a time: per child
  // the operations of one expansion and two contents, in their order.
  double grownContent[kMaxEntries];
  double ownContent[kMaxEntries];
#if defined(__SSE2__)
  for (std::uint32_t i = 0; i < node.count; i += 2) {
    __m128d grown = _mm_setzero_pd();
    __m128d own = _mm_setzero_pd();
    for (std::size_t d = 0; d < kAxes; ++d) {
      __m128d const lo = _mm_loadu_pd(node.axis[slotOf(d)].lo + i);
      __m128d const hi = _mm_loadu_pd(node.axis[slotOf(d)].hi + i);
      __m128d const low = _mm_set1_pd(b.lo[d]);
      __m128d const high = _mm_set1_pd(b.hi[d]);
      // _mm_min_pd(a, b) is a < b ? a : b, _mm_max_pd(a, b) is a > b ? a : b: the expansion's tests.
      __m128d const grownLo = _mm_min_pd(high, _mm_min_pd(low, lo));
      __m128d const grownHi = _mm_max_pd(high, _mm_max_pd(low, hi));
      __m128d const grownExtent = _mm_sub_pd(grownHi, grownLo);
      __m128d const ownExtent = _mm_sub_pd(hi, lo);
      grown = d == 0 ? grownExtent : _mm_mul_pd(grown, grownExtent);
      own = d == 0 ? ownExtent : _mm_mul_pd(own, ownExtent);
    }
    _mm_storeu_pd(grownContent + i, grown);
    _mm_storeu_pd(ownContent + i, own);
  }
#else
  for (std::size_t i = 0; i < node.count; ++i) {
    Bounds const child = childBounds(node, i);
    Bounds grown = child;
    expand<Bounds, kAxes>(grown, b);
    grownContent[i] = content<Bounds, kAxes>(grown);
    ownContent[i] = content<Bounds, kAxes>(child);
  }
#endif
  std::size_t chosen = 0;
  double smallestDiff = std::numeric_limits<double>::max();
  double smallestContent = std::numeric_limits<double>::max();
  for (std::size_t i = 0; i < node.count; ++i) {
    double const c = grownContent[i];
    double const diff = c - ownContent[i];
    if (diff < smallestDiff || (diff == smallestDiff && c < smallestContent)) {
      smallestDiff = diff;
      smallestContent = c;
      chosen = i;
    }
  }
  return chosen;
}

template <std::size_t Axes>
void BasicBoxRTree<Axes>::insert(box_type const& box, std::uint64_t value) {
  Bounds const b = boundsOf(box);
  if (m_nodes.empty()) {
    m_root = newNode(true);
    m_height = 0;
  }
  // Down to a leaf, growing the box of every chosen child on the way.
  constexpr std::size_t kMaxDepth = 64;
  std::uint32_t pathNode[kMaxDepth];
  std::uint32_t pathChild[kMaxDepth];
  std::uint32_t n = m_root;
  for (std::size_t level = 0; level < m_height; ++level) {
    Node& node = m_nodes[n];
    std::size_t const i = chooseSubtree(node, b);
    Bounds grown = childBounds(node, i);
    expand<Bounds, kAxes>(grown, b);
    setChild(node, i, grown, node.ref[i]);
    pathNode[level] = n;
    pathChild[level] = std::uint32_t(i);
    n = std::uint32_t(node.ref[i]);
  }
  // Up again while the node to take the child overflows: the split node keeps its place under
  // its parent with the first group's box, the second group goes behind it.
  Bounds child = b;
  std::uint64_t ref = value;
  for (std::size_t level = m_height;; --level) {
    Node& node = m_nodes[n];
    if (node.count < kMaxEntries) {
      setChild(node, node.count, child, ref);
      ++node.count;
      break;
    }
    Bounds box1;
    Bounds box2;
    std::uint32_t const second = split(n, child, ref, box1, box2);
    if (level == 0) {
      std::uint32_t const root = newNode(false);
      Node& top = m_nodes[root];
      setChild(top, 0, box1, n);
      setChild(top, 1, box2, second);
      top.count = 2;
      m_root = root;
      ++m_height;
      break;
    }
    n = pathNode[level - 1];
    setChild(m_nodes[n], pathChild[level - 1], box1, m_nodes[n].ref[pathChild[level - 1]]);
    child = box2;
    ref = second;
  }
  ++m_size;
}

template <std::size_t Axes>
std::uint32_t BasicBoxRTree<Axes>::split(std::uint32_t n, Bounds const& extra, std::uint64_t extraRef, Bounds& box1,
                                      Bounds& box2) {
  constexpr std::size_t kAll = kMaxEntries + 1;
  Bounds e[kAll];
  std::uint64_t r[kAll];
  bool const leaf = m_nodes[n].leaf;
  for (std::size_t i = 0; i < kMaxEntries; ++i) {
    e[i] = childBounds(m_nodes[n], i);
    r[i] = m_nodes[n].ref[i];
  }
  e[kMaxEntries] = extra;
  r[kMaxEntries] = extraRef;

  SplitBoxes<kAxes> pool;
  for (std::size_t i = 0; i < kAll; ++i) {
    for (std::size_t d = 0; d < kAxes; ++d) {
      pool.lo[d][i] = e[i].lo[d];
      pool.hi[d][i] = e[i].hi[d];
    }
    pool.index[i] = std::uint8_t(i);
  }
  double grown[SplitBoxes<kAxes>::kRoom];

  // Seeds: the pair whose joint box wastes the most content (the first such pair).
  double own[kAll];
  for (std::size_t i = 0; i < kAll; ++i) own[i] = content<Bounds, kAxes>(e[i]);
  std::size_t seed1 = 0;
  std::size_t seed2 = 1;
  double greatestFree = 0;
  for (std::size_t i = 0; i + 1 < kAll; ++i) {
    grownContents<kAxes>(e[i].lo, e[i].hi, pool, i + 1, kAll - (i + 1), grown);
    for (std::size_t j = i + 1; j < kAll; ++j) {
      double const free = (grown[j - (i + 1)] - own[i]) - own[j];
      if (greatestFree < free) {
        greatestFree = free;
        seed1 = i;
        seed2 = j;
      }
    }
  }

  // The children still to place, in `pool`; one leaves by taking the last one's place.
  std::size_t left = kAll;
  auto const take = [&](std::size_t k) {
    pool.take(k, left);
    --left;
  };
  std::uint8_t group1[kAll];
  std::uint8_t group2[kAll];
  std::size_t n1 = 0;
  std::size_t n2 = 0;
  group1[n1++] = std::uint8_t(seed1);
  group2[n2++] = std::uint8_t(seed2);
  box1 = e[seed1];
  box2 = e[seed2];
  if (seed1 < seed2) {
    take(seed2);
    take(seed1);
  } else {
    take(seed1);
    take(seed2);
  }
  double content1 = content<Bounds, kAxes>(box1);
  double content2 = content<Bounds, kAxes>(box2);
  double grown2[SplitBoxes<kAxes>::kRoom];
  while (left > 0) {
    std::size_t pick = left - 1;
    bool intoFirst = false;
    if (n1 + left <= kMinEntries) {
      intoFirst = true;
    } else if (n2 + left <= kMinEntries) {
      intoFirst = false;
    } else {
      // The child with the greatest difference in growth between the groups, from the last on.
      grownContents<kAxes>(box1.lo, box1.hi, pool, 0, left, grown);
      grownContents<kAxes>(box2.lo, box2.hi, pool, 0, left, grown2);
      double increase1 = 0;
      double increase2 = 0;
      double greatestDiff = 0;
      for (std::size_t k = left; k-- > 0;) {
        double const inc1 = grown[k] - content1;
        double const inc2 = grown2[k] - content2;
        double const diff = inc1 < inc2 ? inc2 - inc1 : inc1 - inc2;
        if (greatestDiff < diff) {
          greatestDiff = diff;
          pick = k;
          increase1 = inc1;
          increase2 = inc2;
        }
      }
      intoFirst = increase1 < increase2 ||
                  (increase1 == increase2 && (content1 < content2 || (content1 == content2 && n1 <= n2)));
    }
    std::uint8_t const el = pool.index[pick];
    if (intoFirst) {
      group1[n1++] = el;
      expand<Bounds, kAxes>(box1, e[el]);
      content1 = content<Bounds, kAxes>(box1);
    } else {
      group2[n2++] = el;
      expand<Bounds, kAxes>(box2, e[el]);
      content2 = content<Bounds, kAxes>(box2);
    }
    take(pick);
  }

  std::uint32_t const second = newNode(leaf);
  Node& first = m_nodes[n];
  Node& other = m_nodes[second];
  first = Node{};
  first.leaf = leaf;
  for (std::size_t k = 0; k < n1; ++k) setChild(first, k, e[group1[k]], r[group1[k]]);
  first.count = std::uint32_t(n1);
  for (std::size_t k = 0; k < n2; ++k) setChild(other, k, e[group2[k]], r[group2[k]]);
  other.count = std::uint32_t(n2);
  return second;
}

template <std::size_t Axes>
void BasicBoxRTree<Axes>::query(box_type const& box, std::vector<std::uint64_t>& out) const {
  query(box, [&out](std::uint64_t value) { out.push_back(value); });
}

template <std::size_t Axes>
std::vector<typename BasicBoxRTree<Axes>::entry_type> BasicBoxRTree<Axes>::entries() const {
  std::vector<entry_type> out;
  out.reserve(m_size);
  forEachEntry([&](double const* lower, double const* upper, std::uint64_t value) {
    Bounds b;
    std::copy(lower, lower + kAxes, b.lo);
    std::copy(upper, upper + kAxes, b.hi);
    out.emplace_back(boxOf(b), value);
  });
  return out;
}

template <std::size_t Axes>
std::vector<typename BasicBoxRTree<Axes>::NodeRecord> BasicBoxRTree<Axes>::nodes() const {
  std::vector<NodeRecord> out;
  if (m_nodes.empty()) return out;
  auto const walk = [&](auto const& self, std::uint32_t n, std::size_t level) -> void {
    Node const& node = m_nodes[n];
    NodeRecord record;
    record.level = level;
    record.leaf = node.leaf;
    for (std::size_t i = 0; i < node.count; ++i) {
      record.boxes.push_back(boxOf(childBounds(node, i)));
      if (node.leaf) record.values.push_back(node.ref[i]);
    }
    out.push_back(std::move(record));
    if (!node.leaf)
      for (std::size_t i = 0; i < node.count; ++i) self(self, std::uint32_t(node.ref[i]), level + 1);
  };
  walk(walk, m_root, 0);
  return out;
}

template class BasicBoxRTree<2>;
template class BasicBoxRTree<3>;

}  // namespace qarn::algorithm::cluster_deisotoping
