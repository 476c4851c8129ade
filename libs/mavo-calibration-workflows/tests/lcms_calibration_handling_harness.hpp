#pragma once

// The LC-MS calibration sub-workflow "Calibration" between a source of (description, map,
// reference transformation) items and a collector, with acquisitions of the older format made
// from the synthetic maps of lcms_run_fixture.hpp.

#include <mavo-calibration-workflows/calibration_result.hpp>
#include <mavo-calibration-workflows/lcms_calibration_handling_workflow.hpp>

#include "handling_harness.hpp"
#include "lcms_run_fixture.hpp"

#include <ioutils/ms_input_info.hpp>
#include <qarn/test_support/temp_dir.hpp>

#include <boost/filesystem/operations.hpp>

#include <memory>
#include <string>
#include <vector>

namespace qarn::mavo_calibration::test {

using LcmsHandlingWorkflow = lcms::LcmsCalibrationHandlingWorkflow<qarn::algorithm::LCMSMap>;

/// An older-format acquisition: its directory, its description (10 MS/MS spectra after the MS
/// ones) and the map its reader delivers with the reference transformation (the map's first).
struct LcmsAcquisition : AcquisitionFolder {
  LcmsAcquisition(qarn::test_support::TempDir const& dir, std::string const& name, RunSpec const& spec)
      : LcmsAcquisition(dir, name, makeMap(spec)) {}
  LcmsAcquisition(qarn::test_support::TempDir const& dir, std::string const& name, qarn::algorithm::LCMSMap m)
      : AcquisitionFolder(dir, name, "analysis.qdx", qarn::io::DataFormat::qdx, m.size()), map(std::move(m)) {
    if (!map.empty()) reference = map.getColumn<qarn::algorithm::tags::Trafo>().front();
  }

  qarn::algorithm::LCMSMap map;
  qarn::calibration::ICalibrationTransformatorConstPtr reference;
};

using LcmsHandlingIn = boost::mpl::vector<qarn::io::mavo::MsInputInfo, qarn::algorithm::LCMSMap,
                                          qarn::calibration::ICalibrationTransformatorConstPtr>;
using LcmsHandlingOut = boost::mpl::vector<qarn::io::mavo::MsInputInfo, CalibrationResult, qarn::algorithm::LCMSMap>;

/// Top -> Source -> "Calibration" -> Out, with the maps sent kept in `inputs`.
struct LcmsHandlingHarness : HandlingHarness<LcmsHandlingWorkflow, LcmsHandlingIn, LcmsHandlingOut> {
  explicit LcmsHandlingHarness(std::vector<LcmsAcquisition> const& acquisitions) {
    std::vector<ItemOf<LcmsHandlingIn>> items;
    for (LcmsAcquisition const& a : acquisitions) {
      inputs.push_back(std::make_shared<qarn::algorithm::LCMSMap>(a.map));
      items.emplace_back(std::make_tuple(std::make_shared<qarn::io::mavo::MsInputInfo>(a.info), inputs.back(),
                                         std::make_shared<qarn::calibration::ICalibrationTransformatorConstPtr>(a.reference)));
    }
    wire(std::move(items));
  }

  std::vector<std::shared_ptr<qarn::algorithm::LCMSMap>> inputs;
};

}  // namespace qarn::mavo_calibration::test
