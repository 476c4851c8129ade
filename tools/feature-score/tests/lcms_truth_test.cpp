/*
 * Scores written features against a generated acquisition whose truth carries no mobility. The
 * tests each build their own LcmsGenerated, so they share no state, and turn planted features into
 * written ones with the helpers in score_test. The first two hand those lists straight to the
 * scoring functions. The last one writes a feature file and goes through runScorer, so it also
 * covers reading both files, the exit status and the report text.
 */
#include "score_fixture.hpp"

#include <featurescore/feature_matcher.hpp>
#include <featurescore/scorer.hpp>

#include <qdxsynth/generator.hpp>

#include <gtest/gtest.h>

#include <sstream>

namespace {

using featurescore::ScoreOptions;
using featurescore::WrittenFeature;

/// An LC-MS acquisition of the older format: its truth has no mobility (1/K0 and its sigma 0).
struct LcmsGenerated {
  qarn::test_support::TempDir dir{"feature-score-lcms"};
  qdxsynth::GenerationResult result;
  LcmsGenerated() {
    qdxsynth::Options o;
    o.threads = 1;
    o.calibrants = qdxsynth::CalibrantMode::Throughout;
    result = qdxsynth::generate(o, std::filesystem::path(dir.path().string()) / "lcms.d");
  }
};

TEST(FeatureScoreLcms, MobilityIsLeftOutOfTheMatchWhenTheTruthHasNone) {
  const LcmsGenerated g;
  const synthcommon::Truth& truth = g.result.truth;
  ASSERT_FALSE(truth.features.empty());
  std::vector<WrittenFeature> written;
  for (std::size_t i = 0; i < truth.features.size(); ++i) {
    WrittenFeature w = score_test::at(truth.features[i]);
    // The true value and its sigma are both 0, so 3.7 lies outside any multiple of sigma. The odd
    // entries can match only if mobility is skipped altogether.
    w.mobility = i % 2 == 0 ? 0.0 : 3.7;  // whatever a 3D run writes there
    written.push_back(w);
  }
  ScoreOptions options;
  options.minObservedIntensity = 0.0;
  const auto s = featurescore::scoreFeatures(truth, written, options);
  EXPECT_EQ(s.matchedWritten, truth.features.size());
  EXPECT_DOUBLE_EQ(s.recall(), 1.0);
  EXPECT_DOUBLE_EQ(s.precision(), 1.0);
  EXPECT_EQ(s.mobilityMatches, 0u);
  EXPECT_EQ(s.medianAbsMobility, 0.0);

  // m/z, RT and charge still bound the match.
  const synthcommon::FeatureTruth& f = truth.features.front();
  // These shifts and the passing ones below bracket the default limits: m/z between 4.0 and 5.5
  // ppm, RT between 2.5 and 3.2 sigmas. Changing a default beyond its bracket breaks this test.
  EXPECT_FALSE(featurescore::withinTolerance(f, score_test::shifted(f, 5.5, 0.0, 0.0), options.tolerances));
  EXPECT_FALSE(featurescore::withinTolerance(f, score_test::shifted(f, 0.0, 3.2, 0.0), options.tolerances));
  WrittenFeature other = score_test::at(f);
  other.charge = f.charge + 1;
  EXPECT_FALSE(featurescore::withinTolerance(f, other, options.tolerances));
  // Both shifts at once still pass, so m/z and RT are held to separate limits and not to one
  // combined distance.
  EXPECT_TRUE(featurescore::withinTolerance(f, score_test::shifted(f, 4.0, 2.5, 1000.0), options.tolerances));
}

TEST(FeatureScoreLcms, CalibrantsThroughoutTheRunStayOutOfPrecision) {
  const LcmsGenerated g;
  const synthcommon::Truth& truth = g.result.truth;
  ASSERT_FALSE(truth.calibrants.empty());
  std::vector<WrittenFeature> written = {score_test::at(truth.features.front())};
  WrittenFeature calibrant;
  // The calibrant is written at its stored m/z and at a time from the middle of the run, which
  // relies on the Throughout mode set in LcmsGenerated.
  calibrant.mz = truth.calibrants.front().storedMz;
  calibrant.rt = truth.frames[truth.frames.size() / 2].time;
  calibrant.charge = 1;
  written.push_back(calibrant);
  const auto s = featurescore::scoreFeatures(truth, written, ScoreOptions{});
  EXPECT_EQ(s.calibrantWritten, 1u);
  // One of the two written features is a calibrant. Counting it as a false one would give 1/2
  // instead of 1.
  EXPECT_DOUBLE_EQ(s.precision(), 1.0);
}

TEST(FeatureScoreLcms, ProgramScoresAFeatureFileAgainstAnLcmsTruth) {
  const LcmsGenerated g;
  std::vector<WrittenFeature> written;
  for (const auto& f : g.result.truth.features) written.push_back(score_test::at(f));
  const std::string features = g.dir.file("lcms.features");
  score_test::writeFeatureFile(features, written, "/data/lcms.d");
  std::ostringstream out, err;
  // No recall or precision floor is passed, so status 0 also means that the scores clear the
  // default floors.
  const int status = featurescore::runScorer(
      {"--features", features, "--truth", g.result.truthFile.string(), "--min-observed", "0"}, out, err);
  EXPECT_EQ(status, 0) << err.str();
  EXPECT_NE(out.str().find("no 1/K0 (truth without mobility)"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("recall    1.0000"), std::string::npos) << out.str();
}

}  // namespace
