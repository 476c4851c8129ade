// The box R-tree, over two axes and over three, against Boost.Geometry's rtree with the quadratic
// split, 4 to 16 entries per node, on the same insertions: node for node (levels, child boxes bit
// for bit, values) and hit for hit in every query's order, for random boxes, repeated boxes and
// boxes whose coordinates and contents tie.
#include <cluster-deisotoping/input/box_rtree.hpp>

#include <boost/geometry/index/detail/rtree/utilities/view.hpp>
#include <boost/geometry/index/rtree.hpp>
#include <boost/iterator/function_output_iterator.hpp>

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace qarn::algorithm::cluster_deisotoping {
namespace {

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;

template <std::size_t D>
struct Kit {
  using Tree = BasicBoxRTree<D>;
  using Box = typename Tree::box_type;
  using BoostTree = bgi::rtree<std::pair<Box, std::uint64_t>, bgi::quadratic<16, 4>>;

  /// The corners of a box as bit patterns, lower corner first.
  static std::vector<std::uint64_t> bitsOf(Box const& box) {
    std::vector<std::uint64_t> out;
    [&]<std::size_t... A>(std::index_sequence<A...>) {
      (out.push_back(std::bit_cast<std::uint64_t>(bg::get<bg::min_corner, A>(box))), ...);
      (out.push_back(std::bit_cast<std::uint64_t>(bg::get<bg::max_corner, A>(box))), ...);
    }(std::make_index_sequence<D>());
    return out;
  }

  /// A node as both trees are compared: level, leaf or not, child boxes, values of a leaf.
  struct NodeBits {
    std::size_t level;
    bool leaf;
    std::vector<std::vector<std::uint64_t>> boxes;
    std::vector<std::uint64_t> values;
    bool operator==(NodeBits const&) const = default;
  };

  static std::vector<NodeBits> nodesOf(Tree const& tree) {
    std::vector<NodeBits> out;
    for (auto const& node : tree.nodes()) {
      NodeBits bits{node.level, node.leaf, {}, node.values};
      for (Box const& box : node.boxes) bits.boxes.push_back(bitsOf(box));
      out.push_back(std::move(bits));
    }
    return out;
  }

  /// Boost's nodes in depth-first order, parents first.
  static std::vector<NodeBits> nodesOf(BoostTree const& tree) {
    using View = bgi::detail::rtree::utilities::view<BoostTree>;
    using Members = typename View::members_holder;
    struct Walk : Members::visitor_const {
      std::vector<NodeBits>* out;
      std::size_t level = 0;
      void operator()(typename Members::internal_node const& n) {
        NodeBits bits{level, false, {}, {}};
        for (auto const& child : bgi::detail::rtree::elements(n)) bits.boxes.push_back(bitsOf(child.first));
        out->push_back(std::move(bits));
        ++level;
        for (auto const& child : bgi::detail::rtree::elements(n)) bgi::detail::rtree::apply_visitor(*this, *child.second);
        --level;
      }
      void operator()(typename Members::leaf const& n) {
        NodeBits bits{level, true, {}, {}};
        for (auto const& entry : bgi::detail::rtree::elements(n)) {
          bits.boxes.push_back(bitsOf(entry.first));
          bits.values.push_back(entry.second);
        }
        out->push_back(std::move(bits));
      }
    };
    std::vector<NodeBits> out;
    if (tree.empty()) return out;
    Walk walk;
    walk.out = &out;
    View(tree).apply_visitor(walk);
    return out;
  }

  static Box makeBox(std::array<double, D> const& lo, std::array<double, D> const& hi) {
    Box box;
    [&]<std::size_t... A>(std::index_sequence<A...>) {
      (bg::set<bg::min_corner, A>(box, lo[A]), ...);
      (bg::set<bg::max_corner, A>(box, hi[A]), ...);
    }(std::make_index_sequence<D>());
    return box;
  }

  /// Boxes shaped like the cluster boxes of a run: long in retention time, narrow in m/z (and in
  /// mobility).
  static std::vector<Box> randomBoxes(std::size_t n, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> rt(0, 100), width(0, 3), mz(300, 1500), narrow(0, 0.05);
    std::uniform_real_distribution<double> mobility(0.6, 1.4), mobilityWidth(0, 0.03);
    std::vector<Box> out;
    for (std::size_t i = 0; i < n; ++i) {
      std::array<double, D> lo{}, hi{};
      lo[0] = rt(random);
      hi[0] = lo[0] + width(random);
      lo[1] = mz(random);
      hi[1] = lo[1] + narrow(random);
      if constexpr (D == 3) {
        lo[2] = mobility(random);
        hi[2] = lo[2] + mobilityWidth(random);
      }
      out.push_back(makeBox(lo, hi));
    }
    return out;
  }

  /// Boxes on a coarse integer grid, many of them points or lines, so that contents, growths and
  /// seeds tie all the time.
  static std::vector<Box> tiedBoxes(std::size_t n, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> corner(0, 5), extent(0, 1);
    std::vector<Box> out;
    for (std::size_t i = 0; i < n; ++i) {
      std::array<double, D> lo{}, hi{};
      for (std::size_t d = 0; d < D; ++d) {
        lo[d] = corner(random);
        hi[d] = lo[d] + extent(random);
        // Zeros of either sign: equal, but a node box keeps the bits of whichever came first.
        if (lo[d] == 0 && extent(random) == 1) lo[d] = -0.0;
        if (hi[d] == 0 && extent(random) == 1) hi[d] = -0.0;
      }
      out.push_back(makeBox(lo, hi));
    }
    return out;
  }

  /// A few boxes over and over.
  static std::vector<Box> repeatedBoxes(std::size_t n, unsigned seed) {
    std::vector<Box> const few = randomBoxes(7, seed);
    std::vector<Box> out;
    for (std::size_t i = 0; i < n; ++i) out.push_back(few[(i * 5) % few.size()]);
    return out;
  }

  /// Query boxes: random windows of all sizes, the entries' own boxes (touching on their
  /// boundaries) and single corner points.
  static std::vector<Box> queriesFor(std::vector<Box> const& boxes, unsigned seed) {
    std::vector<Box> out;
    if (boxes.empty()) return {makeBox({}, {})};
    std::vector<Box> const windows = randomBoxes(300, seed + 1);
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> grow(0, 40);
    for (Box const& w : windows) {
      Box big = w;
      double const by = grow(random);
      bg::set<bg::max_corner, 0>(big, bg::get<bg::max_corner, 0>(big) + by);
      bg::set<bg::max_corner, 1>(big, bg::get<bg::max_corner, 1>(big) + by * 10);
      out.push_back(big);
    }
    std::uniform_int_distribution<std::size_t> pick(0, boxes.size() - 1);
    for (int k = 0; k < 300; ++k) {
      Box const& b = boxes[pick(random)];
      out.push_back(b);
      out.push_back(Box(b.max_corner(), b.max_corner()));
    }
    return out;
  }

  static void expectSameTree(std::vector<Box> const& boxes, unsigned seed) {
    Tree tree;
    BoostTree boost;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      tree.insert(boxes[i], i);
      boost.insert({boxes[i], i});
    }
    ASSERT_EQ(tree.size(), boost.size());
    ASSERT_EQ(nodesOf(tree), nodesOf(boost));

    std::vector<std::uint64_t> all;
    for (auto const& entry : boost) all.push_back(entry.second);
    std::vector<std::uint64_t> mine;
    for (auto const& entry : tree.entries()) mine.push_back(entry.second);
    EXPECT_EQ(mine, all);

    std::vector<std::uint64_t> hits;
    for (Box const& query : queriesFor(boxes, seed)) {
      std::vector<std::uint64_t> expected;
      boost.query(bgi::intersects(query),
                  boost::make_function_output_iterator([&](auto const& e) { expected.push_back(e.second); }));
      hits.assign(1, 99);  // appended behind what the buffer holds
      tree.query(query, hits);
      ASSERT_EQ(hits.front(), 99u);
      hits.erase(hits.begin());
      ASSERT_EQ(hits, expected);
    }
  }
};

struct Case {
  std::string what;
  std::size_t n;
  std::function<void(std::size_t, unsigned)> check;
};

template <std::size_t D>
void checkSameTrees() {
  using K = Kit<D>;
  Case const cases[] = {
      {"empty", 0, [](std::size_t n, unsigned s) { K::expectSameTree(K::randomBoxes(n, s), s); }},
      {"one entry", 1, [](std::size_t n, unsigned s) { K::expectSameTree(K::randomBoxes(n, s), s); }},
      {"a full root", 16, [](std::size_t n, unsigned s) { K::expectSameTree(K::randomBoxes(n, s), s); }},
      {"the first split", 17, [](std::size_t n, unsigned s) { K::expectSameTree(K::randomBoxes(n, s), s); }},
      {"random", 5000, [](std::size_t n, unsigned s) { K::expectSameTree(K::randomBoxes(n, s), s); }},
      {"repeated", 3000, [](std::size_t n, unsigned s) { K::expectSameTree(K::repeatedBoxes(n, s), s); }},
      {"tied", 3000, [](std::size_t n, unsigned s) { K::expectSameTree(K::tiedBoxes(n, s), s); }},
  };
  for (Case const& c : cases) {
    for (unsigned seed : {1u, 2u, 3u}) {
      SCOPED_TRACE(std::to_string(D) + " axes, " + c.what + " seed " + std::to_string(seed));
      c.check(c.n, seed);
    }
  }
}

template <std::size_t D>
void checkClearedStartsAgain() {
  using K = Kit<D>;
  std::vector<typename K::Box> const boxes = K::tiedBoxes(500, 4);
  typename K::Tree tree;
  for (std::size_t i = 0; i < boxes.size(); ++i) tree.insert(boxes[i], i + 1000);
  tree.clear();
  EXPECT_TRUE(tree.empty());
  EXPECT_TRUE(tree.nodes().empty());
  std::vector<std::uint64_t> hits;
  std::array<double, D> lo{}, hi{};
  hi.fill(10);
  tree.query(K::makeBox(lo, hi), hits);
  EXPECT_TRUE(hits.empty());
  typename K::BoostTree boost;
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    tree.insert(boxes[i], i);
    boost.insert({boxes[i], i});
  }
  EXPECT_EQ(K::nodesOf(tree), K::nodesOf(boost));
}

TEST(BoxRTree, IsTheTreeBoostBuildsOfTheSameInsertions) {
  checkSameTrees<2>();
  checkSameTrees<3>();
}

TEST(BoxRTree, IsTheTreeBoostBuildsOfARunsWorthOfBoxes) {
  Kit<2>::expectSameTree(Kit<2>::randomBoxes(300000, 7), 7);
  Kit<3>::expectSameTree(Kit<3>::randomBoxes(100000, 7), 7);
}

TEST(BoxRTree, ClearedStartsAgain) {
  checkClearedStartsAgain<2>();
  checkClearedStartsAgain<3>();
}

}  // namespace
}  // namespace qarn::algorithm::cluster_deisotoping
