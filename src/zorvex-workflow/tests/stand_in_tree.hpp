/*
 * Builds parameter trees on which the top-level declarations can be tested without constructing a
 * workflow and its nodes. Entries are first collected flat under dotted keys, then split
 * recursively at the dots into nested sets. makeStandInTree fills the builder with the definitions
 * of the real input source and MS/MS sink and with hand-written defaults, and returns the finished
 * tree by value. The keys it holds depend on the finder and on result-service mode, so a test must
 * pass the same pair here and to the declaration that follows.
 */
#pragma once

#include <zorvex/algos/pelorin_msms_output.hpp>
#include <zorvex/workflow/target_ms_data.hpp>

#include <ioutils/input_info_source.hpp>
#include <parameters/parameter_set.hpp>

#include <boost/any.hpp>

#include <limits>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zvx_workflow_test {

using qarn::mavo::ParameterSet;

/// Collects dotted keys with their defaults and builds the tree from them. Parameter sets are
/// attached to their parents bottom-up (a set that has a parent takes no further children).
class StandInBuilder {
public:
  void declare(std::string const& key, boost::any value, bool required = false) {
    entries_.push_back({key, std::move(value), required});
  }
  // Copies the set's keys under the set's own name, so "chunkSize" of "MsmsPelorinOutput" becomes
  // "MsmsPelorinOutput.chunkSize". Only the value and the required flag come along; constraints,
  // descriptions and the hidden flag are left behind.
  void adopt(ParameterSet const& set) {
    for (auto const& key : set.getKeys()) {
      auto const* p = set.getParameterObject(key);
      entries_.push_back({set.getName() + "." + key, p->getValue(), p->isRequired()});
    }
  }
  ParameterSet build(std::string const& name) const { return buildLevel(name, "", entries_); }

private:
  struct Entry {
    std::string key;
    boost::any value;
    bool required;
  };
  // Splits each key at its first dot only: "ZvxWorkflow.Ms.ReadMsData.enableDenoising" goes to the
  // child "ZvxWorkflow" as "Ms.ReadMsData.enableDenoising", and each further call peels off one
  // more level until no dot remains. Keys that share a prefix meet in one child set.
  static std::unique_ptr<ParameterSet> buildLevelPtr(std::string const& name, std::vector<Entry> const& entries) {
    auto set = std::make_unique<ParameterSet>(name);
    std::map<std::string, std::vector<Entry>> children;
    for (auto const& e : entries) {
      auto const dot = e.key.find('.');
      if (dot == std::string::npos) {
        set->addParameter(e.key, "stand-in", e.value, e.required);
      } else {
        children[e.key.substr(0, dot)].push_back({e.key.substr(dot + 1), e.value, e.required});
      }
    }
    // The recursive call returns a child whose own children are already in place, which keeps the
    // bottom-up order. The map yields the children sorted by name, not in the order of
    // declaration.
    for (auto const& [childName, childEntries] : children) set->addChildParameterSet(buildLevelPtr(childName, childEntries));
    return set;
  }
  static ParameterSet buildLevel(std::string const& name, std::string const&, std::vector<Entry> const& entries) {
    return ParameterSet(*buildLevelPtr(name, entries));
  }
  std::vector<Entry> entries_;
};

/// The tree the top-level parameters are declared on, with only the child keys they need:
/// the real input source and result-service MS/MS sink, stand-ins for the feature-finder
/// sub-workflow and the other sinks.
inline ParameterSet makeStandInTree(qarn::zvx::TargetMsData target, bool resultServiceMode,
                                    std::vector<std::pair<std::string, boost::any>> const& extra = {}) {
  StandInBuilder b;
  auto declareAt = [&b](std::string const& key, boost::any value, bool required = false) {
    b.declare(key, std::move(value), required);
  };
  ParameterSet input("InputInfoSource");
  qarn::io::mavo::InputInfoSource::getParameterDefinition(input);
  b.adopt(input);
  // Extra keys from the caller join the same flat list, so a dotted one may land in a child set
  // listed below or create a new one.
  for (auto const& [key, value] : extra) declareAt(key, value);
  std::string const child = target == qarn::zvx::Ms3d ? "ZvxWorkflow." : "PeltaWorkflow.";
  double const largest = std::numeric_limits<double>::max();
  declareAt(child + "Ms.Calibration.DecideCalibrationPath.enableRecalibration", true);
  declareAt(child + "Ms.Calibration.MassRecalibration.Calibration.retentionTimeInSecondsStart", 0.0);
  declareAt(child + "Ms.Calibration.MassRecalibration.Calibration.retentionTimeInSecondsEnd", largest);
  declareAt(child + "Ms.ClusterDeisotoping.polarity", std::string("positive"));
  declareAt(child + "Ms.IsotopeClustersOutput.enable", false);
  declareAt(child + "Ms.IsotopeClustersOutput.writeRawPeaks", false);
  declareAt(child + "Ms.IsotopeClustersOutput.allParameters", std::map<std::string, std::string>());
  declareAt(child + "enableLockMass", true);
  declareAt(child + "lockMass", 622.0);
  if (target == qarn::zvx::Ms3d) {
    declareAt("ZvxWorkflow.Ms.ReadMsData.enableDenoising", true);
    declareAt("ZvxWorkflow.Ms.MakeSubsetRanges.rtLower", 0.0);
    declareAt("ZvxWorkflow.Ms.MakeSubsetRanges.rtUpper", largest);
    declareAt("ZvxWorkflow.MSMSDeisotoping.instrumentType", std::string("oTOF"));
    declareAt("ZvxWorkflow.MsmsSource.filename", std::string(), true);
    declareAt("ZvxWorkflow.MsmsSource.enable", true, false);
    declareAt("ZvxWorkflow.numberMsmsSpectra", 0);
    declareAt("ZvxWorkflow.RepeatClusters.N", 1);
    declareAt("ZvxWorkflow.RepeatInputData.N", 1);
  } else {
    declareAt("PeltaWorkflow.Ms.ReadTimsData.enableDenoising", true);
    declareAt("PeltaWorkflow.Ms.ReadTimsData.rtMinInSeconds", 0.0);
    declareAt("PeltaWorkflow.Ms.ReadTimsData.rtMaxInSeconds", 1e11);
    declareAt("PeltaWorkflow.Ms.featureWriterWriteRawPeaks", true);
    declareAt("PeltaWorkflow.Msms.MSMSDeisotoping.instrumentType", std::string("oTOF"));
  }
  for (std::string const sink : {"MGFOutput.", "MsmsSqliteOutput."}) {
    // Of these two file sinks, only MGFOutput starts enabled.
    declareAt(sink + "enable", sink == "MGFOutput.");
    declareAt(sink + "fillStrategy", std::string("topN"));
    declareAt(sink + "fillNonDeconvolutedValue", 150.0);
  }
  ParameterSet pelorin("MsmsPelorinOutput");
  qarn::zvx::PelorinMsmsOutput::getParameterDefinition(pelorin);
  b.adopt(pelorin);
  // The MS/MS sink above is in the tree in both modes, but these three exist only with the
  // service, so a mapping of the task id onto them in command-line mode would find no target key.
  if (resultServiceMode) {
    for (std::string const sink : {"AnnouncePelorinOutput", "CalibrationPelorinOutput", "FeaturesPelorinOutput"}) {
      declareAt(sink + ".taskId", std::string(), true);
    }
  }
  return b.build(target == qarn::zvx::Ms3d ? "Zorvex" : "Velquist");
}

}  // namespace zvx_workflow_test
