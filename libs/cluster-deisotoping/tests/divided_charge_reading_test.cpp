// Whether a charge-z reading takes every k-th isotope of a charge-kz ion: the charge-kz grid of the
// same seed holds co-eluting peaks between its co-eluting neighbouring isotopes.
#include <cluster-deisotoping/deisotoping2015/divided_charge_reading.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qarn::algorithm::cluster_deisotoping::deisotoping2015 {
namespace {

// Table-driven tests for two predicates that decide whether a lower-charge reading is really a
// higher-charge ion seen at every k-th isotope. Small builders turn position lists or cluster ids
// into the components and grids passed to the predicates. The first predicate is driven by grid
// positions and co-elution flags, the second by cluster ids, m/z and the two fit errors. Expected
// values sit beside the inputs in each table row, so a new case normally needs just a new row.
ComponentData component(std::int32_t pos, bool correlates) {
  ComponentData c(pos, 1000.0 + pos, 100.0f, static_cast<std::uint64_t>(pos + 50));
  c.correlatesFlag = correlates;
  return c;
}

/// A grid of 2h - 1 positions (h = 6) with one component at each of `filled` (position, correlates).
ComponentGrid gridWith(std::vector<std::pair<std::int32_t, bool>> const& filled) {
  // Index 5 is the seed, so the 11 cells cover positions -5 to 5; a position outside that range
  // has no cell here.
  ComponentGrid grid(11);
  for (auto const& [pos, correlates] : filled) grid[static_cast<std::size_t>(pos + 5)].push_back(component(pos, correlates));
  return grid;
}

struct Case {
  std::string name;
  std::vector<std::pair<std::int32_t, bool>> members;  // charge-z positions, correlating
  std::vector<std::pair<std::int32_t, bool>> multiple;  // charge-kz grid
  // Position p among the members corresponds to position p * k in the charge-kz grid.
  std::int32_t k;
  bool expected;
};

// Each pair of adjacent co-eluting members p and p + 1 needs co-eluting peaks at all k - 1
// positions between p * k and (p + 1) * k. With k = 3, members 0 and 1 need grid positions 1 and
// 2, so a grid holding 0, 1 and 3 fails. Without such a pair, or with k = 1, the answer is false
// rather than vacuously true. Members 2 and 3 with k = 3 need positions 7 and 8, past the grid's
// last position 5, which must count as absent.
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
  // Index 6 is position 1, the one position between 0 and 2; an unset flag must count the same as
  // not co-eluting.
  unmarked[6].front().correlatesFlag.reset();
  EXPECT_FALSE(readsEveryKthIsotope(members, unmarked, 2));
}

/// Members by cluster id at m/z 1000 + id / 2 (a charge-2 spacing: even ids are the isotopes of a
/// charge-1 reading, odd ones the peaks between them).
std::vector<ComponentData> membersOf(std::vector<std::uint64_t> const& ids) {
  std::vector<ComponentData> members;
  // Position is 0 for every member and no flag is set, so ids and m/z alone tell members apart; id
  // 3 lies at 1001.5.
  for (std::uint64_t id : ids) members.emplace_back(0, 1000.0 + 0.5 * static_cast<double>(id), 100.0f, id);
  return members;
}

// Unlike the grid check, one peak between is enough: {0, 2, 3, 4} passes without id 1. Extra peaks
// outside the lower reading's span do not count, as with 0, 1 and 5 around {2, 4}. The multiple's
// error must be strictly smaller, so a tie is false.
TEST(DividedChargeReading, ExplainsAFractionalReadingOnlyWithAllItsIsotopesAPeakBetweenAndABetterFit) {
  struct FitCase {
    std::string name;
    std::vector<std::uint64_t> lower;
    double lowerError;
    std::vector<std::uint64_t> multiple;
    double multipleError;
    bool expected;
  };
  std::vector<FitCase> const cases = {
      {"every isotope, the peaks between, a better fit", {0, 2, 4}, 0.10, {0, 1, 2, 3, 4, 5}, 0.054, true},
      {"one peak between is enough", {0, 2, 4}, 0.10, {0, 2, 3, 4}, 0.05, true},
      {"a worse fit", {0, 2, 4}, 0.05, {0, 1, 2, 3, 4, 5}, 0.08, false},
      {"an equal fit", {0, 2, 4}, 0.05, {0, 1, 2, 3, 4}, 0.05, false},
      {"an isotope of the charge-z reading left out", {0, 2, 4}, 0.10, {0, 1, 2, 3}, 0.02, false},
      {"more only beyond its isotopes", {2, 4}, 0.10, {0, 1, 2, 4, 5}, 0.02, false},
      {"nothing more", {0, 2, 4}, 0.10, {0, 2, 4}, 0.02, false},
      {"an empty charge-z reading", {}, 0.10, {0, 1, 2}, 0.02, false},
  };
  for (FitCase const& c : cases) {
    EXPECT_EQ(explainsFractionalReading(membersOf(c.lower), c.lowerError, membersOf(c.multiple), c.multipleError),
              c.expected)
        << c.name;
  }
}

}  // namespace
}  // namespace qarn::algorithm::cluster_deisotoping::deisotoping2015
