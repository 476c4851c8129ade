// The m/z-ordered copy of the LC-MS box index against the index itself: hit for hit in the
// index's order for narrow and wide entries, entries kept apart (infinite, wide in m/z, long in
// retention time), queries on bin and entry boundaries and across two bins; the queries and the
// entries it leaves to the index.
#include <cluster-deisotoping/input/box_rtree.hpp>
#include <cluster-deisotoping/input/mz_ordered_boxes.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace qarn::algorithm::cluster_deisotoping {
namespace {

using Box = BoxRTree::box_type;
using Point = BoxRTree::point_type;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

Box box(double rtLo, double rtHi, double mzLo, double mzHi) { return Box(Point(rtLo, mzLo), Point(rtHi, mzHi)); }

/// A retention time a float holds exactly, as the clusters' boxes have them.
double rt(double x) { return static_cast<double>(static_cast<float>(x)); }

std::vector<std::uint64_t> treeHits(BoxRTree const& tree, Box const& q) {
  std::vector<std::uint64_t> out;
  tree.query(q, [&](std::uint64_t v) { out.push_back(v); });
  return out;
}

std::vector<std::uint64_t> orderedHits(MzOrderedBoxes const& boxes, Box const& q) {
  std::vector<std::uint64_t> out;
  boxes.query(q, [&](std::uint64_t v) { out.push_back(v); });
  return out;
}

/// Entries like LC-MS clusters: long in retention time, a few mDa wide in m/z; values not in
/// insertion order, so that a rank mixed up with a value shows.
struct Scene {
  BoxRTree tree;
  std::vector<Box> boxes;
  void add(Box const& b) {
    tree.insert(b, 1000000 - boxes.size() * 7);
    boxes.push_back(b);
  }
};

Scene clusterLike(std::size_t n, std::uint32_t seed) {
  Scene s;
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> start(0.0, 600.0), length(2.0, 40.0), mz(400.0, 420.0), width(0.0, 0.01);
  for (std::size_t i = 0; i < n; ++i) {
    double const r = rt(start(random));
    double const m = mz(random);
    // Some entries share a retention-time bound or an m/z bound, some have no width.
    double const w = i % 17 == 0 ? 0.0 : width(random);
    double const rtEnd = i % 13 == 0 ? r : rt(r + length(random));
    s.add(box(r, rtEnd, m, m + w));
  }
  return s;
}

/// Queries as the isotope walk makes them (one retention time, a tolerance wide), on entry
/// bounds, and some wider and outside.
std::vector<Box> queriesFor(Scene const& s, std::uint32_t seed) {
  std::vector<Box> out;
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> at(-10.0, 650.0), mz(398.0, 422.0), tolerance(0.0, 0.03);
  for (int i = 0; i < 3000; ++i) {
    double const r = rt(at(random));
    double const m = mz(random);
    double const t = tolerance(random);
    out.push_back(box(rt(r - 0.00001), rt(r + 0.00001), m - t, m + t));
  }
  for (std::size_t i = 0; i < s.boxes.size(); i += 5) {
    Box const& b = s.boxes[i];
    double const rtLo = b.min_corner().get<0>(), rtHi = b.max_corner().get<0>();
    double const mzLo = b.min_corner().get<1>(), mzHi = b.max_corner().get<1>();
    // Touching the entry at its corners: closed intersection.
    out.push_back(box(rtHi, rtHi, mzHi, mzHi + 0.01));
    out.push_back(box(rtLo, rtLo, mzLo - 0.01, mzLo));
    out.push_back(box(rtLo, rtHi, mzLo, mzHi));
  }
  out.push_back(box(100.0, 100.0, -kInf, kInf));
  out.push_back(box(100.0, 100.0, -kInf, 405.0));
  out.push_back(box(100.0, 100.0, 405.0, kInf));
  out.push_back(box(100.0, 100.0, 410.0, 405.0));
  return out;
}

struct Answered {
  std::size_t queries = 0;
  std::size_t withHits = 0;
};

/// Every query that the copy answers gives the tree's hits; how many it answered, how many of
/// them with hits.
Answered expectSameHits(Scene const& s, std::vector<Box> const& queries) {
  MzOrderedBoxes const ordered(s.tree);
  EXPECT_EQ(ordered.size(), s.boxes.size());
  std::size_t answered = 0;
  std::size_t withHits = 0;
  for (Box const& q : queries) {
    if (!ordered.answers(q)) continue;
    ++answered;
    std::vector<std::uint64_t> const expected = treeHits(s.tree, q);
    withHits += expected.empty() ? 0 : 1;
    EXPECT_EQ(orderedHits(ordered, q), expected)
        << "query rt [" << q.min_corner().get<0>() << ", " << q.max_corner().get<0>() << "] m/z ["
        << q.min_corner().get<1>() << ", " << q.max_corner().get<1>() << "]";
  }
  return {answered, withHits};
}

TEST(MzOrderedBoxes, GivesTheTreesHitsInItsOrder) {
  for (std::size_t const n : {std::size_t{1}, std::size_t{20}, std::size_t{3000}}) {
    SCOPED_TRACE("entries " + std::to_string(n));
    Scene const s = clusterLike(n, static_cast<std::uint32_t>(n));
    std::vector<Box> const queries = queriesFor(s, 7);
    // The narrow queries are all answered here.
    Answered const a = expectSameHits(s, queries);
    EXPECT_GE(a.queries, 3000u);
    if (n >= 3000) {
      EXPECT_GT(a.withHits, 1000u);
    }
  }
}

TEST(MzOrderedBoxes, EntriesKeptApartAreFoundToo) {
  Scene s = clusterLike(2000, 3);
  s.add(box(rt(50.0), rt(60.0), 405.0, 407.5));            // wider than the bins take in m/z
  s.add(box(rt(0.0), rt(600.0), 410.0, 410.004));          // meets more bins than an entry may
  s.add(box(rt(100.0), rt(200.0), -kInf, 404.0));          // unbounded below in m/z
  s.add(box(rt(300.0), rt(310.0), 415.0, kInf));           // unbounded above
  s.add(box(-kInf, rt(20.0), 412.0, 412.01));              // unbounded in retention time
  s.add(box(rt(5.0), kInf, 401.0, 401.01));
  s.add(box(rt(42.0), rt(41.0), 408.0, 408.01));           // retention-time bounds the wrong way round
  s.add(box(rt(60.0), rt(61.0), 409.0, 408.99));           // m/z bounds the wrong way round
  s.add(box(rt(600.0), rt(600.0), 419.0, 419.0));          // at the last retention time
  std::vector<Box> queries = queriesFor(s, 11);
  for (double const r : {0.0, 5.0, 20.0, 41.0, 42.0, 55.0, 150.0, 305.0, 599.0, 600.0, 601.0})
    for (double const m : {401.005, 403.9, 404.0, 406.0, 408.0, 408.995, 410.002, 412.0, 415.0, 419.0, 421.0})
      queries.push_back(box(rt(r), rt(r), m - 0.005, m + 0.005));
  Answered const a = expectSameHits(s, queries);
  EXPECT_GE(a.queries, 3000u);
  EXPECT_GT(a.withHits, 1000u);
}

TEST(MzOrderedBoxes, QueriesAcrossTwoBinsListAnEntryOnce) {
  // Short entries, so that the bins are short and a query of a few seconds meets two of them.
  Scene s;
  for (int i = 0; i < 400; ++i) s.add(box(rt(i * 0.5), rt(i * 0.5 + 1.0), 500.0 + (i % 7) * 0.001, 500.01));
  MzOrderedBoxes const ordered(s.tree);
  std::size_t twoBins = 0;
  for (int i = 0; i < 400; ++i) {
    for (double const length : {0.0, 1.0, 2.0, 4.0, 50.0}) {
      Box const q = box(rt(i * 0.5 - 0.25), rt(i * 0.5 - 0.25 + length), 500.002, 500.003);
      if (!ordered.answers(q)) continue;
      if (length > 0.0) ++twoBins;
      EXPECT_EQ(orderedHits(ordered, q), treeHits(s.tree, q)) << "at " << i << " length " << length;
    }
  }
  EXPECT_GT(twoBins, 0u);
}

TEST(MzOrderedBoxes, LeavesToTheTreeWhatItCannotAnswerAlike) {
  struct Case {
    std::string name;
    Box entry;
  };
  for (Case const& c : std::vector<Case>{{"NaN m/z", box(rt(1.0), rt(2.0), kNaN, 400.0)},
                                         {"NaN retention time", box(rt(1.0), kNaN, 400.0, 400.1)},
                                         {"retention time beyond a float", box(0.1, rt(2.0), 400.0, 400.1)}}) {
    SCOPED_TRACE(c.name);
    Scene s = clusterLike(100, 5);
    s.add(c.entry);
    MzOrderedBoxes const ordered(s.tree);
    EXPECT_EQ(ordered.size(), 0u);
    EXPECT_FALSE(ordered.answers(box(100.0, 100.0, 405.0, 405.1)));
  }
  EXPECT_FALSE(MzOrderedBoxes(BoxRTree()).answers(box(1.0, 1.0, 400.0, 401.0)));
  EXPECT_FALSE(MzOrderedBoxes().answers(box(1.0, 1.0, 400.0, 401.0)));

  // Too many entries that no bin takes.
  Scene wide = clusterLike(100, 9);
  for (int i = 0; i < 4097; ++i) wide.add(box(rt(i * 0.1), rt(i * 0.1 + 1.0), 400.0, 402.0));
  EXPECT_EQ(MzOrderedBoxes(wide.tree).size(), 0u);

  // Queries answered by the tree: a NaN bound, a far m/z, a retention-time interval over many
  // bins or the wrong way round.
  Scene const s = clusterLike(3000, 13);
  MzOrderedBoxes const ordered(s.tree);
  ASSERT_EQ(ordered.size(), s.boxes.size());
  EXPECT_TRUE(ordered.answers(box(100.0, 100.0, 405.0, 405.1)));
  EXPECT_FALSE(ordered.answers(box(kNaN, 100.0, 405.0, 405.1)));
  EXPECT_FALSE(ordered.answers(box(100.0, 100.0, 405.0, kNaN)));
  EXPECT_FALSE(ordered.answers(box(100.0, 100.0, 2e9, 2e9)));
  EXPECT_FALSE(ordered.answers(box(0.0, 600.0, 405.0, 405.1)));
  EXPECT_FALSE(ordered.answers(box(300.0, 100.0, 405.0, 405.1)));
}

}  // namespace
}  // namespace qarn::algorithm::cluster_deisotoping
