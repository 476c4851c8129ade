#pragma once

#include <mavo/datatypes/item_numberer.hpp>
#include <mavo/nodes/add_new_child.hpp>
#include <mavo/nodes/event_policy.hpp>
#include <mavo/nodes/make_join_node.hpp>
#include <mavo/nodes/ports.hpp>
#include <mavo/nodes/workflow.hpp>


// The wiring that the 4D and the 3D MS sub-workflows share.
namespace qarn::zvx {

/// The two splits after an MS sub-workflow's "Calibration".
template <class CalibrationResultSplit, class CalibrationSplit>
struct MsCalibrationSplits {
  CalibrationResultSplit* result = nullptr;
  CalibrationSplit* split = nullptr;
};

/// Adds "CalibrationResultNode" (a `CalibrationResultSplit` fed by `calibration`: (description,
/// calibration result) on port 0, the calibrated data on port 1) and after it the unnamed
/// `CalibrationSplit` of description and calibration result. "CalibrationResultNode" is added
/// first under a generated name and then renamed, so the generated-name count moves on.
template <class CalibrationResultSplit, class CalibrationSplit, class Calibration>
MsCalibrationSplits<CalibrationResultSplit, CalibrationSplit> addMsCalibrationSplits(qarn::mavo::Workflow& parent,
                                                                                    Calibration& calibration) {
  using qarn::mavo::addNewChild;
  using qarn::mavo::ports_details::makeEdge;
  auto& result = addNewChild<CalibrationResultSplit>(parent);
  result.setNodeName("CalibrationResultNode");
  makeEdge<0, 0>(&calibration, &result);
  auto& split = addNewChild<CalibrationSplit>(parent);
  makeEdge<0, 0>(&result, &split);
  return {&result, &split};
}

/// The precursor list, clustering and deisotoping of an MS sub-workflow.
template <class PrecursorsNode, class ClusteringNode, class DeisotopingNode>
struct MsDeisotopingNodes {
  PrecursorsNode& precursors;
  ClusteringNode& clustering;
  DeisotopingNode& deisotoping;
};

/// Adds, in this order: "PrecursorInfoSource" (a `PrecursorsNode` fed by the description of
/// `calibrationSplit`), "Clustering" (a `ClusteringNode` fed by `clusteringInput`), the unnamed
/// `DeisotopingJoin` (keyed by `numbering`) of the cluster table and the precursors, and
/// "ClusterDeisotoping" (a `DeisotopingNode`) after it. The join feeds nothing else, so
/// deisotoping takes the cluster table over.
template <class PrecursorsNode, class ClusteringNode, class DeisotopingJoin, class DeisotopingNode, class Numbering,
          class CalibrationSplit, class ClusteringInput>
MsDeisotopingNodes<PrecursorsNode, ClusteringNode, DeisotopingNode> addMsDeisotoping(qarn::mavo::Workflow& parent,
                                                                                    Numbering& numbering,
                                                                                    CalibrationSplit& calibrationSplit,
                                                                                    ClusteringInput& clusteringInput) {
  using qarn::mavo::addNewChild;
  using qarn::mavo::ports_details::makeEdge;
  auto& precursors = addNewChild<PrecursorsNode>(parent, "PrecursorInfoSource");
  makeEdge<0, 0>(&calibrationSplit, &precursors);
  auto& clustering = addNewChild<ClusteringNode>(parent, "Clustering");
  makeEdge<0, 0>(&clusteringInput, &clustering);
  auto& deisotopingJoin = addNewChild<DeisotopingJoin>(parent, numbering);
  makeEdge<0, 0>(&clustering, &deisotopingJoin);
  makeEdge<0, 1>(&precursors, &deisotopingJoin);
  auto& deisotoping = addNewChild<DeisotopingNode>(parent, "ClusterDeisotoping");
  makeEdge<0, 0>(&deisotopingJoin, &deisotoping);
  return {precursors, clustering, deisotoping};
}

/// The nodes of an MS sub-workflow's tail that its owner addresses after wiring it.
template <class FeatureWriterNode, class ConverterNode, class GatherNode>
struct MsWorkflowTail {
  FeatureWriterNode* writer = nullptr;
  ConverterNode* converter = nullptr;
  GatherNode* gather = nullptr;
};

/// Adds the tail that the 4D and the 3D MS sub-workflows share to `parent`, in this child order:
/// the join (keyed by `numbering`) of the description, the deisotoped clusters of `deisotoping`
/// and the precursors of `precursors`; "IsotopeClustersOutput" (a `FeatureWriterNode` over that
/// join, whose "FeatureWriterError" lets the run go on); "MiniFeatureConverter" (a
/// `ConverterNode` fed by `deisotoping`); the join of the converted features and assignments with
/// the description (port 0) and the calibration result (port 1) of `calibrationSplit`; and the
/// gathering node `gatherName` (a `GatherNode` over that join), whose output goes to `exit`.
///
/// The two joins are added under generated names, so the generated-name count moves on as it
/// does for every unnamed child.
template <class FeatureWriterNode, class ConverterNode, class GatherNode, class Numbering, class Deisotoping,
          class Precursors, class CalibrationSplit, class Exit>
MsWorkflowTail<FeatureWriterNode, ConverterNode, GatherNode> addMsWorkflowTail(
    qarn::mavo::Workflow& parent, char const* gatherName, Numbering& numbering, Deisotoping& deisotoping,
    Precursors& precursors, CalibrationSplit& calibrationSplit, Exit* exit) {
  using qarn::mavo::addNewChild;
  using qarn::mavo::ports_details::makeEdge;
  namespace join_split = qarn::mavo::join_split;
  MsWorkflowTail<FeatureWriterNode, ConverterNode, GatherNode> tail;

  auto& featureFile = join_split::addJoinNode<0, 0, 0>(parent, numbering, numbering, deisotoping, precursors);
  auto& writer = addNewChild<FeatureWriterNode>(parent, "IsotopeClustersOutput");
  makeEdge<0, 0>(&featureFile, &writer);
  writer.setEventPolicy("FeatureWriterError", qarn::mavo::EventPolicy::Continue);
  tail.writer = &writer;

  auto& converter = addNewChild<ConverterNode>(parent, "MiniFeatureConverter");
  makeEdge<0, 0>(&deisotoping, &converter);
  tail.converter = &converter;

  auto& gatherJoin = join_split::addJoinNode<0, 0, 1>(parent, numbering, converter, calibrationSplit, calibrationSplit);
  auto& gather = addNewChild<GatherNode>(parent, gatherName);
  makeEdge<0, 0>(&gatherJoin, &gather);
  makeEdge<0, 0>(&gather, exit);
  tail.gather = &gather;
  return tail;
}

}  // namespace qarn::zvx
