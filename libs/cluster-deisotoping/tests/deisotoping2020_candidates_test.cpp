// Candidate tables and pattern fits of the 2020 search: the walks, the patterns asked for (with
// the monoisotopic estimate in isotope spacings), and both selection rules.
#include <cluster-deisotoping/deisotoping2020/isotope_candidates.hpp>
#include <cluster-deisotoping/parameters/deisotoping_parameters.hpp>
#include <cluster-deisotoping/pattern_source.hpp>

#include "deisotoping2015_test_support.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace qarn::algorithm::cluster_deisotoping::deisotoping2020 {
namespace {

using test::FixedInput;
using test::RecordingPredictor;

std::vector<std::size_t> sizesOf(CandidateTable const& table) {
  std::vector<std::size_t> sizes;
  for (auto const& position : table) sizes.push_back(position.size());
  return sizes;
}

SimpleIsotope seedAt(std::uint64_t id, double mz, float intensity) {
  return SimpleIsotope(id, true, intensity, std::nullopt, mz);
}

TEST(IsotopeCandidates2020, TheTableHasTwoHMinusOnePositionsAndSearchesAtMostMaxIsotopesMinusOneASide) {
  FixedInput input;
  std::uint64_t const seed = input.addPeak(500.0, 1000.0f);
  for (int k : {-4, -3, -2, -1, 1, 2, 3, 4}) input.addPeak(500.0 + k, 500.0f);
  DeisotopingParameters p;
  p.maxIsotopes = 3;
  RecordingPredictor const predictor(500.0, 6);
  CandidateTable const table = findIsotopes(input, seedAt(seed, 500.0, 1000.0f), predictor, {10.0f, {}}, p);
  EXPECT_EQ(sizesOf(table), (std::vector<std::size_t>{0, 0, 0, 1, 1, 1, 1, 1, 0, 0, 0}));
  EXPECT_TRUE(table[5][0].isSeed);
  EXPECT_EQ(*table[3][0].mz, 498.0);  // step -2 at position h - 1 - 2
  EXPECT_EQ(*table[7][0].mz, 502.0);
  EXPECT_FALSE(table[7][0].isSeed);
  EXPECT_EQ(findNonZeroEnd(table), 8u);
  EXPECT_EQ(findNonZeroEnd(CandidateTable(3)), 0u);
}

TEST(IsotopeCandidates2020, WalksStopAtGapsAndPredictFromTheLastIsotopeFound) {
  FixedInput input;
  std::uint64_t const seed = input.addPeak(500.0, 1000.0f);
  input.addPeak(501.02, 300.0f);
  input.addPeak(500.98, 600.0f);  // the more intense one sets the next step
  input.addPeak(503.0, 200.0f);   // after a gap at 502
  input.addPeak(504.0, 100.0f);   // 2 steps further, another gap before: not reached
  input.addPeak(506.0, 100.0f);
  struct Case {
    SubstanceClass::name substance;
    std::vector<std::size_t> upper;  // sizes above the seed
  } const cases[] = {{SubstanceClass::Peptides, {2, 0, 0, 0, 0, 0, 0}},
                     {SubstanceClass::SmallMolecules, {2, 0, 1, 1, 0, 0, 0}}};
  for (Case const& c : cases) {
    DeisotopingParameters p;
    p.substanceClass = c.substance;
    p.smallMoleculesAllowedGaps = 1;
    RecordingPredictor const predictor(500.0, 8);
    CandidateTable const table = findIsotopes(input, seedAt(seed, 500.0, 1000.0f), predictor, {10.0f, {}}, p);
    std::vector<std::size_t> const sizes = sizesOf(table);
    EXPECT_EQ(std::vector<std::size_t>(sizes.begin() + 8, sizes.end()), c.upper);
    EXPECT_EQ(table[8][0].intensity, 600.0f);  // most intense first
    if (c.substance == SubstanceClass::SmallMolecules) {
      // Step 3 (after the gap at step 2) is predicted from the m/z of step 1's first candidate.
      bool found = false;
      for (auto const& [mz, k] : predictor.calls) found = found || (k == 3 && mz == 500.98);
      EXPECT_TRUE(found);
      // Step 5 after a second gap (step 5's 505 is empty) is not taken: 506 stays out.
    }
  }
}

/// A pattern source that hands out patterns from a function and records the requests.
class ScriptedSource : public PatternSource {
public:
  struct Request {
    double mz;
    std::int32_t charge;
    std::optional<std::vector<float>> intensities;
    bool additional;
  };
  std::function<IsotpPattern(Request const&)> make;
  bool multiple = false;
  bool additionalAvailable = false;
  std::vector<Request> requests;

  IsotpPattern getPattern(double mz, std::int32_t charge, std::vector<float> const* intensities,
                          bool additional) override {
    Request r{mz, charge, intensities ? std::optional(*intensities) : std::nullopt, additional};
    requests.push_back(r);
    return make(r);
  }
  std::shared_ptr<MzPredictor> getPredictor(double, std::int32_t, double) override { return nullptr; }
  bool multiplePatterns(bool) const override { return multiple; }
  bool additionalElementsAvailable() const override { return additionalAvailable; }
  std::shared_ptr<PatternSource> clone() const override { return std::make_shared<ScriptedSource>(*this); }
};

IsotpPattern patternOf(std::vector<float> intensities, double firstMz = 0.0) {
  IsotpPattern p;
  p.intensities = std::move(intensities);
  for (std::size_t i = 0; i < p.intensities.size(); ++i) p.masses.push_back(firstMz + static_cast<double>(i));
  return p;
}

/// A table of 5 positions (seed position 2) with one candidate on every position.
CandidateTable fullTable() {
  CandidateTable table(5);
  float const intensities[] = {30, 80, 100, 60, 20};
  for (std::uint64_t i = 0; i < 5; ++i) {
    table[i].push_back(SimpleIsotope(i, i == 2, intensities[i], std::nullopt, 500.0 + 0.5 * static_cast<double>(i)));
  }
  return table;
}

TEST(IsotopeCandidates2020, OnePatternPerFirstPositionAtTheEstimatedMonoisotopicMz) {
  ScriptedSource source;
  source.make = [](ScriptedSource::Request const&) { return patternOf({0.5f, 1.0f, 0.6f}); };
  source.additionalAvailable = true;
  DeisotopingParameters const p;
  Point4D const seedPoint{10.0f, 501.0, 100.0f, std::nullopt};
  std::vector<PatternFit> const fits = createPatternFits(source, fullTable(), p, seedPoint, -2);
  // First positions 0, 1, 2 for each flag; every pattern reaches the seed.
  ASSERT_EQ(source.requests.size(), 6u);
  ASSERT_EQ(fits.size(), 6u);
  for (std::size_t i = 0; i < 6; ++i) {
    std::size_t const j = i % 3;
    // Two steps below the seed at |z| = 2 lie 2 x 1.0025 / 2 below it, not 1.
    EXPECT_NEAR(source.requests[i].mz, 501.0 - static_cast<double>(2 - j) * 1.0025 / 2.0, 1e-12) << i;
    EXPECT_EQ(source.requests[i].charge, -2);
    EXPECT_FALSE(source.requests[i].intensities.has_value());
    EXPECT_EQ(source.requests[i].additional, i >= 3);
    EXPECT_EQ(fits[i].windowBegin, static_cast<std::int32_t>(j));
    EXPECT_EQ(fits[i].windowEnd, static_cast<std::int32_t>(3 + j));
    EXPECT_EQ(fits[i].seedIndex, static_cast<std::int32_t>(2 - j));
    EXPECT_EQ(fits[i].additionalElements, i >= 3);
    EXPECT_EQ(fits[i].acceptance, PatternFit::NotEvaluated);
  }
  // A pattern that ends before the seed is dropped.
  source.requests.clear();
  source.additionalAvailable = false;
  source.make = [](ScriptedSource::Request const&) { return patternOf({1.0f, 0.5f}); };
  EXPECT_EQ(createPatternFits(source, fullTable(), p, seedPoint, 1).size(), 2u);  // j = 1 and 2
  EXPECT_TRUE(createPatternFits(source, CandidateTable{}, p, seedPoint, 1).empty());
}

TEST(IsotopeCandidates2020, MultiplePatternsPerEndPositionWithDuplicatesDroppedPerFirstPosition) {
  ScriptedSource source;
  source.multiple = true;
  source.make = [](ScriptedSource::Request const& r) {
    return patternOf(r.intensities->size() > 4 ? std::vector<float>{0.3f, 0.5f, 1.0f, 0.6f, 0.2f}
                                               : std::vector<float>{0.3f, 0.5f, 1.0f, 0.6f});
  };
  DeisotopingParameters const p;
  Point4D const seedPoint{10.0f, 501.0, 100.0f, std::nullopt};
  std::vector<PatternFit> const fits = createPatternFits(source, fullTable(), p, seedPoint, 1);
  // j = 0: ends 3 (3 intensities) to min(h + j, end) = 3; j = 1: ends 3, 4; j = 2: ends 3, 4, 5.
  std::vector<std::size_t> lengths;
  for (auto const& r : source.requests) lengths.push_back(r.intensities->size());
  EXPECT_EQ(lengths, (std::vector<std::size_t>{3, 2, 3, 1, 2, 3}));
  // Every request of one first position returns the same pattern: one fit per first position.
  EXPECT_EQ(fits.size(), 3u);
}

// Another ion's peak 25 mDa beside the isotope two steps below the seed is the brightest
// candidate there (not brighter than the seed): small molecules ask for the pattern of the
// candidates at whole isotope steps from the seed too, a position whose only candidate lies off
// the steps counting 0; peptides ask only with the search intensities.
TEST(IsotopeCandidates2020, SmallMoleculesAlsoAskWithTheCandidatesAtIsotopeStepsFromTheSeed) {
  struct Case {
    SubstanceClass::name substance;
    bool asksWithStepPeaks;
  };
  for (Case const c : {Case{SubstanceClass::Peptides, false}, Case{SubstanceClass::SmallMolecules, true}}) {
    ScriptedSource source;
    source.multiple = true;
    source.make = [](ScriptedSource::Request const& r) { return patternOf(*r.intensities); };
    CandidateTable table(5);
    table[0].push_back(SimpleIsotope(0, false, 90, std::nullopt, 497.975));  // off the steps
    table[0].push_back(SimpleIsotope(1, false, 40, std::nullopt, 498.0));
    table[1].push_back(SimpleIsotope(2, false, 30, std::nullopt, 498.97));  // off the steps
    table[2].push_back(SimpleIsotope(3, true, 100, std::nullopt, 500.0));
    table[3].push_back(SimpleIsotope(4, false, 60, std::nullopt, 501.0));
    table[4].push_back(SimpleIsotope(5, false, 20, std::nullopt, 502.0));
    DeisotopingParameters p;
    p.substanceClass = c.substance;
    Point4D const seedPoint{10.0f, 500.0, 100.0f, std::nullopt};
    createPatternFits(source, table, p, seedPoint, 1);
    bool askedWithSteps = false;
    bool askedWithSearch = false;
    for (auto const& r : source.requests) {
      askedWithSteps = askedWithSteps || *r.intensities == std::vector<float>{40, 0, 100};
      askedWithSearch = askedWithSearch || *r.intensities == std::vector<float>{90, 30, 100};
    }
    EXPECT_EQ(askedWithSteps, c.asksWithStepPeaks) << c.substance;
    EXPECT_TRUE(askedWithSearch) << c.substance;
  }
}

TEST(IsotopeCandidates2020, SearchIntensitiesSkipCandidatesBrighterThanTheSeed) {
  CandidateTable table = fullTable();
  table[1] = {SimpleIsotope(7, false, 150.0f, std::nullopt, 500.5), SimpleIsotope(8, false, 70.0f, std::nullopt, 500.5)};
  table[3].clear();
  EXPECT_EQ(getSearchIntensities(table, 0, 5), (std::vector<float>{30, 70, 100, 0, 20}));
  table[2].clear();
  EXPECT_EQ(getSearchIntensities(table, 1, 4), (std::vector<float>{0, 0, 0}));
}

TEST(IsotopeCandidates2020, SelectionOnAllPositionsTakesTheIntensityNearestToThePattern) {
  CandidateTable table = fullTable();
  // Expected at position 3: 100 / 1.0 x 0.6 = 60; 90 (ratio 1.5) against 45 (ratio 1.33).
  table[3] = {SimpleIsotope(7, false, 90.0f, std::nullopt, 501.5), SimpleIsotope(8, false, 45.0f, std::nullopt, 501.5)};
  // Equal ratios (120 and 30 against 60): the earlier, more intense one.
  table[4] = {SimpleIsotope(9, false, 40.0f, std::nullopt, 502.0), SimpleIsotope(10, false, 10.0f, std::nullopt, 502.0)};
  IsotpPattern const pattern = patternOf({0.3f, 0.5f, 1.0f, 0.6f, 0.2f, 0.1f});
  Selection const s = selectIsotopes(table, 0, pattern, 0.01);
  ASSERT_EQ(s.size(), 6u);  // one past the table: empty
  EXPECT_EQ(s[3]->id, 8u);
  EXPECT_EQ(s[4]->id, 9u);  // expected 20: 40 / 20 = 2 and 20 / 10 = 2
  EXPECT_FALSE(s[5].has_value());
}

TEST(IsotopeCandidates2020, SelectionInMzIntervalsAroundTheMostIntenseCandidate) {
  CandidateTable table = fullTable();
  table[3] = {SimpleIsotope(7, false, 60.0f, std::nullopt, 501.7),  // outside the window
              SimpleIsotope(8, false, 30.0f, std::nullopt, 501.52)};
  IsotpPattern pattern = patternOf({0.5f, 1.0f, 0.6f});
  pattern.maxPeakIndex = 1;
  pattern.intervals = {{-0.52f, -0.48f}, {0.0f, 0.0f}, {0.48f, 0.52f}};
  Selection const s = selectIsotopes(table, 1, pattern, 0.005);
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(s[0]->id, 1u);
  EXPECT_EQ(s[1]->id, 2u);
  EXPECT_EQ(s[2]->id, 8u);

  // The most intense peak beyond the table: nothing is anchored, nothing selected.
  IsotpPattern far = patternOf({0.2f, 0.4f, 0.6f, 0.8f, 1.0f});
  far.maxPeakIndex = 4;
  far.intervals.assign(5, {-3.0f, 3.0f});
  Selection const none = selectIsotopes(table, 3, far, 0.005);
  ASSERT_EQ(none.size(), 5u);
  for (auto const& entry : none) EXPECT_FALSE(entry.has_value());

  IsotpPattern shortIntervals = pattern;
  shortIntervals.intervals.pop_back();
  EXPECT_THROW(selectIsotopesInMzIntervals(table, 1, 4, shortIntervals, 0.005), std::logic_error);
  table[2][0].mz.reset();
  EXPECT_THROW(selectIsotopes(table, 1, pattern, 0.005), std::logic_error);
}

TEST(IsotopeCandidates2020, ContainsPatternComparesIntensitiesOnly) {
  std::vector<IsotpPattern> const list{patternOf({1.0f, 0.5f}, 100.0)};
  EXPECT_TRUE(containsPattern(list, patternOf({1.0f, 0.5f}, 300.0)));
  EXPECT_FALSE(containsPattern(list, patternOf({1.0f, 0.5f, 0.1f})));
  EXPECT_FALSE(containsPattern({patternOf({std::nanf("")})}, patternOf({std::nanf("")})));
}

}  // namespace
}  // namespace qarn::algorithm::cluster_deisotoping::deisotoping2020
