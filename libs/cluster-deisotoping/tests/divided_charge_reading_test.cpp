// Whether a charge-z reading takes every k-th isotope of a charge-kz ion: the charge-kz grid of the
// same seed holds co-eluting peaks between its co-eluting neighbouring isotopes.
#include <cluster-deisotoping/deisotoping2015/divided_charge_reading.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qarn::algorithm::cluster_deisotoping::deisotoping2015 {
namespace {

ComponentData component(std::int32_t pos, bool correlates) {
  ComponentData c(pos, 1000.0 + pos, 100.0f, static_cast<std::uint64_t>(pos + 50));
  c.correlatesFlag = correlates;
  return c;
}

/// A grid of 2h - 1 positions (h = 6) with one component at each of `filled` (position, correlates).
ComponentGrid gridWith(std::vector<std::pair<std::int32_t, bool>> const& filled) {
  ComponentGrid grid(11);
  for (auto const& [pos, correlates] : filled) grid[static_cast<std::size_t>(pos + 5)].push_back(component(pos, correlates));
  return grid;
}

struct Case {
  std::string name;
  std::vector<std::pair<std::int32_t, bool>> members;  // charge-z positions, correlating
  std::vector<std::pair<std::int32_t, bool>> multiple;  // charge-kz grid
  std::int32_t k;
  bool expected;
};

TEST(DividedChargeReading, ReadsEveryKthIsotopeOnlyWithCoElutingPeaksBetweenAllCoElutingNeighbours) {
  std::vector<Case> const cases = {
      {"charge-1 reading of a charge-2 ion from its M+1", {{-1, true}, {0, true}, {1, true}},
       {{-2, true}, {-1, true}, {0, true}, {1, true}, {2, true}}, 2, true},
      {"a gap between two isotopes", {{0, true}, {1, true}, {2, true}}, {{0, true}, {2, true}, {3, true}, {4, true}},
       2, false},
      {"the peak between does not co-elute", {{0, true}, {1, true}}, {{0, true}, {1, false}, {2, true}}, 2, false},
      {"a weak high isotope that does not co-elute says nothing", {{0, true}, {1, true}, {2, false}},
       {{0, true}, {1, true}, {2, true}}, 2, true},
      {"no two co-eluting neighbours", {{0, true}, {2, true}}, {{0, true}, {1, true}, {2, true}, {3, true}}, 2, false},
      {"charge 3 needs both positions between", {{0, true}, {1, true}}, {{0, true}, {1, true}, {3, true}}, 3, false},
      {"charge-1 reading of a charge-3 ion", {{0, true}, {1, true}}, {{0, true}, {1, true}, {2, true}, {3, true}}, 3,
       true},
      {"below the seed, positions scale by k", {{-2, true}, {-1, true}, {0, true}},
       {{-4, true}, {-3, true}, {-2, true}, {-1, true}, {0, true}}, 2, true},
      {"between lies outside the grid", {{2, true}, {3, true}}, {{2, true}, {4, true}}, 3, false},
      {"no multiple", {{0, true}, {1, true}}, {{0, true}, {1, true}}, 1, false},
  };
  for (Case const& c : cases) {
    std::vector<ComponentData> members;
    for (auto const& [pos, correlates] : c.members) members.push_back(component(pos, correlates));
    EXPECT_EQ(readsEveryKthIsotope(members, gridWith(c.multiple), c.k), c.expected) << c.name;
  }
}

TEST(DividedChargeReading, AnEmptyOrUnmarkedGridHoldsNothingBetween) {
  std::vector<ComponentData> const members = {component(0, true), component(1, true)};
  EXPECT_FALSE(readsEveryKthIsotope(members, ComponentGrid{}, 2));
  ComponentGrid unmarked = gridWith({{0, true}, {1, true}, {2, true}});
  unmarked[6].front().correlatesFlag.reset();
  EXPECT_FALSE(readsEveryKthIsotope(members, unmarked, 2));
}

}  // namespace
}  // namespace qarn::algorithm::cluster_deisotoping::deisotoping2015
