/*
 * Builds the calibration step that recalibrates nothing. Each acquisition description is numbered
 * and sent to two nodes, one making the calibration result and one an empty metadata list; a join
 * then brings the description and both outputs together for the exit.
 */
#include <pelta/empty_scan_metadata.hpp>
#include <pelta/no_recalibration_handling.hpp>

#include <mavo-calibration-workflows/make_calibration_result_no_recalibration.hpp>

#include <mavo/nodes/add_new_child.hpp>
#include <mavo/nodes/algorithm_node.hpp>
#include <mavo/nodes/make_join_node.hpp>
#include <mavo/nodes/numbering_node.hpp>
#include <mavo/nodes/ports.hpp>

#include <utility>

namespace qarn::zvx::pelta {

NoRecalibrationHandling::NoRecalibrationHandling(qarn::mavo::ITopLevelWorkflow& topLevelWorkflow, std::string const& name)
    : base_type(topLevelWorkflow, name) {
  using namespace qarn::mavo;
  using ports_details::makeEdge;
  using Description = boost::mpl::vector<qarn::io::mavo::MsInputInfo>;

  auto& numbering = addNewChild<NumberingNode<Description>>(*this);
  makeEdge<0, 0>(entryTimeRecorder, &numbering);

  auto& result = addNewChild<AlgorithmNode<qarn::mavo_calibration::MakeCalibrationResultNoRecalibration>>(*this, "NoRecalibrationResult");
  makeEdge<0, 0>(&numbering, &result);
  auto& metadata = addNewChild<AlgorithmNode<EmptyScanMetadata>>(*this, "DummyMetadataNode");
  makeEdge<0, 0>(&numbering, &metadata);

  auto exitJoin = join_split::makeJoinNode<0, 0, 0>(getTopLevelWorkflow(), numbering, std::index_sequence<0, 1, 2>{}, numbering,
                                                    result, metadata);
  // The reference is taken before the move: exitJoin is null once addChild owns the node, yet the
  // edge below still needs it.
  auto& exit = *exitJoin;
  addChild(std::move(exitJoin));
  makeEdge<0, 0>(&exit, exitTimeRecorder);

  // The only weighted node, so its 1.0 is the whole progress.
  addProgressNode(result, 1.0);
}

NoRecalibrationHandling::~NoRecalibrationHandling() = default;

}  // namespace qarn::zvx::pelta
