/*
 * Runs prepared items through the MS/MS workflow into a collector, which keeps the output and
 * sends continue messages back to the workflow's limiter. configure() has to come before run(): it
 * sets the parameters and connects the way back, while run() starts the graph and waits for it.
 */
#pragma once

// The QUELF MS/MS sub-workflow "Msms" between a source of prepared analysis items and a
// collector of its output.

#include "pelta_test_support.hpp"

#include <pelta/tims_msms_workflow.hpp>

#include <mavo/nodes/chunk_information.hpp>
#include <mavo/nodes/chunk_producer_algorithm_node.hpp>

#include <boost/any.hpp>

#include <cstddef>
#include <functional>
#include <memory>
#include <tuple>
#include <vector>

namespace pelta_test {

using qarn::io::mavo::QuelfReaderConfig;
using qarn::io::mavo::TimsQuelfInputAlgo;
using qarn::zvx::pelta::MsmsInputTypes;
using qarn::zvx::pelta::MsmsOutputTypes;
using qarn::zvx::pelta::TimsMsmsWorkflow;
using MsmsInput = ItemOf<MsmsInputTypes>;
using MsmsOutput = ItemOf<MsmsOutputTypes>;
using MsmsSourceNode = ChunkProducerAlgorithmNode<TimsQuelfInputAlgo>;

// Uses the same selection mode that PrepareMsmsExtraction sets.
inline QuelfReaderConfig readAll() {
  QuelfReaderConfig config;
  config.selectionMode = 1;
  return config;
}

// Both arguments are copied into new shared objects, so later changes by the caller do not reach
// the item.
inline MsmsInput msmsInput(MsInputInfo const& info, QuelfReaderConfig const& config = readAll()) {
  return MsmsInput(std::make_tuple(std::make_shared<MsInputInfo>(info), std::make_shared<QuelfReaderConfig>(config)));
}

// `W` can be replaced, for example by a workflow with a recording deconvolution, while source and
// collector stay the same.
template <class W = TimsMsmsWorkflow>
struct BasicMsmsRun {
  // Must stay the first member: members are initialised in declaration order, and the references
  // below come from children added to it.
  TopLevelWorkflow top{"Top"};
  ItemSource<MsmsInputTypes>& source;
  W& msms;
  ReleasingCollector<MsmsOutputTypes>& out;

  explicit BasicMsmsRun(std::vector<MsmsInput> inputs, std::size_t precursorsInFlight = 0)
      : source(addNewChild<ItemSource<MsmsInputTypes>>(top, "Input", std::move(inputs))),
        msms(addNewChild<W>(top, "Msms", precursorsInFlight)),
        out(addNewChild<ReleasingCollector<MsmsOutputTypes>>(top, "Out")) {
    ports_details::makeEdge<0, 0>(&source, &msms);
    ports_details::makeEdge<0, 0>(&msms, &out);
  }

  // Throws std::bad_cast if the child "MsmsSource" is of another node type.
  MsmsSourceNode& reader() { return dynamic_cast<MsmsSourceNode&>(msms.getChildByName("MsmsSource")); }

  /// Every required key at its default, then `edit`; `releases` continue messages to the
  /// source's limiter, one per output item (unbounded by default).
  void configure(std::function<void(ParameterSet&)> const& edit = {}, long releases = 1L << 40) {
    // Defaults are filled in before `edit` runs, so the edit has the last word.
    ParameterSet definition = top.getParameterDefinition();
    fillRequired(definition);
    if (edit) edit(definition);
    top.setParameters(definition);
    // The collector reads its limiter pointer without a lock, so it must be set before items flow.
    out.releaseInto(msms.getMsmsLimiterNode().decrement_port(), releases);
  }
  void run() {
    top.startExecution();
    top.joinAndMaybeRethrow();
  }
  // Reads the tag stored under the reader's tag string; any_cast throws if it holds another type.
  ChunkInformation chunkOf(MsmsOutput const& item) { return boost::any_cast<ChunkInformation>(item.getTagAny(reader().getTagString())); }
};

using MsmsRun = BasicMsmsRun<>;

}  // namespace pelta_test
