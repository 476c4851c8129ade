// "Ms" run over generated acquisitions: one MS result per analysis, the in-place path of
// deisotoping, the ".features" file, analyses without precursors and the admission of a second
// analysis.
#include "ms_run_fixture.hpp"

#include <qarn/test_support/log_capture.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace pelta_ms_test {
namespace {

using qarn::test_support::countOf;

/// Position of the n-th (from 0) occurrence of `needle` in `text`; npos when there are fewer.
std::size_t nthPosition(std::string const& text, std::string const& needle, std::size_t n) {
  std::size_t pos = text.find(needle);
  for (std::size_t i = 0; i < n && pos != std::string::npos; ++i) pos = text.find(needle, pos + needle.size());
  return pos;
}

TEST(MsRun, OneAnalysisGivesOneResultWithItsFeaturesAssignmentsAndCalibration) {
  Analysis analysis(smallOptions());
  MsRun run({analysis.info});
  std::string const log = run.run();
  EXPECT_FALSE(run.top.wasAborted());
  EXPECT_TRUE(run.events.empty()) << ::testing::PrintToString(run.events);
  ASSERT_EQ(run.collector.items().size(), 1u);
  MsResult const& result = *std::get<0>(run.collector.items()[0].getData());

  std::size_t const features = result.featureTable.size();
  EXPECT_GT(features, 0u);
  for (std::size_t k = 0; k < features; ++k) {
    EXPECT_EQ(result.featureTable.getRow(k).get<qarn::algorithm::tags::ID>(), k);
  }
  // The generator picks precursors among the planted features; deisotoping assigns them.
  EXPECT_FALSE(result.precursorAssignments.empty());
  for (auto const& [precursor, ids] : result.precursorAssignments) {
    for (auto id : ids) EXPECT_LT(id, features) << "precursor " << precursor;
  }
  EXPECT_TRUE(result.calibrationResult.usedInstrumentCalibration);
  EXPECT_FALSE(result.calibrationResult.recalibrationRequested);
  EXPECT_FALSE(result.calibrationResult.calibrationStateSelector.has_value());

  // The deisotoping join feeds only "ClusterDeisotoping": the table is handed over.
  EXPECT_EQ(countOf(log, "LcmsClusterDeisotoping::processInPlace start"), 1u);
  EXPECT_EQ(countOf(log, "LcmsClusterDeisotoping::process (not InPlace) start"), 0u);
  EXPECT_TRUE(std::filesystem::exists(analysis.featuresFile()));
  EXPECT_EQ(countOf(log, "Gathering pelta results done."), 1u);
  // Every join of "Ms" completed its one tuple (inside "Calibration" the joins of the path not
  // taken keep what reached them).
  EXPECT_EQ(countOf(log, "JoinNode 'Ms.<"), 0u) << log.substr(log.find("unmatched"), 300);
}

TEST(MsRun, FeatureFileOnlyWhenEnabledAndNoPrecursorsGiveAnEmptyAssignmentMap) {
  tdfsynth::Options options = smallOptions(3);
  options.msms = tdfsynth::MsMsMode::None;
  Analysis analysis(options);
  MsRun run({analysis.info});
  run.run(false);
  EXPECT_FALSE(run.top.wasAborted());
  ASSERT_EQ(run.collector.items().size(), 1u);
  MsResult const& result = *std::get<0>(run.collector.items()[0].getData());
  EXPECT_GT(result.featureTable.size(), 0u);
  EXPECT_TRUE(result.precursorAssignments.empty());
  EXPECT_FALSE(std::filesystem::exists(analysis.featuresFile()));
}

TEST(MsRun, SecondAnalysisIsReadOnlyAfterDeisotopingOfTheFirstHasFinished) {
  Analysis first(smallOptions(5), "first");
  Analysis second(smallOptions(6), "second");
  MsRun run({first.info, second.info});
  std::string const log = run.run();
  EXPECT_FALSE(run.top.wasAborted());
  ASSERT_EQ(run.collector.items().size(), 2u);
  std::vector<std::string> names;
  for (auto const& item : run.collector.items()) {
    MsResult const& result = *std::get<0>(item.getData());
    EXPECT_GT(result.featureTable.size(), 0u);
  }
  EXPECT_TRUE(std::filesystem::exists(first.featuresFile()));
  EXPECT_TRUE(std::filesystem::exists(second.featuresFile()));
  EXPECT_EQ(countOf(log, "LcmsClusterDeisotoping::processInPlace start"), 2u);
  EXPECT_EQ(countOf(log, "LcmsClusterDeisotoping::process (not InPlace) start"), 0u);

  // The reader's trace line opens every call; deisotoping logs its end before its result leaves.
  std::string const readBegins = "begin: Node 'ReadTimsData'";
  std::string const deisotopingDone = "cluster deisotoping done. Found ";
  ASSERT_EQ(countOf(log, readBegins), 2u);
  ASSERT_EQ(countOf(log, deisotopingDone), 2u);
  EXPECT_LT(nthPosition(log, deisotopingDone, 0), nthPosition(log, readBegins, 1));
  EXPECT_LT(nthPosition(log, readBegins, 1), nthPosition(log, deisotopingDone, 1));
}

}  // namespace
}  // namespace pelta_ms_test
