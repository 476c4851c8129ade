/*
 * Adds three result-service sinks to the root workflow: announcement, calibration result and
 * features. The announcement is fed by the numbering node and the other two by the MS
 * sub-workflow, so both must exist before the call. Each sink aborts the workflow on its own error
 * event, and its child name is the one the top-level parameters use to pass on the taskId.
 */
#include <zorvex/workflow/result_service_sinks.hpp>

#include <zorvex/algos/pelorin_announce_result.hpp>
#include <zorvex/algos/pelorin_calibration_result.hpp>
#include <zorvex/algos/pelorin_features_sink.hpp>
#include <zorvex/i_ms_feature_finder_workflow.hpp>

#include <pelta/velquist_ms_workflow.hpp>
#include <zvx3d/zorvex_ms_workflow.hpp>

#include <mavo/nodes/add_new_child.hpp>
#include <mavo/nodes/event_policy.hpp>
#include <mavo/nodes/ports.hpp>
#include <mavo/nodes/sink_node.hpp>

namespace qarn::zvx::tlw_detail {

using qarn::mavo::EventPolicy;

namespace {

/// The features sink over the cluster table of `MsWorkflow`, fed by its "ClusterDeisotoping".
template <class MsWorkflow>
void addFeaturesSink(qarn::mavo::Workflow& root, qarn::mavo::Workflow& ms) {
  // MsWorkflow must be the concrete type behind ms, because it supplies the sink's cluster table
  // type as well as the node that feeds it.
  auto& msWorkflow = dynamic_cast<MsWorkflow&>(ms);
  using FeaturesNode = qarn::mavo::SinkNode<PelorinFeaturesOutput<typename MsWorkflow::cluster_table_type>, false>;
  auto& features = qarn::mavo::addNewChild<FeaturesNode>(root, "FeaturesPelorinOutput");
  features.setEventPolicy("OutputFeaturesError", EventPolicy::AbortWorkflow);
  qarn::mavo::ports_details::makeEdge<0, 0>(&msWorkflow.getMsFeaturesNode(), &features);
}

}  // namespace

// A sub-workflow of the wrong finder throws std::bad_cast while root still has none of these
// sinks.
void addResultServiceSinks(qarn::mavo::Workflow& root, TargetMsData target, FeatureFinderChild const& subWorkflow,
                           DescriptionNumbering& numbering) {
  // The MS sub-workflow is checked before anything is added.
  if (target == Ms3d) {
    (void)dynamic_cast<ZorvexMsWorkflow&>(subWorkflow.msWorkflow);
  } else {
    (void)dynamic_cast<pelta::VelquistMsWorkflow&>(subWorkflow.msWorkflow);
  }

  // The announcement as soon as an acquisition is numbered.
  auto& announce = qarn::mavo::addNewChild<qarn::mavo::SinkNode<AnnounceResultOutput, true>>(root, "AnnouncePelorinOutput");
  announce.setEventPolicy("AnnounceResultError", EventPolicy::AbortWorkflow);
  qarn::mavo::ports_details::makeEdge<0, 0>(&numbering, &announce);

  auto& calibration =
      qarn::mavo::addNewChild<qarn::mavo::SinkNode<CalibrationResultOutput, false>>(root, "CalibrationPelorinOutput");
  calibration.setEventPolicy("CalibrationResultError", EventPolicy::AbortWorkflow);
  // The sub-workflow draws this edge itself, so the code here need not know which inner node
  // yields the calibration result.
  dynamic_cast<IMsFeatureFinderWorkflow&>(subWorkflow.msWorkflow).connectCalibrationResultNode(calibration);

  if (target == Ms3d) {
    // The template argument repeats the type checked at the top, so the cast inside
    // addFeaturesSink holds.
    addFeaturesSink<ZorvexMsWorkflow>(root, subWorkflow.msWorkflow);
  } else {
    addFeaturesSink<pelta::VelquistMsWorkflow>(root, subWorkflow.msWorkflow);
  }
}

}  // namespace qarn::zvx::tlw_detail
