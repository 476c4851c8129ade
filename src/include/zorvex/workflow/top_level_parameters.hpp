#pragma once

#include <zorvex/workflow/target_ms_data.hpp>

#include <string>

namespace qarn::mavo {
class ParameterSet;
}

namespace qarn::zvx {

/// The program's own top-level parameters: the few settings a user thinks of as one choice but
/// that several nodes need (analysis directory, recalibration mode, calibration segment,
/// denoising, fill strategy of MS/MS peak lists, task identifier, no feature finding), and how
/// often a run shows its progress. Each of the former is
/// mapped onto the node keys that carry it, which are then hidden; the node keys whose values
/// are derived from the acquisition are hidden too, and the result-service MS/MS sink is
/// switched on or off by mode.
class TopLevelParameters {
public:
  /// The recalibration mode that recalibrates: the default of "recalibMode".
  static constexpr char const* defaultRecalibMode = "doRecalibration";
  /// Seconds between two progress lines of a run.
  static constexpr char const* progressIntervalKey = "progressInterval";

  /// "ZvxWorkflow" for Ms3d, "PeltaWorkflow" for any other target.
  static std::string childName(TargetMsData target);

  /// Declares, maps and hides on a tree in which the children have declared their parameters
  /// already; ends by pushing the defaults of optional mapping sources to their targets. A
  /// missing child key fails with the parameter model's message naming it.
  static void declare(qarn::mavo::ParameterSet& tree, TargetMsData target, bool resultServiceMode);
};

}  // namespace qarn::zvx
