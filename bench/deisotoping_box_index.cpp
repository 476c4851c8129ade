// bench-deps: cluster-deisotoping
// The LC-MS box index of deisotoping, Boost.Geometry's rtree (quadratic<16, 4>) against the
// BoxRTree that builds the same tree: inserting 1.3·10^6 cluster boxes one by one, and 10^6
// queries of the search's shape. The boxes are shaped like a real run's: in order of their first
// frame (0.2 s apart over 600 s), spread over m/z 100 to 1700, a few frames to a minute long
// and a few mDa wide; a query spans one retention time and 21 mDa.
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

namespace bgi = boost::geometry::index;
using Tree = qarn::algorithm::cluster_deisotoping::BoxRTree;
using Box = Tree::box_type;
using Point = Tree::point_type;
using BoostTree = bgi::rtree<std::pair<Box, std::uint64_t>, bgi::quadratic<16, 4>>;

constexpr std::size_t kBoxes = 1300000;
constexpr std::size_t kQueries = 1000000;
constexpr int kFrames = 3000;

std::vector<Box> const& boxes() {
  static std::vector<Box> const made = [] {
    std::mt19937_64 random(11);
    std::lognormal_distribution<double> frames(std::log(4.0), 1.7);
    std::uniform_real_distribution<double> mz(100, 1700), width(0, 0.009);
    std::vector<Box> out;
    out.reserve(kBoxes);
    for (std::size_t i = 0; i < kBoxes; ++i) {
      int const first = int(i * kFrames / kBoxes);
      double const rt = double(1.0f + 0.2f * float(first));
      double const length = 0.2 * std::min(300.0, std::floor(frames(random)));
      double const low = mz(random);
      out.emplace_back(Point(rt, low), Point(double(float(rt + length)), low + width(random)));
    }
    return out;
  }();
  return made;
}

std::vector<Box> const& queries() {
  static std::vector<Box> const made = [] {
    std::mt19937_64 random(12);
    std::uniform_int_distribution<int> frame(0, kFrames - 1);
    std::uniform_real_distribution<double> mz(100, 1700);
    std::vector<Box> out;
    out.reserve(kQueries);
    for (std::size_t i = 0; i < kQueries; ++i) {
      float const rt = 1.0f + 0.2f * float(frame(random));
      double const low = mz(random);
      out.emplace_back(Point(rt - 0.00001f, low), Point(rt + 0.00001f, low + 0.0214));
    }
    return out;
  }();
  return made;
}

BoostTree const& builtBoost() {
  static BoostTree const tree = [] {
    BoostTree t;
    for (std::size_t i = 0; i < boxes().size(); ++i) t.insert({boxes()[i], i});
    return t;
  }();
  return tree;
}

Tree const& builtTree() {
  static Tree const tree = [] {
    Tree t;
    for (std::size_t i = 0; i < boxes().size(); ++i) t.insert(boxes()[i], i);
    return t;
  }();
  return tree;
}

void BM_InsertBoost(benchmark::State& state) {
  for (auto _ : state) {
    BoostTree tree;
    for (std::size_t i = 0; i < boxes().size(); ++i) tree.insert({boxes()[i], i});
    benchmark::DoNotOptimize(tree.size());
  }
  state.SetItemsProcessed(std::int64_t(state.iterations() * boxes().size()));
}

void BM_InsertBoxRTree(benchmark::State& state) {
  for (auto _ : state) {
    Tree tree;
    for (std::size_t i = 0; i < boxes().size(); ++i) tree.insert(boxes()[i], i);
    benchmark::DoNotOptimize(tree.size());
  }
  state.SetItemsProcessed(std::int64_t(state.iterations() * boxes().size()));
}

void BM_QueryBoost(benchmark::State& state) {
  BoostTree const& tree = builtBoost();
  std::uint64_t sum = 0;
  for (auto _ : state)
    for (Box const& q : queries())
      tree.query(bgi::intersects(q), boost::make_function_output_iterator([&](auto const& e) { sum += e.second; }));
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(std::int64_t(state.iterations() * queries().size()));
}

void BM_QueryBoxRTree(benchmark::State& state) {
  Tree const& tree = builtTree();
  std::uint64_t sum = 0;
  for (auto _ : state)
    for (Box const& q : queries()) tree.query(q, [&](std::uint64_t id) { sum += id; });
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(std::int64_t(state.iterations() * queries().size()));
}

BENCHMARK(BM_InsertBoost)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_InsertBoxRTree)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_QueryBoost)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_QueryBoxRTree)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
