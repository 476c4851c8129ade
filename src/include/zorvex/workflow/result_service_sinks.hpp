#pragma once

#include <zorvex/workflow/feature_finder_child.hpp>
#include <zorvex/workflow/target_ms_data.hpp>

#include <ioutils/ms_input_info.hpp>
#include <mavo/nodes/numbering_node.hpp>

#include <boost/mpl/vector.hpp>

namespace qarn::mavo {
class Workflow;
}

namespace qarn::zvx::tlw_detail {

/// The numbering node of the root, which numbers the acquisition descriptions.
using DescriptionNumbering = qarn::mavo::NumberingNode<boost::mpl::vector<qarn::io::mavo::MsInputInfo>>;

/// Adds the three sinks of result-service mode to `root`, in this order, each with the policy
/// AbortWorkflow for its event: "AnnouncePelorinOutput" (serial, fed by `numbering`),
/// "CalibrationPelorinOutput" (concurrent, fed by the MS sub-workflow's calibration result) and
/// "FeaturesPelorinOutput" (concurrent, over the finder's cluster table, fed by the MS
/// sub-workflow's "ClusterDeisotoping"), for either finder. std::bad_cast, before any sink is
/// added, when the MS sub-workflow is not of the target's class.
void addResultServiceSinks(qarn::mavo::Workflow& root, TargetMsData target, FeatureFinderChild const& subWorkflow,
                           DescriptionNumbering& numbering);

}  // namespace qarn::zvx::tlw_detail
