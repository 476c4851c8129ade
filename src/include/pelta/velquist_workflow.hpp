#pragma once

#include <pelta/progress_weights.hpp>

#include <zorvex/feature_finder.hpp>
#include <zorvex/i_feature_finder_workflow.hpp>
#include <zorvex/i_msms_limited_workflow.hpp>
#include <zorvex/zorvex_compound.hpp>

#include <ioutils/ms_input_info.hpp>

#include <mavo/nodes/i_limiter_node.hpp>
#include <mavo/nodes/i_top_level_workflow.hpp>
#include <mavo/nodes/simple_workflow.hpp>
#include <parameters/parameter_set.hpp>

#include <qarn/logging/logger.hpp>

#include <boost/mpl/vector.hpp>

#include <cstdint>
#include <string>

namespace qarn::zvx::pelta {

using VelquistInputTypes = boost::mpl::vector<qarn::io::mavo::MsInputInfo>;
using VelquistOutputTypes = boost::mpl::vector<qarn::zvx::ZorvexCompound>;

/// The 4D feature finder below the top-level workflow ("PeltaWorkflow"): the MS sub-workflow
/// "Ms" finds the features of every analysis and gathers its MS1 result; "PrepareMsmsExtraction"
/// turns that result into the QUELF reader's input (every precursor, read with the MS1 result's
/// calibration state); "DecideMsms" sends analyses with precursors into the QUELF MS/MS
/// sub-workflow "Msms"; "RepeatMs1Result" puts the analysis's MS1 result in front of every
/// deconvoluted precursor; "FeatureMsmsAssignment" makes one compound of each.
///
/// It owns the 4D keys that fan out to its children (addOwnParameterDefinition) and weights its
/// progress groups "ms" and "quelf" by the analysis's counts (setFrameNumbers).
///
/// `MsWorkflow` is constructed as (top-level workflow, "Ms", analysis limit), maps one
/// `MsInputInfo` to one `ZvxMsResult<FeatureFinder4d>` and is an IMsFeatureFinderWorkflow;
/// `AssignmentBody` takes (MS1 result, compound list, precursor) and makes the `ZorvexCompound`.
/// The program uses `VelquistWorkflow`; other arguments serve tests.
template <class MsWorkflow, class AssignmentBody>
class BasicVelquistWorkflow : public qarn::mavo::SimpleWorkflow<VelquistInputTypes, VelquistOutputTypes>,
                              public qarn::zvx::IMsmsLimitedWorkflow,
                              public qarn::zvx::IFeatureFinderWorkflow {
public:
  using base_type = qarn::mavo::SimpleWorkflow<VelquistInputTypes, VelquistOutputTypes>;

  BasicVelquistWorkflow(qarn::mavo::ITopLevelWorkflow& topLevelWorkflow, std::string const& name);
  ~BasicVelquistWorkflow() override;

  /// The thirteen 4D keys with their mappings, the four set-and-hidden child keys, then the
  /// propagation of the optional defaults to their targets. A child key that the children do not
  /// declare fails the definition (the parameter set's mapping error names it).
  void addOwnParameterDefinition(qarn::mavo::ParameterSet& definition) const override;

  /// The child "Ms".
  qarn::zvx::IMsFeatureFinderWorkflow& getMsWorkflow() override;
  /// The limiter of the QUELF MS/MS reader in "Msms".
  qarn::mavo::ILimiterNode& getMsmsLimiterNode() override;

  /// Weights the groups "ms" and "quelf" by the analysis's MS count and MS/MS count.
  void setFrameNumbers(std::uint64_t msCount, std::uint64_t msmsCount);

private:
  qarn::logging::Logger logger_;
};

class VelquistMsWorkflow;

}  // namespace qarn::zvx::pelta

namespace qarn::zvx {
template <class FF>
class TriggerPrecursorAssignment;
}  // namespace qarn::zvx

namespace qarn::zvx::pelta {

/// The 4D workflow of the program.
using VelquistWorkflow =
    BasicVelquistWorkflow<VelquistMsWorkflow, qarn::zvx::TriggerPrecursorAssignment<qarn::zvx::FeatureFinder4d>>;

extern template class BasicVelquistWorkflow<VelquistMsWorkflow, qarn::zvx::TriggerPrecursorAssignment<qarn::zvx::FeatureFinder4d>>;

}  // namespace qarn::zvx::pelta
