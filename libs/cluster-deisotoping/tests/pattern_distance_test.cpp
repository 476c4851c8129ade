#include <cluster-deisotoping/pattern_distance.hpp>

#include <gtest/gtest.h>

#include <vector>

namespace qarn::algorithm::cluster_deisotoping {
namespace {

TEST(SquaredPatternDistance, PadsTheShorterProfileWithZeros) {
  std::vector<float> const a{1.0f, 0.0f, 0.0f};
  std::vector<float> const b{0.6f, 0.8f};
  EXPECT_FLOAT_EQ(_squaredPatternDistance(a, b), 0.8f);
  EXPECT_FLOAT_EQ(_squaredPatternDistance(b, a), 0.8f);  // the other way round reads nothing outside
  EXPECT_EQ(_squaredPatternDistance(b, b), 0.0f);
  EXPECT_FLOAT_EQ(_squaredPatternDistance(b, std::vector<float>{}), 1.0f);
  EXPECT_EQ(_squaredPatternDistance(std::vector<float>{}, std::vector<float>{}), 0.0f);
  // Tail beyond the shorter profile counts with its squares.
  EXPECT_FLOAT_EQ(_squaredPatternDistance(std::vector<float>{0.5f, 0.5f, 0.5f, 0.5f}, std::vector<float>{0.5f}),
                  0.75f);
}

TEST(IsHalogenLike, AnInteriorDipBelowBothNeighboursByMoreThanDeltaOfTheMaximum) {
  struct Case {
    std::vector<double> values;
    double delta;
    bool halogenLike;
  };
  for (auto const& c : std::vector<Case>{
           {{100, 20, 60}, 0.05, true},    // 60 - 20 > 5
           {{100, 80, 60}, 0.05, false},   // no dip
           {{100, 50}, 0.05, false},       // two values never
           {{100}, 0.0, false},            // one value never
           {{}, 0.05, false},              // empty
           {{100, 55, 60}, 0.05, false},   // dip of exactly 5 is not more than 5
           {{100, 54.9, 60}, 0.05, true},  // dip just above
           {{100, 30, 60}, 0.4, false},    // threshold 40 > dip 30
           {{20, 100, 60}, 0.0, false},    // first and last positions are never the dip
           {{90, 100, 10, 80, 70}, 0.5, true},
       }) {
    EXPECT_EQ(isHalogenLike(c.values, c.delta), c.halogenLike)
        << (c.values.empty() ? 0.0 : c.values[0]) << " n=" << c.values.size() << " delta " << c.delta;
  }
}

}  // namespace
}  // namespace qarn::algorithm::cluster_deisotoping
