#pragma once

// A calibration handling sub-workflow named "Calibration" between a source of prepared items and
// a collector (Top -> Source -> "Calibration" -> Out), run with the reference masses of
// lcms_run_fixture.hpp; shared by the LC-MS and the ion-mobility handling tests.

#include "flow_harness.hpp"
#include "lcms_run_fixture.hpp"

#include <ioutils/ms_input_info.hpp>
#include <qarn/test_support/log_capture.hpp>
#include <qarn/test_support/temp_dir.hpp>

#include <boost/filesystem/operations.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace qarn::mavo_calibration::test {

template <class WorkflowT, class InL, class OutL>
struct HandlingHarness {
  using DoubleLists = std::vector<std::vector<double>>;

  /// Adds the source with `items`, the workflow and the collector, and connects them.
  void wire(std::vector<ItemOf<InL>> items) {
    auto& source = addNewChild<ItemSource<InL>>(top, "Source", std::move(items));
    workflow = &addNewChild<WorkflowT>(top, "Calibration");
    out = &addNewChild<Collector<OutL>>(top, "Out");
    ports_details::makeEdge<0, 0>(&source, workflow);
    ports_details::makeEdge<0, 0>(workflow, out);
  }

  /// The reference masses of the fixture at 10 ppm, lock mass off, then `change`.
  std::vector<std::string> run(std::function<void(ParameterSet&)> const& change = {}) {
    ParameterSet p = top.getParameterDefinition();
    p.setParameterValue("Calibration.MassRecalibration.Calibration.refMZ", DoubleLists{referenceMasses()});
    p.setParameterValue("Calibration.MassRecalibration.Calibration.rawMassTolerance", 10.0);
    p.setParameterValue("Calibration.MassRecalibration.Calibration.rawMassToleranceUnit", std::string("ppm"));
    p.setParameterValue("Calibration.MassRecalibration.LockMassCalibration.mz", kLockMass);
    p.setParameterValue("Calibration.MassRecalibration.LockMassSwitch.enable", false);
    if (change) change(p);
    top.setParameters(p);
    return runAndDrain(top);
  }

  std::uint64_t processedBy(std::string const& child) const { return workflow->getChildByName(child).getNumProcessedItems(); }

  TopLevelWorkflow top{"Top"};
  WorkflowT* workflow = nullptr;
  Collector<OutL>* out = nullptr;
};

/// How many of the event paths contain `part`.
inline std::size_t countContaining(std::vector<std::string> const& events, std::string const& part) {
  return static_cast<std::size_t>(
      std::count_if(events.begin(), events.end(), [&](std::string const& e) { return e.find(part) != std::string::npos; }));
}

/// The folder "<dir>/<name>" of an acquisition, made here, and its description: the data file
/// `mainFile` in it, of `format`, positive, with `msSpectra` MS and 10 MS/MS spectra.
struct AcquisitionFolder {
  AcquisitionFolder(qarn::test_support::TempDir const& dir, std::string const& name, char const* mainFile,
                    qarn::io::DataFormat::type format, std::size_t msSpectra) {
    boost::filesystem::create_directories(dir.path() / name);
    directory = (dir.path() / name).string();
    info.fileName = directory + "/" + mainFile;
    info.analysisName = name;
    info.dataFormat = format;
    info.polarity = "positive";
    info.numberMsSpectra = msSpectra;
    info.numberMsmsSpectra = 10;
  }
  /// Where "WriteCalibration" stores the acquisition's calibration states.
  std::string calibrationFile() const { return directory + "/calibration.sqlite"; }

  std::string directory;
  qarn::io::mavo::MsInputInfo info;
};

/// The k-th of several acquisitions in flight together: its own length, times, spectrum ids,
/// calibrant error (1 + k ppm) and noise.
inline RunSpec inFlightSpec(std::size_t k) {
  RunSpec spec;
  spec.spectra = 20 + 2 * k;
  spec.firstRt = 100.F * static_cast<float>(k + 1);
  spec.firstId = 1 + 5 * k;
  spec.referencePpm = 1.0 + static_cast<double>(k);
  spec.seed = 40 + k;
  return spec;
}

/// Runs `harness`, whose only description names a data file in the missing folder
/// "<directory>/gone.d", and checks that the failed write cancels the run: one
/// "WriteCalibrationIoError", its ERROR line, the folder not made, no item selecting a state.
template <class Harness>
void expectFailedWriteCancelsTheRun(Harness& harness, std::string const& directory) {
  std::vector<std::string> events;
  std::string const log = qarn::test_support::capturedLog([&] { events = harness.run(); });
  EXPECT_TRUE(harness.top.wasAborted());
  EXPECT_EQ(countContaining(events, "Calibration.WriteCalibration.WriteCalibrationIoError"), 1u);
  EXPECT_NE(qarn::test_support::linesOf(log, "ERROR", "qarn.mavo_calibration.WriteCalibration")
                .find("Could not write calibration state for"),
            std::string::npos);
  EXPECT_FALSE(boost::filesystem::exists(directory + "/gone.d"));
  for (auto const& item : harness.out->items()) EXPECT_FALSE(std::get<0>(item.getData())->calibrationStateSelector);
}

}  // namespace qarn::mavo_calibration::test
