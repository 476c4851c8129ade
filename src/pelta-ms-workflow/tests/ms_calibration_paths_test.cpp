// The two paths of "Calibration" inside "Ms": without recalibration the frame reader gets an
// empty scan-metadata map and the calibrant reader sees nothing; with planted calibrants and
// their reference list the analysis is recalibrated, one new calibration state is written and
// the result carries it. Every analysis gives exactly one result.
#include "ms_run_fixture.hpp"

#include <calibration-reader/calibration_state_selector.hpp>
#include <mavo-calibration-workflows/calibration_result.hpp>
#include <sqlite/cppsqlite3.hpp>

#include <gtest/gtest.h>
#include <oneapi/tbb/flow_graph.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace pelta_ms_test {
namespace {

namespace n = qarn::zvx::pelta::ms_nodes;
using ScanMetadataItem = qarn::mavo::ItemOf<n::ScanMetadata>;

/// Records the sizes of the scan-metadata maps that leave "CalibrationResultNode" for the
/// reader join (a plain flow-graph edge: the graph's own bookkeeping is not changed).
struct MetadataProbe {
  explicit MetadataProbe(MsRun& run)
      : node(run.top.get_tbb_flow_graph(), tbb::flow::unlimited, [this](ScanMetadataItem const& item) {
          std::lock_guard<std::mutex> lock(mutex);
          sizes.push_back(std::get<0>(item.getData())->size());
        }) {
    auto& split = dynamic_cast<n::CalibrationResultSplit&>(run.ms.getChildByName("CalibrationResultNode"));
    tbb::flow::make_edge(*split.outputPort<1>().sender, node);
  }
  std::mutex mutex;
  std::vector<std::size_t> sizes;
  tbb::flow::function_node<ScanMetadataItem> node;
};

qarn::mavo::Node& calibrationChild(MsRun& run, char const* name) {
  return dynamic_cast<qarn::mavo::Workflow&>(run.ms.getChildByName("Calibration")).getChildByName(name);
}

TEST(MsCalibration, WithoutRecalibrationTheMapIsEmptyAndNoCalibrantIsRead) {
  Analysis analysis(smallOptions(11));
  MsRun run({analysis.info});
  MetadataProbe probe(run);
  run.run();
  EXPECT_FALSE(run.top.wasAborted());
  ASSERT_EQ(run.collector.items().size(), 1u);
  EXPECT_EQ(probe.sizes, std::vector<std::size_t>{0});
  EXPECT_EQ(calibrationChild(run, "ReadTimsCalibrants").getNumProcessedItems(), 0u);
  EXPECT_EQ(calibrationChild(run, "NoRecalibrationResult").getNumProcessedItems(), 1u);
  qarn::mavo_calibration::CalibrationResult const& result = std::get<0>(run.collector.items()[0].getData())->calibrationResult;
  EXPECT_FALSE(result.recalibrationRequested);
  EXPECT_TRUE(result.usedInstrumentCalibration);
  EXPECT_FALSE(std::filesystem::exists(analysis.generated.dDirectory / "calibration.sqlite"));
}

/// A calibration segment of planted calibrants that the acquisition's own calibration reads
/// 20 ppm high, then the main segment with features and QUELF MS/MS.
tdfsynth::Options calibrantOptions() {
  tdfsynth::Options o = smallOptions(12);
  o.scans = 120;
  o.calibrationSegment = true;
  o.calibrationFrames = 6;
  o.calibrantIntensity = 4000.0;
  o.mzShiftPpm = 20.0;
  o.temperatureDrift = 0.0;
  return o;
}

TEST(MsCalibration, PlantedCalibrantsAreRecalibratedIntoOneNewStateThatTheResultCarries) {
  Analysis analysis(calibrantOptions());
  std::vector<double> references;
  for (auto const& c : analysis.generated.truth.calibrants) references.push_back(c.mz);
  ASSERT_FALSE(references.empty());

  MsRun run({analysis.info});
  MetadataProbe probe(run);
  run.run(true, [&](qarn::mavo::ParameterSet& p) {
    using Lists = std::vector<std::vector<double>>;
    p.setParameterValue("Ms.Calibration.DecideCalibrationPath.enableRecalibration", true);
    p.setParameterValue("Ms.Calibration.ReadTimsCalibrants.referenceMassLists", Lists{references});
    p.setParameterValue("Ms.Calibration.ReadTimsCalibrants.rawMassTolerance", 0.2);
    p.setParameterValue("Ms.Calibration.ReadTimsCalibrants.rawMassToleranceUnit", std::string("Da"));
    p.setParameterValue("Ms.Calibration.ReadTimsCalibrants.resolution", 15000.0);
    p.setParameterValue("Ms.Calibration.ReadTimsCalibrants.enableMobilityCalibration", false);
    p.setParameterValue("Ms.Calibration.MassRecalibration.Calibration.refMZ", Lists{references});
    p.setParameterValue("Ms.Calibration.MassRecalibration.Calibration.rawMassTolerance", 50.0);
    p.setParameterValue("Ms.Calibration.MassRecalibration.Calibration.rawMassToleranceUnit", std::string("ppm"));
    p.setParameterValue("Ms.Calibration.MassRecalibration.Calibration.intensityThreshold", 100.0);
    p.setParameterValue("Ms.Calibration.MassRecalibration.LockMassSwitch.enable", false);
  });
  EXPECT_FALSE(run.top.wasAborted()) << ::testing::PrintToString(run.events);
  ASSERT_EQ(run.collector.items().size(), 1u);
  auto const& result = *std::get<0>(run.collector.items()[0].getData());
  EXPECT_TRUE(result.calibrationResult.recalibrationRequested);
  EXPECT_FALSE(result.calibrationResult.usedInstrumentCalibration);
  ASSERT_TRUE(result.calibrationResult.lcmsDiagnostics);
  EXPECT_TRUE(result.calibrationResult.lcmsDiagnostics->calibrationCharacteristics.successfulCalibration);
  EXPECT_GT(result.featureTable.size(), 0u);
  EXPECT_EQ(calibrationChild(run, "ReadTimsCalibrants").getNumProcessedItems(), 1u);
  EXPECT_EQ(calibrationChild(run, "NoRecalibrationResult").getNumProcessedItems(), 0u);

  // One new state; the result's selector names it, and the frames were read with its map.
  std::filesystem::path const calibrationFile = analysis.generated.dDirectory / "calibration.sqlite";
  ASSERT_TRUE(std::filesystem::exists(calibrationFile));
  CppSQLite3DB db;
  db.open(calibrationFile.string(), CppSQLite3DB::OpenMode::ReadOnly);
  EXPECT_EQ(db.execScalar("SELECT COUNT(*) FROM CalibrationState"), 1);
  ASSERT_TRUE(result.calibrationResult.calibrationStateSelector);
  EXPECT_EQ(result.calibrationResult.calibrationStateSelector->getUUID(db),
            std::string(db.execQuery("SELECT Key FROM CalibrationState").getStringField(0)));
  ASSERT_EQ(probe.sizes.size(), 1u);
  EXPECT_GT(probe.sizes[0], 0u);
  EXPECT_TRUE(std::filesystem::exists(analysis.featuresFile()));
}

}  // namespace
}  // namespace pelta_ms_test
