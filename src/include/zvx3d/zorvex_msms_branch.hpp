#pragma once

#include <zvx3d/make_lcms_peaklist_info.hpp>
#include <zvx3d/msms_data_source.hpp>

#include <zorvex/feature_finder.hpp>
#include <zorvex/trigger_precursor_assignment.hpp>
#include <zorvex/zvx_ms_result.hpp>

#include <datastructures/precursor_info.hpp>
#include <ioutils/ms_input_info.hpp>
#include <mavo/datatypes/item_numberer.hpp>
#include <mavo/nodes/add_new_child.hpp>
#include <mavo/nodes/algorithm_node.hpp>
#include <mavo/nodes/chunk_producer_algorithm_node.hpp>
#include <mavo/nodes/event_policy.hpp>
#include <mavo/nodes/join_node.hpp>
#include <mavo/nodes/numbering_node.hpp>
#include <mavo/nodes/ports.hpp>
#include <mavo/nodes/repeater_node.hpp>
#include <mavo/nodes/split_node.hpp>
#include <mavo/nodes/workflow.hpp>
#include <ms-deconvolution/make_ms_deconvolution_parameters.hpp>
#include <ms-deconvolution/ms_deconvolution_compound_list.hpp>

#include <boost/mpl/vector.hpp>

#include <cstddef>
#include <set>
#include <string>

namespace qarn::zvx {

/// The nodes of the 3D MS/MS branch that its owner addresses after wiring it.
template <class SourceBody, class DeconvolutionBody>
struct ZorvexMsmsBranch {
  qarn::mavo::ChunkProducerAlgorithmNode<SourceBody>* source = nullptr;
  qarn::mavo::NumberingNode<boost::mpl::vector<qarn::algorithm::PrecursorInfo, Peaklist>>* msmsNumberer = nullptr;
  qarn::mavo::AlgorithmNode<DeconvolutionBody>* deconvolution = nullptr;
  qarn::mavo::AlgorithmNode<TriggerPrecursorAssignment<FeatureFinder3d>>* assignment = nullptr;
};

/// Adds the MS/MS branch of the 3D workflow to `parent`, in this child order: "MsmsSource" (a
/// chunk producer over `SourceBody`, at most `spectraInFlight` chunks in the graph until
/// released, every event of the body aborting the run) fed by `sourceInput`; the serial
/// "MsmsNumberer"; "RepeatInputData" fed by `info`; the queueing join of the acquisition
/// description with each spectrum; "RepeatedMsmsNumberer"; the split of the peak list;
/// "MakePeaklistInfo"; "MSMSDeisotoping"; the join of peak list and deconvolution parameters;
/// "MSMSDeisotopingAlgo" over `DeconvolutionBody`; "RepeatClusters" fed by `msResult`; the split
/// of the precursor record; the join of deconvolution result and precursor; the queueing join
/// with the MS result; "FeatureMsmsAssignment", whose output port 0 gives the compounds.
///
/// `SourceBody` makes (PrecursorInfo, Peaklist) chunks from the items of `sourceInput`;
/// `DeconvolutionBody` turns (Peaklist, MsDeconvolutionParameters) into a
/// MsDeconvolutionCompoundList. The product wires MSMSDataSource and MsDeconvolution<Peaklist>;
/// the benchmark of the branch wires trivial bodies to measure the graph alone.
template <class SourceBody, class DeconvolutionBody, class InfoSender, class SourceInputSender, class MsResultSender>
ZorvexMsmsBranch<SourceBody, DeconvolutionBody> addZorvexMsmsBranch(qarn::mavo::Workflow& parent, std::size_t spectraInFlight,
                                                                   InfoSender& info, SourceInputSender& sourceInput,
                                                                   MsResultSender& msResult) {
  using namespace qarn::mavo;
  using qarn::algorithm::MakeMsDeconvolutionParameters;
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

  ZorvexMsmsBranch<SourceBody, DeconvolutionBody> branch;

  auto& source = addNewChild<ChunkProducerAlgorithmNode<SourceBody>>(parent, spectraInFlight, "MsmsSource");
  std::set<std::string> sourceEvents;
  SourceBody::getEventList(sourceEvents);
  for (std::string const& event : sourceEvents) source.setEventPolicy(event, EventPolicy::AbortWorkflow);
  makeEdge<0, 0>(&sourceInput, &source);
  branch.source = &source;

  // Serial, so that the spectra keep the source's order up to the description join.
  auto& msmsNumberer = addNewChild<NumberingNode<Chunk>>(parent, "MsmsNumberer", std::size_t{1});
  makeEdge<0, 0>(&source, &msmsNumberer);
  branch.msmsNumberer = &msmsNumberer;

  auto& repeatInput = addNewChild<RepeaterNode<Info>>(parent, "RepeatInputData");
  makeEdge<0, 0>(&info, &repeatInput);

  auto& inputJoin = addNewChild<JoinNode<Queueing, Info, Chunk>>(parent);
  makeEdge<0, 0>(&repeatInput, &inputJoin);
  makeEdge<0, 1>(&msmsNumberer, &inputJoin);

  auto& repeatedNumberer = addNewChild<NumberingNode<InfoAndChunk>>(parent, "RepeatedMsmsNumberer");
  makeEdge<0, 0>(&inputJoin, &repeatedNumberer);
  auto& spectrumNumbers = static_cast<ItemNumberer&>(repeatedNumberer);

  auto& peaksSplit = addNewChild<SplitNode<InfoAndPrecursor, Peaks>>(parent);
  makeEdge<0, 0>(&repeatedNumberer, &peaksSplit);

  auto& peaklistInfo = addNewChild<AlgorithmNode<MakeLcmsPeaklistInfo>>(parent, "MakePeaklistInfo");
  makeEdge<0, 0>(&peaksSplit, &peaklistInfo);

  auto& parameters = addNewChild<AlgorithmNode<MakeMsDeconvolutionParameters>>(parent, "MSMSDeisotoping");
  makeEdge<0, 0>(&peaklistInfo, &parameters);

  auto& parametersJoin =
      addNewChild<JoinNode<TagMatching, Peaks, boost::mpl::vector<MsDeconvolutionParameters>>>(parent, spectrumNumbers);
  makeEdge<1, 0>(&peaksSplit, &parametersJoin);
  makeEdge<0, 1>(&parameters, &parametersJoin);

  auto& deconvolution = addNewChild<AlgorithmNode<DeconvolutionBody>>(parent, "MSMSDeisotopingAlgo");
  makeEdge<0, 0>(&parametersJoin, &deconvolution);
  branch.deconvolution = &deconvolution;

  auto& repeatClusters = addNewChild<RepeaterNode<MsResult>>(parent, "RepeatClusters");
  makeEdge<0, 0>(&msResult, &repeatClusters);

  auto& precursorSplit = addNewChild<SplitNode<Info, Precursor>>(parent);
  makeEdge<0, 0>(&peaksSplit, &precursorSplit);

  auto& resultJoin = addNewChild<JoinNode<TagMatching, Compounds, Precursor>>(parent, spectrumNumbers);
  makeEdge<0, 0>(&deconvolution, &resultJoin);
  makeEdge<1, 1>(&precursorSplit, &resultJoin);

  auto& clustersJoin = addNewChild<JoinNode<Queueing, MsResult, CompoundsAndPrecursor>>(parent);
  makeEdge<0, 0>(&repeatClusters, &clustersJoin);
  makeEdge<0, 1>(&resultJoin, &clustersJoin);

  auto& assignment = addNewChild<AlgorithmNode<TriggerPrecursorAssignment<FeatureFinder3d>>>(parent, "FeatureMsmsAssignment");
  makeEdge<0, 0>(&clustersJoin, &assignment);
  branch.assignment = &assignment;

  return branch;
}

}  // namespace qarn::zvx
