// The small-molecule pattern source over synthetic pattern files: its tree and search-interval
// windows, the nearest window (a midpoint goes down), the nearest pattern for normalised query
// intensities, the lists that each charge uses, the predictor's intervals, deep clones and the
// failures of sources without patterns.
#include <cluster-deisotoping/charge_conversion.hpp>
#include <cluster-deisotoping/mz_predictor.hpp>
#include <cluster-deisotoping/parameters/pattern_parameters.hpp>
#include <cluster-deisotoping/small_molecules_mz_predictor.hpp>
#include <cluster-deisotoping/small_molecules_pattern_source.hpp>

#include <deisotoping-testdata/isotope_pattern_files.hpp>
#include <mavo/nodes/processing_event.hpp>
#include <qarn/test_support/temp_dir.hpp>

#include "parameter_test_support.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qarn::algorithm::cluster_deisotoping {
namespace {

using qarn::mavo::ProcessingEvent;
using qarn::test_support::TempDir;

// Each call yields one row of the pattern table, so a test joins rows with `+`, and the order of
// the calls is the order of the rows in the file.
std::string line(std::vector<double> const& masses, std::vector<double> const& intensities) {
  return testdata::isotopePatternLine(masses, intensities);
}

/// A source over `text` with the default windows (changed by `change`).
std::unique_ptr<SmallMoleculesPatternSource> sourceOf(std::string const& text,
                                                      std::function<void(PatternParameters&)> const& change = {}) {
  // The directory object must live until the source has been constructed, because the source is
  // given only the file's path. `change` runs last, so a test can override any default set here.
  // An exception from the constructor passes straight to the caller, which the parameter checks
  // below rely on.
  TempDir dir("qarn-patterns");
  PatternParameters p;
  p.substanceClass = SubstanceClass::SmallMolecules;
  p.isotopePatternsFile = dir.file("patterns.txt");
  testdata::writeTextFile(p.isotopePatternsFile, text);
  if (change) change(p);
  return std::make_unique<SmallMoleculesPatternSource>(p);
}

// Takes any list of pairs whose first member is the window's centre, so the same helper reads tree
// windows, search-interval windows and the reference list of `scannedWindows`.
template <class List>
std::vector<double> centres(List const& list) {
  std::vector<double> out;
  for (auto const& entry : list) out.push_back(entry.first);
  return out;
}

// Catches nothing but a `ProcessingEvent`: any other exception leaves the helper and fails the
// test. A call that throws nothing gives a text that matches no event name, so the comparison
// fails with a readable message.
std::string eventOf(std::function<void()> const& f) {
  try {
    f();
  } catch (ProcessingEvent const& e) {
    return e.getName();
  }
  return "<no event>";
}

TEST(SmallMoleculesPatternSource, TreeAndSearchIntervalWindowsAreHalfOpenAndOnlyWhereAPatternIs) {
  // Keys 24.9 (below the first window), 30 and 75 (on the upper bound of the first window).
  auto const source = sourceOf(line({24.9, 26}, {1, 1}) + line({30, 31.0, 32.1}, {1, 0.5, 0.2}) +
                               line({75, 78}, {1, 0.5}));
  // A pattern's key is its first mass. The first window is [25, 75), so it takes 30 but neither
  // 24.9 nor 75. The next two, [45, 95) and [65, 115), hold 75, and [85, 135) holds nothing and is
  // left out.
  EXPECT_EQ(centres(source->allTrees()), (std::vector<double>{50, 70, 90}));
  for (auto const& [centre, tree] : source->allTrees()) EXPECT_EQ(tree.size(), 1u) << centre;
  // These windows have the same width but advance by 10 instead of 20. The last one listed, [75,
  // 125), still holds the key 75 because the lower bound is inclusive; the one after it starts at
  // 85 and is empty.
  EXPECT_EQ(centres(source->allSearchIntervals()), (std::vector<double>{50, 60, 70, 80, 90, 100}));
  // Window 50 holds the pattern at 30 alone: distances 1.0 and 1.1 one unit apart, 2.1 two.
  std::vector<ClosedInterval<float>> const first = source->allSearchIntervals().front().second;
  // The index in this list is the number of isotopes between two peaks. The expected bounds repeat
  // the subtraction in double and then narrow to float, because 32.1 - 31.0 need not round to the
  // same float as a literal 1.1f and the comparison is exact.
  EXPECT_EQ(first, (std::vector<ClosedInterval<float>>{{0.0f, 0.0f},
                                                       {1.0f, static_cast<float>(32.1 - 31.0)},
                                                       {static_cast<float>(32.1 - 30.0), static_cast<float>(32.1 - 30.0)}}));
  // Window 100 holds the pattern at 75 alone, whose only distance (3) follows a gap at 1.
  EXPECT_EQ(source->allSearchIntervals().back().second, (std::vector<ClosedInterval<float>>{{0.0f, 0.0f}}));
}

TEST(SmallMoleculesPatternSource, WindowStepsAddUpAndAreChecked) {
  // The key 100 sits exactly on a window edge. Of the tree windows, [85, 95) ends before it and
  // [100, 110) starts on it, so the one centre is 105. At a step of 2.5 a window holds it when its
  // centre is above 95 and at most 105: the window around 95 is [90, 100) and excludes it.
  auto const source = sourceOf(line({100, 101}, {1, 1}), [](PatternParameters& p) {
    p.mzRangesStart = 60.0f;
    p.mzRangesWindowSize = 10.0f;
    p.mzRangesTreeStep = 15.0f;  // wider than the windows: [55, 65), [70, 80), [85, 95), [100, 110)
    p.mzRangesIntervalsStep = 2.5f;
  });
  EXPECT_EQ(centres(source->allTrees()), (std::vector<double>{105}));
  EXPECT_EQ(centres(source->allSearchIntervals()), (std::vector<double>{97.5, 100, 102.5, 105}));
  struct Case {
    char const* field;
    std::function<void(PatternParameters&)> change;
  } const cases[] = {
      {"mzRangesTreeStep", [](PatternParameters& p) { p.mzRangesTreeStep = 0.0f; }},
      {"mzRangesIntervalsStep", [](PatternParameters& p) { p.mzRangesIntervalsStep = -1.0f; }},
      {"mzRangesTreeStep", [](PatternParameters& p) { p.mzRangesTreeStep = NAN; }},
      {"mzRangesWindowSize", [](PatternParameters& p) { p.mzRangesWindowSize = 0.0f; }},
      {"mzRangesStart", [](PatternParameters& p) { p.mzRangesStart = INFINITY; }},
      {"mzRangesTreeStep", [](PatternParameters& p) { p.mzRangesTreeStep = 1e-6f; }},  // 1e8 windows and more
  };
  // Each case spoils one value and keeps the other defaults. Building the source must already
  // throw, before any query, and the message must name the field. NaN needs its own case since it
  // compares false with every number, so a test for `step <= 0` alone would let it through. The
  // distant key at 1e5 is what makes the tiny step cost so many windows.
  for (Case const& c : cases) {
    std::string const message = test::messageOf<std::logic_error>([&] { sourceOf(line({1e5, 100001}, {1, 1}), c.change); });
    EXPECT_NE(message.find(c.field), std::string::npos) << message;
  }
}

/// The windows of a one-by-one scan as the format describes it: centre and pattern count of each
/// window [lower, upper) that holds a key, the bounds advanced by repeated addition.
std::vector<std::pair<double, std::size_t>> scannedWindows(std::vector<double> keys, double start, double width,
                                                           double step) {
  // The binary searches below need sorted keys; the vector is taken by value, so the caller's list
  // keeps its order.
  std::sort(keys.begin(), keys.end());
  std::vector<std::pair<double, std::size_t>> out;
  // `step` must be positive, or the loop would not end. Both bounds are carried along and advanced
  // separately: computing them as `start + n * step`, or `upper` as `lower + width`, would round
  // differently and could move a key across an edge or change a centre in the last digit.
  double lower = start - 0.5 * width;
  double upper = width + lower;
  for (;;) {
    // No key at or above `lower` means that no later window can hold one either, as the bounds
    // only rise. Until then an empty window is merely skipped. Equal keys count separately, so the
    // two at 61.3 add two to a window's count.
    auto const first = std::lower_bound(keys.begin(), keys.end(), lower);
    if (first == keys.end()) return out;
    auto const last = std::lower_bound(first, keys.end(), upper);
    if (first != last) out.emplace_back((lower + upper) * 0.5, static_cast<std::size_t>(last - first));
    lower += step;
    upper += step;
  }
}

TEST(SmallMoleculesPatternSource, WindowsMatchAOneByOneScanAcrossLongGaps) {
  // Keys far apart and steps that are no binary fractions: passing over the empty windows must
  // not change a bound.
  std::vector<double> const keys{55.0, 55.05, 61.3, 61.3, 800.2, 801.9, 9000.25, 9000.3};
  std::string text;
  for (double k : keys) text += line({k, k + 1.0}, {1, 0.3});
  struct Case {
    float start, width, tree, intervals;
  } const cases[] = {{50.0f, 50.0f, 20.0f, 10.0f}, {50.7f, 3.3f, 0.7f, 0.3f}, {60.0f, 1.1f, 2.9f, 0.1f}};
  // The second case has overlapping windows. In the third, the tree windows are 1.1 wide but 2.9
  // apart, so keys may fall between them, and the first is about [59.45, 60.55), which leaves 55.0
  // and 55.05 in no window. The float settings widen to double on the way into `scannedWindows`,
  // so the scan works with the value of 0.7f and not with 0.7.
  for (Case const& c : cases) {
    auto const source = sourceOf(text, [&](PatternParameters& p) {
      p.mzRangesStart = c.start;
      p.mzRangesWindowSize = c.width;
      p.mzRangesTreeStep = c.tree;
      p.mzRangesIntervalsStep = c.intervals;
    });
    std::vector<std::pair<double, std::size_t>> trees;
    for (auto const& [centre, tree] : source->allTrees()) trees.emplace_back(centre, tree.size());
    EXPECT_EQ(trees, scannedWindows(keys, c.start, c.width, c.tree)) << c.tree;
    // Only the centres can be compared here: a search-interval window stores distances, not the
    // number of its patterns.
    std::vector<std::pair<double, std::size_t>> const reference = scannedWindows(keys, c.start, c.width, c.intervals);
    EXPECT_EQ(centres(source->allSearchIntervals()), centres(reference)) << c.intervals;
  }
}

TEST(SmallMoleculesPatternSource, NearestWindowTakesTheLowerOneAtAMidpoint) {
  // The midpoints are 70 and 100, and each belongs to the window below it. Masses outside the list
  // go to the nearest end: 10 to the first window and 500 to the last.
  std::vector<std::pair<double, int>> const list{{50, 0}, {90, 1}, {110, 2}};
  struct Case {
    double mass;
    std::size_t window;
  } const cases[] = {{10, 0}, {50, 0}, {70, 0}, {70.0001, 1}, {90, 1}, {100, 1}, {100.0001, 2}, {500, 2}};
  for (Case const& c : cases) EXPECT_EQ(nearestWindow(list, c.mass), c.window) << c.mass;

  // Tree windows 90 (the pattern at 100), 110 (both) and 130 (the one at 120).
  auto const source = sourceOf(line({100, 101}, {1, 0.5}) + line({120, 121}, {0.5, 1}));
  ASSERT_EQ(centres(source->allTrees()), (std::vector<double>{90, 110, 130}));
  // The query has the shape of the pattern at 120. At 100.0, halfway between the windows 90 and
  // 110, the lower window is searched, and it holds only the pattern at 100, so that one is
  // returned despite its shape. At 100.001 the window 110 offers both and the shape decides.
  std::vector<float> const likeSecond{0.5f, 1.0f};
  EXPECT_EQ(source->getPattern(100.0, 0, &likeSecond, false).masses, (std::vector<double>{100, 101}));
  EXPECT_EQ(source->getPattern(100.001, 0, &likeSecond, false).masses, (std::vector<double>{120, 121}));
}

TEST(SmallMoleculesPatternSource, QueryIntensitiesAreCutToSixAndNormalisedBeforePadding) {
  // All three patterns lie in the window searched for 200.2, so the intensities alone decide.
  // Profiles are compared at unit length: {3, 4} becomes {0.6, 0.8}, and {300, 400} becomes the
  // same point.
  auto const source = sourceOf(line({200, 201}, {3, 4}) + line({200.5, 201.5}, {4, 3}) +
                               line({201, 202, 203, 204, 205, 206}, {1, 1, 1, 1, 1, 1}));
  struct Case {
    std::vector<float> query;
    double key;
  } const cases[] = {
      {{3, 4}, 200},
      {{300, 400}, 200},
      {{4, 3}, 200.5},
      {{0.4f, 0.3f, 0, 0, 0, 0}, 200.5},
      {{3, 4, 0, 0, 0, 0, 1000}, 200},  // the seventh is not read
      {{1, 1, 1, 1, 1, 1, 50}, 201},
      {{1, 1, 1, 1, 1, 0.9f}, 201},
  };
  for (Case const& c : cases) {
    IsotpPattern const p = source->getPattern(200.2, 0, &c.query, false);
    ASSERT_FALSE(p.masses.empty());
    EXPECT_EQ(p.masses.front(), c.key) << c.query.size();
  }
  // The hit's coordinates, one per mass.
  std::vector<float> const q{3, 4};
  EXPECT_EQ(source->getPattern(200.2, 0, &q, false).intensities, (std::vector<float>{0.6f, 0.8f}));
  // Zero and empty queries are the zero point: some pattern, no failure.
  for (std::vector<float> const& zero : {std::vector<float>{0, 0, 0}, std::vector<float>{}}) {
    // A query without intensity has no length to divide by. Every unit-length profile is at
    // distance 1 from the zero point, so the test does not fix which pattern comes back, only that
    // it is complete.
    IsotpPattern const p = source->getPattern(200.2, 0, &zero, false);
    EXPECT_EQ(p.masses.size(), p.intensities.size());
    EXPECT_FALSE(p.masses.empty());
  }
  // A null pointer is not treated like an empty query: it raises a `std::logic_error`.
  EXPECT_EQ(test::messageOf<std::logic_error>([&] { source->getPattern(200.2, 0, nullptr, false); }),
            "in getPattern: intensities ptr is null");
  EXPECT_TRUE(source->multiplePatterns(false));
  EXPECT_TRUE(source->multiplePatterns(true));
  EXPECT_FALSE(source->additionalElementsAvailable());
}

TEST(SmallMoleculesPatternSource, TheHitIsConvertedToTheRequestedCharge) {
  auto const source = sourceOf(line({400, 401.003, 402.006}, {1, 0.4, 0.1}) + line({400.01, 401.01}, {1, 0.5}));
  std::vector<float> const measured{1.0f, 0.4f, 0.1f};
  // Charge 0 leaves masses unconverted, so this answer is the reference for the charges below. The
  // mass 400 is the midpoint of the windows 390 and 410, but both hold both patterns, so a
  // rounding error in the conversion to m/z and back cannot change the hit.
  IsotpPattern const neutral = source->getPattern(400.0, 0, &measured, false);
  ASSERT_EQ(neutral.masses, (std::vector<double>{400, 401.003, 402.006}));
  EXPECT_EQ(neutral.rowIndex, 0u);
  EXPECT_EQ(neutral.maxPeakIndex, 0);
  // One interval belongs to each mass of the hit. The one at index 1 runs from 1.0, given by the
  // second pattern, to 1.003, given by the hit itself.
  ASSERT_EQ(neutral.intervals.size(), 3u);
  for (std::int32_t z : {1, 2, -1, -3}) {
    IsotpPattern const p = source->getPattern(mzOfMass(400.0, z), z, &measured, false);
    ASSERT_EQ(p.masses.size(), 3u) << z;
    EXPECT_EQ(p.intensities, neutral.intensities) << z;
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_DOUBLE_EQ(p.masses[i], mzOfMass(neutral.masses[i], z)) << z;
      EXPECT_FLOAT_EQ(p.intervals[i].lower, static_cast<float>(mzOfMass(neutral.intervals[i].lower, z))) << z;
      EXPECT_FLOAT_EQ(p.intervals[i].upper, static_cast<float>(mzOfMass(neutral.intervals[i].upper, z))) << z;
    }
  }
  // The intervals span both similar patterns (unit profiles well within the default angle).
  EXPECT_FLOAT_EQ(neutral.intervals[1].lower, static_cast<float>(401.01 - 400.01));
  EXPECT_FLOAT_EQ(neutral.intervals[1].upper, static_cast<float>(401.003 - 400));
}

TEST(SmallMoleculesPatternSource, HalogenLikePatternsServeChargesOneAndTwoOfEitherSign) {
  std::string const halogen = line({300, 301.0, 301.997}, {100, 20, 60});
  std::string const plain = line({300.2, 301.2, 302.2045}, {100, 50, 10});
  auto const source = sourceOf(halogen + plain);
  // The query always has the halogen pattern's shape, so the plain pattern can win only where the
  // halogen one is not among the candidates.
  std::vector<float> const likeHalogen{1.0f, 0.2f, 0.6f};
  struct Case {
    std::int32_t charge;
    double key;
  } const cases[] = {{1, 300}, {-1, 300}, {2, 300}, {-2, 300}, {3, 300.2}, {-3, 300.2}, {0, 300.2}};
  for (Case const& c : cases) {
    IsotpPattern const p = source->getPattern(mzOfMass(300.1, c.charge), c.charge, &likeHalogen, false);
    ASSERT_FALSE(p.masses.empty()) << c.charge;
    EXPECT_DOUBLE_EQ(massOfMz(p.masses.front(), c.charge), c.key) << c.charge;
  }
  // Distances: charges 1 and 2 of either sign take all patterns, the others the non-halogen-like
  // ones.
  auto const intervalsAt = [&](std::int32_t z) {
    // The reference cast throws if the predictor has another type. The lambda returns by value, so
    // the list is copied before the predictor is destroyed.
    auto const predictor = source->getPredictor(mzOfMass(300.1, z), z, 0.01);
    return dynamic_cast<SmallMoleculesMzPredictor const&>(*predictor).searchIntervals();
  };
  // Each interval spans the smallest to the largest distance over both patterns: 0.997 to 1.0045
  // for neighbouring peaks, and 1.997 to 2.0045 for peaks two apart.
  std::vector<ClosedInterval<float>> const all{
      {0, 0}, {static_cast<float>(301.997 - 301.0), static_cast<float>(302.2045 - 301.2)},
      {static_cast<float>(301.997 - 300), static_cast<float>(302.2045 - 300.2)}};
  // Without the halogen pattern the lower bound for neighbours rises to 1.0, and the distance over
  // two peaks shrinks to the single value 2.0045.
  std::vector<ClosedInterval<float>> const plainOnly{
      {0, 0}, {static_cast<float>(301.2 - 300.2), static_cast<float>(302.2045 - 301.2)},
      {static_cast<float>(302.2045 - 300.2), static_cast<float>(302.2045 - 300.2)}};
  for (std::int32_t z : {1, -1, 2, -2}) EXPECT_EQ(intervalsAt(z), all) << z;
  for (std::int32_t z : {0, 3, -3}) EXPECT_EQ(intervalsAt(z), plainOnly) << z;

  // Halogen-like patterns alone: charges 0 and 3 find no tree and no search intervals.
  auto const onlyHalogen = sourceOf(halogen);
  for (std::int32_t z : {1, -1, 2, -2}) {
    EXPECT_FALSE(onlyHalogen->getPattern(mzOfMass(300.1, z), z, &likeHalogen, false).masses.empty()) << z;
    EXPECT_NE(onlyHalogen->getPredictor(mzOfMass(300.1, z), z, 0.01), nullptr) << z;
  }
  // The query's distance from the pattern is not the reason for these failures, since the nearest
  // window is used however far away it lies; the list itself is empty. The two calls report it
  // differently, one with an event and the other with a `std::logic_error`.
  for (std::int32_t z : {0, 3, -3}) {
    EXPECT_EQ(eventOf([&] { onlyHalogen->getPattern(150.0, z, &likeHalogen, false); }), "noPatternTrees") << z;
    EXPECT_EQ(test::messageOf<std::logic_error>([&] { onlyHalogen->getPredictor(150.0, z, 0.01); }),
              "in getPredictor: searchIntervals empty")
        << z;
  }
}

TEST(SmallMoleculesPatternSource, WithoutPatternsInAnyWindowEveryQueryFails) {
  std::vector<float> const q{1.0f};
  for (std::string const& text : {line({20, 21}, {1, 1})}) {
    // The key 20 lies below the first window, [25, 75). Building the source still succeeds, and
    // the lack of patterns shows only when it is queried.
    auto const source = sourceOf(text);
    EXPECT_TRUE(source->allTrees().empty());
    EXPECT_EQ(eventOf([&] { source->getPattern(100.0, 1, &q, false); }), "noPatternTrees");
    EXPECT_EQ(test::messageOf<std::logic_error>([&] { source->getPredictor(100.0, 1, 0.01); }),
              "in getPredictor: searchIntervals empty");
  }
}

TEST(SmallMoleculesPatternSource, PredictorIntervalsAroundTheSeed) {
  // The arguments are the seed, the tolerance, the charge and the distances by isotope step. For
  // step 1 at charge 2, the interval runs from 300 + 0.495 - 0.01 = 300.485 to 300 + 0.505 + 0.01
  // = 300.515. A negative step mirrors it around the seed, so the larger distance then gives the
  // lower bound.
  SmallMoleculesMzPredictor const predictor(300.0, 0.01, 2, {{0, 0}, {0.99f, 1.01f}, {1.99f, 2.01f}});
  EXPECT_EQ(predictor.numIsotopes(), 3);
  EXPECT_EQ(predictor.seedMz(), 300.0);
  struct Case {
    std::int32_t k;
    double lower;
    double upper;
  } const cases[] = {
      {0, 299.99, 300.01},
      {1, 300 + 0.99 / 2 - 0.01, 300 + 1.01 / 2 + 0.01},
      {2, 300 + 1.99 / 2 - 0.01, 300 + 2.01 / 2 + 0.01},
      {-1, 300 - 1.01 / 2 - 0.01, 300 - 0.99 / 2 + 0.01},
      {-2, 300 - 2.01 / 2 - 0.01, 300 - 1.99 / 2 + 0.01},
  };
  for (Case const& c : cases) {
    // The m/z argument is not used; the bounds are divided in single precision.
    ClosedInterval<double> const i = predictor.predict(123.0, c.k);
    EXPECT_NEAR(i.lower, c.lower, 1e-6) << c.k;
    EXPECT_NEAR(i.upper, c.upper, 1e-6) << c.k;
  }
  // Three entries cover the steps -2 to 2; a step beyond the list throws in either direction.
  EXPECT_THROW(predictor.predict(300.0, 3), std::logic_error);
  EXPECT_THROW(predictor.predict(300.0, -3), std::logic_error);
  // Charge 0 measures on the mass scale.
  SmallMoleculesMzPredictor const neutral(300.0, 0.01, 0, {{0, 0}, {0.99f, 1.01f}});
  // The distance is left undivided here: 300 + 0.99 - 0.01 = 300.98.
  EXPECT_NEAR(neutral.predict(300.0, 1).lower, 300.98, 1e-6);

  // From the source: the seed's own m/z, the window of its mass, the tolerance.
  auto const source = sourceOf(line({400, 401.003, 402.006}, {1, 0.4, 0.1}));
  // At charge 2 this seed has a mass near 399, whose nearest window holds the pattern at 400. Its
  // second distance, 2.006, is halved to 1.003, so step 2 is expected between 201.483 and 201.523.
  auto const fromSource = source->getPredictor(200.5, 2, 0.02);
  EXPECT_EQ(fromSource->seedMz(), 200.5);
  EXPECT_EQ(fromSource->numIsotopes(), 3);
  ClosedInterval<double> const second = fromSource->predict(200.5, 2);
  EXPECT_NEAR(second.lower, 200.5 + 2.006 / 2 - 0.02, 1e-6);
  EXPECT_NEAR(second.upper, 200.5 + 2.006 / 2 + 0.02, 1e-6);
}

TEST(SmallMoleculesPatternSource, ClonesAndPredictorsOutliveTheirSource) {
  std::string const table = testdata::syntheticPatternTable(400, 3, 60.0, 400.0, 0.2);
  std::unique_ptr<SmallMoleculesPatternSource> source = sourceOf(table);
  std::shared_ptr<PatternSource> const clone = source->clone();
  auto const& copy = dynamic_cast<SmallMoleculesPatternSource const&>(*clone);
  // These assertions stop the test on failure because `front()` below needs a non-empty list.
  ASSERT_EQ(centres(copy.allTrees()), centres(source->allTrees()));
  ASSERT_FALSE(copy.allTrees().empty());
  // Different addresses show that the clone holds trees of its own and does not share the
  // source's.
  EXPECT_NE(&copy.allTrees().front().second, &source->allTrees().front().second);
  EXPECT_EQ(copy.nonHalogenSearchIntervals(), source->nonHalogenSearchIntervals());

  struct Answer {
    IsotpPattern pattern;
    ClosedInterval<double> next;
  };
  // Sweeps 46 m/z values at three charges, which gives 138 answers in a fixed order, so two runs
  // can be compared by index. `predict` at step 1 also needs at least two entries in each
  // search-interval list it meets.
  auto const answers = [](PatternSource& s) {
    std::vector<Answer> out;
    std::vector<float> const measured{1.0f, 0.3f, 0.08f};
    for (double mz = 70.0; mz < 400.0; mz += 7.3) {
      for (std::int32_t z : {1, 2, -1}) {
        out.push_back({s.getPattern(mz, z, &measured, false), s.getPredictor(mz, z, 0.005)->predict(mz, 1)});
      }
    }
    return out;
  };
  // The answers and the prediction must be recorded before `reset` destroys the source. Repeating
  // them afterwards shows that neither the clone nor the predictor depends on data the source
  // owned.
  std::vector<Answer> const before = answers(*source);
  std::shared_ptr<MzPredictor> const predictor = source->getPredictor(200.0, 1, 0.01);
  ClosedInterval<double> const predicted = predictor->predict(200.0, 1);
  source.reset();
  std::vector<Answer> const after = answers(*clone);
  // Equal sizes are required before the loop, which indexes both lists with one counter.
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(after[i].pattern, before[i].pattern) << i;
    EXPECT_EQ(after[i].next, before[i].next) << i;
  }
  EXPECT_EQ(predictor->predict(200.0, 1), predicted);
}

}  // namespace
}  // namespace qarn::algorithm::cluster_deisotoping
