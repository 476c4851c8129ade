// Recalibration from inside the LC-MS "Ms": on generated acquisitions whose stored calibration
// reads every m/z a planted shift too high, with calibrant ions in a calibration segment or
// throughout the run, the features of the ".features" file miss the planted m/z by the shift
// without recalibration and by about the noise with it; the MS result names the new calibration
// state. Time-of-flight (both calibration generations, plain and temperature-compensated, with a
// temperature swing over the run) and FTMS acquisitions.
#include "ms_run_fixture.hpp"

#include <featurescore/feature_matcher.hpp>
#include <featurescore/written_features.hpp>
#include <qarn/test_support/sqlite_query.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace zvx3d_ms_test {
namespace {

constexpr double kShiftPpm = 12.0;

std::string infoValue(synthcommon::Truth const& truth, std::string const& key) {
  for (auto const& [k, v] : truth.info) {
    if (k == key) return v;
  }
  ADD_FAILURE() << "no " << key << " in the truth";
  return "0";
}

struct Scored {
  featurescore::FeatureScore score;
  MsResult result;
  std::vector<std::string> events;
};

/// The recalibration settings of "Ms" for the acquisition's calibrants: the calibration segment's
/// window, or (segment-free) every calibrant looked for over the span of the spectra that carry
/// calibrants.
void recalibrationSettings(qarn::mavo::ParameterSet& p, Acquisition const& acquisition, bool recalibrate, bool segmentFree,
                           bool fourierTransform) {
  std::vector<double> references;
  for (synthcommon::CalibrantTruth const& c : acquisition.generated.truth.calibrants) references.push_back(c.mz);
  double const begin = std::stod(infoValue(acquisition.generated.truth, "calibrant-rt-begin"));
  double const end = std::stod(infoValue(acquisition.generated.truth, "calibrant-rt-end"));
  std::string const c = "Ms.Calibration.MassRecalibration.Calibration.";
  p.setParameterValue("Ms.Calibration.DecideCalibrationPath.enableRecalibration", recalibrate);
  p.setParameterValue(c + "refMZ", std::vector<std::vector<double>>{references});
  p.setParameterValue(c + "rawMassTolerance", 0.05);
  p.setParameterValue(c + "segmentFreeCalibration", segmentFree);
  // The default models are time-of-flight models only; FTMS data is calibrated quadratically.
  if (fourierTransform) p.setParameterValue(c + "calibrationModels", std::vector<std::string>{"Quadratic"});
  if (segmentFree) {
    using FloatLists = std::vector<std::vector<float>>;
    p.setParameterValue(c + "segmentFreeLowerRtBoundaries",
                        FloatLists{std::vector<float>(references.size(), static_cast<float>(begin))});
    p.setParameterValue(c + "segmentFreeUpperRtBoundaries",
                        FloatLists{std::vector<float>(references.size(), static_cast<float>(end))});
  } else {
    p.setParameterValue(c + "retentionTimeInSecondsStart", begin);
    p.setParameterValue(c + "retentionTimeInSecondsEnd", end);
  }
}

/// The features of the acquisition's ".features" file against its truth, with an m/z tolerance
/// wide enough for the shifted features.
featurescore::FeatureScore scoreOf(Acquisition const& acquisition) {
  featurescore::ScoreOptions options;
  options.tolerances.ppm = 3.0 * kShiftPpm;
  return featurescore::scoreFeatures(acquisition.generated.truth,
                                     featurescore::readWrittenFeatures(acquisition.featuresFile()).features, options);
}

/// Runs "Ms" with or without recalibration against the acquisition's calibrants and scores its
/// ".features" file.
Scored runAndScore(Acquisition const& acquisition, bool recalibrate, bool segmentFree, bool fourierTransform) {
  MsRun run({acquisition.info});
  run.run(true, [&](qarn::mavo::ParameterSet& p) {
    recalibrationSettings(p, acquisition, recalibrate, segmentFree, fourierTransform);
  });
  EXPECT_FALSE(run.top.wasAborted()) << ::testing::PrintToString(run.events);
  Scored scored;
  scored.events = run.events;
  if (run.results().size() != 1) {
    ADD_FAILURE() << "no MS result";
    return scored;
  }
  scored.result = run.results()[0];
  scored.score = scoreOf(acquisition);
  return scored;
}

qdxsynth::Options plantedOptions(std::uint64_t seed) {
  qdxsynth::Options options = smallOptions(seed);
  options.spectra = 160;
  options.features = 20;
  options.mzShiftPpm = kShiftPpm;
  // A temperature swing of 1 degree over the run: a fit at the wrong temperatures shows.
  options.temperatureDrift = 1.0;
  return options;
}

TEST(LcmsMsPlantedCalibrants, RecalibrationTakesTheFeaturesFromThePlantedShiftToAboutTheNoise) {
  struct Case {
    char const* name;
    std::uint16_t family;
    int tofGeneration;
    bool temperatureCompensation;
    qdxsynth::CalibrantMode calibrants;
  };
  using qdxsynth::CalibrantMode;
  std::vector<Case> const cases = {
      {"TOF1 temperature-compensated, segment", 9, 1, true, CalibrantMode::Segment},
      {"TOF1 plain, segment", 9, 1, false, CalibrantMode::Segment},
      {"TOF2 temperature-compensated, segment-free", 9, 2, true, CalibrantMode::Throughout},
      {"TOF1 plain, segment-free", 9, 1, false, CalibrantMode::Throughout},
      {"TOF2 temperature-compensated, segment", 9, 2, true, CalibrantMode::Segment},
      {"TOF1 temperature-compensated, segment-free", 9, 1, true, CalibrantMode::Throughout},
      {"FTMS, segment", 512, 1, false, CalibrantMode::Segment},
      {"FTMS, segment-free", 512, 1, false, CalibrantMode::Throughout},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    qdxsynth::Options options = plantedOptions(21);
    options.instrumentFamily = c.family;
    options.tofGeneration = c.tofGeneration;
    options.temperatureCompensation = c.temperatureCompensation;
    options.calibrants = c.calibrants;
    Acquisition acquisition(options);
    ASSERT_FALSE(acquisition.generated.truth.calibrants.empty());

    bool const segmentFree = c.calibrants == CalibrantMode::Throughout;
    bool const fourierTransform = options.fourierTransform();
    Scored const before = runAndScore(acquisition, false, segmentFree, fourierTransform);
    ASSERT_GE(before.score.matches.size(), 10u);
    EXPECT_NEAR(before.score.medianAbsPpm, kShiftPpm, 0.5);
    EXPECT_FALSE(before.result.calibrationResult.recalibrationRequested);

    std::filesystem::remove(acquisition.featuresFile());
    Scored const after = runAndScore(acquisition, true, segmentFree, fourierTransform);
    EXPECT_TRUE(after.result.calibrationResult.recalibrationRequested);
    EXPECT_FALSE(after.result.calibrationResult.usedInstrumentCalibration);
    EXPECT_TRUE(after.result.calibrationResult.calibrationStateSelector.has_value());
    ASSERT_GE(after.score.matches.size(), before.score.matches.size() - 2);
    // About the noise of the planted peaks (a few hundredths of a ppm here).
    EXPECT_LT(after.score.medianAbsPpm, 0.25) << "before: " << before.score.medianAbsPpm;
    for (std::string const& event : after.events) {
      EXPECT_EQ(event.find("NotPossibleForNumericalReasons"), std::string::npos) << event;
      EXPECT_EQ(event.find("NotEnoughCalibrants"), std::string::npos) << event;
    }
  }
}

// The calibration handling's joins inside "Ms" keep two acquisitions apart on the recalibration
// path: each gets a new state of its own in its own calibration database, and its features are
// written from its own recalibrated map.
TEST(LcmsMsPlantedCalibrants, TwoAcquisitionsRecalibratedTogetherKeepTheirOwnStatesAndMaps) {
  qdxsynth::Options options = plantedOptions(31);
  options.calibrants = qdxsynth::CalibrantMode::Segment;
  Acquisition first(options, "first");
  // Another run of the same layout (calibration segment, calibrants): the settings fit both.
  options.seed = 32;
  options.features = 12;
  Acquisition second(options, "second");
  std::vector<Acquisition const*> const acquisitions = {&first, &second};
  MsRun run({first.info, second.info});
  run.run(true, [&first](qarn::mavo::ParameterSet& p) { recalibrationSettings(p, first, true, false, false); });
  EXPECT_FALSE(run.top.wasAborted()) << ::testing::PrintToString(run.events);
  ASSERT_EQ(run.results().size(), 2u);
  std::set<std::string> resultKeys;
  for (MsResult const& result : run.results()) {
    EXPECT_TRUE(result.calibrationResult.recalibrationRequested);
    ASSERT_TRUE(result.calibrationResult.calibrationStateSelector.has_value());
    ASSERT_TRUE(result.calibrationResult.calibrationStateSelector->stateKey().has_value());
    resultKeys.insert(*result.calibrationResult.calibrationStateSelector->stateKey());
  }
  std::set<std::string> fileKeys;
  for (Acquisition const* a : acquisitions) {
    std::string const database = (a->generated.dDirectory / "calibration.sqlite").string();
    EXPECT_EQ(qarn::test_support::queryNumber(database, "SELECT COUNT(*) FROM CalibrationState"), 1.0) << database;
    fileKeys.insert(qarn::test_support::queryText(database, "SELECT Key FROM CalibrationState"));
    featurescore::FeatureScore const score = scoreOf(*a);
    EXPECT_GE(score.matches.size(), 10u) << a->info.analysisName;
    EXPECT_LT(score.medianAbsPpm, 0.25) << a->info.analysisName;
  }
  EXPECT_EQ(resultKeys.size(), 2u);
  EXPECT_EQ(resultKeys, fileKeys);
}

}  // namespace
}  // namespace zvx3d_ms_test
