#pragma once

// The LC-MS calibration sub-workflow "Calibration" between a source of (description, map,
// reference transformation) items and a collector, with acquisitions of the older format made
// from the synthetic maps of lcms_run_fixture.hpp.

#include <mavo-calibration-workflows/calibration_result.hpp>
#include <mavo-calibration-workflows/lcms_calibration_handling_workflow.hpp>

#include "flow_harness.hpp"
#include "lcms_run_fixture.hpp"

#include <ioutils/ms_input_info.hpp>
#include <qarn/test_support/temp_dir.hpp>

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qarn::mavo_calibration::test {

using LcmsHandlingWorkflow = lcms::LcmsCalibrationHandlingWorkflow<qarn::algorithm::LCMSMap>;

/// An older-format acquisition: its directory, its description (10 MS/MS spectra after the MS
/// ones) and the map its reader delivers with the reference transformation (the map's first).
struct LcmsAcquisition {
  LcmsAcquisition(qarn::test_support::TempDir const& dir, std::string const& name, RunSpec const& spec)
      : LcmsAcquisition(dir, name, makeMap(spec)) {}
  LcmsAcquisition(qarn::test_support::TempDir const& dir, std::string const& name, qarn::algorithm::LCMSMap m)
      : map(std::move(m)) {
    boost::filesystem::create_directories(dir.path() / name);
    directory = (dir.path() / name).string();
    info.fileName = directory + "/analysis.qdx";
    info.analysisName = name;
    info.dataFormat = qarn::io::DataFormat::qdx;
    info.polarity = "positive";
    info.numberMsSpectra = map.size();
    info.numberMsmsSpectra = 10;
    if (!map.empty()) reference = map.getColumn<qarn::algorithm::tags::Trafo>().front();
  }
  std::string calibrationFile() const { return directory + "/calibration.sqlite"; }

  std::string directory;
  qarn::io::mavo::MsInputInfo info;
  qarn::algorithm::LCMSMap map;
  qarn::calibration::ICalibrationTransformatorConstPtr reference;
};

/// Top -> Source -> "Calibration" -> Out.
struct LcmsHandlingHarness {
  using InL = boost::mpl::vector<qarn::io::mavo::MsInputInfo, qarn::algorithm::LCMSMap,
                                 qarn::calibration::ICalibrationTransformatorConstPtr>;
  using OutL = boost::mpl::vector<qarn::io::mavo::MsInputInfo, CalibrationResult, qarn::algorithm::LCMSMap>;
  using DoubleLists = std::vector<std::vector<double>>;

  explicit LcmsHandlingHarness(std::vector<LcmsAcquisition> const& acquisitions) {
    std::vector<ItemOf<InL>> items;
    for (LcmsAcquisition const& a : acquisitions) {
      inputs.push_back(std::make_shared<qarn::algorithm::LCMSMap>(a.map));
      items.emplace_back(std::make_tuple(std::make_shared<qarn::io::mavo::MsInputInfo>(a.info), inputs.back(),
                                         std::make_shared<qarn::calibration::ICalibrationTransformatorConstPtr>(a.reference)));
    }
    auto& source = addNewChild<ItemSource<InL>>(top, "Source", std::move(items));
    workflow = &addNewChild<LcmsHandlingWorkflow>(top, "Calibration");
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
  std::vector<std::shared_ptr<qarn::algorithm::LCMSMap>> inputs;
  LcmsHandlingWorkflow* workflow = nullptr;
  Collector<OutL>* out = nullptr;
};

inline std::size_t countContaining(std::vector<std::string> const& events, std::string const& part) {
  return static_cast<std::size_t>(
      std::count_if(events.begin(), events.end(), [&](std::string const& e) { return e.find(part) != std::string::npos; }));
}

}  // namespace qarn::mavo_calibration::test
