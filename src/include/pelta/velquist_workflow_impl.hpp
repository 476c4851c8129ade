/*
 * Wires the 4D processing graph in the constructor and finds parts of it again by child name
 * afterwards. An analysis is numbered, passes the MS child, meets its own MS1 result in a join,
 * and is prepared and routed to the MS/MS child, whose output is paired with the MS1 result once
 * more before compounds are made. The child names "Ms" and "Msms" and the progress groups "ms" and
 * "quelf" are shared text between the constructor and the later methods, so they have to change
 * together.
 */
#pragma once

// The constructor and operations of BasicVelquistWorkflow, for explicit instantiations.

#include <pelta/decide_msms.hpp>
#include <pelta/four_d_keys.hpp>
#include <pelta/prepare_msms_extraction.hpp>
#include <pelta/tims_msms_workflow.hpp>
#include <pelta/velquist_workflow.hpp>

#include <zorvex/zvx_ms_result.hpp>

#include <mavo/nodes/add_new_child.hpp>
#include <mavo/nodes/algorithm_node.hpp>
#include <mavo/nodes/join_node.hpp>
#include <mavo/nodes/numbering_node.hpp>
#include <mavo/nodes/ports.hpp>
#include <mavo/nodes/repeater_node_v2.hpp>
#include <mavo/nodes/router_node.hpp>

#include <qarn/logging/logger_stream.hpp>

#include <cstdint>
#include <string>

namespace qarn::zvx::pelta {


template <class MsWorkflow, class AssignmentBody>
BasicVelquistWorkflow<MsWorkflow, AssignmentBody>::BasicVelquistWorkflow(qarn::mavo::ITopLevelWorkflow& topLevelWorkflow,
                                                                         std::string const& name)
    : base_type(topLevelWorkflow, name), logger_(qarn::logging::Logger::getLogger("qarn.pelta.VelquistWorkflow")) {
  using namespace qarn::mavo;
  using qarn::algorithm::MsDeconvolutionCompoundList;
  using qarn::algorithm::PrecursorInfo;
  using qarn::io::mavo::MsInputInfo;
  using ports_details::makeEdge;
  using Info = boost::mpl::vector<MsInputInfo>;
  using MsResult = boost::mpl::vector<qarn::zvx::ZvxMsResult<qarn::zvx::FeatureFinder4d>>;

  // Created before the join and the repeater because both take a reference to it.
  auto& numbering = addNewChild<NumberingNode<Info>>(*this);
  makeEdge<0, 0>(this->entryTimeRecorder, &numbering);

  auto& ms = addNewChild<MsWorkflow>(*this, "Ms", std::uint64_t{1});
  makeEdge<0, 0>(&numbering, &ms);
  // Both groups start at 0.5, an even split that holds until setFrameNumbers replaces it.
  this->addProgressGroup("ms", 0.5);
  this->addProgressNode(ms, 1.0, "ms");

  // Input 0 takes the analysis straight from the numbering node and input 1 its MS1 result, so the
  // numbering output feeds both this join and "Ms".
  auto& join = addNewChild<JoinNode<TagMatching, Info, MsResult>>(*this, static_cast<ItemNumberer&>(numbering));
  makeEdge<0, 0>(&numbering, &join);
  makeEdge<0, 1>(&ms, &join);

  auto& prepare = addNewChild<AlgorithmNode<PrepareMsmsExtraction>>(*this, "PrepareMsmsExtraction");
  makeEdge<0, 0>(&join, &prepare);

  auto& decide = addNewChild<RouterNode<DecideMsms>>(*this, "DecideMsms");
  makeEdge<0, 0>(&prepare, &decide);
  // An analysis without precursors has no MS/MS part: it ends at port 1, which has no successor.
  decide.endsItemsOn(1);

  auto& msms = addNewChild<TimsMsmsWorkflow>(*this, "Msms");
  makeEdge<0, 0>(&decide, &msms);
  this->addProgressGroup("quelf", 0.5);
  this->addProgressNode(msms, 1.0, "quelf");

  auto& repeater = addNewChild<RepeaterNodeV2<MsResult, MsmsOutputTypes>>(*this, numbering, "RepeatMs1Result");
  makeEdge<0, 0>(&msms, &repeater);
  // The MS1 result has two consumers, the join and this repeat input; deconvoluted precursors come
  // in through the repeater's ordinary input 0.
  makeEdge(ms.template outputPort<0>().sender, repeater.repeat_input_port());
  ++ms.template outputPort<0>().edgeCount;  // the port form records no edge

  auto& assignment = addNewChild<AlgorithmNode<AssignmentBody>>(*this, "FeatureMsmsAssignment");
  makeEdge<0, 0>(&repeater, &assignment);
  // Only items that went through "Msms" get here, so an analysis routed to port 1 contributes no
  // compound.
  makeEdge<0, 0>(&assignment, this->exitTimeRecorder);
}

template <class MsWorkflow, class AssignmentBody>
BasicVelquistWorkflow<MsWorkflow, AssignmentBody>::~BasicVelquistWorkflow() = default;

template <class MsWorkflow, class AssignmentBody>
void BasicVelquistWorkflow<MsWorkflow, AssignmentBody>::addOwnParameterDefinition(qarn::mavo::ParameterSet& definition) const {
  // One key may drive several children: a key with two targets gives one parameter and two
  // mappings.
  for (detail::FourDKey const& key : detail::fourDKeys()) {
    definition.addParameter(key.key, key.description, key.defaultValue, false, nullptr);
    for (char const* target : key.targets) definition.mapParameter(key.key, target);
  }
  for (detail::FixedKey const& fixed : detail::fixedFourDKeys()) definition.setAndHideParameter(fixed.key, fixed.value);
  // Runs last, when the keys, their mappings and the fixed values are all in place.
  definition.propagateOptionalDefaultValues();
}

template <class MsWorkflow, class AssignmentBody>
qarn::zvx::IMsFeatureFinderWorkflow& BasicVelquistWorkflow<MsWorkflow, AssignmentBody>::getMsWorkflow() {
  // The reference cast throws std::bad_cast when the child does not implement the interface, so a
  // replacement MsWorkflow must derive from it.
  return dynamic_cast<qarn::zvx::IMsFeatureFinderWorkflow&>(this->getChildByName("Ms"));
}

template <class MsWorkflow, class AssignmentBody>
qarn::mavo::ILimiterNode& BasicVelquistWorkflow<MsWorkflow, AssignmentBody>::getMsmsLimiterNode() {
  return dynamic_cast<qarn::zvx::IMsmsLimitedWorkflow&>(this->getChildByName("Msms")).getMsmsLimiterNode();
}

template <class MsWorkflow, class AssignmentBody>
void BasicVelquistWorkflow<MsWorkflow, AssignmentBody>::setFrameNumbers(std::uint64_t msCount, std::uint64_t msmsCount) {
  ProgressWeights const weights = progressWeights(msCount, msmsCount);
  this->setProgressGroupWeight("ms", weights.ms);
  this->setProgressGroupWeight("quelf", weights.quelf);
  // The level check spares formatting the message when TRACE is off.
  if (logger_.isEnabled(qarn::logging::Level::TRACE)) {
    qarn::logging::LoggerStream(logger_, qarn::logging::Level::TRACE)
        << "Setting weights for ms = " << weights.ms << " and quelf = " << weights.quelf << " for progress reporting";
  }
}

}  // namespace qarn::zvx::pelta
