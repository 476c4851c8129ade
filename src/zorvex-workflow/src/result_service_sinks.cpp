#include <zorvex/workflow/result_service_sinks.hpp>

#include <zorvex/algos/pelorin_announce_result.hpp>
#include <zorvex/algos/pelorin_calibration_result.hpp>
#include <zorvex/algos/pelorin_features_sink.hpp>
#include <zorvex/i_ms_feature_finder_workflow.hpp>

#include <pelta/velquist_ms_workflow.hpp>

#include <mavo/nodes/add_new_child.hpp>
#include <mavo/nodes/event_policy.hpp>
#include <mavo/nodes/ports.hpp>
#include <mavo/nodes/sink_node.hpp>
#include <qarn/diag/throw.hpp>

#include <stdexcept>

namespace qarn::zvx::tlw_detail {

using qarn::mavo::EventPolicy;

void addResultServiceSinks(qarn::mavo::Workflow& root, TargetMsData target, FeatureFinderChild const& subWorkflow,
                           DescriptionNumbering& numbering) {
  if (target == Ms3d) QARN_THROW(std::logic_error("no 3D feature finder in this build"));
  auto& msWorkflow = dynamic_cast<pelta::VelquistMsWorkflow&>(subWorkflow.msWorkflow);

  // The announcement as soon as an acquisition is numbered.
  auto& announce = qarn::mavo::addNewChild<qarn::mavo::SinkNode<AnnounceResultOutput, true>>(root, "AnnouncePelorinOutput");
  announce.setEventPolicy("AnnounceResultError", EventPolicy::AbortWorkflow);
  qarn::mavo::ports_details::makeEdge<0, 0>(&numbering, &announce);

  auto& calibration =
      qarn::mavo::addNewChild<qarn::mavo::SinkNode<CalibrationResultOutput, false>>(root, "CalibrationPelorinOutput");
  calibration.setEventPolicy("CalibrationResultError", EventPolicy::AbortWorkflow);
  static_cast<IMsFeatureFinderWorkflow&>(msWorkflow).connectCalibrationResultNode(calibration);

  using FeaturesNode = qarn::mavo::SinkNode<PelorinFeaturesOutput<pelta::VelquistMsWorkflow::cluster_table_type>, false>;
  auto& features = qarn::mavo::addNewChild<FeaturesNode>(root, "FeaturesPelorinOutput");
  features.setEventPolicy("OutputFeaturesError", EventPolicy::AbortWorkflow);
  qarn::mavo::ports_details::makeEdge<0, 0>(&msWorkflow.getMsFeaturesNode(), &features);
}

}  // namespace qarn::zvx::tlw_detail
