#include <zvx3d/zorvex_workflow.hpp>

#include <zvx3d/extract_calibration_state_selector.hpp>
#include <zvx3d/make_lcms_peaklist_info.hpp>
#include <zvx3d/msms_data_source.hpp>
#include <zvx3d/three_d_keys.hpp>
#include <zvx3d/zorvex_ms_workflow.hpp>

#include <zorvex/trigger_precursor_assignment.hpp>
#include <zorvex/zvx_ms_result.hpp>

#include <mavo/nodes/add_new_child.hpp>
#include <mavo/nodes/algorithm_node.hpp>
#include <mavo/nodes/chunk_producer_algorithm_node.hpp>
#include <mavo/nodes/event_policy.hpp>
#include <mavo/nodes/join_node.hpp>
#include <mavo/nodes/numbering_node.hpp>
#include <mavo/nodes/repeater_node.hpp>
#include <mavo/nodes/split_node.hpp>
#include <mavo/datatypes/taggable.hpp>
#include <mavo/nodes/time_recorders.hpp>
#include <ms-deconvolution/make_ms_deconvolution_parameters.hpp>
#include <ms-deconvolution/ms_deconvolution.hpp>
#include <ms-deconvolution/ms_deconvolution_compound_list.hpp>

#include <cstdint>
#include <set>
#include <sstream>

namespace qarn::zvx {

namespace {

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
  using qarn::algorithm::MakeMsDeconvolutionParameters;
  using qarn::algorithm::MsDeconvolution;
  using qarn::algorithm::MsDeconvolutionCompoundList;
  using qarn::algorithm::MsDeconvolutionParameters;
  using qarn::algorithm::PrecursorInfo;
  using qarn::io::mavo::MsInputInfo;
  using ports_details::makeEdge;
  using Info = boost::mpl::vector<MsInputInfo>;
  using MsResult = boost::mpl::vector<ZvxMsResult<FeatureFinder3d>>;
  using Chunk = boost::mpl::vector<PrecursorInfo, Peaklist>;
  using InfoAndChunk = boost::mpl::vector<MsInputInfo, PrecursorInfo, Peaklist>;
  using InfoAndPrecursor = boost::mpl::vector<MsInputInfo, PrecursorInfo>;
  using Peaks = boost::mpl::vector<Peaklist>;
  using Precursor = boost::mpl::vector<PrecursorInfo>;
  using Compounds = boost::mpl::vector<MsDeconvolutionCompoundList>;
  using CompoundsAndPrecursor = boost::mpl::vector<MsDeconvolutionCompoundList, PrecursorInfo>;

  entryNode_ = &addNewChild<FunctionNode<Info, Info>>(*this, makeEntryTimeRecorder<Info>(timeTagName_, *this), "EntryTimeRecorder");
  this->template inputPort<0>().receiver = entryNode_->template inputPort<0>().receiver;

  auto& ms = addNewChild<ZorvexMsWorkflow>(*this, "Ms");
  makeEdge<0, 0>(entryNode_, &ms);

  auto& extract = addNewChild<AlgorithmNode<ExtractCalibrationStateSelector>>(*this, "ExtractCalibrationStateSelector");
  makeEdge<0, 0>(&ms, &extract);

  auto& source = addNewChild<SourceNode>(*this, kSpectraInFlight, "MsmsSource");
  std::set<std::string> sourceEvents;
  MSMSDataSource::getEventList(sourceEvents);
  for (std::string const& event : sourceEvents) source.setEventPolicy(event, EventPolicy::AbortWorkflow);
  makeEdge<0, 0>(&extract, &source);

  // Serial, so that the spectra keep the source's order up to the description join.
  auto& msmsNumberer = addNewChild<NumberingNode<Chunk>>(*this, "MsmsNumberer", std::size_t{1});
  makeEdge<0, 0>(&source, &msmsNumberer);

  auto& repeatInput = addNewChild<RepeaterNode<Info>>(*this, "RepeatInputData");
  makeEdge<0, 0>(entryNode_, &repeatInput);

  auto& inputJoin = addNewChild<JoinNode<Queueing, Info, Chunk>>(*this);
  makeEdge<0, 0>(&repeatInput, &inputJoin);
  makeEdge<0, 1>(&msmsNumberer, &inputJoin);

  auto& repeatedNumberer = addNewChild<NumberingNode<InfoAndChunk>>(*this, "RepeatedMsmsNumberer");
  makeEdge<0, 0>(&inputJoin, &repeatedNumberer);
  auto& spectrumNumbers = static_cast<ItemNumberer&>(repeatedNumberer);

  auto& peaksSplit = addNewChild<SplitNode<InfoAndPrecursor, Peaks>>(*this);
  makeEdge<0, 0>(&repeatedNumberer, &peaksSplit);

  auto& peaklistInfo = addNewChild<AlgorithmNode<MakeLcmsPeaklistInfo>>(*this, "MakePeaklistInfo");
  makeEdge<0, 0>(&peaksSplit, &peaklistInfo);

  auto& parameters = addNewChild<AlgorithmNode<MakeMsDeconvolutionParameters>>(*this, "MSMSDeisotoping");
  makeEdge<0, 0>(&peaklistInfo, &parameters);

  auto& parametersJoin =
      addNewChild<JoinNode<TagMatching, Peaks, boost::mpl::vector<MsDeconvolutionParameters>>>(*this, spectrumNumbers);
  makeEdge<1, 0>(&peaksSplit, &parametersJoin);
  makeEdge<0, 1>(&parameters, &parametersJoin);

  auto& deconvolution = addNewChild<AlgorithmNode<MsDeconvolution<Peaklist>>>(*this, "MSMSDeisotopingAlgo");
  makeEdge<0, 0>(&parametersJoin, &deconvolution);

  auto& repeatClusters = addNewChild<RepeaterNode<MsResult>>(*this, "RepeatClusters");
  makeEdge<0, 0>(&ms, &repeatClusters);

  auto& precursorSplit = addNewChild<SplitNode<Info, Precursor>>(*this);
  makeEdge<0, 0>(&peaksSplit, &precursorSplit);

  auto& resultJoin = addNewChild<JoinNode<TagMatching, Compounds, Precursor>>(*this, spectrumNumbers);
  makeEdge<0, 0>(&deconvolution, &resultJoin);
  makeEdge<1, 1>(&precursorSplit, &resultJoin);

  auto& clustersJoin = addNewChild<JoinNode<Queueing, MsResult, CompoundsAndPrecursor>>(*this);
  makeEdge<0, 0>(&repeatClusters, &clustersJoin);
  makeEdge<0, 1>(&resultJoin, &clustersJoin);

  auto& assignment =
      addNewChild<AlgorithmNode<TriggerPrecursorAssignment<FeatureFinder3d>>>(*this, "FeatureMsmsAssignment");
  makeEdge<0, 0>(&clustersJoin, &assignment);

  exitNode_ = &addNewChild<FunctionNode<ZorvexOutputTypes, ZorvexOutputTypes>>(
      *this, makeExitTimeRecorder<ZorvexOutputTypes>(timeTagName_, *this), "ExitTimeRecorder");
  makeEdge<0, 0>(&assignment, exitNode_);
  this->template outputPort<0>().sender = exitNode_->template outputPort<0>().sender;

  setProgressNumberFunctionMs(getNumberFunction());
  addProgressNodeMs(ms, 1.0);
  // The spectrum numbered k (from 0) is the (k+1)th deconvoluted: its count is k + 1, so the
  // last of n spectra gives the share n / n.
  setProgressNumberFunctionMsms([number = msmsNumberer.getNumberFunction()](qarn::mavo::Taggable const& item) {
    return static_cast<std::uint64_t>(number(item)) + 1;
  });
  setProgressNodeMsms(deconvolution);
}

ZorvexWorkflow::~ZorvexWorkflow() = default;

void ZorvexWorkflow::setOwnParameters(qarn::mavo::ParameterSet const& parameters) {
  int const count = parameters.getParameterValue<int>("numberMsmsSpectra");
  setNumberMsmsSpectra(static_cast<std::uint64_t>(static_cast<std::int64_t>(count)));
}

void ZorvexWorkflow::addOwnParameterDefinition(qarn::mavo::ParameterSet& definition) const {
  detail::addThreeDParameterDefinition(definition);
}

qarn::mavo::ILimiterNode& ZorvexWorkflow::getMsmsLimiterNode() {
  return dynamic_cast<SourceNode&>(getChildByName("MsmsSource"));
}

IMsFeatureFinderWorkflow& ZorvexWorkflow::getMsWorkflow() {
  return dynamic_cast<IMsFeatureFinderWorkflow&>(getChildByName("Ms"));
}

}  // namespace qarn::zvx
