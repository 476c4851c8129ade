// The bitmap of a frame's serial positions: ascending visits and ranks across word boundaries,
// duplicates kept once, and a reset that forgets the last frame.
#include <lcms-clustering/detail/serial_position_set.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace qarn::algorithm::timsclustering {
namespace {

TEST(SerialPositionSet, VisitsAndRanksThePositionsInAscendingOrder) {
  SerialPositionSet set;
  set.reset(200);
  std::vector<std::uint32_t> const inserted{130, 0, 63, 64, 199, 63, 5, 127, 128};
  for (std::uint32_t const p : inserted) set.insert(p);
  std::vector<std::uint32_t> visited;
  set.forEach([&](std::uint32_t p) { visited.push_back(p); });
  std::vector<std::uint32_t> const ascending{0, 5, 63, 64, 127, 128, 130, 199};
  EXPECT_EQ(visited, ascending);
  set.countRanks();
  for (std::size_t k = 0; k < ascending.size(); ++k) EXPECT_EQ(set.rankOf(ascending[k]), k) << ascending[k];

  set.reset(70);
  set.insert(69);
  visited.clear();
  set.forEach([&](std::uint32_t p) { visited.push_back(p); });
  EXPECT_EQ(visited, (std::vector<std::uint32_t>{69}));
}

}  // namespace
}  // namespace qarn::algorithm::timsclustering
