// Interleaved charge z and charge 2z envelopes in the 2015 search: the grid of the 2z pass without
// what the z match explains, and the overlap of the two readings counted on what they claim twice.
#include <cluster-deisotoping/deisotoping2015/cluster_conflicts.hpp>
#include <cluster-deisotoping/deisotoping2015/interleaved_overlap.hpp>
#include <cluster-deisotoping/deisotoping2015/interleaved_peeling.hpp>
#include <cluster-deisotoping/deisotoping2015/isotope_cluster.hpp>
#include <cluster-deisotoping/parameters/deisotoping_parameters.hpp>

#include "deisotoping2015_test_support.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qarn::algorithm::cluster_deisotoping::deisotoping2015 {
namespace {

/// A reading: input clusters, their intensities and the pattern on them (position order, every
/// position essential and a member); `held`, where given, what each cluster holds when the
/// reading was matched on a grid with another ion's share taken out.
struct Reading {
  std::vector<std::uint64_t> ids;
  std::vector<float> intensities;
  std::vector<float> pattern;
  std::int32_t charge;
  std::vector<float> held = {};
};

// A charge-1 ion (clusters 0, 2, 4) and a charge-2 ion (clusters 1 to 4) whose second and fourth
// peaks fall on the charge-1 ion's second and third: the shared clusters hold both intensities.
// Charge 1: 1000 x {0.6, 0.3, 0.1}; charge 2: 500 x {0.4, 0.35, 0.17, 0.08}.
Reading const kLower{{0, 2, 4}, {600, 475, 140}, {0.6f, 0.3f, 0.1f}, 1};
Reading const kUpper{{1, 2, 3, 4}, {200, 475, 85, 140}, {0.4f, 0.35f, 0.17f, 0.08f}, 2};
// The charge-2 reading matched with the charge-1 share taken out.
Reading const kUpperAlone{{1, 2, 3, 4}, {200, 175, 85, 40}, {0.4f, 0.35f, 0.17f, 0.08f}, 2};

struct Fixture {
  Fixture() {
    for (int i = 0; i < 10; ++i) {
      double const mz = 1000.0 + 0.5 * i;
      input->add(std::make_unique<test::FixedCluster>(mz, 100.0f, Point2D{10.0f, std::nullopt},
                                                      Point2D2{mz, 100.0f}));
    }
  }

  Match match(Reading const& r) const {
    std::vector<std::optional<ComponentData>> components;
    std::vector<double> mzs;
    for (std::size_t i = 0; i < r.ids.size(); ++i) {
      ComponentData c(static_cast<std::int32_t>(i), 1000.0 + 0.5 * static_cast<double>(r.ids[i]), r.intensities[i],
                      r.ids[i]);
      c.correlatesFlag = true;
      if (!r.held.empty()) c.heldIntensity = r.held[i];
      components.emplace_back(c);
      mzs.push_back(1000.0 + 0.5 * static_cast<double>(i));
    }
    Match m(0, 0, r.pattern, mzs, components, 100.0f, false, params);
    m.essential.assign(r.ids.size(), true);
    m.members.assign(r.ids.size(), true);
    return m;
  }

  std::shared_ptr<IsotopeCluster> cluster(Reading const& r, std::uint64_t id) {
    return std::make_shared<IsotopeCluster>(input, *params, Point4D{10.0f, 1000.0, 100.0f, std::nullopt}, false,
                                            match(r), r.charge, id, r.ids.front(), std::nullopt);
  }

  std::shared_ptr<test::FixedInput> input = std::make_shared<test::FixedInput>();
  std::shared_ptr<DeisotopingParameters> params = std::make_shared<DeisotopingParameters>();
};

TEST(InterleavedEnvelopes, TheOverlapCountsWhatBothReadingsClaimTwice) {
  struct Case {
    char const* name;
    Reading a;
    Reading b;
    bool applies;
    double maxOverlap;  // both overlaps at most this where the measure applies
  };
  Case const cases[] = {
      {"a real charge 1 and a real charge 2 ion", kLower, kUpper, true, 0.01},
      {"the charge 2 reading made without the charge 1 share", kLower, kUpperAlone, true, 0.01},
      {"a charge 1 reading of every second peak of the charge 2 ion (no member of its own)",
       {{2, 4}, {175, 40}, {0.7f, 0.3f}, 1}, kUpperAlone, false, 0.0},
      {"a charge 1 reading that adds only a tail of its own", {{2, 4, 6}, {175, 40, 5}, {0.6f, 0.3f, 0.1f}, 1},
       kUpperAlone, false, 0.0},
      {"charges 1 and 3 do not interleave this way", kLower, {{1, 2, 3, 4}, {200, 475, 85, 140},
       {0.4f, 0.35f, 0.17f, 0.08f}, 3}, false, 0.0},
      {"equal charges", kLower, {{0, 2, 5}, {600, 475, 90}, {0.6f, 0.3f, 0.1f}, 1}, false, 0.0},
  };
  for (Case const& c : cases) {
    Fixture f;
    Match a = f.match(c.a);
    Match b = f.match(c.b);
    std::optional<std::pair<double, double>> const overlap = interleavedOverlap(a, c.a.charge, b, c.b.charge);
    ASSERT_EQ(overlap.has_value(), c.applies) << c.name;
    if (overlap) {
      EXPECT_LE(overlap->first, c.maxOverlap) << c.name;
      EXPECT_LE(overlap->second, c.maxOverlap) << c.name;
    }
  }
}

/// Two readings accepted as good matches claim next to nothing twice and both survive their
/// comparison.
template <class Cluster>
void expectBothSurviveWithoutOverlap(Fixture& f, Cluster& a, Cluster& b) {
  a.m_enforced = b.m_enforced = false;
  double first = 1.0, second = 1.0;
  a.computeOverlap(b, first, second);
  EXPECT_LE(first, 0.01);
  EXPECT_LE(second, 0.01);
  bool aSurvives = false, bSurvives = false;
  compareClusters(*f.input, a, b, aSurvives, bSurvives, *f.params);
  EXPECT_TRUE(aSurvives);
  EXPECT_TRUE(bSurvives);
}

TEST(InterleavedEnvelopes, BothRealIonsSurviveTheirComparisonAndARepeatingReadingStillConflicts) {
  Fixture f;
  auto const lower = f.cluster(kLower, 0);
  auto const upper = f.cluster(kUpper, 1);
  expectBothSurviveWithoutOverlap(f, *lower, *upper);
  double first = 0.0, second = 0.0;

  // Every second peak of the charge-2 ion read as charge 1 lies inside it: the plain measure.
  auto const inside = f.cluster({{2, 4}, {175, 40}, {0.7f, 0.3f}, 1}, 2);
  auto const alone = f.cluster(kUpperAlone, 3);
  inside->m_enforced = alone->m_enforced = false;
  inside->computeOverlap(*alone, first, second);
  EXPECT_DOUBLE_EQ(first, 1.0);
  EXPECT_DOUBLE_EQ(second, 215.0 / 500.0);
  bool insideSurvives = false, aloneSurvives = false;
  compareClusters(*f.input, *inside, *alone, insideSurvives, aloneSurvives, *f.params);
  EXPECT_NE(insideSurvives, aloneSurvives);
}

TEST(InterleavedEnvelopes, TwoPeeledReadingsAreJudgedOnAllTheSharedClustersHold) {
  // A charge-1 ion 1000 x {0.4, 0.35, 0.25} (clusters 0, 2, 4) and a charge-2 ion 2000 x {0.4,
  // 0.35, 0.17, 0.08} (clusters 1 to 4), each matched without the other's share: each sees only
  // its own part of shared clusters 2 (1050) and 4 (410).
  Reading const lowerAlone{{0, 2, 4}, {400, 350, 250}, {0.4f, 0.35f, 0.25f}, 1, {400, 1050, 410}};
  Reading const upperAlone{{1, 2, 3, 4}, {800, 700, 340, 160}, {0.4f, 0.35f, 0.17f, 0.08f}, 2, {800, 1050, 340, 410}};
  Fixture f;
  auto const lower = f.cluster(lowerAlone, 0);
  auto const upper = f.cluster(upperAlone, 1);
  expectBothSurviveWithoutOverlap(f, *lower, *upper);
  double first = 1.0, second = 1.0;
  bool lowerSurvives = false, upperSurvives = false;

  // Clusters that hold no more than the two readings see are claimed twice: 510 of the charge-1
  // reading's 1000, over the overlap allowed.
  Reading held = lowerAlone;
  held.held.clear();
  Reading heldUpper = upperAlone;
  heldUpper.held.clear();
  auto const crowded = f.cluster(held, 2);
  auto const rival = f.cluster(heldUpper, 3);
  crowded->m_enforced = rival->m_enforced = false;
  crowded->computeOverlap(*rival, first, second);
  EXPECT_NEAR(first, 0.51, 1e-6);
  compareClusters(*f.input, *crowded, *rival, lowerSurvives, upperSurvives, *f.params);
  EXPECT_NE(lowerSurvives, upperSurvives);
}

/// The intensities of a grid, position by position, most intense first, as "id:intensity".
std::vector<std::string> describe(ComponentGrid const& grid) {
  std::vector<std::string> out;
  for (auto const& position : grid) {
    std::string text;
    for (ComponentData const& c : position) {
      text += (text.empty() ? "" : " ") + std::to_string(c.id) + ":" + std::to_string(static_cast<int>(c.intensity));
    }
    out.push_back(text);
  }
  return out;
}

/// Five grid positions around the seed (cluster 2, the middle position) of the charge-2 reading
/// kLower explains in part; every cluster's correlation flag set to `correlates`.
ComponentGrid fivePositionGrid(bool correlates) {
  auto const entry = [correlates](std::uint64_t id, float intensity) {
    ComponentData c(0, 1000.0 + static_cast<double>(id), intensity, id);
    c.correlatesFlag = correlates;
    return c;
  };
  return ComponentGrid{{entry(0, 600)}, {entry(1, 200)}, {entry(2, 475)}, {entry(3, 85)},
                       {entry(4, 140), entry(7, 100)}};
}

TEST(InterleavedEnvelopes, TheChargeTwoZGridLosesWhatTheChargeZMatchExplains) {
  auto const entry = [](std::uint64_t id, float intensity) {
    ComponentData c(0, 1000.0 + static_cast<double>(id), intensity, id);
    c.correlatesFlag = true;
    return c;
  };
  ComponentGrid const grid = fivePositionGrid(true);
  struct Case {
    char const* name;
    Reading lower;
    bool essentialNone;
    std::optional<std::vector<std::string>> expected;
  };
  Case const cases[] = {
      // Scale 1000 (the smallest intensity / pattern ratio, of cluster 0): 600, 300 and 100 go.
      {"the explained share leaves, an emptied position stays empty, the order follows the rest", kLower, false,
       std::vector<std::string>{"", "1:200", "2:175", "3:85", "7:100 4:40"}},
      {"a seed explained entirely gives no grid", {{0, 2, 4}, {950, 475, 237.5f}, {0.5f, 0.25f, 0.125f}, 1}, false,
       std::nullopt},
      {"a match without essential member gives no grid", kLower, true, std::nullopt},
  };
  for (Case const& c : cases) {
    Fixture f;
    Match lower = f.match(c.lower);
    if (c.essentialNone) lower.essential.assign(lower.essential.size(), false);
    std::optional<ComponentGrid> const peeled = withoutExplained(grid, lower);
    ASSERT_EQ(peeled.has_value(), c.expected.has_value()) << c.name;
    if (peeled) {
      EXPECT_EQ(describe(*peeled), *c.expected) << c.name;
    }
  }
  // Only a grid with a cluster outside the match's members can give a match of its own.
  Fixture f;
  Match lower = f.match(kLower);
  EXPECT_TRUE(holdsOthers(grid, lower));
  EXPECT_FALSE(holdsOthers(ComponentGrid{{entry(0, 600)}, {}, {entry(2, 475)}, {}, {entry(4, 140)}}, lower));
}

TEST(InterleavedEnvelopes, AClusterMostlyOfTheExplainedIonIsNotJudgedByItsCorrelationWithTheSeed) {
  // None of the grid's clusters correlates with the seed. The charge-1 match explains clusters 0,
  // 2 and 4; its member 4 does not correlate with that ion either.
  ComponentGrid const grid = fivePositionGrid(false);
  Fixture f;
  Match lower = f.match(kLower);
  lower.components[2]->correlatesFlag = false;
  std::optional<ComponentGrid> const peeled = withoutExplained(grid, lower);
  ASSERT_TRUE(peeled.has_value());
  ASSERT_EQ(describe(*peeled), (std::vector<std::string>{"", "1:200", "2:175", "3:85", "7:100 4:40"}));
  auto const correlates = [&](std::size_t position, std::size_t k) { return (*peeled)[position][k].correlates(); };
  EXPECT_TRUE(correlates(2, 0));   // explained, and of the explained ion's elution
  EXPECT_FALSE(correlates(4, 1));  // explained, but not of that ion's elution either
  EXPECT_FALSE(correlates(4, 0));  // not explained
  EXPECT_FALSE(correlates(1, 0));
  EXPECT_FALSE(correlates(3, 0));
}

TEST(InterleavedEnvelopes, AJointFitOfBothPatternsSplitsTheSharedClustersBetweenTheTwoIons) {
  // The charge-1 ion's first peak lies 20 % below its pattern (480 of 600): scaled by that
  // smallest ratio, its share leaves 235 of cluster 2 and 60 of cluster 4 to the charge-2 ion
  // (truly 175 and 40). One fit of both scales over the five clusters (828 and 561) leaves it
  // 475 x 196 / (249 + 196) = 209.6 and 140 x 44.9 / (82.8 + 44.9) = 49.2, and cluster 0, which
  // the charge-1 fit explains more than entirely, leaves.
  auto const entry = [](std::uint64_t id, float intensity) {
    ComponentData c(0, 1000.0 + static_cast<double>(id), intensity, id);
    c.correlatesFlag = true;
    return c;
  };
  ComponentGrid const grid{{entry(0, 480)}, {entry(1, 200)}, {entry(2, 475)}, {entry(3, 85)},
                           {entry(4, 140), entry(7, 100)}};
  Reading const lowerLow{{0, 2, 4}, {480, 475, 140}, {0.6f, 0.3f, 0.1f}, 1};
  Fixture f;
  Match lower = f.match(lowerLow);
  Match upper = f.match(Reading{kUpperAlone.ids, {200, 235, 85, 60}, kUpperAlone.pattern, 2, {200, 475, 85, 140}});
  upper.patternStart = 1;  // its clusters 1 to 4 at grid positions 1 to 4
  std::optional<ComponentGrid> const joint = jointlyShared(grid, lower, upper);
  ASSERT_TRUE(joint.has_value());
  EXPECT_TRUE((*joint)[0].empty());
  ASSERT_EQ((*joint)[2].size(), 1u);
  EXPECT_NEAR((*joint)[2][0].intensity, 209.6, 0.1);
  ASSERT_EQ((*joint)[4].size(), 2u);
  EXPECT_EQ((*joint)[4][0].id, 7u);  // most intense first
  EXPECT_NEAR((*joint)[4][1].intensity, 49.2, 0.1);
  EXPECT_FLOAT_EQ((*joint)[1][0].intensity, 200.0f);
  EXPECT_FLOAT_EQ((*joint)[3][0].intensity, 85.0f);
  EXPECT_FLOAT_EQ((*joint)[2][0].heldIntensity, 475.0f);  // what the cluster holds stays known

  // Two readings of the same pattern on the same clusters cannot be told apart.
  Match same = f.match(lowerLow);
  EXPECT_FALSE(jointlyShared(grid, lower, same).has_value());
}

TEST(InterleavedEnvelopes, TheOtherIonsGridIsReadOffTheSeedsChargeTwoZGrid) {
  auto const entry = [](std::uint64_t id, float intensity) {
    return ComponentData(0, 1000.0 + 0.5 * static_cast<double>(id), intensity, id);
  };
  // A charge-2 grid (half steps) of seven positions around the seed, cluster 3 in the middle.
  ComponentGrid const grid{{entry(0, 10)}, {entry(1, 20)}, {entry(2, 600)}, {entry(3, 200)},
                           {entry(4, 475), entry(9, 5)}, {entry(5, 85)}, {entry(6, 140)}};
  struct Case {
    char const* name;
    ComponentGrid grid;
    std::optional<std::vector<std::string>> above;
    std::optional<std::vector<std::string>> below;  // two positions on each side
  };
  Case const cases[] = {
      // Above: the 2z ion that starts one half step over a z-ion seed, nothing of the seed or under.
      // Below: whole steps around the half step under the seed, as the z ion's own grid.
      {"both readings", grid, std::vector<std::string>{"", "", "", "4:475 9:5", "5:85", "6:140", ""},
       std::vector<std::string>{"", "0:10", "2:600", "4:475 9:5", "6:140"}},
      {"nothing above or below the seed",
       ComponentGrid{{entry(0, 10)}, {entry(1, 20)}, {}, {entry(3, 200)}, {}, {entry(5, 85)}, {entry(6, 140)}},
       std::nullopt, std::nullopt},
      {"a seed alone", ComponentGrid{{entry(3, 200)}}, std::nullopt, std::nullopt},
  };
  for (Case const& c : cases) {
    std::optional<ComponentGrid> const above = aboveTheSeed(c.grid);
    ASSERT_EQ(above.has_value(), c.above.has_value()) << c.name;
    if (above) {
      EXPECT_EQ(describe(*above), *c.above) << c.name;
    }
    std::optional<ComponentGrid> const below = halfStepBelowTheSeed(c.grid, 2);
    ASSERT_EQ(below.has_value(), c.below.has_value()) << c.name;
    if (below) {
      EXPECT_EQ(describe(*below), *c.below) << c.name;
    }
  }
}

TEST(InterleavedEnvelopes, AMixedReadingIsHeldByTheTwoIonsAndEachIonsFirstPeakIsItsOwn) {
  Fixture f;
  Match lower = f.match(kLower);
  Match upper = f.match(kUpperAlone);
  // The charge-2 reading that starts at the charge-1 ion's first peak takes both ions' peaks.
  Match mixed = f.match({{0, 1, 2, 3, 4}, {600, 200, 475, 85, 140}, {0.4f, 0.3f, 0.17f, 0.08f, 0.05f}, 2});
  EXPECT_TRUE(membersHeldByEither(mixed, lower, upper));
  Match reaching =
      f.match({{0, 1, 2, 3, 4, 5}, {600, 200, 475, 85, 140, 30}, {0.4f, 0.3f, 0.15f, 0.08f, 0.05f, 0.02f}, 2});
  EXPECT_FALSE(membersHeldByEither(reaching, lower, upper));  // cluster 5 is neither ion's
  EXPECT_FALSE(membersHeldByEither(mixed, lower, lower));
  // Each ion's first peak is its own; a reading that starts on a shared peak has none.
  EXPECT_TRUE(holdsOwnMonoisotopic(lower, upper));
  EXPECT_TRUE(holdsOwnMonoisotopic(upper, lower));
  Match onShared = f.match({{2, 4}, {175, 40}, {0.7f, 0.3f}, 1});
  EXPECT_FALSE(holdsOwnMonoisotopic(onShared, upper));
  EXPECT_FALSE(holdsOwnMonoisotopic(mixed, lower));
}

TEST(InterleavedEnvelopes, APatternOfItsOwnNeedsMoreThanTheNonOverlappingShareOnOwnMembers) {
  Fixture f;
  Match lower = f.match(kLower);
  Match upper = f.match(kUpperAlone);
  // Own members 1 and 3 carry 0.57 of the charge-2 pattern.
  EXPECT_TRUE(holdsOwnPattern(upper, lower));
  Match inside = f.match({{2, 4}, {175, 40}, {0.7f, 0.3f}, 1});
  EXPECT_FALSE(holdsOwnPattern(inside, upper));
  f.params->maxClusterOverlap = 0.3;  // own members must now carry more than 0.7
  Match strict = f.match(kUpperAlone);
  EXPECT_FALSE(holdsOwnPattern(strict, lower));
}

TEST(InterleavedEnvelopes, ATwoIsotopeReadingOfTheLighterIonIsSoundOnlyWhenItsLaterPeakHoldsItsOwnShare) {
  // A light charge-1 ion: 900 x {1.0, 0.1}; its second peak is shared with a charge-2 ion and holds
  // both shares. Only such a reading's share is taken out of the shared peaks.
  struct Case {
    char const* name;
    Reading reading;
    bool correlates;
    std::int32_t seedPosition;
    bool sound;
  };
  Case const cases[] = {
      {"the shared second peak holds more than the ion's share", {{0, 2}, {900, 200}, {0.9f, 0.09f}, 1}, true, 0,
       true},
      {"the second peak holds its share alone", {{0, 2}, {900, 95}, {0.9f, 0.09f}, 1}, true, 0, true},
      {"the second peak holds a fifth of its share (another ion's tail read as this one's)",
       {{0, 2}, {900, 20}, {0.9f, 0.09f}, 1}, true, 0, false},
      {"the second peak does not correlate with the first", {{0, 2}, {900, 200}, {0.9f, 0.09f}, 1}, false, 0,
       false},
      {"the pattern error is too large", {{0, 2}, {900, 700}, {0.9f, 0.09f}, 1}, true, 0, false},
      {"the reading starts below the other ion's first peak", {{0, 2}, {900, 200}, {0.9f, 0.09f}, 1}, true, 1,
       false},
      {"a single isotope", {{0}, {900}, {0.9f}, 1}, true, 0, false},
  };
  for (Case const& c : cases) {
    Fixture f;
    Match m = f.match(c.reading);
    if (!c.correlates) m.components.back()->correlatesFlag = false;
    m.seedPos = c.seedPosition;
    EXPECT_EQ(soundShortReading(m), c.sound) << c.name;
  }
  // The share a later peak must hold is a parameter.
  Fixture strict;
  strict.params->interleavedShortReadingShare = 1.0;
  Match alone = strict.match({{0, 2}, {900, 85}, {0.9f, 0.09f}, 1});
  EXPECT_FALSE(soundShortReading(alone));
}

TEST(InterleavedEnvelopes, AGoodChargeTwoZReadingFromTheLighterIonsFirstPeakMixesTheTwoIons) {
  // The charge-2 reading from the charge-1 ion's first peak fits its pattern well enough to be
  // good, but the charge-1 ion and the charge-2 ion without the charge-1 share hold all its peaks
  // and the charge-2 ion fits better.
  Reading const mixed{{0, 1, 2, 3, 4}, {600, 200, 475, 85, 140}, {0.55f, 0.2f, 0.45f, 0.08f, 0.12f}, 2};
  Reading const exact{{0, 1, 2, 3, 4}, {600, 200, 475, 85, 140}, {0.6f, 0.2f, 0.475f, 0.085f, 0.14f}, 2};
  struct Case {
    char const* name;
    Reading mixed;
    Reading high;
    std::int32_t highStart;  // the position of the high reading's grid middle in its pattern
    bool mixes;
  };
  Case const cases[] = {
      {"the two ions hold every peak and the 2z ion fits better", mixed, kUpperAlone, 0, true},
      {"the 2z ion fits worse than the mixed reading", exact,
       {{1, 2, 3, 4}, {200, 175, 85, 40}, {0.4f, 0.3f, 0.2f, 0.1f}, 2}, 0, false},
      {"the 2z reading starts on the lighter ion's shared peak", mixed,
       {{2, 3, 4}, {175, 85, 40}, {0.35f, 0.17f, 0.08f}, 2}, 0, false},
      {"the 2z reading starts below its grid's middle", mixed, kUpperAlone, 1, false},
      {"a peak of the mixed reading is neither ion's",
       {{0, 1, 2, 3, 4, 5}, {600, 200, 475, 85, 140, 40}, {0.55f, 0.2f, 0.45f, 0.08f, 0.12f, 0.04f}, 2},
       kUpperAlone, 0, false},
  };
  for (Case const& c : cases) {
    Fixture f;
    Match m = f.match(c.mixed);
    Match low = f.match(kLower);
    Match high = f.match(c.high);
    high.seedPos = c.highStart;
    ASSERT_TRUE(m.good()) << c.name << ": " << m.notGoodReasons();
    EXPECT_EQ(mixesTwoIons(m, low, high), c.mixes) << c.name << ": mixed error " << m.error << ", high error "
                                                  << high.error;
  }
}

TEST(InterleavedEnvelopes, TheLighterIonsSeriesAndTheShiftedGridAreReadOffAChargeTwoZGrid) {
  // Positions hold one cluster each, numbered by position; empty where the list says none.
  auto grid = [](std::vector<int> const& ids) {
    ComponentGrid g(ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i) {
      if (ids[i] >= 0) {
        g[i].emplace_back(static_cast<std::int32_t>(i), 1000.0 + 0.5 * ids[i], 100.0f,
                          static_cast<std::uint64_t>(ids[i]));
      }
    }
    return g;
  };
  auto describe = [](ComponentGrid const& g) {
    std::string out;
    for (auto const& position : g) out += position.empty() ? "." : std::to_string(position.front().id);
    return out;
  };
  ComponentGrid const g = grid({0, 1, 2, 3, 4, 5, 6, 7, 8});
  EXPECT_EQ(describe(*halfStepSeries(g, 3, 2)), ".1357");
  EXPECT_EQ(describe(*halfStepSeries(g, 0, 2)), "..024");
  EXPECT_EQ(describe(*centredOn(g, 5)), "12345678.");
  EXPECT_EQ(describe(*centredOn(g, 2)), "..0123456");
  EXPECT_FALSE(halfStepSeries(g, 9, 2).has_value());
  EXPECT_FALSE(centredOn(g, 9).has_value());
  ComponentGrid const gap = grid({0, 1, -1, 3, 4});
  EXPECT_FALSE(halfStepSeries(gap, 2, 1).has_value());
  EXPECT_FALSE(centredOn(gap, 2).has_value());
  // A reading of the seed's own ion that must start at the seed sees nothing below it.
  EXPECT_EQ(describe(*fromTheSeed(g)), "....45678");
  EXPECT_FALSE(fromTheSeed(grid({0, 1, -1, 3, 4})).has_value());
  // The seed's own series below it is the one centred just below the middle.
  EXPECT_EQ(describe(*halfStepBelowTheSeed(g, 2)), describe(*halfStepSeries(g, 3, 2)));
}

}  // namespace
}  // namespace qarn::algorithm::cluster_deisotoping::deisotoping2015
