// bench-deps: cluster-deisotoping
// The box index of deisotoping, Boost.Geometry's rtree (quadratic<16, 4>) against the BoxRTree
// that builds the same tree, over (retention time, m/z) for LC-MS and (retention time, m/z,
// mobility) for ion mobility: inserting 1.3·10^6 cluster boxes one by one, and 10^6 queries of
// the search's shape. The boxes are shaped like a real run's: in order of their first frame
// (0.2 s apart over 600 s), spread over m/z 100 to 1700, a few frames to a minute long and a few
// mDa wide (with mobility: 0.01 to 0.05 wide between 0.6 and 1.4); a query spans one retention
// time, 21 mDa (and 0.04 in mobility).
#include <cluster-deisotoping/input/box_rtree.hpp>

#include <boost/geometry/index/rtree.hpp>
#include <boost/iterator/function_output_iterator.hpp>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;

constexpr std::size_t kBoxes = 1300000;
constexpr std::size_t kQueries = 1000000;
constexpr int kFrames = 3000;

// Test data and prebuilt trees for one number of dimensions. Each set is a function-local static,
// made on first use and then shared, so both tree types get identical boxes in identical order and
// answer identical queries.
template <std::size_t D>
struct Index {
  using Tree = qarn::algorithm::cluster_deisotoping::BasicBoxRTree<D>;
  using Box = typename Tree::box_type;
  using BoostTree = bgi::rtree<std::pair<Box, std::uint64_t>, bgi::quadratic<16, 4>>;

  static Box box(double rt0, double rt1, double mz0, double mz1, double mob0, double mob1) {
    Box b;
    bg::set<bg::min_corner, 0>(b, rt0);
    bg::set<bg::max_corner, 0>(b, rt1);
    bg::set<bg::min_corner, 1>(b, mz0);
    bg::set<bg::max_corner, 1>(b, mz1);
    // Has to be decided at compile time: a two-dimensional box has no coordinate 2, and setting it
    // would not compile. In that case the mobility arguments are ignored, and the casts to void
    // keep the compiler from warning about them.
    if constexpr (D == 3) {
      bg::set<bg::min_corner, 2>(b, mob0);
      bg::set<bg::max_corner, 2>(b, mob1);
    } else {
      (void)mob0;
      (void)mob1;
    }
    return b;
  }

  static std::vector<Box> const& boxes() {
    static std::vector<Box> const made = [] {
      // The fixed seed gives the same boxes in every run with the same standard library. The
      // output of the distributions is not specified by the C++ standard, so another library may
      // give other boxes.
      std::mt19937_64 random(11);
      std::lognormal_distribution<double> frames(std::log(4.0), 1.7);
      std::uniform_real_distribution<double> mz(100, 1700), width(0, 0.009), mob(0.6, 1.4), mobWidth(0.01, 0.05);
      std::vector<Box> out;
      out.reserve(kBoxes);
      for (std::size_t i = 0; i < kBoxes; ++i) {
        // Multiplying before dividing spreads the boxes evenly, about 433 per frame, and keeps
        // them ordered by start. The product reaches 3.9 * 10^9, which needs the 64-bit
        // std::size_t. Box 650000 starts in frame 1500, at 1 + 0.2 * 1500 = 301 s.
        int const first = int(i * kFrames / kBoxes);
        // Computed in float and then widened, the same way the queries compute their time, so a
        // box and a query of the same frame agree on the retention time without a rounding
        // difference.
        double const rt = double(1.0f + 0.2f * float(first));
        // The median draw is 4 frames, rounded down and capped at 300 frames, which is 60 s. A
        // draw of 4.7 gives 4 frames or 0.8 s; a draw below 1 gives length zero, a box that starts
        // and ends at the same time.
        double const length = 0.2 * std::min(300.0, std::floor(frames(random)));
        double const low = mz(random);
        double const high = low + width(random);
        // Without mobility nothing is drawn here, so the generator advances differently for 2 and
        // 3 dimensions. The two sets therefore also differ in m/z and length, not just by the
        // added coordinate.
        double const m = D == 3 ? mob(random) : 0.0;
        double const mw = D == 3 ? mobWidth(random) : 0.0;
        out.push_back(box(rt, double(float(rt + length)), low, high, m, m + mw));
      }
      return out;
    }();
    return made;
  }

  static std::vector<Box> const& queries() {
    static std::vector<Box> const made = [] {
      std::mt19937_64 random(12);
      std::uniform_int_distribution<int> frame(0, kFrames - 1);
      std::uniform_real_distribution<double> mz(100, 1700), mob(0.6, 1.4);
      std::vector<Box> out;
      out.reserve(kQueries);
      for (std::size_t i = 0; i < kQueries; ++i) {
        float const rt = 1.0f + 0.2f * float(frame(random));
        double const low = mz(random);
        double const m = D == 3 ? mob(random) : 0.0;
        // The margin of 0.00001 s is tiny against the 0.2 s between frames, so a query covers a
        // single frame.
        out.push_back(box(rt - 0.00001f, rt + 0.00001f, low, low + 0.0214, m - 0.02, m + 0.02));
      }
      return out;
    }();
    return made;
  }

  static BoostTree const& builtBoost() {
    static BoostTree const tree = [] {
      BoostTree t;
      // Inserted one at a time in the order of boxes(). Boost's range constructor would pack the
      // tree in bulk and give it another shape, and the query times would no longer compare equal
      // trees.
      for (std::size_t i = 0; i < boxes().size(); ++i) t.insert({boxes()[i], i});
      return t;
    }();
    return tree;
  }

  static Tree const& builtTree() {
    static Tree const tree = [] {
      Tree t;
      for (std::size_t i = 0; i < boxes().size(); ++i) t.insert(boxes()[i], i);
      return t;
    }();
    return tree;
  }
};

// Each iteration fills an empty tree with all boxes, and destroying that tree is part of the
// measured time. The value stored with a box is its position in boxes().
template <std::size_t D>
void BM_InsertBoost(benchmark::State& state) {
  using I = Index<D>;
  for (auto _ : state) {
    typename I::BoostTree tree;
    for (std::size_t i = 0; i < I::boxes().size(); ++i) tree.insert({I::boxes()[i], i});
    benchmark::DoNotOptimize(tree.size());
  }
  state.SetItemsProcessed(std::int64_t(state.iterations() * I::boxes().size()));
}

template <std::size_t D>
void BM_InsertBoxRTree(benchmark::State& state) {
  using I = Index<D>;
  for (auto _ : state) {
    typename I::Tree tree;
    for (std::size_t i = 0; i < I::boxes().size(); ++i) tree.insert(I::boxes()[i], i);
    benchmark::DoNotOptimize(tree.size());
  }
  state.SetItemsProcessed(std::int64_t(state.iterations() * I::boxes().size()));
}

template <std::size_t D>
void BM_QueryBoost(benchmark::State& state) {
  using I = Index<D>;
  // Fetched before the loop so that building the tree is not timed as part of the queries.
  typename I::BoostTree const& tree = I::builtBoost();
  // Adding up the ids of the hits forces each result to be visited and used. The order of the hits
  // does not matter for the sum, and unsigned overflow would merely wrap.
  std::uint64_t sum = 0;
  for (auto _ : state)
    for (auto const& q : I::queries())
      tree.query(bgi::intersects(q), boost::make_function_output_iterator([&](auto const& e) { sum += e.second; }));
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(std::int64_t(state.iterations() * I::queries().size()));
}

// One iteration runs the whole query set, so a reported millisecond per iteration corresponds to
// one nanosecond per query.
template <std::size_t D>
void BM_QueryBoxRTree(benchmark::State& state) {
  using I = Index<D>;
  typename I::Tree const& tree = I::builtTree();
  std::uint64_t sum = 0;
  for (auto _ : state)
    for (auto const& q : I::queries()) tree.query(q, [&](std::uint64_t id) { sum += id; });
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(std::int64_t(state.iterations() * I::queries().size()));
}

BENCHMARK_TEMPLATE(BM_InsertBoost, 2)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_TEMPLATE(BM_InsertBoxRTree, 2)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_TEMPLATE(BM_QueryBoost, 2)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_TEMPLATE(BM_QueryBoxRTree, 2)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_TEMPLATE(BM_InsertBoost, 3)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_TEMPLATE(BM_InsertBoxRTree, 3)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_TEMPLATE(BM_QueryBoost, 3)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_TEMPLATE(BM_QueryBoxRTree, 3)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
