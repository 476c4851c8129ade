/*
 * Tests the score of a compound and the decision whether a new compound may stand beside those
 * that already claim its peaks. Compounds are described by row numbers into one table of falling
 * intensities, so shared peaks and the most intense peak can be read off the rows. Where the score
 * decides, the cases fix the component masses by hand: the closer together they lie, the lower and
 * better the score. The check returns a verdict on the new compound and may also remove kept ones
 * from the fixture's list, so both are examined.
 */
#include "compound_builders.hpp"
#include "log_capture.hpp"
#include "search_fixture.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace qarn::algorithm {
namespace {

using test::capturedLog;
using test::componentOver;
using test::expectClaimsOfAFullRerun;
using test::messageOf;
using test::PeakSpec;
using test::SearchFixture;
using testing::HasSubstr;

// One component: charge, rows of the fixture's table, and optionally the neutral mass its
// statistics give (otherwise they are computed from its peaks).
struct Part {
  int charge;
  std::vector<std::size_t> rows;
  std::optional<double> mass = std::nullopt;
};

// Twenty peaks half a unit apart whose intensities fall with the row: a component's most intense
// peak is its lowest row.
std::vector<PeakSpec> falling() {
  std::vector<PeakSpec> specs;
  // Row 10, for example, lies at 305.0 with intensity 900.
  for (int i = 0; i < 20; ++i) specs.push_back({300.0 + 0.5 * i, 1000.0f - 10.0f * static_cast<float>(i)});
  return specs;
}

// Builds a compound over rows of the fixture's table and gives every component statistics, which
// the score requires.
MsDeconvolutionCompound compoundOf(SearchFixture const& f, std::vector<Part> const& parts) {
  std::vector<MsDeconvolutionComponent> components;
  for (auto const& part : parts) {
    MsDeconvolutionComponent c = componentOver(f.table, part.rows, part.charge);
    c.statistics = MsDeconvolutionComponentStatistics(c);
    // Must follow the computed statistics, which would otherwise overwrite it. The neutral mass is
    // turned into the m/z at this charge: 1000.0 at charge 2 becomes 500 plus hydrogenAtomMass.
    if (part.mass) c.statistics->centroidMz = *part.mass / std::abs(part.charge) + hydrogenAtomMass;
    components.push_back(std::move(c));
  }
  return MsDeconvolutionCompound(std::move(components));
}

// The masses 1000.0 and 1000.5 each lie 0.25 from their mean 1000.25, so the root of the summed
// squares is about 0.354. Dividing by the component count times the mean, and by the root of the
// six peaks, gives about 7.2e-5.
TEST(UniqueCompoundScore, SpreadOfTheComponentMassesRelativeToTheirMean) {
  SearchFixture f(falling());
  MsDeconvolutionCompound const two = compoundOf(f, {{2, {0, 1, 2}, 1000.0}, {3, {10, 11, 12}, 1000.5}});
  double const sigma = std::sqrt(0.25 * 0.25 * 2);
  EXPECT_NEAR(f.core.uniqueCompoundScore(two), sigma / (2 * 1000.25) / std::sqrt(6.0), 1e-12);
  // A single component has no spread, so its score is exactly zero, the best possible.
  EXPECT_EQ(f.core.uniqueCompoundScore(compoundOf(f, {{2, {0, 1, 2}}})), 0.0);

  std::string const log = capturedLog([&] { EXPECT_EQ(f.core.uniqueCompoundScore(MsDeconvolutionCompound()), 1e9); });
  EXPECT_THAT(log, HasSubstr("[WARN ] qarn.algorithm.MsDeconvolutionV2: A compound without components is being "
                             "processed. Something went wrong..."));

  // Built without compoundOf, so its components carry no statistics and scoring has to log an
  // error and throw.
  MsDeconvolutionCompound const bare({componentOver(f.table, {0, 1}, 2)});
  std::string message;
  std::string const errorLog =
      capturedLog([&] { message = messageOf<std::runtime_error>([&] { f.core.uniqueCompoundScore(bare); }); });
  EXPECT_EQ(message, "Trying to compare component without stats. (Programming error, fix this)");
  EXPECT_THAT(errorLog, HasSubstr("[ERROR] qarn.algorithm.MsDeconvolutionV2: uniqueCompoundScore: No statistics"));
}

// Each case puts the kept compounds into the list, checks one new compound against them and
// compares the verdict, the number of kept compounds left and the log text.
TEST(VerifyUniqueSet, EveryBranch) {
  struct Case {
    char const* name;
    std::vector<std::vector<Part>> kept;
    std::vector<Part> added;
    // Expected return value: whether the new compound may be kept.
    bool stays;
    // Kept compounds left in the list afterwards. The new one is not counted, since the check does
    // not append it: with nothing claimed it is accepted and the list stays empty.
    std::size_t remaining;
    char const* logged;
  };
  // In the case of more peaks, the kept masses spread twice as far as the new ones, but seven
  // peaks against six bring its score down to about 1.85 times the new one, below the factor of 4.
  // In the clearly better case the factor is about 100, so the kept set goes. For harmonics, one
  // shared peak over two components gives 0.5, which does not exceed the limit, so both sets stay.
  Case const cases[] = {
      {"nothing claimed", {}, {{2, {0, 1, 2}}}, true, 0, ""},
      {"same charge without neighbours", {{{2, {0, 1, 2}}}}, {{2, {2, 3, 4}}}, false, 1,
       "does not have neighbors. Discarding new set."},
      {"same charge, too few shared peaks", {{{2, {0, 1, 2, 3, 4, 5}}}}, {{2, {5, 6, 7}}, {3, {10, 11, 12}}}, true, 1,
       "Ignoring this because not enough peaks are identical."},
      {"same charge, the kept set scores better",
       {{{2, {0, 1, 2}, 1000.0}, {3, {10, 11, 12}, 1000.1}}},
       {{2, {0, 1, 2}, 1000.0}, {3, {13, 14, 15}, 1000.5}}, false, 1, "same charge and better score found"},
      {"same charge, the kept set has more peaks and is not 4 times worse",
       {{{2, {0, 1, 2, 3}, 1000.0}, {3, {10, 11, 12}, 1000.2}}},
       {{2, {0, 1, 2}, 1000.0}, {3, {13, 14, 15}, 1000.1}}, false, 1, "less peaks and only a little bit better score"},
      {"same charge, the new set is clearly better",
       {{{2, {0, 1, 2}, 1000.0}, {3, {10, 11, 12}, 1001.0}}},
       {{2, {0, 1, 2}, 1000.0}, {3, {13, 14, 15}, 1000.01}}, true, 0, "Discarding existing set and keeping new one"},
      {"kept harmonic with the same highest peak", {{{2, {0, 2, 4, 6}}}}, {{4, {0, 1, 2, 3, 4, 5, 6}}}, true, 0,
       "Existing set is a harmonic of the new one, has the same highest peak, and 4 identical peaks."},
      {"kept harmonic with another highest peak", {{{2, {1, 3, 5}}}}, {{4, {0, 1, 2, 3, 4, 5, 6}}}, true, 1,
       "Existing set is a harmonic of the new one. Ignoring this ambiguity"},
      {"kept harmonic of two components sharing one peak", {{{2, {0, 8}}, {3, {16, 17}}}}, {{4, {0, 1, 2}}}, true, 1,
       "Existing set is a harmonic of the new one. Ignoring this ambiguity"},
      // Two of three components' worth of shared peaks: 2 / 3 > 0.5 (a ratio, not an integer quotient).
      {"kept harmonic of three components sharing two peaks", {{{2, {0, 2}}, {3, {16, 17}}, {1, {18, 19}}}},
       {{4, {0, 1, 2}}}, true, 0, "has the same highest peak, and 2 identical peaks"},
      {"new harmonic with the same highest peak", {{{4, {0, 1, 2, 3, 4}}}}, {{2, {0, 2, 4}}}, false, 1,
       "New set is a harmonic of the existing one, has the same highest peak, and 3 identical peaks. Discarding new set."},
      {"new harmonic with another highest peak goes on", {{{4, {0, 1, 2, 3, 4}}}}, {{2, {1, 3, 5}}}, true, 1,
       "New set is a harmonic of the existing one. Ignoring this ambiguity, because they don't have the same highest "
       "peak. Don't keep the new set."},
      // The first shared peak belongs to an unrelated charge: accepted before the same-charge
      // overlap at row 2 is looked at.
      {"unrelated charge accepts at once", {{{3, {0, 5, 6}}}, {{2, {2, 7, 8}}}}, {{2, {0, 1, 2}}}, true, 2,
       "It doesn't have the same or harmonic charge state. Ignoring this ambiguity."},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh fixture per case, because the check can remove compounds from the list and would
    // otherwise affect the cases after it.
    SearchFixture f(falling());
    for (auto const& parts : c.kept) f.list.appendCompound(compoundOf(f, parts));
    MsDeconvolutionCompound const added = compoundOf(f, c.added);
    bool stays = false;
    std::string const log = capturedLog([&] { stays = f.core.verifyUniqueSet(added); });
    EXPECT_EQ(stays, c.stays);
    EXPECT_EQ(f.list.getCompounds().size(), c.remaining);
    EXPECT_THAT(log, HasSubstr(c.logged));
    // Runs for every case, including the three in which the check removed the kept compound.
    expectClaimsOfAFullRerun(f.list);
  }
}

// Without components there are no peaks to contest, so the verdict is positive even though the
// list already holds a compound.
TEST(VerifyUniqueSet, ACompoundWithoutComponentsStays) {
  SearchFixture f(falling());
  f.list.appendCompound(compoundOf(f, {{2, {0, 1, 2}}}));
  EXPECT_TRUE(f.core.verifyUniqueSet(MsDeconvolutionCompound()));
}

}  // namespace
}  // namespace qarn::algorithm
