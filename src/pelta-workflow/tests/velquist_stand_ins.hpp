#pragma once

// Stand-ins for the MS sub-workflow "Ms" and the assignment body of the 4D workflow: "Ms" turns
// every analysis into a prepared MS1 result and declares the child keys that the 4D keys set;
// the assignment copies the precursor record into the compound.

#include "pelta_test_support.hpp"

#include <pelta/velquist_workflow_impl.hpp>

#include <zorvex/feature_finder.hpp>
#include <zorvex/zorvex_compound.hpp>
#include <zorvex/zvx_ms_result.hpp>

#include <mavo/nodes/function_node.hpp>
#include <mavo/nodes/simple_workflow.hpp>

#include <boost/any.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace pelta_test {

using Ms1Result = qarn::zvx::ZvxMsResult<qarn::zvx::FeatureFinder4d>;
using Ms1ResultTypes = boost::mpl::vector<Ms1Result>;

/// A child key of the stand-in and its value.
struct ChildKey {
  std::string path;
  boost::any value;
};

/// Declares every key under its dotted path in `set`. Child sets are built completely before they
/// are attached (a set that already has a parent takes no further child sets).
inline void declareAll(ParameterSet& set, std::vector<ChildKey> const& keys) {
  std::map<std::string, std::vector<ChildKey>> byChild;
  for (ChildKey const& key : keys) {
    auto const dot = key.path.find('.');
    if (dot == std::string::npos) {
      set.addParameter(key.path, "child key", key.value, false, nullptr);
    } else {
      byChild[key.path.substr(0, dot)].push_back({key.path.substr(dot + 1), key.value});
    }
  }
  for (auto const& [name, childKeys] : byChild) {
    auto child = std::make_unique<ParameterSet>(name);
    declareAll(*child, childKeys);
    set.addChildParameterSet(std::move(child));
  }
}

/// The MS1 result every analysis gets from StandInMs (set by the test before the run).
inline Ms1Result& preparedMs1Result() {
  static Ms1Result result;
  return result;
}

class StandInMs : public SimpleWorkflow<boost::mpl::vector<MsInputInfo>, Ms1ResultTypes>, public qarn::zvx::IMsFeatureFinderWorkflow {
public:
  using base_type = SimpleWorkflow<boost::mpl::vector<MsInputInfo>, Ms1ResultTypes>;
  StandInMs(ITopLevelWorkflow& top, std::string const& name, std::uint64_t limit) : base_type(top, name), limit(limit) {
    using In = ItemOf<boost::mpl::vector<MsInputInfo>>;
    using Out = ItemOf<Ms1ResultTypes>;
    auto& gather = addNewChild<FunctionNode<boost::mpl::vector<MsInputInfo>, Ms1ResultTypes>>(
        *this, [](In const& in) { return Out(std::make_tuple(std::make_shared<Ms1Result>(preparedMs1Result())), in); }, "Gather");
    ports_details::makeEdge<0, 0>(entryTimeRecorder, &gather);
    ports_details::makeEdge<0, 0>(&gather, exitTimeRecorder);
  }
  void addOwnParameterDefinition(ParameterSet& d) const override {
    using Lists = std::vector<std::vector<double>>;
    std::string const mass = "Calibration.MassRecalibration.";
    std::string const reader = "Calibration.ReadTimsCalibrants.";
    declareAll(d, {
                      {mass + "Calibration.rawMassTolerance", 1.0},
                      {mass + "Calibration.rawMassToleranceUnit", std::string("ppm")},
                      {mass + "Calibration.refMZ", Lists()},
                      {mass + "Calibration.intensityThreshold", 100.0},
                      {mass + "LockMassSwitch.enable", true},
                      {mass + "LockMassCalibration.mz", 922.0},
                      {mass + "LockMassCalibration.minIntensity", 10},
                      {mass + "LockMassCalibration.massTolerance", 1.0},
                      {mass + "LockMassCalibration.massToleranceUnit", std::string("ppm")},
                      {reader + "rawMassTolerance", 1.0},
                      {reader + "rawMassToleranceUnit", std::string("ppm")},
                      {reader + "referenceMassLists", Lists()},
                      {reader + "resolution", 5000.0},
                      {reader + "enableLockMass", true},
                      {reader + "lockMass", 922.0},
                      {reader + "enableMobilityCalibration", true},
                      {reader + "referenceMobilityMassList", std::vector<double>{1.0}},
                      {reader + "referenceMobilityCCSList", std::vector<double>{1.0}},
                      {reader + "referenceMobilityChargeList", std::vector<int>{1}},
                      {"ReadTimsData.rtMinInSeconds", 5.0},
                      {"ReadTimsData.rtMaxInSeconds", 50.0},
                      {"PrecursorInfoSource.rtMinInSeconds", 5.0},
                      {"PrecursorInfoSource.rtMaxInSeconds", 50.0},
                      {"Clustering.mzToleranceUnit", std::string("ppm")},
                      {"ClusterDeisotoping.massToleranceUnit", std::string("ppm")},
                  });
  }
  void connectCalibrationResultNode(calibration_result_inputs&) override {}
  std::uint64_t limit;
};

/// Makes the compound of one precursor: its record and the IDs assigned to it as features.
struct StandInAssignment {
  using input_typelist = boost::mpl::vector<Ms1Result, qarn::algorithm::MsDeconvolutionCompoundList, qarn::algorithm::PrecursorInfo>;
  using output_typelist = boost::mpl::vector<qarn::zvx::ZorvexCompound>;
  static void getParameterDefinition(IParameterSet&) {}
  static void getEventList(std::set<std::string>&) {}
  void setParameters(IParameterSet const&) {}
  void process(Ms1Result const& result, qarn::algorithm::MsDeconvolutionCompoundList const& compounds,
               qarn::algorithm::PrecursorInfo const& precursor, qarn::zvx::ZorvexCompound& out) const {
    out.precursorInfo = precursor;
    out.compoundList.adductName = compounds.adductName;
    auto const found = result.precursorAssignments.find(precursor.number);
    if (found == result.precursorAssignments.end()) return;
    for (std::uint64_t id : found->second) out.assignedFeatures4d.push_back(result.featureTable.getRow(id));
  }
};

using StandInVelquist = qarn::zvx::pelta::BasicVelquistWorkflow<StandInMs, StandInAssignment>;

}  // namespace pelta_test
