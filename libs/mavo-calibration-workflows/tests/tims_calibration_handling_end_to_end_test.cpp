// The ion-mobility calibration sub-workflow with its real calibrant reader, end to end over a
// generated acquisition whose own calibration reads m/z 20 ppm and 1/K0 1 % high: the new state in
// the acquisition's calibration file, the description selecting it, the frame metadata map with
// the recalibrated transformations, and the keep path that reads nothing.
#include <mavo-calibration-workflows/tims_calibration_handling_workflow.hpp>

#include "flow_harness.hpp"
#include "tims_calibrant_store.hpp"
#include "write_calibration_support.hpp"

#include <calibration-reader/calibration_state_selector.hpp>
#include <sqlite/cppsqlite3.hpp>
#include <qarn/test_support/log_capture.hpp>

#include <boost/filesystem/operations.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace qarn::mavo_calibration::test {
namespace {

using namespace qarn::mavo_calibration::reader_test;

using qarn::io::mavo::CalibrationMetaDataList;
using qarn::io::mavo::ScanMetaData;
using Workflow = tims::TimsCalibrationHandlingWorkflow<ReadTimsCalibrants>;
using InL = boost::mpl::vector<MsInputInfo>;
using OutL = boost::mpl::vector<MsInputInfo, CalibrationResult, CalibrationMetaDataList>;
using DoubleLists = std::vector<std::vector<double>>;

/// The description an input source makes of the generated acquisition.
MsInputInfo describe(CalibrantStore const& store) {
  MsInputInfo info = store.info();
  info.analysisName = "run.d";
  info.dataFormat = qarn::io::DataFormat::tdf;
  info.polarity = "positive";
  info.numberMsSpectra = store.times().size();
  info.numberMsmsSpectra = 0;
  return info;
}

/// Top -> Source -> "Calibration" -> Out, configured for the store's calibrants.
struct EndToEnd {
  EndToEnd(CalibrantStore const& store, MsInputInfo const& info) {
    std::vector<ItemOf<InL>> items;
    items.emplace_back(std::make_tuple(std::make_shared<MsInputInfo>(info)));
    auto& source = addNewChild<ItemSource<InL>>(top, "Source", std::move(items));
    workflow = &addNewChild<Workflow>(top, "Calibration");
    out = &addNewChild<Collector<OutL>>(top, "Out");
    ports_details::makeEdge<0, 0>(&source, workflow);
    ports_details::makeEdge<0, 0>(workflow, out);

    ParameterSet p = top.getParameterDefinition();
    ReaderSettings s;
    s.references = {store.calibrantMz()};
    s.mobility = true;
    s.mobilityMz = store.calibrantMz();
    s.mobilityCcs = store.calibrantCcs();
    s.charges = {1};
    ParameterSet const reader = readerParameters(s);
    for (std::string const& key : reader.getKeys()) {
      p.setParameterValue("Calibration.ReadTimsCalibrants." + key, reader.getParameterValueAny(key));
    }
    p.setParameterValue("Calibration.MassRecalibration.Calibration.refMZ", DoubleLists{store.calibrantMz()});
    p.setParameterValue("Calibration.MassRecalibration.Calibration.rawMassTolerance", 50.0);
    p.setParameterValue("Calibration.MassRecalibration.Calibration.rawMassToleranceUnit", std::string("ppm"));
    // The generated calibrants are weaker than the default threshold expects.
    p.setParameterValue("Calibration.MassRecalibration.Calibration.intensityThreshold", 100.0);
    p.setParameterValue("Calibration.MassRecalibration.LockMassSwitch.enable", false);
    p.setParameterValue("Calibration.MassRecalibration.LockMassCalibration.mz", 622.02896);
    p.setParameterValue("Calibration.WriteCalibration.referenceMobilityCCSList", store.calibrantCcs());
    parameters = std::make_unique<ParameterSet>(p);
  }

  std::vector<std::string> run() {
    top.setParameters(*parameters);
    return runAndDrain(top);
  }

  TopLevelWorkflow top{"Top"};
  Workflow* workflow = nullptr;
  Collector<OutL>* out = nullptr;
  std::unique_ptr<ParameterSet> parameters;
};

TEST(TimsCalibrationHandlingEndToEnd, RecalibratesStoresAndSelectsTheNewState) {
  CalibrantStore const store;
  auto const before = store.contents();
  EndToEnd run(store, describe(store));
  std::vector<std::string> events;
  std::string const log = qarn::test_support::capturedLog([&] { events = run.run(); });
  EXPECT_FALSE(run.top.wasAborted());
  for (std::string const& e : events) EXPECT_EQ(e.find("ReadTimsCalibrants"), std::string::npos) << e;
  auto const items = run.out->items();
  ASSERT_EQ(items.size(), 1u);
  auto const& [info, result, metadata] = items[0].getData();

  // The acquisition's own files are as they were; the new state is in its calibration file, marked
  // as pending until the run that wrote it is concluded.
  std::string const directory = boost::filesystem::path(store.file()).parent_path().string();
  SqlFile file(directory + "/calibration.sqlite");
  ASSERT_EQ(file.count("CalibrationState"), 1);
  std::string const key = file.value("SELECT Key FROM CalibrationState");
  auto after = store.contents();
  after.erase("calibration.sqlite");
  after.erase("calibration.sqlite-wal");
  after.erase("calibration.sqlite-shm");
  EXPECT_EQ(after.erase("calibration.sqlite." + key + ".pending"), 1u);
  EXPECT_EQ(after, before);
  ASSERT_TRUE(info->calibrationStateSelector);
  EXPECT_EQ(info->calibrationStateSelector->stateKey(), key);
  EXPECT_EQ(result->calibrationStateSelector->stateKey(), key);
  {
    // A reader of the calibration file resolves the description's selector to the new state.
    CppSQLite3DB db;
    db.open(directory + "/calibration.sqlite", CppSQLite3DB::OpenMode::ReadOnly);
    EXPECT_EQ(info->calibrationStateSelector->getUUID(db), key);
  }
  EXPECT_TRUE(result->recalibrationRequested);
  EXPECT_FALSE(result->usedInstrumentCalibration);
  ASSERT_TRUE(result->lcmsDiagnostics);
  EXPECT_TRUE(result->lcmsDiagnostics->calibrationCharacteristics.successfulCalibration);
  ASSERT_TRUE(result->mobilityCharacteristics);
  EXPECT_TRUE(result->mobilityCharacteristics->successfulCalibration) << result->mobilityCharacteristics->toString();

  // One record per MS1 frame, each with its frame's new m/z transformation and the recalibrated
  // mobility transformation; every frame of the acquisition has both in the stored state.
  std::size_t const frames = store.times().size();
  ASSERT_EQ(metadata->size(), frames);
  EXPECT_EQ(file.count("FrameMzCalibrationMapping"), static_cast<long long>(frames));
  EXPECT_EQ(file.count("TimsCalibrationMapping"), static_cast<long long>(frames));
  EXPECT_NE(file.value("SELECT Value FROM CalibrationInfo WHERE KeyName='ReferencePeakMobilities'"), "blob:");
  for (auto const& [id, record] : *metadata) {
    EXPECT_EQ(record.scanId, id);
    ASSERT_TRUE(record.mzTrafo);
    ASSERT_TRUE(record.mobTrafo);
    EXPECT_EQ(record.mobTrafo, metadata->begin()->second.mobTrafo);
  }
  // The new m/z transformation reads the calibrants where they are, not 20 ppm high.
  auto const& c = result->lcmsDiagnostics->calibrationCharacteristics;
  ASSERT_FALSE(c.newPeakMz.empty());
  for (std::size_t i = 0; i < c.newPeakMz.size(); ++i) {
    EXPECT_NEAR((c.oldPeakMz[i] - c.refPeakMz[i]) / c.refPeakMz[i] * 1e6, 20.0, 3.0) << i;
    EXPECT_NEAR((c.newPeakMz[i] - c.refPeakMz[i]) / c.refPeakMz[i] * 1e6, 0.0, 3.0) << i;
  }
}

TEST(TimsCalibrationHandlingEndToEnd, DataReadWithAStoredStateKeepsItAndReadsNothing) {
  CalibrantStore const store;
  MsInputInfo info = describe(store);
  info.calibrationStateSelector = qarn::io::calibration::CalibrationStateSelector::useByUUID("0a-1b");
  EndToEnd run(store, info);
  std::vector<std::string> events;
  qarn::test_support::capturedLog([&] { events = run.run(); });
  EXPECT_TRUE(events.empty());
  auto const items = run.out->items();
  ASSERT_EQ(items.size(), 1u);
  auto const& [out, result, metadata] = items[0].getData();
  EXPECT_EQ(out->calibrationStateSelector->stateKey(), "0a-1b");
  EXPECT_TRUE(result->usedExistingCalibrationState);
  EXPECT_TRUE(metadata->empty());
  EXPECT_EQ(run.workflow->getChildByName("ReadTimsCalibrants").getNumProcessedItems(), 0u);
  EXPECT_FALSE(boost::filesystem::exists(boost::filesystem::path(store.file()).parent_path() / "calibration.sqlite"));
}

}  // namespace
}  // namespace qarn::mavo_calibration::test
