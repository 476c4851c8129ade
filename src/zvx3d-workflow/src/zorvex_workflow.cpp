/*
 * Builds the node graph of the whole 3D run and ties it to parameters and progress reporting. The
 * constructor leads the input through an entry time recorder into the MS workflow, passes that
 * result to the calibration extraction and the MS/MS branch, and ends in an exit time recorder.
 * The inherited progress reporter watches the MS workflow and the MS/MS deconvolution, and gets
 * the expected spectrum count when the parameters are set.
 */
#include <zvx3d/zorvex_workflow.hpp>

#include <zvx3d/extract_calibration_state_selector.hpp>
#include <zvx3d/msms_data_source.hpp>
#include <zvx3d/three_d_keys.hpp>
#include <zvx3d/zorvex_ms_workflow.hpp>
#include <zvx3d/zorvex_msms_branch.hpp>

#include <zorvex/zvx_ms_result.hpp>

#include <mavo/nodes/add_new_child.hpp>
#include <mavo/nodes/algorithm_node.hpp>
#include <mavo/nodes/chunk_producer_algorithm_node.hpp>
#include <mavo/datatypes/taggable.hpp>
#include <mavo/nodes/time_recorders.hpp>
#include <ms-deconvolution/ms_deconvolution.hpp>

#include <cstdint>
#include <set>
#include <sstream>

namespace qarn::zvx {

namespace {

// The object's address keeps the tags of workflows that exist at the same time apart. The entry
// and exit recorders both get this one name.
std::string timeTagNameOf(void const* workflow) {
  std::ostringstream text;
  text << "ZorvexWorkflow #" << workflow;
  return text.str();
}

using SourceNode = qarn::mavo::ChunkProducerAlgorithmNode<MSMSDataSource>;

}  // namespace

ZorvexWorkflow::ZorvexWorkflow(qarn::mavo::ITopLevelWorkflow& topLevelWorkflow, std::string const& name)
    : Workflow(topLevelWorkflow, name), ZvxProgressReporter(*this, name), timeTagName_(timeTagNameOf(this)) {
  using namespace qarn::mavo;
  using qarn::algorithm::MsDeconvolution;
  using ports_details::makeEdge;
  using Info = boost::mpl::vector<qarn::io::mavo::MsInputInfo>;

  entryNode_ = &addNewChild<FunctionNode<Info, Info>>(*this, makeEntryTimeRecorder<Info>(timeTagName_, *this), "EntryTimeRecorder");
  // The workflow's own input port takes over the entry node's receiver, so data sent to the
  // workflow lands directly in the time recorder. The output port below does the same with the
  // exit node's sender.
  this->template inputPort<0>().receiver = entryNode_->template inputPort<0>().receiver;

  auto& ms = addNewChild<ZorvexMsWorkflow>(*this, "Ms");
  makeEdge<0, 0>(entryNode_, &ms);

  auto& extract = addNewChild<AlgorithmNode<ExtractCalibrationStateSelector>>(*this, "ExtractCalibrationStateSelector");
  makeEdge<0, 0>(&ms, &extract);

  auto branch = addZorvexMsmsBranch<MSMSDataSource, MsDeconvolution<Peaklist>>(*this, kSpectraInFlight, *entryNode_, extract, ms);

  exitNode_ = &addNewChild<FunctionNode<ZorvexOutputTypes, ZorvexOutputTypes>>(
      *this, makeExitTimeRecorder<ZorvexOutputTypes>(timeTagName_, *this), "ExitTimeRecorder");
  makeEdge<0, 0>(branch.assignment, exitNode_);
  this->template outputPort<0>().sender = exitNode_->template outputPort<0>().sender;

  // Both number functions must be set before execution, or the reporter's preparation callback
  // throws.
  setProgressNumberFunctionMs(getNumberFunction());
  // With one MS node of weight 1.0, its fraction is the whole MS share: a report of 0.6 gives a
  // total of (0.6 + 0) * 0.5 = 0.3 while MS/MS spectra are expected.
  addProgressNodeMs(ms, 1.0);
  // The spectrum numbered k (from 0) is the (k+1)th deconvoluted: its count is k + 1, so the
  // last of n spectra gives the share n / n.
  setProgressNumberFunctionMsms([number = branch.msmsNumberer->getNumberFunction()](qarn::mavo::Taggable const& item) {
    return static_cast<std::uint64_t>(number(item)) + 1;
  });
  setProgressNodeMsms(*branch.deconvolution);
}

ZorvexWorkflow::~ZorvexWorkflow() = default;

void ZorvexWorkflow::setOwnParameters(qarn::mavo::ParameterSet const& parameters) {
  // The key's range constraint starts at 0, so the widening to unsigned keeps the value. A count
  // of 0 makes the reporter treat the MS/MS half as done.
  int const count = parameters.getParameterValue<int>("numberMsmsSpectra");
  setNumberMsmsSpectra(static_cast<std::uint64_t>(static_cast<std::int64_t>(count)));
}

void ZorvexWorkflow::addOwnParameterDefinition(qarn::mavo::ParameterSet& definition) const {
  detail::addThreeDParameterDefinition(definition);
}

qarn::mavo::ILimiterNode& ZorvexWorkflow::getMsmsLimiterNode() {
  // A cast to a reference throws std::bad_cast when the child has another type, so callers get no
  // null to check.
  return dynamic_cast<SourceNode&>(getChildByName("MsmsSource"));
}

IMsFeatureFinderWorkflow& ZorvexWorkflow::getMsWorkflow() {
  return dynamic_cast<IMsFeatureFinderWorkflow&>(getChildByName("Ms"));
}

}  // namespace qarn::zvx
