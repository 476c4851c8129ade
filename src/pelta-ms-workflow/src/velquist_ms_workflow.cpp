/*
 * Wires the graph that turns an acquisition description into one MS result. Calibration comes
 * first, its outputs are joined for the frame reader, and clustering, deisotoping and the writing,
 * converting and gathering tail follow. The end of deisotoping is fed back to the limiter, which
 * closes the admission loop. The accessors find their nodes by child name and cast them, so names
 * and node kinds must stay in step with what the constructor builds.
 */
#include <pelta/velquist_ms_nodes.hpp>
#include <pelta/velquist_ms_workflow.hpp>

#include <zorvex/ms_workflow_wiring.hpp>

#include <mavo/nodes/add_new_child.hpp>
#include <mavo/nodes/event_policy.hpp>
#include <mavo/nodes/ports.hpp>

#include <oneapi/tbb/flow_graph.h>


namespace qarn::zvx::pelta {

namespace {

using qarn::mavo::EventPolicy;

constexpr char const* kRawPeaksKey = "featureWriterWriteRawPeaks";

/// Reader events that end the run; "MassAcquisitionRangeVaries" lets the analysis go on.
constexpr char const* kReaderAbortEvents[] = {"FileDoesntExist", "FileCannotOpen", "DataCorrupt",
                                              "FrameDataMissing", "UnsuitableData", "ReaderException"};

}  // namespace

VelquistMsWorkflow::VelquistMsWorkflow(qarn::mavo::ITopLevelWorkflow& topLevelWorkflow, std::string const& name,
                                       std::uint64_t analysisLimit)
    : base_type(topLevelWorkflow, name),
      logger_(qarn::logging::Logger::getLogger("qarn.pelta.VelquistMsWorkflow")),
      analysisLimit_(analysisLimit) {
  using namespace ms_nodes;
  using qarn::mavo::addNewChild;
  using qarn::mavo::ports_details::makeEdge;

  // Admission: one place per analysis between the limiter and the end of deisotoping.
  auto& buffer = addNewChild<Buffer>(*this, "Buffer");
  // A flow-graph limiter refuses input at its threshold, so waiting descriptions are held in front
  // of it. With a limit of 1, the second analysis enters only after the first has left
  // deisotoping.
  makeEdge<0, 0>(entryTimeRecorder, &buffer);
  auto& limiter = addNewChild<Limiter>(*this, static_cast<std::size_t>(analysisLimit));
  makeEdge<0, 0>(&buffer, &limiter);
  auto& numbering = addNewChild<Numbering>(*this);
  // Numbering comes before the graph forks, because the joins further down are handed this node to
  // match the parts of one analysis.
  makeEdge<0, 0>(&limiter, &numbering);

  auto& calibration = addNewChild<CalibrationHandlingWorkflow>(*this, "Calibration");
  makeEdge<0, 0>(&numbering, &calibration);

  auto const splits = qarn::zvx::addMsCalibrationSplits<CalibrationResultSplit, CalibrationSplit>(*this, calibration);
  auto& calibrationResult = *splits.result;
  auto& calibrationSplit = *splits.split;

  auto& readerJoin = addNewChild<ReaderJoin>(*this, numbering);
  makeEdge<0, 0>(&calibrationSplit, &readerJoin);
  // Port 1 carries the scan metadata, so reading cannot start before calibration has delivered it.
  makeEdge<1, 1>(&calibrationResult, &readerJoin);

  auto& reader = addNewChild<ReadTimsDataNode>(*this, "ReadTimsData");
  makeEdge<0, 0>(&readerJoin, &reader);
  for (char const* event : kReaderAbortEvents) reader.setEventPolicy(event, EventPolicy::AbortWorkflow);
  reader.setEventPolicy("MassAcquisitionRangeVaries", EventPolicy::Continue);

  auto const [precursors, clustering, deisotoping] =
      qarn::zvx::addMsDeisotoping<PrecursorInfoSourceNode, ClusteringNode, DeisotopingJoin, DeisotopingNode>(
          *this, numbering, calibrationSplit, reader);
  // Each finished analysis frees its place at the limiter.
  tbb::flow::make_edge(deisotoping.continue_port(), limiter.decrement_port());

  auto const tail = qarn::zvx::addMsWorkflowTail<FeatureWriterNode, ConverterNode, GatherNode>(
      *this, "GatherPeltaResult", numbering, deisotoping, precursors, calibrationSplit, exitTimeRecorder);

  // "Calibration" is the only member of its group and counts with its whole weight, so that the
  // sub-workflow reaches 1.0 when it recalibrates (at 0.5 it would end at 0.75).
  addProgressGroup("calibration", 0.5);
  addProgressGroup("ms", 0.5);
  addProgressNode(calibration, 1.0, "calibration");
  // The five "ms" weights add up to 1.0, so changing one means balancing the others. A finished
  // reader adds 0.5 x 0.4 = 0.2 to the total.
  addProgressNode(reader, 0.4, "ms");
  addProgressNode(clustering, 0.22, "ms");
  addProgressNode(deisotoping, 0.35, "ms");
  addProgressNode(precursors, 0.01, "ms");
  addProgressNode(*tail.converter, 0.02, "ms");
}

VelquistMsWorkflow::~VelquistMsWorkflow() = default;

void VelquistMsWorkflow::addOwnParameterDefinition(qarn::mavo::ParameterSet& definition) const {
  definition.addParameter(kRawPeaksKey, "if true, raw peaks for each cluster are written", false, false, nullptr);
  definition.mapParameter(kRawPeaksKey, "IsotopeClustersOutput.writeRawPeaks");
  definition.mapParameter(kRawPeaksKey, "ClusterDeisotoping.timsOutputRawData");
  definition.propagateOptionalDefaultValues();
}

// The cast is to a reference, so a child of that name but another kind throws std::bad_cast
// instead of being wired wrongly.
void VelquistMsWorkflow::connectCalibrationResultNode(calibration_result_inputs& inputs) {
  auto& split = dynamic_cast<ms_nodes::CalibrationResultSplit&>(getChildByName("CalibrationResultNode"));
  qarn::mavo::ports_details::makeEdge<0, 0>(&split, &inputs);
}

VelquistMsWorkflow::features_outputs& VelquistMsWorkflow::getMsFeaturesNode() {
  return dynamic_cast<ms_nodes::DeisotopingNode&>(getChildByName("ClusterDeisotoping"));
}

// Shifts progress weights only; "Calibration" stays in the graph and still runs. A finished reader
// then counts 0.4 instead of 0.2.
void VelquistMsWorkflow::noRecalibration() {
  setProgressGroupWeight("calibration", 0.0);
  setProgressGroupWeight("ms", 1.0);
}

}  // namespace qarn::zvx::pelta
