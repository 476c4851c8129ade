// The box index in m/z slabs: the hits of a query are those of one tree over every box.
#include <cluster-deisotoping/raster/box_slabs.hpp>

#include <boost/geometry/index/rtree.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace qarn::algorithm::cluster_deisotoping {
namespace {

namespace bgi = boost::geometry::index;

BgBox3D box(double rt0, double rt1, double mz0, double mz1, double mob0, double mob1) {
  return BgBox3D(BgPoint3D(rt0, mz0, mob0), BgPoint3D(rt1, mz1, mob1));
}

std::vector<std::uint64_t> ids(std::vector<BoxSlabs::entry> const& hits) {
  std::vector<std::uint64_t> out;
  for (auto const& hit : hits) out.push_back(hit.second);
  std::sort(out.begin(), out.end());
  return out;
}

TEST(BoxSlabs, QueriesFindWhatOneTreeOverAllBoxesFinds) {
  // Several slabs; among the boxes some very wide in m/z (they belong to one slab and reach into
  // others), some of equal lower bounds, and pairs that only touch the queries.
  std::mt19937 random(5);
  std::uniform_real_distribution<double> rt(0, 10), mz(300, 1500), mob(0.6, 1.4), width(0.001, 0.05), length(0.1, 2);
  std::vector<BoxSlabs::entry> entries;
  for (std::uint64_t i = 0; i < 3 * BoxSlabs::kSlabSize + 123; ++i) {
    double const r = rt(random), m = i % 97 == 0 ? 700.0 : mz(random), b = mob(random);
    double const reach = i % 501 == 0 ? 400.0 : width(random);
    entries.push_back({box(r, r + length(random), m, m + reach, b, b + 4 * width(random)), i});
  }
  BoxSlabs const slabs(entries);
  EXPECT_EQ(slabs.slabCount(), 4u);
  bgi::rtree<BoxSlabs::entry, bgi::quadratic<16, 4>> const tree(entries.begin(), entries.end());

  std::vector<BgBox3D> queries;
  for (int q = 0; q < 300; ++q) {
    double const r = rt(random), m = mz(random), b = mob(random);
    queries.push_back(box(r, r + 1, m - 2, m + 2, b - 0.05, b + 0.05));  // a deghosting reach
    queries.push_back(box(r, r, m, m + 1e-4, b, b));                      // an apex probe
  }
  // Touching a box only at its corners and at the ends of the m/z axis.
  BgBox3D const& first = entries.front().first;
  queries.push_back(BgBox3D(first.max_corner(), first.max_corner()));
  queries.push_back(box(0, 100, 0, 300, 0, 2));
  queries.push_back(box(0, 100, 1600, 3000, 0, 2));
  queries.push_back(box(-1, 101, 0, 3000, 0, 2));

  std::size_t answered = 0;
  for (BgBox3D const& q : queries) {
    std::vector<BoxSlabs::entry> expected;
    tree.query(bgi::intersects(q), std::back_inserter(expected));
    std::vector<BoxSlabs::entry> hits{entries[7]};  // the query appends
    slabs.query(q, hits);
    hits.erase(hits.begin());
    EXPECT_EQ(ids(hits), ids(expected));
    if (!expected.empty()) ++answered;
  }
  EXPECT_GT(answered, 200u) << "the queries hit something";

  BoxSlabs const none({});
  std::vector<BoxSlabs::entry> hits;
  none.query(box(-1, 101, 0, 3000, 0, 2), hits);
  EXPECT_TRUE(hits.empty());
  EXPECT_EQ(none.slabCount(), 0u);
}

}  // namespace
}  // namespace qarn::algorithm::cluster_deisotoping
