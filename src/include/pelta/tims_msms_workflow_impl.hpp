/*
 * Wires the graph that turns one analysis into a stream of deconvoluted precursors, using two
 * levels of numbering. The first split numbers the analysis, and that number pairs description and
 * configuration for the reader and steers the repeater. The second split numbers each summed
 * spectrum, and the three joins after it match on that number alone. The child name "MsmsSource"
 * ties the parts together: the constructor assigns it, while the parameter default and the limiter
 * lookup find the reader through it.
 */
#pragma once

// The constructor and operations of BasicTimsMsmsWorkflow, for explicit instantiations.

#include <pelta/make_peaklist_info.hpp>
#include <pelta/split_quelf_data.hpp>
#include <pelta/tims_msms_workflow.hpp>

#include <mavo/nodes/add_new_child.hpp>
#include <mavo/nodes/algorithm_node.hpp>
#include <mavo/nodes/chunk_producer_algorithm_node.hpp>
#include <mavo/nodes/event_policy.hpp>
#include <mavo/nodes/join_node.hpp>
#include <mavo/nodes/ports.hpp>
#include <mavo/nodes/repeater_node_v2.hpp>
#include <mavo/nodes/split_node.hpp>
#include <ms-deconvolution/make_ms_deconvolution_parameters.hpp>

#include <oneapi/tbb/task_arena.h>

#include <cstddef>

namespace qarn::zvx::pelta {

namespace detail {

/// The reader events after which the run cannot go on.
inline constexpr char const* kAbortingSourceEvents[] = {"FileCannotOpen", "NoPrecursors", "ReaderException", "DataCorrupt"};

}  // namespace detail

template <class SourceBody, class DeconvolutionBody>
BasicTimsMsmsWorkflow<SourceBody, DeconvolutionBody>::BasicTimsMsmsWorkflow(qarn::mavo::ITopLevelWorkflow& topLevelWorkflow,
                                                                            std::string const& name,
                                                                            std::size_t precursorsInFlight)
    : base_type(topLevelWorkflow, name), logger_(qarn::logging::Logger::getLogger("qarn.pelta.TimsMsmsWorkflow")) {
  using namespace qarn::mavo;
  using qarn::algorithm::MakeMsDeconvolutionParameters;
  using qarn::algorithm::MsDeconvolutionCompoundList;
  using qarn::algorithm::MsDeconvolutionParameters;
  using qarn::algorithm::PrecursorInfo;
  using qarn::io::mavo::MsInputInfo;
  using qarn::io::mavo::QuelfReaderConfig;
  using ports_details::makeEdge;
  using Info = boost::mpl::vector<MsInputInfo>;
  using Config = boost::mpl::vector<QuelfReaderConfig>;
  using Peaks = boost::mpl::vector<SplitQuelfData::PeakList>;
  using Precursor = boost::mpl::vector<PrecursorInfo>;

  // Output port 0 has two receivers, the reader's join and the repeater, so the description stays
  // available for the precursors that the reader emits later.
  auto& inputSplit = addNewChild<SplitNode<Info, Config>>(*this);
  makeEdge<0, 0>(this->entryTimeRecorder, &inputSplit);

  auto& sourceJoin = addNewChild<JoinNode<TagMatching, Info, Config>>(*this, static_cast<ItemNumberer&>(inputSplit));
  makeEdge<0, 0>(&inputSplit, &sourceJoin);
  makeEdge<1, 1>(&inputSplit, &sourceJoin);

  // The limit is fixed here, from the arena of the constructing thread, so construction belongs in
  // the arena that will run the graph. With 0 passed, an arena of eight threads gives 16384 and
  // one of a single thread gives 10; passing 3 gives 3 in both.
  auto& source = addNewChild<ChunkProducerAlgorithmNode<SourceBody>>(
      *this,
      precursorsInFlight != 0                          ? precursorsInFlight
      : tbb::this_task_arena::max_concurrency() > 1 ? kPrecursorsInFlight
                                                       : kPrecursorsInFlightOnOneThread,
      "MsmsSource");
  for (char const* event : detail::kAbortingSourceEvents) source.setEventPolicy(event, EventPolicy::AbortWorkflow);
  makeEdge<0, 0>(&sourceJoin, &source);
  // Reading counts for 0.8 and deconvolution for 0.2; the two shares add up to 1.
  this->addProgressNode(source, 0.8);

  auto& splitQuelfData = addNewChild<AlgorithmNode<SplitQuelfData>>(*this, "SplitQuelfData");
  makeEdge<0, 0>(&source, &splitQuelfData);

  // Puts the analysis description in front of each peak list and precursor pair, which gives the
  // three parts the next split takes apart.
  auto& repeater =
      addNewChild<RepeaterNodeV2<Info, boost::mpl::vector<SplitQuelfData::PeakList, PrecursorInfo>>>(*this, inputSplit, "RepeatQuelfInput");
  makeEdge<0, 0>(&splitQuelfData, &repeater);
  makeEdge(inputSplit.template outputPort<0>().sender, repeater.repeat_input_port());
  // Without this the count would miss the repeater as second receiver of port 0.
  ++inputSplit.template outputPort<0>().edgeCount;  // the port form records no edge

  auto& chunkSplit = addNewChild<SplitNode<Info, Peaks, Precursor>>(*this);
  makeEdge<0, 0>(&repeater, &chunkSplit);
  auto& chunkNumberer = static_cast<ItemNumberer&>(chunkSplit);

  // The peak list is not needed to describe the spectrum, so it bypasses this join and waits at
  // the parameters join.
  auto& precursorJoin = addNewChild<JoinNode<TagMatching, Info, Precursor>>(*this, chunkNumberer);
  makeEdge<0, 0>(&chunkSplit, &precursorJoin);
  makeEdge<2, 1>(&chunkSplit, &precursorJoin);

  auto& peaklistInfo = addNewChild<AlgorithmNode<MakePeaklistInfo>>(*this, "MakePeaklistInfo");
  makeEdge<0, 0>(&precursorJoin, &peaklistInfo);

  auto& parameters = addNewChild<AlgorithmNode<MakeMsDeconvolutionParameters>>(*this, "MSMSDeisotoping");
  makeEdge<0, 0>(&peaklistInfo, &parameters);

  // The parameters come from the description branch, so they must still carry the second split's
  // number to meet their own peak list.
  auto& parametersJoin =
      addNewChild<JoinNode<TagMatching, Peaks, boost::mpl::vector<MsDeconvolutionParameters>>>(*this, chunkNumberer);
  makeEdge<1, 0>(&chunkSplit, &parametersJoin);
  makeEdge<0, 1>(&parameters, &parametersJoin);

  auto& deconvolution = addNewChild<AlgorithmNode<DeconvolutionBody>>(*this, "MSMSDeisotopingAlgo");
  makeEdge<0, 0>(&parametersJoin, &deconvolution);
  this->addProgressNode(deconvolution, 0.2);

  // The type order here has to equal MsmsOutputTypes, since the joined item leaves the workflow
  // unchanged.
  auto& resultJoin =
      addNewChild<JoinNode<TagMatching, boost::mpl::vector<MsDeconvolutionCompoundList>, Precursor>>(*this, chunkNumberer);
  makeEdge<0, 0>(&deconvolution, &resultJoin);
  makeEdge<2, 1>(&chunkSplit, &resultJoin);
  makeEdge<0, 0>(&resultJoin, this->exitTimeRecorder);
}

template <class SourceBody, class DeconvolutionBody>
BasicTimsMsmsWorkflow<SourceBody, DeconvolutionBody>::~BasicTimsMsmsWorkflow() = default;

template <class SourceBody, class DeconvolutionBody>
void BasicTimsMsmsWorkflow<SourceBody, DeconvolutionBody>::addOwnParameterDefinition(qarn::mavo::ParameterSet& definition) const {
  definition.setParameterValue("MsmsSource.useAreaAsIntensity", true);
}

template <class SourceBody, class DeconvolutionBody>
qarn::mavo::ILimiterNode& BasicTimsMsmsWorkflow<SourceBody, DeconvolutionBody>::getMsmsLimiterNode() {
  // The cast names the same node type the constructor added; a child of another type under this
  // name would raise std::bad_cast.
  return dynamic_cast<qarn::mavo::ChunkProducerAlgorithmNode<SourceBody>&>(this->getChildByName("MsmsSource"));
}

}  // namespace qarn::zvx::pelta
