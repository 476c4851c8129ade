/*
 * Tests scoreFeatures on small hand-built truths whose results can be worked out on paper, then on
 * a generated truth written to a feature file and read back. planted() and truthOf() build the
 * truth, while at() and shifted() place written features at or beside a planted one in units of
 * ppm and sigmas. Most cases space their planted features at least 10 apart in m/z, so that a
 * written feature can reach only the one it was made from.
 */
#include "score_fixture.hpp"

#include <featurescore/feature_matcher.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace {

using featurescore::FeatureScore;
using featurescore::ScoreOptions;
using featurescore::scoreFeatures;
using featurescore::WrittenFeature;
using score_test::at;
using score_test::shifted;

// The fixed widths set the tolerances: with the default options a match may be 3 * 0.5 = 1.5 s off
// in RT and 2 * 0.008 = 0.016 off in 1/K0. The default of 1000 observed counts lies above the
// findable limit of 100.
synthcommon::FeatureTruth planted(std::uint32_t id, double mz, int z, double rt, std::uint64_t observed = 1000,
                               const char* kind = synthcommon::kKindRegular) {
  synthcommon::FeatureTruth f;
  f.id = id;
  f.kind = kind;
  f.monoisotopicMz = mz;
  f.charge = z;
  f.rtApex = rt;
  f.rtSigma = 0.5;
  f.oneOverK0Apex = 1.0;
  f.oneOverK0Sigma = 0.008;
  f.observedIntensity = observed;
  return f;
}

synthcommon::Truth truthOf(std::vector<synthcommon::FeatureTruth> features) {
  synthcommon::Truth t;
  t.features = std::move(features);
  return t;
}

// Moves one quantity at a time past its bound, so a failing case names the check that broke.
// Values stay 0.1 beside the bounds, where rounding cannot decide the outcome.
TEST(FeatureScoreTolerance, EachDimensionAndTheChargeBoundTheMatch) {
  struct Case {
    const char* name;
    double ppm, rtSigmas, mobilitySigmas;
    int charge;
    bool matches;
  };
  // Defaults: 5 ppm, 3 RT sigmas, 2 mobility sigmas, equal charge magnitude.
  const Case cases[] = {
      {"exact", 0.0, 0.0, 0.0, 2, true},
      {"just inside every bound", 4.9, -2.9, 1.9, 2, true},
      {"negative polarity charge", 0.0, 0.0, 0.0, -2, true},
      {"m/z above", 5.1, 0.0, 0.0, 2, false},
      {"m/z below", -5.1, 0.0, 0.0, 2, false},
      {"RT late", 0.0, 3.1, 0.0, 2, false},
      {"mobility low", 0.0, 0.0, -2.1, 2, false},
      {"other charge", 0.0, 0.0, 0.0, 3, false},
  };
  const synthcommon::Truth truth = truthOf({planted(1, 600.0, 2, 100.0)});
  for (const Case& c : cases) {
    WrittenFeature w = shifted(truth.features[0], c.ppm, c.rtSigmas, c.mobilitySigmas);
    w.charge = c.charge;
    const FeatureScore s = scoreFeatures(truth, {w}, ScoreOptions{});
    // With one planted and one written feature, the match count, recall and precision must switch
    // together.
    EXPECT_EQ(s.matches.size(), c.matches ? 1u : 0u) << c.name;
    EXPECT_DOUBLE_EQ(s.recall(), c.matches ? 1.0 : 0.0) << c.name;
    EXPECT_DOUBLE_EQ(s.precision(), c.matches ? 1.0 : 0.0) << c.name;
  }
}

TEST(FeatureScoreMatching, TwoWrittenNearOnePlantedMatchOnceTheNearerOne) {
  const synthcommon::Truth truth = truthOf({planted(1, 600.0, 2, 100.0)});
  // The farther feature comes first, so pairing in input order would pick index 0 and fail the
  // test.
  const std::vector<WrittenFeature> written = {shifted(truth.features[0], 4.0, 2.0, 1.0),
                                               shifted(truth.features[0], 1.0, 0.2, -0.1)};
  const FeatureScore s = scoreFeatures(truth, written, ScoreOptions{});
  ASSERT_EQ(s.matches.size(), 1u);
  EXPECT_EQ(s.matches[0].written, 1u);
  EXPECT_NEAR(s.matches[0].ppmError, 1.0, 1e-6);
  // The error is in seconds, not sigmas: 0.2 * 0.5 = 0.1.
  EXPECT_NEAR(s.matches[0].rtError, 0.1, 1e-9);
  EXPECT_DOUBLE_EQ(s.recall(), 1.0);
  // The unpaired second feature remains in the denominator, which gives 1 of 2.
  EXPECT_DOUBLE_EQ(s.precision(), 0.5);
  EXPECT_EQ(s.plantedMatchedTwice, 1u);
}

TEST(FeatureScoreMatching, PerKindTheOneToOneRecallTheAnyRecallAndThePrecisionDiffer) {
  // A mobility pair 1.5 sigma apart on either side of 1/K0 1.0, a regular feature, and a weak one.
  synthcommon::FeatureTruth low = planted(1, 600.0, 2, 100.0, 1000, synthcommon::kKindMobilityPair);
  synthcommon::FeatureTruth high = low;
  high.id = 2;
  // Puts the pair at 0.988 and 1.012. A feature at 1.0 is 0.012 from either member, inside the
  // tolerance of 0.016.
  low.oneOverK0Apex -= 1.5 * low.oneOverK0Sigma;
  high.oneOverK0Apex += 1.5 * high.oneOverK0Sigma;
  const synthcommon::Truth truth = truthOf({low, high, planted(3, 700.0, 2, 100.0), planted(4, 800.0, 3, 100.0, 1000,
                                                                                        synthcommon::kKindWeak)});
  WrittenFeature between = at(low);
  between.mobility = 1.0;  // within 2 sigma of both members
  const std::vector<WrittenFeature> written = {
      between,
      at(truth.features[2]),
      shifted(truth.features[2], 2.0, 0.5, 0.0),  // a second feature for the regular one
      shifted(truth.features[2], 0.0, 0.0, 0.0),  // and a third
      at(truth.features[3]),
      shifted(truth.features[3], 40.0, 0.0, 0.0),  // near nothing
  };
  const FeatureScore s = scoreFeatures(truth, written, ScoreOptions{});
  // Dereferences the search result directly, so only kinds present in the truth may be asked for.
  auto kind = [&s](const std::string& name) {
    return *std::find_if(s.kinds.begin(), s.kinds.end(), [&](const featurescore::KindRecall& k) { return k.kind == name; });
  };
  const featurescore::KindRecall pair = kind(synthcommon::kKindMobilityPair);
  EXPECT_EQ(pair.findable, 2u);
  // Both members have a written feature within tolerance, but one-to-one pairing can give the
  // shared feature to only one of them. That separates an any-recall of 1 from a recall of 0.5.
  EXPECT_EQ(pair.found, 2u);
  EXPECT_EQ(pair.matched, 1u);
  EXPECT_DOUBLE_EQ(pair.recall(), 0.5);
  EXPECT_DOUBLE_EQ(pair.anyRecall(), 1.0);
  EXPECT_DOUBLE_EQ(pair.precision(), 1.0);
  const featurescore::KindRecall regular = kind(synthcommon::kKindRegular);
  EXPECT_EQ(regular.written, 1u);
  EXPECT_EQ(regular.duplicates, 2u);
  // One paired feature and two further copies: 1 / (1 + 2).
  EXPECT_DOUBLE_EQ(regular.precision(), 1.0 / 3.0);
  // The feature shifted by 40 ppm belongs to no planted feature, so it lowers the overall
  // precision but not that of the weak kind.
  EXPECT_DOUBLE_EQ(kind(synthcommon::kKindWeak).precision(), 1.0);
  EXPECT_EQ(s.unattributedWritten, 1u);
  EXPECT_EQ(s.foundFindable, 4u);
  EXPECT_EQ(s.matchedFindable, 3u);
  // Six features were written and three paired: one for the pair, one regular and one weak.
  EXPECT_DOUBLE_EQ(s.precision(), 3.0 / 6.0);
  // Two copies of the regular feature make one planted feature matched twice; the feature near
  // nothing and the mobility pair's shared feature make none.
  EXPECT_EQ(s.plantedMatchedTwice, 1u);
}

TEST(FeatureScoreMatching, RecallPerKindIsBrokenDownByPlantedSignalToNoise) {
  // Planted signal-to-noise on and beside every band bound; every second feature is written.
  const std::vector<double> signalToNoise = {0.0, 0.99, 1.0, 2.99, 3.0, 9.99, 10.0, 500.0};
  std::vector<synthcommon::FeatureTruth> features;
  for (std::size_t i = 0; i < signalToNoise.size(); ++i) {
    features.push_back(planted(static_cast<std::uint32_t>(i + 1), 500.0 + 10.0 * static_cast<double>(i), 2, 100.0));
    features.back().signalToNoise = signalToNoise[i];
  }
  std::vector<WrittenFeature> written;
  // The even indices are the first value of each band, so each band should show one match of two.
  for (std::size_t i = 0; i < features.size(); i += 2) written.push_back(at(features[i]));
  const FeatureScore s = scoreFeatures(truthOf(features), written, ScoreOptions{});
  const featurescore::KindRecall& regular = s.kinds.front();
  ASSERT_EQ(regular.kind, synthcommon::kKindRegular);
  for (std::size_t band = 0; band < featurescore::kSignalToNoiseBandCount; ++band) {
    SCOPED_TRACE(band);
    EXPECT_EQ(regular.findableByBand[band], 2u);  // the lower bound belongs to the band
    EXPECT_EQ(regular.matchedByBand[band], 1u);
  }
}

TEST(FeatureScoreMatching, RecallOverTheFeaturesWithEnoughIsotopesAndAboveTheNoise) {
  // Planted isotope counts and signal-to-noise; the first three are written.
  struct Planted {
    std::size_t isotopes;
    double signalToNoise;
  };
  const std::vector<Planted> table = {{3, 5.0}, {2, 5.0}, {4, 0.5}, {3, 2.0}, {8, 1.0}, {1, 9.0}};
  std::vector<synthcommon::FeatureTruth> features;
  for (std::size_t i = 0; i < table.size(); ++i) {
    features.push_back(planted(static_cast<std::uint32_t>(i + 1), 500.0 + 10.0 * static_cast<double>(i), 2, 100.0));
    // Only the number of isotopes matters here, so their m/z values can stay zero.
    features.back().isotopes.mz.assign(table[i].isotopes, 0.0);
    features.back().signalToNoise = table[i].signalToNoise;
  }
  std::vector<WrittenFeature> written;
  for (std::size_t i = 0; i < 3; ++i) written.push_back(at(features[i]));
  const FeatureScore s = scoreFeatures(truthOf(features), written, ScoreOptions{});
  // Rows 1, 3, 4 and 5 of the table have three isotopes or more; of these, rows 1 and 3 are
  // written.
  EXPECT_EQ(s.withIsotopes.findable, 4u);  // three isotopes or more
  EXPECT_EQ(s.withIsotopes.matched, 2u);
  // Row 3 drops out with a signal-to-noise of 0.5, while row 5 stays with exactly 1.0. Only row 1
  // is both counted and written.
  EXPECT_EQ(s.withIsotopesAboveNoise.findable, 3u);  // of those, S/N 1 or more
  EXPECT_EQ(s.withIsotopesAboveNoise.matched, 1u);
}

TEST(FeatureScoreMatching, RecallOverTheFeaturesWhoseLargestIsotopesDrawEnoughCounts) {
  // Observed counts and isotope shares (in any order); the third largest share decides. The
  // first two are written.
  struct Planted {
    std::uint64_t observed;
    std::vector<double> shares;
  };
  // The shares are deliberately unsorted: taking the third entry instead of the third largest
  // would give the second row 350 counts and let it through.
  const std::vector<Planted> table = {
      {1000, {0.5, 0.3, 0.2}},        // third largest 200 counts
      {1000, {0.05, 0.6, 0.35}},      // 50 counts: too few
      {400, {0.1, 0.25, 0.4, 0.25}},  // 100 counts: on the bound
      {100000, {0.9, 0.1}},           // two isotopes only
      {1000, {0.02, 0.08, 0.6, 0.3}}, // 80 counts
  };
  std::vector<synthcommon::FeatureTruth> features;
  for (std::size_t i = 0; i < table.size(); ++i) {
    features.push_back(planted(static_cast<std::uint32_t>(i + 1), 500.0 + 10.0 * static_cast<double>(i), 2, 100.0));
    features.back().observedIntensity = table[i].observed;
    features.back().isotopes.fraction = table[i].shares;
    features.back().isotopes.mz.assign(table[i].shares.size(), 0.0);
  }
  std::vector<WrittenFeature> written;
  for (std::size_t i = 0; i < 2; ++i) written.push_back(at(features[i]));
  const FeatureScore s = scoreFeatures(truthOf(features), written, ScoreOptions{});
  // Only the row with two isotopes is left out; the count limit plays no part in this figure.
  EXPECT_EQ(s.withIsotopes.findable, 4u);
  // Rows 1 and 3 qualify with 200 and 100 counts. Row 3 is not written, which leaves one match.
  EXPECT_EQ(s.withVisibleIsotopes.findable, 2u);
  EXPECT_EQ(s.withVisibleIsotopes.matched, 1u);
}

TEST(FeatureScoreErrors, DistributionsOfEveryErrorAndOfTheStrongFeaturesOnly) {
  std::vector<synthcommon::FeatureTruth> features;
  std::vector<WrittenFeature> written;
  // Ten features at m/z errors -1 .. -10 ppm / 2 (every second one weak), RT errors 0.01 .. 0.1 s.
  for (std::uint32_t i = 1; i <= 10; ++i) {
    synthcommon::FeatureTruth f = planted(i, 300.0 + 50.0 * i, 2, 100.0);
    f.signalToNoise = i % 2 == 0 ? 100.0 : 5.0;
    features.push_back(f);
    // The m/z errors are all negative, so the signed mean and the absolute median must differ in
    // sign.
    WrittenFeature w = shifted(f, -0.5 * i, 0.0, 0.0);
    w.rt += 0.01 * i;
    written.push_back(w);
  }
  ScoreOptions wide;  // the largest error, 5 ppm, sits on the default tolerance
  wide.tolerances.ppm = 10.0;
  const FeatureScore s = scoreFeatures(truthOf(features), written, wide);
  ASSERT_EQ(s.matches.size(), 10u);
  EXPECT_EQ(s.ppm.count, 10u);
  // Ten values from 0.5 to 5.0 have the median (2.5 + 3.0) / 2 = 2.75.
  EXPECT_NEAR(s.ppm.medianAbs, 2.75, 1e-6);
  // The quantiles are values from the sample, not interpolated: the 9th of ten for 90 % and the
  // 10th for 99 %. Linear interpolation would give 4.55 here.
  EXPECT_NEAR(s.ppm.p90Abs, 4.5, 1e-6);
  EXPECT_NEAR(s.ppm.p99Abs, 5.0, 1e-6);
  EXPECT_NEAR(s.ppm.maxAbs, 5.0, 1e-6);
  EXPECT_NEAR(s.ppm.mean, -2.75, 1e-6);
  // The numbers 1 to 10 have a population variance of (100 - 1) / 12 = 8.25, and the factor 0.5
  // scales them to ppm. Dividing by n - 1 would give a larger value.
  EXPECT_NEAR(s.ppm.sd, std::sqrt(8.25) * 0.5, 1e-6);
  // Only the even ones reach S/N 20: errors 1, 2, 3, 4, 5 ppm.
  EXPECT_EQ(s.ppmAboveSignalToNoise.count, 5u);
  EXPECT_NEAR(s.ppmAboveSignalToNoise.medianAbs, 3.0, 1e-6);
  // The middle RT errors are 0.05 and 0.06 s.
  EXPECT_NEAR(s.rt.medianAbs, 0.055, 1e-9);
  EXPECT_EQ(s.mobility.count, 10u);
  EXPECT_DOUBLE_EQ(s.medianAbsPpm, s.ppm.medianAbs);

  ScoreOptions strict = wide;
  // Above the strongest planted value of 100, so the selection is empty and must give a count of
  // 0.
  strict.signalToNoise = 1000.0;
  EXPECT_EQ(scoreFeatures(truthOf(features), written, strict).ppmAboveSignalToNoise.count, 0u);
  EXPECT_EQ(featurescore::ErrorSummary::of({}).count, 0u);
}

TEST(FeatureScoreMatching, UnfindableFeaturesLeaveRecallButTheirMatchesStayCorrect) {
  // Observed counts 50 (below the default 100) and 500.
  const synthcommon::Truth truth = truthOf({planted(1, 600.0, 2, 100.0, 50), planted(2, 700.0, 2, 100.0, 500)});
  FeatureScore s = scoreFeatures(truth, {at(truth.features[0]), at(truth.features[1])}, ScoreOptions{});
  // The feature with 50 counts leaves the denominator of recall, yet the written feature paired
  // with it still counts as correct in precision.
  EXPECT_EQ(s.findable, 1u);
  EXPECT_DOUBLE_EQ(s.recall(), 1.0);
  EXPECT_DOUBLE_EQ(s.precision(), 1.0);

  s = scoreFeatures(truth, {at(truth.features[0])}, ScoreOptions{});
  // Now only the unfindable feature is written: recall is 0 of 1 while precision is 1 of 1.
  EXPECT_DOUBLE_EQ(s.recall(), 0.0);
  EXPECT_DOUBLE_EQ(s.precision(), 1.0);
}

TEST(FeatureScoreMatching, CalibrantsOfTheCalibrationSegmentAreLeftOutOfPrecision) {
  synthcommon::Truth truth = truthOf({planted(1, 600.0, 2, 10.0)});
  for (std::uint32_t id = 1; id <= 6; ++id) {
    synthcommon::FrameTruth f;
    f.id = id;
    // Segment 1 covers the frames at 0.6 to 0.8 s and segment 2 those at 0.9 to 1.1 s, so 0.7 s
    // lies in the first and 0.95 s in the second.
    f.time = 0.5 + 0.1 * id;
    f.segment = id <= 3 ? 1 : 2;
    truth.frames.push_back(f);
  }
  synthcommon::CalibrantTruth c;
  c.mz = 622.0290;
  // The stored m/z is 8 ppm above the nominal one, more than the default tolerance of 5 ppm, so
  // the calibrant written at storedMz is recognised only if the stored value is the one compared.
  c.storedMz = 622.0290 * (1.0 + 8e-6);
  truth.calibrants.push_back(c);
  WrittenFeature calibrant;
  calibrant.mz = c.storedMz;
  calibrant.rt = 0.7;
  calibrant.charge = 1;
  WrittenFeature late = calibrant;  // same ion in the main segment: a false feature
  late.rt = 0.95;
  WrittenFeature doubly = calibrant;  // charge 2 is no calibrant
  doubly.charge = 2;

  const FeatureScore s = scoreFeatures(truth, {at(truth.features[0]), calibrant, late, doubly}, ScoreOptions{});
  EXPECT_EQ(s.calibrantWritten, 1u);
  // Four features are written and one is left out as a calibrant, so the single match counts
  // against three.
  EXPECT_DOUBLE_EQ(s.precision(), 1.0 / 3.0);
}

TEST(FeatureScoreMatching, GeneratedTruthAgainstAWrittenFileWithMissingFalseAndDuplicateFeatures) {
  const score_test::Generated g;
  const auto& planted = g.truth().features;
  const std::size_t n = planted.size();
  ASSERT_GT(n, 10u);

  // Missing: the first weak and the first two regular features; the third regular one is
  // written outside the m/z tolerance only.
  std::set<std::size_t> missing;
  // n is no valid index and stands for "none" in both variables.
  std::size_t outside = n, duplicated = n;
  bool weakMissing = false;
  for (std::size_t i = 0, regular = 0; i < n; ++i) {
    if (planted[i].kind == synthcommon::kKindWeak && !weakMissing) {
      missing.insert(i);
      weakMissing = true;
    } else if (planted[i].kind == synthcommon::kKindRegular) {
      if (regular < 2) missing.insert(i);
      if (regular == 2) outside = i;
      if (regular == 3) duplicated = i;
      ++regular;
    }
  }
  ASSERT_EQ(missing.size(), 3u);
  // Holds only if the generated truth has at least four regular features, which the selection
  // above needs.
  ASSERT_LT(duplicated, n);

  std::vector<WrittenFeature> written;
  std::vector<std::size_t> writtenFor;  // planted index each written feature stands for (n: none)
  for (std::size_t i = 0; i < n; ++i) {
    if (missing.count(i)) continue;
    const double sign = i % 2 ? 1.0 : -1.0;
    // Alternating signs spread the errors to both sides, and their sizes stay well inside the
    // default tolerances, so these features should still pair.
    written.push_back(i == outside ? shifted(planted[i], 12.0, 0.0, 0.0) : shifted(planted[i], 2.0 * sign, sign, -0.5 * sign));
    writtenFor.push_back(i == outside ? n : i);
    if (i == duplicated) {
      // The copy is farther away in all three dimensions than the original, so nearest-first
      // pairing must prefer the original.
      written.push_back(shifted(planted[i], 3.0, 1.5, 1.0));
      writtenFor.push_back(n);
    }
  }
  for (double mz : {151.1234, 1234.5678}) {
    // Copies RT, mobility and charge from a planted feature, so only the m/z makes these two
    // false.
    WrittenFeature f = at(planted[0]);
    f.mz = mz;
    written.push_back(f);
    writtenFor.push_back(n);
  }
  // Going through the file also tests the reader. The check with writtenFor below needs the rows
  // to come back in the order written.
  score_test::writeFeatureFile(g.file("run.features"), written);

  const auto read = featurescore::readWrittenFeatures(g.file("run.features"));
  EXPECT_EQ(read.analysisIdentifier, "/data/run.d");
  ASSERT_EQ(read.features.size(), written.size());
  EXPECT_NEAR(read.features[0].mz, written[0].mz, 1e-9);

  ScoreOptions options;
  // Makes every planted feature findable, so that the recall denominator is n.
  options.minObservedIntensity = 0.0;
  const FeatureScore s = scoreFeatures(g.truth(), read.features, options);
  EXPECT_EQ(s.findable, n);
  EXPECT_EQ(s.matchedFindable, n - 4);
  // The counts cancel: n - 3 features written for planted ones, plus one copy and two false ones,
  // make n again. Recall and precision therefore share the same value.
  EXPECT_EQ(s.written, n);  // n - 4 good, 1 outside, 1 duplicate, 2 false
  EXPECT_EQ(s.matchedWritten, n - 4);
  EXPECT_DOUBLE_EQ(s.recall(), static_cast<double>(n - 4) / static_cast<double>(n));
  EXPECT_DOUBLE_EQ(s.precision(), static_cast<double>(n - 4) / static_cast<double>(n));
  // The copy, the shifted feature and the false ones carry n, which equals no planted index, so a
  // match with one of them fails here.
  for (const auto& m : s.matches) EXPECT_EQ(writtenFor[m.written], m.truth) << "planted " << m.truth;
  // Paired features were shifted by 2 ppm in either direction, so the absolute median is 2.
  EXPECT_NEAR(s.medianAbsPpm, 2.0, 1e-3);

  for (const auto& k : s.kinds) {
    SCOPED_TRACE(k.kind);
    EXPECT_GT(k.findable, 0u);
    // One weak feature was left out, and three regular ones were lost: two left out and one
    // shifted by 12 ppm. Other kinds must be matched completely.
    const std::size_t lost = k.kind == synthcommon::kKindWeak ? 1 : k.kind == synthcommon::kKindRegular ? 3 : 0;
    EXPECT_EQ(k.matched + lost, k.findable);
  }
}

}  // namespace
