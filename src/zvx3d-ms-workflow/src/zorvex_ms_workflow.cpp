/*
 * Wires the MS processing graph in its constructor and gives access to two of its inner nodes
 * afterwards. Each acquisition is numbered, read and calibrated; the calibrated output then feeds
 * a density view branch and a subset branch that leads through clustering and deisotoping to the
 * shared tail. The accessors find their nodes by child name, so they depend on the names under
 * which the graph was built.
 */
#include <zvx3d/zorvex_ms_nodes.hpp>
#include <zvx3d/zorvex_ms_workflow.hpp>

#include <zorvex/ms_workflow_wiring.hpp>

#include <mavo/nodes/add_new_child.hpp>
#include <mavo/nodes/event_policy.hpp>
#include <mavo/nodes/ports.hpp>


namespace qarn::zvx {

namespace {

using qarn::mavo::EventPolicy;

/// Reader events that end the run ("ReaderException" keeps the default, which aborts as well).
constexpr char const* kReaderAbortEvents[] = {"FileDoesntExist", "FileCannotOpen",     "FileCannotWriteCache",
                                              "DataCorrupt",     "LineSpectraMissing", "UnsuitableData"};
/// Reader events after which the acquisition goes on as if the body had succeeded.
constexpr char const* kReaderContinueEvents[] = {"ReferenceTransformatorMissing", "EmptyLcmsMap",
                                                 "MassAcquisitionRangeVaries"};

}  // namespace

ZorvexMsWorkflow::ZorvexMsWorkflow(qarn::mavo::ITopLevelWorkflow& topLevelWorkflow, std::string const& name)
    : base_type(topLevelWorkflow, name) {
  using namespace zvx3d_ms_nodes;
  using qarn::mavo::addNewChild;
  using qarn::mavo::ports_details::makeEdge;

  // Created first because the joins below, the deisotoping part and the tail all take a reference
  // to it.
  auto& numbering = addNewChild<Numbering>(*this);
  // The first index is the output port of the source, the second the input port of the target.
  makeEdge<0, 0>(entryTimeRecorder, &numbering);

  auto& reader = addNewChild<ReadMsDataNode>(*this, "ReadMsData");
  makeEdge<0, 0>(&numbering, &reader);
  for (char const* event : kReaderAbortEvents) reader.setEventPolicy(event, EventPolicy::AbortWorkflow);
  for (char const* event : kReaderContinueEvents) reader.setEventPolicy(event, EventPolicy::Continue);

  auto& readerJoin = addNewChild<ReaderJoin>(*this, numbering);
  makeEdge<0, 0>(&numbering, &readerJoin);
  // The join gets the numbering's output on port 0 and the reader's on port 1, so calibration
  // starts from both.
  makeEdge<0, 1>(&reader, &readerJoin);

  auto& calibration = addNewChild<LcmsCalibrationHandling>(*this, "Calibration");
  makeEdge<0, 0>(&readerJoin, &calibration);

  auto const splits = addMsCalibrationSplits<CalibrationResultSplit, CalibrationSplit>(*this, calibration);
  auto& calibrationResult = *splits.result;
  auto& calibrationSplit = *splits.split;

  // The density view of the map as the calibration emits it.
  auto& densityViewJoin = addNewChild<DensityViewJoin>(*this, numbering);
  makeEdge<0, 0>(&calibrationSplit, &densityViewJoin);
  // Output 1 of the result split feeds this join on port 1 and the subset join on port 0; the
  // indices can't be copied from one branch to the other.
  makeEdge<1, 1>(&calibrationResult, &densityViewJoin);
  auto& densityView = addNewChild<DensityViewOutputNode>(*this, "DensityViewOutput");
  makeEdge<0, 0>(&densityViewJoin, &densityView);

  // The subset of that map that goes on to clustering.
  auto& subsetRanges = addNewChild<SubsetRangesNode>(*this, "MakeSubsetRanges");
  makeEdge<0, 0>(&calibrationSplit, &subsetRanges);
  auto& subsetJoin = addNewChild<SubsetJoin>(*this, numbering);
  makeEdge<1, 0>(&calibrationResult, &subsetJoin);
  makeEdge<0, 1>(&subsetRanges, &subsetJoin);
  auto& subset = addNewChild<ExtractSubsetNode>(*this, "ExtractLCMSMapSubset");
  makeEdge<0, 0>(&subsetJoin, &subset);

  // The precursors are read from the description as the calibration emits it; the clustering
  // takes the subset.
  auto const [precursors, clustering, deisotoping] =
      addMsDeisotoping<PrecursorInfoSourceNode, ClusteringNode, DeisotopingJoin, DeisotopingNode>(*this, numbering,
                                                                                                 calibrationSplit, subset);

  addMsWorkflowTail<FeatureWriterNode, ConverterNode, GatherNode>(*this, "GatherZvxResult", numbering, deisotoping,
                                                                  precursors, calibrationSplit, exitTimeRecorder);

  // The group weights add up to 1 (0.3 + 0.7), and so do the node weights inside "ms": 0.4 + 0.05
  // + 0.2 + 0.35. A new progress node needs its share taken from the others to keep that sum.
  addProgressGroup("calibration", 0.3);
  addProgressGroup("ms", 0.7);
  addProgressNode(calibration, 1.0, "calibration");
  addProgressNode(reader, 0.4, "ms");
  addProgressNode(subsetRanges, 0.05, "ms");
  addProgressNode(clustering, 0.2, "ms");
  addProgressNode(deisotoping, 0.35, "ms");
}

ZorvexMsWorkflow::~ZorvexMsWorkflow() = default;

// Uses output 0 of the result split, while the constructor uses its output 1. The cast is to a
// reference, so a child of another type under this name raises std::bad_cast.
void ZorvexMsWorkflow::connectCalibrationResultNode(calibration_result_inputs& inputs) {
  auto& split = dynamic_cast<zvx3d_ms_nodes::CalibrationResultSplit&>(getChildByName("CalibrationResultNode"));
  qarn::mavo::ports_details::makeEdge<0, 0>(&split, &inputs);
}

ZorvexMsWorkflow::features_outputs& ZorvexMsWorkflow::getMsFeaturesNode() {
  return dynamic_cast<zvx3d_ms_nodes::DeisotopingNode&>(getChildByName("ClusterDeisotoping"));
}

// Changes progress weights only: the calibration node stays in the graph, but its 0.3 goes to "ms"
// so that the total remains 1.
void ZorvexMsWorkflow::noRecalibration() {
  setProgressGroupWeight("calibration", 0.0);
  setProgressGroupWeight("ms", 1.0);
}

}  // namespace qarn::zvx
