#pragma once

// A calibration handling sub-workflow named "Calibration" between a source of prepared items and
// a collector (Top -> Source -> "Calibration" -> Out), run with the reference masses of
// lcms_run_fixture.hpp; shared by the LC-MS and the ion-mobility handling tests.

#include "flow_harness.hpp"
#include "lcms_run_fixture.hpp"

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

}  // namespace qarn::mavo_calibration::test
