// Placing expected patterns on a seed's grid: the monoisotopic estimate per start, the selection
// of components (always one entry per pattern peak, never a read beyond the grid), the order of
// placements and variants, and the best match.
#include <cluster-deisotoping/deisotoping2015/match_patterns.hpp>
#include <cluster-deisotoping/isotp_pattern.hpp>
#include <cluster-deisotoping/mz_predictor.hpp>
#include <cluster-deisotoping/parameters/deisotoping_parameters.hpp>
#include <cluster-deisotoping/pattern_source.hpp>

#include "parameter_test_support.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <stdexcept>

namespace qarn::algorithm::cluster_deisotoping::deisotoping2015 {
namespace {

using test::messageOf;

/// A pattern source that answers every request with the pattern `make` gives for the variant and
/// records the requests.
class FakeSource : public PatternSource {
public:
  struct Call {
    double mz;
    std::int32_t z;
    std::size_t intensities;  // 0 without intensities
    bool additional;
  };

  std::function<IsotpPattern(bool additional)> make;
  bool additionalAvailable = false;
  bool multiple = false;
  std::vector<Call> calls;
  /// The intensities of the requests that had some.
  std::vector<std::vector<float>> queried;

  IsotpPattern getPattern(double mz, std::int32_t z, std::vector<float> const* intensities, bool a) override {
    calls.push_back({mz, z, intensities ? intensities->size() : 0, a});
    if (intensities) queried.push_back(*intensities);
    return make(a);
  }
  std::shared_ptr<MzPredictor> getPredictor(double, std::int32_t, double) override { return nullptr; }
  bool multiplePatterns(bool) const override { return multiple; }
  bool additionalElementsAvailable() const override { return additionalAvailable; }
  std::shared_ptr<PatternSource> clone() const override { return nullptr; }
};

IsotpPattern patternOf(std::vector<double> const& intensities, bool withIntervals = false) {
  std::vector<double> masses;
  for (std::size_t i = 0; i < intensities.size(); ++i) masses.push_back(1000.0 + static_cast<double>(i));
  IsotpPattern p(masses, intensities, false, 0);
  if (withIntervals) p.initIntervals();
  return p;
}

/// A grid of `size` positions around the seed at (size + 1) / 2 - 1; `intensities[i]` (0 for none)
/// at grid index i, m/z 1000 + i - seed, correlating.
ComponentGrid gridOf(std::vector<float> const& intensities) {
  ComponentGrid grid(intensities.size());
  auto const seed = static_cast<std::int32_t>((intensities.size() + 1) / 2 - 1);
  for (std::size_t i = 0; i < intensities.size(); ++i) {
    if (intensities[i] <= 0.0f) continue;
    auto const pos = static_cast<std::int32_t>(i) - seed;
    ComponentData c(pos, 1000.0 + pos, intensities[i], i);
    c.correlatesFlag = true;
    grid[i].push_back(c);
  }
  return grid;
}

std::shared_ptr<DeisotopingParameters const> params(std::function<void(DeisotopingParameters&)> const& change = {}) {
  auto p = std::make_shared<DeisotopingParameters>();
  if (change) change(*p);
  return p;
}

TEST(MatchPatterns, MonoisotopicEstimateShiftsByOneIsotopeSpacingPerPositionAtEveryCharge) {
  struct Case {
    std::int32_t steps, z;
    double expected;
  } const cases[] = {
      {0, 2, 1000.0},          {1, 1, 1000.0 - 1.0025}, {1, 2, 1000.0 - 0.50125},
      {2, 3, 1000.0 - 0.66833333333}, {1, -2, 1000.0 - 0.50125}, {3, 4, 1000.0 - 0.751875},
  };
  for (Case const& c : cases) {
    EXPECT_NEAR(estimatedMonoisotopicMz(1000.0, c.steps, c.z), c.expected, 1e-9) << c.steps << " " << c.z;
  }
}

TEST(MatchPatterns, EachStartAsksForThePatternAtItsEstimatedMonoisotopicMz) {
  FakeSource source;
  source.make = [](bool) { return patternOf({1, 1, 1}); };
  ComponentGrid const grid = gridOf({100, 100, 100, 100, 100});  // seed at 2
  matchPatterns(source, grid, params(), 100.0f, 1000.0, 2, 3, false, nullptr);
  ASSERT_EQ(source.calls.size(), 3u);
  for (std::size_t f = 0; f < 3; ++f) {
    EXPECT_NEAR(source.calls[f].mz, 1000.0 - static_cast<double>(2 - f) * 0.50125, 1e-12) << f;
    EXPECT_EQ(source.calls[f].z, 2);
    EXPECT_EQ(source.calls[f].intensities, 0u);
  }
}

TEST(MatchPatterns, AmongEquallyGoodPlacementsTheLowestStartStays) {
  FakeSource source;
  source.make = [](bool) { return patternOf({1, 1, 1}); };
  ComponentGrid const grid = gridOf({100, 100, 100, 100, 100});
  std::ostringstream trace;
  std::optional<Match> const best = matchPatterns(source, grid, params(), 100.0f, 1000.0, 1, 3, false, &trace);
  ASSERT_TRUE(best);
  EXPECT_EQ(best->patternStart, 0);
  EXPECT_EQ(best->seedPos, 2);
  std::string const text = trace.str();
  EXPECT_EQ(text.rfind(">>>>>>>>> potential matches ...\n", 0), 0u);
  EXPECT_NE(text.find("   ===> ACCEPT (BEST SO FAR)!\n"), std::string::npos);
  EXPECT_NE(text.find("   => ACCEPT\n"), std::string::npos);
}

TEST(MatchPatterns, TheAdditionalElementsVariantIsTriedOnlyWithoutAGoodMatch) {
  struct Case {
    char const* name;
    std::vector<double> plain;  // the pattern without additional elements
    bool enforced;
    bool triesAdditional;
    bool additionalWins;
  } const cases[] = {
      {"good without", {1, 1, 1}, false, false, false},
      {"nothing without", {1, 0.01, 1}, false, true, true},
      {"only enforced-good without", {1, 0.01, 1}, true, true, true},
  };
  for (Case const& c : cases) {
    FakeSource source;
    source.additionalAvailable = true;
    source.make = [&](bool a) { return a ? patternOf({1, 1, 1}) : patternOf(c.plain); };
    ComponentGrid const grid = gridOf({0, 0, 100, 100, 100});
    std::optional<Match> const best = matchPatterns(source, grid, params(), 100.0f, 1000.0, 1, 2, c.enforced, nullptr);
    bool tried = false;
    for (auto const& call : source.calls) tried = tried || call.additional;
    EXPECT_EQ(tried, c.triesAdditional) << c.name;
    ASSERT_TRUE(best) << c.name;
    EXPECT_EQ(best->additionalElements, c.additionalWins) << c.name;
  }
}

TEST(MatchPatterns, MultiplePatternsAreAskedPerFilledEndWithTheGridIntensities) {
  FakeSource source;
  source.multiple = true;
  source.make = [](bool) { return patternOf({1, 1, 1}); };
  // 7 positions, seed at 3 (half 4), last filled position 4: e_max = 5.
  ComponentGrid const grid = gridOf({0, 100, 100, 100, 100, 0, 0});
  matchPatterns(source, grid, params(), 100.0f, 1000.0, 1, 2, false, nullptr);
  // f = 0: e from 4 to 4; f = 1: 4 to 5; f = 2: 4 to 5; f = 3: 5 to 5 (e - f intensities each).
  std::vector<std::size_t> expected{4, 3, 4, 2, 3, 2};
  ASSERT_EQ(source.calls.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(source.calls[i].intensities, expected[i]) << i;
}

// Another ion's peak 25 mDa beside an isotope two steps below the seed is the most intense
// candidate there: small molecules ask for the pattern of the peaks at whole isotope steps from
// the seed as well (the pattern of the other ion's intensities is another compound's); a position
// whose only candidate lies off the steps counts 0 in that request. Peptides ask only with the
// most intense candidates.
TEST(MatchPatterns, SmallMoleculesAlsoAskWithThePeaksAtIsotopeStepsFromTheSeed) {
  struct Case {
    SubstanceClass::name substance;
    bool asksWithStepPeaks;
  };
  for (Case const c : {Case{SubstanceClass::Peptides, false}, Case{SubstanceClass::SmallMolecules, true}}) {
    FakeSource source;
    source.multiple = true;
    source.make = [](bool) { return patternOf({1, 1, 1}); };
    ComponentGrid grid = gridOf({0, 400, 100, 300, 200, 0, 0});
    // At index 1 (two steps below the seed at 1000): the brighter peak lies off the steps.
    grid[1].front().mz = 997.975;
    ComponentData onStep(-2, 998.0, 150.0f, 9);
    onStep.correlatesFlag = true;
    grid[1].push_back(onStep);
    // At index 2 the only peak lies off the steps.
    grid[2].front().mz = 998.97;
    matchPatterns(source, grid, params([&](DeisotopingParameters& p) { p.substanceClass = c.substance; }), 300.0f,
                  1000.0, 1, 2, false, nullptr);
    std::vector<float> const stepPeaks{150.0f, 0.0f, 300.0f, 200.0f};
    bool const asked = std::find(source.queried.begin(), source.queried.end(), stepPeaks) != source.queried.end();
    EXPECT_EQ(asked, c.asksWithStepPeaks) << c.substance;
    std::vector<float> const brightest{400.0f, 100.0f, 300.0f, 200.0f};
    EXPECT_NE(std::find(source.queried.begin(), source.queried.end(), brightest), source.queried.end()) << c.substance;
  }
}

TEST(MatchPatterns, APlacementWithoutSelectionNeverReachesTheMatchShortEvenWithoutRequiredComponents) {
  // The pattern's most intense peak (index 2) falls on an empty position: nothing is selected.
  FakeSource source;
  source.make = [](bool) { return patternOf({0.5, 0.6, 1.0}, true); };
  ComponentGrid const grid = gridOf({100, 100, 0, 0, 0});
  for (std::int32_t required : {0, -1}) {
    std::optional<Match> best;
    EXPECT_NO_THROW(best = matchPatterns(source, grid, params(), 100.0f, 1000.0, 1, required, false, nullptr))
        << required;
    EXPECT_FALSE(best) << required;
  }
}

TEST(MatchPatterns, SelectionHasOneEntryPerPositionAndNeverReadsBeyondTheGrid) {
  ComponentGrid const grid = gridOf({100, 90, 80});
  ComponentSelection selection{ComponentData{}};
  // Without windows: positions beyond the grid are empty entries.
  EXPECT_EQ(selectComponents(selection, grid, 1, 5, patternOf({1, 1, 1, 1}), 0.01), 2);
  ASSERT_EQ(selection.size(), 4u);
  EXPECT_TRUE(selection[0] && selection[1] && !selection[2] && !selection[3]);
  // With windows, the most intense peak (index 3) lies beyond the grid: nothing selected.
  EXPECT_EQ(selectComponents(selection, grid, 1, 5, patternOf({0.1, 0.2, 0.3, 1.0}, true), 0.01), 0);
  ASSERT_EQ(selection.size(), 4u);
  for (auto const& entry : selection) EXPECT_FALSE(entry);
  // The reference position empty: nothing selected either.
  EXPECT_EQ(selectComponents(selection, gridOf({100, 0, 80}), 0, 3, patternOf({0.5, 1.0, 0.5}, true), 0.01), 0);
  EXPECT_EQ(selection.size(), 3u);
}

TEST(MatchPatterns, WindowsAreOffsetsFromTheReferenceComponentAndTheFirstFittingCandidateIsChosen) {
  ComponentGrid grid = gridOf({100, 100, 100});
  // Position 0 also holds a more intense candidate outside its window.
  ComponentData off(-1, 998.5, 500.0f, 9);
  off.correlatesFlag = true;
  grid[0].insert(grid[0].begin(), off);
  ComponentSelection selection;
  IsotpPattern const pattern = patternOf({0.5, 1.0, 0.5}, true);  // offsets -1, 0, +1
  EXPECT_EQ(selectComponentsInMzIntervals(selection, grid, 0, 3, pattern, 0.01), 3);
  ASSERT_EQ(selection.size(), 3u);
  EXPECT_EQ(selection[0]->id, 0u);
  EXPECT_EQ(messageOf<std::logic_error>([&] { selectComponentsInMzIntervals(selection, grid, 0, 3, patternOf({1, 1}, true), 0.01); }),
            "in selectComponentsInMassIntervals: intervals vector too small");
}

TEST(MatchPatterns, GridIntensitiesAndFilledEnd) {
  ComponentGrid const grid = gridOf({0, 50, 0, 70, 0});
  std::vector<float> out{1.0f};
  EXPECT_EQ(getGridIntensities(out, grid, 0, 4), 2);
  EXPECT_EQ(out, (std::vector<float>{1.0f, 0.0f, 50.0f, 0.0f, 70.0f}));
  EXPECT_EQ(findNonZeroEnd(grid), 4);
  EXPECT_EQ(findNonZeroEnd(gridOf({0, 0, 0})), 0);
}

}  // namespace
}  // namespace qarn::algorithm::cluster_deisotoping::deisotoping2015
