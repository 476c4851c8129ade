// The LC-MS "Ms" run over generated older-format acquisitions: one MS result per acquisition
// with its features, assignments and calibration result; deisotoping in place (and read-only
// once the join before it has a second successor); the ".features" file with the mobility values
// of data without mobility; the density view of the whole map; acquisitions without precursors;
// feature finding switched off.
#include "ms_run_fixture.hpp"

#include <qarn/test_support/log_capture.hpp>
#include <qarn/test_support/sqlite_query.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace zvx3d_ms_test {
namespace {

using qarn::test_support::countOf;
using qarn::test_support::queryNumber;
using qarn::test_support::queryNumbers;
namespace tags = qarn::algorithm::tags;

TEST(LcmsMsRun, OneAcquisitionGivesOneResultWithItsFeaturesAssignmentsAndCalibration) {
  Acquisition acquisition(smallOptions());
  MsRun run({acquisition.info});
  std::string const log = run.run();
  EXPECT_FALSE(run.top.wasAborted());
  EXPECT_TRUE(run.events.empty()) << ::testing::PrintToString(run.events);
  std::vector<MsResult> const results = run.results();
  ASSERT_EQ(results.size(), 1u);
  MsResult const& result = results[0];

  std::size_t const features = result.featureTable.size();
  EXPECT_GT(features, 0u);
  for (std::size_t k = 0; k < features; ++k) EXPECT_EQ(result.featureTable.getRow(k).get<tags::ID>(), k);
  // Precursors are picked among the planted features; deisotoping assigns them.
  EXPECT_FALSE(result.precursorAssignments.empty());
  for (auto const& [precursor, ids] : result.precursorAssignments) {
    for (auto id : ids) EXPECT_LT(id, features) << "precursor " << precursor;
  }
  EXPECT_FALSE(result.calibrationResult.recalibrationRequested);
  EXPECT_FALSE(result.calibrationResult.calibrationStateSelector.has_value());
  // "ExitTimeRecorder" records the time from entry to exit once per acquisition.
  EXPECT_EQ(run.ms.getNumProcessedItems(), 1u);

  // The join before deisotoping feeds nothing else: the cluster table is handed over.
  EXPECT_EQ(countOf(log, "LcmsClusterDeisotoping::processInPlace start"), 1u);
  EXPECT_EQ(countOf(log, "LcmsClusterDeisotoping::process (not InPlace) start"), 0u);
  // Every join of "Ms" completed its one tuple (inside "Calibration" the joins of the path not
  // taken keep what reached them).
  EXPECT_EQ(countOf(log, "JoinNode 'Ms.<"), 0u);

  // The ".features" file: every feature, and the fixed mobility of data without mobility.
  std::string const file = acquisition.featuresFile().string();
  ASSERT_TRUE(std::filesystem::exists(file));
  EXPECT_EQ(queryNumber(file, "SELECT COUNT(*) FROM LcTimsMsFeature"), static_cast<double>(features));
  EXPECT_GT(queryNumber(file, "SELECT COUNT(*) FROM LcTimsMsCluster"), 0.0);
  EXPECT_EQ(queryNumbers(file, "SELECT DISTINCT Mobility, Mobility_lower, Mobility_upper FROM LcTimsMsCluster"),
            (std::vector<std::vector<double>>{{0.05, 0.0, 0.1}}));
  EXPECT_EQ(queryNumbers(file, "SELECT DISTINCT Mobility, Mobility_lower, Mobility_upper FROM LcTimsMsFeature"),
            (std::vector<std::vector<double>>{{0.05, 0.0, static_cast<double>(0.1f)}}));
  EXPECT_GT(queryNumber(file, "SELECT COUNT(*) FROM Precursor"), 0.0);
  // The density view is off by default.
  EXPECT_FALSE(std::filesystem::exists(acquisition.generated.dDirectory / qarn::zvx::kDensityViewFileName));
}

TEST(LcmsMsRun, TwoAcquisitionsInFlightTogetherKeepTheirOwnParts) {
  // Each alone first, then both in one run: the joins pair the parts of each acquisition by its
  // number, so the two results and files are those of the single runs.
  Acquisition first(smallOptions(5), "first");
  Acquisition second(smallOptions(6), "second");
  second.info.numberMsmsSpectra = 0;  // "PrecursorInfoSource" lists nothing for the second one
  std::vector<std::size_t> alone;
  for (Acquisition const* a : {&first, &second}) {
    MsRun run({a->info});
    run.run();
    ASSERT_EQ(run.results().size(), 1u);
    alone.push_back(run.results()[0].featureTable.size());
    std::filesystem::remove(a->featuresFile());
  }
  ASSERT_NE(alone[0], alone[1]) << "the two acquisitions should differ";

  MsRun run({first.info, second.info});
  std::string const log = run.run();
  EXPECT_FALSE(run.top.wasAborted());
  std::vector<MsResult> const results = run.results();
  ASSERT_EQ(results.size(), 2u);
  for (MsResult const& result : results) {
    std::size_t const features = result.featureTable.size();
    bool const isFirst = features == alone[0];
    EXPECT_TRUE(isFirst || features == alone[1]) << features;
    EXPECT_EQ(result.precursorAssignments.empty(), !isFirst);
  }
  EXPECT_NE(results[0].featureTable.size(), results[1].featureTable.size());
  EXPECT_EQ(queryNumber(first.featuresFile().string(), "SELECT COUNT(*) FROM LcTimsMsFeature"), static_cast<double>(alone[0]));
  EXPECT_EQ(queryNumber(second.featuresFile().string(), "SELECT COUNT(*) FROM LcTimsMsFeature"), static_cast<double>(alone[1]));
  EXPECT_EQ(countOf(log, "LcmsClusterDeisotoping::processInPlace start"), 2u);
  EXPECT_EQ(countOf(log, "JoinNode 'Ms.<"), 0u);
  EXPECT_EQ(run.ms.getNumProcessedItems(), 2u);
}

TEST(LcmsMsRun, NoPrecursorsGiveAnEmptyAssignmentMapAndTheFileOnlyWhenEnabled) {
  qdxsynth::Options options = smallOptions(3);
  options.msmsPerCycle = 0;
  Acquisition acquisition(options);
  MsRun run({acquisition.info});
  run.run(false);
  EXPECT_FALSE(run.top.wasAborted());
  ASSERT_EQ(run.results().size(), 1u);
  EXPECT_GT(run.results()[0].featureTable.size(), 0u);
  EXPECT_TRUE(run.results()[0].precursorAssignments.empty());
  EXPECT_FALSE(std::filesystem::exists(acquisition.featuresFile()));
}

TEST(LcmsMsRun, FeatureFindingSwitchedOffGivesAResultWithoutFeatures) {
  // The top-level workflow sets both retention-time bounds to 0 when feature finding is off.
  Acquisition acquisition(smallOptions(4));
  MsRun run({acquisition.info});
  std::string const log = run.run(true, [](qarn::mavo::ParameterSet& p) {
    p.setParameterValue("Ms.MakeSubsetRanges.rtLower", 0.0);
    p.setParameterValue("Ms.MakeSubsetRanges.rtUpper", 0.0);
  });
  EXPECT_FALSE(run.top.wasAborted());
  ASSERT_EQ(run.results().size(), 1u);
  EXPECT_EQ(run.results()[0].featureTable.size(), 0u);
  EXPECT_TRUE(run.results()[0].precursorAssignments.empty());
  EXPECT_EQ(countOf(log, "Input cluster list for lcms cluster deisotoping is empty."), 1u);
  EXPECT_EQ(queryNumber(acquisition.featuresFile().string(), "SELECT COUNT(*) FROM LcTimsMsFeature"), 0.0);
}

TEST(LcmsMsRun, DensityViewHoldsTheWholeMapAsTheCalibrationEmitsIt) {
  // The subset keeps no spectrum; the density view still holds every MS1 line spectrum of the
  // map.
  Acquisition acquisition(smallOptions(6));
  MsRun run({acquisition.info});
  run.run(false, [](qarn::mavo::ParameterSet& p) {
    p.setParameterValue("Ms.DensityViewOutput.enable", true);
    p.setParameterValue("Ms.MakeSubsetRanges.rtLower", 1e9);
  });
  EXPECT_FALSE(run.top.wasAborted());
  ASSERT_EQ(run.results().size(), 1u);
  EXPECT_EQ(run.results()[0].featureTable.size(), 0u);
  std::filesystem::path const file = acquisition.generated.dDirectory / qarn::zvx::kDensityViewFileName;
  ASSERT_TRUE(std::filesystem::exists(file));
  std::ifstream in(file, std::ios::binary);
  std::int32_t version = 0;
  std::uint32_t spectra = 0;
  in.read(reinterpret_cast<char*>(&version), sizeof version);
  in.read(reinterpret_cast<char*>(&spectra), sizeof spectra);
  EXPECT_EQ(version, 3);
  EXPECT_EQ(spectra, acquisition.info.numberMsSpectra);
  // 57 + 36 S + 10 N bytes for S spectra of N peaks in all.
  std::uintmax_t const size = std::filesystem::file_size(file);
  ASSERT_GT(size, 57u + 36u * spectra);
  EXPECT_EQ((size - 57u - 36u * spectra) % 10u, 0u);
}

TEST(LcmsMsRun, SecondSuccessorOfTheDeisotopingJoinMakesDeisotopingReadOnly) {
  Acquisition acquisition(smallOptions(2));
  MsRun run({acquisition.info});
  using Joined = boost::mpl::vector<n::ClusterTable, std::vector<qarn::algorithm::PrecursorInfo>>;
  auto& join = dynamic_cast<n::DeisotopingJoin&>(run.ms.getChildByName("<qarn::mavo::Node#5>"));
  auto& extra = qarn::mavo::addNewChild<qarn::test_support::Collector<Joined>>(run.top, "Extra");
  qarn::mavo::ports_details::makeEdge<0, 0>(&join, &extra);
  std::string const log = run.run(false);
  EXPECT_FALSE(run.top.wasAborted());
  ASSERT_EQ(run.results().size(), 1u);
  EXPECT_GT(run.results()[0].featureTable.size(), 0u);
  EXPECT_EQ(countOf(log, "LcmsClusterDeisotoping::process (not InPlace) start"), 1u);
  EXPECT_EQ(countOf(log, "LcmsClusterDeisotoping::processInPlace start"), 0u);
  // The second consumer sees the cluster table untouched.
  ASSERT_EQ(extra.items().size(), 1u);
  EXPECT_GT(std::get<0>(extra.items()[0].getData())->size(), 0u);
}

}  // namespace
}  // namespace zvx3d_ms_test
