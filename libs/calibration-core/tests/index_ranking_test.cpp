// Ranking of an index vector by a parallel value vector: ascending and descending order with ties
// kept in index order, sub-ranges, the cases that change nothing, and key types whose negation
// would overflow.

#include <calibration-core/legacy/c_ranking.hpp>

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using qarn::vxqlegacy::CRanking;
using Indices = std::vector<unsigned int>;

TEST(IndexRanking, SortsPositionsByTheirValues) {
  struct Case {
    char const* name;
    Indices indices;
    std::vector<double> values;
    unsigned int count, start;
    bool ascending;
    int result;
    Indices expected;
  };
  std::vector<Case> const cases{
      {"ascending, whole range", {0, 1, 2, 3}, {3.0, 1.0, 2.0, 1.0}, 4, 0, true, 1, {1, 3, 2, 0}},
      {"descending keeps tied indices ascending", {0, 1, 2, 3}, {3.0, 1.0, 2.0, 1.0}, 4, 0, false, 1, {0, 2, 1, 3}},
      {"sub-range from 2, count past the end", {0, 1, 2, 3}, {3.0, 1.0, 2.0, 1.0}, 10, 2, true, 1, {0, 1, 3, 2}},
      {"sub-range in the middle", {0, 1, 2, 3}, {3.0, 2.0, 1.0, 0.0}, 2, 1, true, 1, {0, 2, 1, 3}},
      {"start past the end changes nothing", {0, 1, 2, 3}, {3.0, 1.0, 2.0, 1.0}, 4, 5, true, 1, {0, 1, 2, 3}},
      {"start at the end changes nothing", {0, 1, 2, 3}, {3.0, 1.0, 2.0, 1.0}, 4, 4, true, 1, {0, 1, 2, 3}},
      {"empty index vector", {}, {1.0}, 4, 0, true, 1, {}},
      {"lengths differ", {0, 1, 2}, {3.0, 1.0}, 3, 0, true, 0, {0, 1, 2}},
      // The keys are the values at the positions, not values[index]: indices that are not 0..n-1
      // travel with their position's value.
      {"keys belong to positions", {7, 5, 9}, {2.0, 3.0, 1.0}, 3, 0, true, 1, {9, 7, 5}},
      {"NaN sorts last ascending", {0, 1, 2}, {NAN, 1.0, 0.5}, 3, 0, true, 1, {2, 1, 0}},
      {"NaN sorts last descending", {0, 1, 2}, {NAN, 1.0, 0.5}, 3, 0, false, 1, {1, 2, 0}},
  };
  CRanking<unsigned int, double> const ranking;
  for (Case const& c : cases) {
    Indices indices = c.indices;
    EXPECT_EQ(ranking.SortIndexByValue(indices, c.values, c.count, c.start, c.ascending), c.result) << c.name;
    EXPECT_EQ(indices, c.expected) << c.name;
  }
}

TEST(IndexRanking, DescendingOrderOfUnsignedAndExtremeSignedValues) {
  Indices indices{0, 1, 2, 3};
  CRanking<unsigned int, unsigned int>().SortIndexByValue(indices, {5u, 0u, UINT_MAX, 7u}, 4, 0, false);
  EXPECT_EQ(indices, (Indices{2, 3, 0, 1}));

  // The smallest int has no negation; it still sorts as the smallest value.
  std::vector<int> signedIndices{0, 1, 2, 3};
  CRanking<int, int>().SortIndexByValue(signedIndices, {INT_MIN, 3, INT_MAX, -1}, 4, 0, false);
  EXPECT_EQ(signedIndices, (std::vector<int>{2, 1, 3, 0}));
  CRanking<int, int>().SortIndexByValue(signedIndices, {INT_MIN, 3, INT_MAX, -1}, 4, 0, true);
  EXPECT_EQ(signedIndices, (std::vector<int>{2, 0, 1, 3}));
}

TEST(IndexRanking, EveryInstantiationRanks) {
  std::vector<unsigned long> longIndices{0, 1, 2};
  int const done = CRanking<unsigned long, float>().SortIndexByValue(longIndices, {2.f, 0.f, 1.f}, 3, 0, true);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(longIndices, (std::vector<unsigned long>{1, 2, 0}));
  longIndices = {0, 1, 2};
  CRanking<unsigned long, double>().SortIndexByValue(longIndices, {2.0, 0.0, 1.0}, 3, 0, false);
  EXPECT_EQ(longIndices, (std::vector<unsigned long>{0, 2, 1}));
  Indices indices{0, 1, 2};
  CRanking<unsigned int, float>().SortIndexByValue(indices, {-1.f, -3.f, 2.f}, 3, 0, true);
  EXPECT_EQ(indices, (Indices{1, 0, 2}));
  indices = {0, 1, 2};
  CRanking<unsigned int, int>().SortIndexByValue(indices, {-1, -3, 2}, 3, 0, false);
  EXPECT_EQ(indices, (Indices{2, 0, 1}));
}

}  // namespace
