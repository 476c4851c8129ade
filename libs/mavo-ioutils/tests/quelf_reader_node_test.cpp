// The QUELF MS/MS reader as the chunk-producer node "MsmsSource", and the fragments it finds in a
// generated acquisition.

#include "quelf_reader_fixtures.hpp"

#include <mavo/datatypes/workflow_item.hpp>
#include <mavo/nodes/add_new_child.hpp>
#include <mavo/nodes/chunk_information.hpp>
#include <mavo/nodes/chunk_producer_algorithm_node.hpp>
#include <mavo/nodes/node.hpp>
#include <mavo/nodes/ports.hpp>
#include <mavo/nodes/top_level_workflow.hpp>

#include <boost/any.hpp>
#include <boost/mpl/vector.hpp>

#include <oneapi/tbb/flow_graph.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <map>
#include <mutex>
#include <vector>

namespace {

using namespace ioutils_test;
using namespace qarn::mavo;
using qarn::algorithm::tags::MZ;

using InputList = boost::mpl::vector<MsInputInfo, QuelfReaderConfig>;
using InputItem = ItemOf<InputList>;
using ChunkList = boost::mpl::vector<QuelfData>;
using ChunkItem = ItemOf<ChunkList>;
using MsmsSource = ChunkProducerAlgorithmNode<TimsQuelfInputAlgo>;

/// Sends one prepared item per run.
class OneItemSource : public Node, public Outputs<InputList> {
public:
  // TBB calls the body from its own threads and it captures this, so the object must stay where it
  // was built. The stage is initialised after the item and the flag because the body uses both.
  OneItemSource(ITopLevelWorkflow& top, std::string const& name, InputItem item)
      : Node(top, name), item_(std::move(item)), stage_(top.get_tbb_flow_graph(), [this](tbb::flow_control& control) {
          if (sent_) {
            // After stop() TBB ignores the returned value, so the empty item never reaches the
            // reader.
            control.stop();
            return InputItem();
          }
          sent_ = true;
          return item_;
        }) {
    outputPort<0>().sender = &stage_;
  }
  // An input_node is created inactive and emits nothing before activate(), which leaves time to
  // draw the edges first.
  void startSending() override { stage_.activate(); }

private:
  InputItem item_;
  bool sent_ = false;
  tbb::flow::input_node<InputItem> stage_;
};

// The member order matters: the workflow comes first because the child nodes and the collector are
// built on it, and the collector comes last because its body uses the mutex and the vector.
// Destruction runs the other way, so the collector goes before the graph it belongs to.
struct Flow {
  TopLevelWorkflow top{"Top"};
  OneItemSource& source;
  MsmsSource& reader;
  std::mutex mutex;
  std::vector<ChunkItem> chunks;
  tbb::flow::function_node<ChunkItem, tbb::flow::continue_msg> collector;

  /// `rtWindow` ({min, max}) configures the reader's window; empty: the defaults.
  Flow(MsInputInfo const& info, QuelfReaderConfig const& config, std::vector<double> const& rtWindow = {})
      : source(addNewChild<OneItemSource>(top, "Input",
                                          InputItem(std::make_tuple(std::make_shared<MsInputInfo>(info),
                                                                    std::make_shared<QuelfReaderConfig>(config))))),
        reader(addNewChild<MsmsSource>(top, 100000, "MsmsSource")),
        collector(top.get_tbb_flow_graph(), tbb::flow::unlimited, [this](ChunkItem const& chunk) {
          // The collector has unlimited concurrency, so several bodies may append at once and the
          // vector needs the lock.
          std::lock_guard<std::mutex> lock(mutex);
          chunks.push_back(chunk);
          return tbb::flow::continue_msg();
        }) {
    ports_details::makeEdge<0, 0>(&source, &reader);
    // The collector is a plain TBB node without workflow ports, so it is joined directly to the
    // sender behind the reader's port.
    tbb::flow::make_edge(*reader.outputPort<0>().sender, collector);
    // The definition is fetched after the reader was added, since it must already hold the
    // reader's own set under the name "MsmsSource". A different child name would break the lookups
    // below.
    ParameterSet definition = top.getParameterDefinition();
    if (!rtWindow.empty()) {
      // Both bounds are read with at(), so a window with a single value throws instead of reading
      // past the end.
      definition.findParameterSet("MsmsSource")->setParameterValue("rtMinInSeconds", rtWindow.at(0));
      definition.findParameterSet("MsmsSource")->setParameterValue("rtMaxInSeconds", rtWindow.at(1));
    }
    top.setParameters(definition);
  }
  void run() {
    // The tests read the chunks without the lock, which is sound only because they do so after
    // this join.
    top.startExecution();
    top.joinAndMaybeRethrow();
  }
  /// The chunks in stream order with their chunk information.
  std::vector<std::pair<ChunkInformation, QuelfData>> ordered() const {
    std::vector<std::pair<ChunkInformation, QuelfData>> found;
    for (auto const& chunk : chunks) {
      // The chunk information travels as a tag under the reader's tag string, and any_cast throws
      // if another type is stored there. The data is copied out of its shared pointer.
      found.emplace_back(boost::any_cast<ChunkInformation>(chunk.getTagAny(reader.getTagString())),
                         *std::get<0>(chunk.getData()));
    }
    // Arrival order at a concurrent collector is arbitrary, so the stream order is restored from
    // the chunk index.
    std::sort(found.begin(), found.end(), [](auto const& a, auto const& b) { return a.first.chunkIndex < b.first.chunkIndex; });
    return found;
  }
};

TEST(QuelfReaderNode, EveryPrecursorIsOneChunkAndTheLastIsMarked) {
  Store store(quelfOptions());
  MsInputInfo const info = describe(store);
  QuelfReaderConfig config;
  config.selectionMode = 1;
  Flow flow(info, config);
  flow.run();
  EXPECT_FALSE(flow.top.wasAborted());
  auto const chunks = flow.ordered();
  auto const& truth = store.result.truth.precursors;
  ASSERT_EQ(chunks.size(), truth.size());
  for (std::size_t k = 0; k < chunks.size(); ++k) {
    EXPECT_EQ(chunks[k].first.chunkIndex, k);
    // Exactly one chunk may carry the mark: with 3 chunks the right side is true for k = 2 alone.
    EXPECT_EQ(chunks[k].first.isLast, k + 1 == chunks.size());
    EXPECT_EQ(chunks[k].second.precursor.number, truth[k].id);
  }
}

TEST(QuelfReaderNode, NoPrecursorsAbortsUnderTheWorkflowsPolicy) {
  Store store(quelfOptions());
  MsInputInfo const info = describe(store);
  QuelfReaderConfig config;
  config.selectionMode = 0;
  config.precursorIds = {1};
  // Precursor 1 is asked for by its id, but the window from 1000 to 2000 s is expected to leave
  // nothing to read.
  Flow flow(info, config, {1000.0, 2000.0});
  // The policy is set between building the flow and running it. It turns the event into an abort,
  // which the test then sees as a flag, an empty chunk list and a queued event named by node and
  // event.
  flow.reader.setEventPolicy("NoPrecursors", EventPolicy::AbortWorkflow);
  flow.run();
  EXPECT_TRUE(flow.top.wasAborted());
  EXPECT_TRUE(flow.chunks.empty());
  auto const event = flow.top.tryPopEventQueue();
  ASSERT_TRUE(event.has_value());
  EXPECT_EQ(event->getPathName(), "MsmsSource.NoPrecursors");
}

// Every fragment isotope peak planted with enough counts must appear in its precursor's peak
// list within one FWHM (m/z over the resolving power) of its m/z.
TEST(QuelfReaderNode, FindsThePlantedFragmentsOfEveryPrecursor) {
  // The acquisition is larger than the shared fixture's so that enough fragment peaks are planted
  // for a recall figure, which the check for more than 100 strong peaks enforces.
  tdfsynth::Options o = smallOptions();
  o.frames = 40;
  o.scans = 120;
  o.bins = 400000;
  o.features = 16;
  o.precursorsPerFrame = 3;
  o.precursorRepeats = 2;
  o.fragmentsPerPrecursor = 6;
  Store store(o);
  MsInputInfo const info = describe(store);
  QuelfReaderConfig config;
  config.selectionMode = 1;
  Flow flow(info, config);
  flow.run();
  ASSERT_FALSE(flow.top.wasAborted());

  std::map<std::size_t, std::vector<double>> found;  // precursor -> peak m/z
  // The map is keyed by precursor number, so a number delivered twice would overwrite its entry
  // and show up as a wrong size in the next check.
  for (auto const& [chunk, data] : flow.ordered()) found[data.precursor.number] = data.peaklist.getColumn<MZ>();
  ASSERT_EQ(found.size(), store.result.truth.precursors.size());

  // The precursor records are the sequential reader's, as the precursor source lists them.
  auto const chunks = flow.ordered();
  for (std::size_t k = 0; k < chunks.size(); ++k) {
    auto const& record = chunks[k].second.precursor;
    auto const& truth = store.result.truth.precursors.at(k);
    EXPECT_EQ(record.number, truth.id);
    EXPECT_EQ(record.charge, truth.charge);
    EXPECT_NEAR(record.monoisotopicMz, truth.storedMonoisotopicMz, 1e-9 * truth.storedMonoisotopicMz);
    ASSERT_TRUE(record.quelfInfo.has_value());
    EXPECT_EQ(record.quelfInfo->parentFrameId, truth.parentFrame);
    std::vector<unsigned long> frames = record.quelfInfo->msmsFrameIds;
    // The order of the frame ids in the record is not part of the check, so they are sorted before
    // they are compared with the planted list.
    std::sort(frames.begin(), frames.end());
    EXPECT_EQ(frames, std::vector<unsigned long>(truth.frames.begin(), truth.frames.end()));
  }

  struct Tally {
    std::size_t planted = 0;
    std::size_t hit = 0;
  };
  // The classes are cumulative, not disjoint: a peak with 7 expected counts is tallied under 0 and
  // 5 but not under 20.
  std::map<double, Tally> byCounts;  // lower bound of the expected counts per frame -> tally
  for (double const bound : {0.0, 5.0, 20.0}) byCounts[bound] = {};
  for (auto const& fragment : store.result.truth.fragments) {
    auto const& peaks = found.at(fragment.precursor);
    for (std::size_t i = 0; i < fragment.isotopes.mz.size(); ++i) {
      double const mz = fragment.isotopes.mz[i];
      double const counts = fragment.intensity * fragment.isotopes.fraction[i];
      double const width = mz / o.resolvingPower;
      // The peak m/z must be ascending for this search. It yields the lowest peak not below the
      // window, so testing that one against the upper edge is enough: for m/z 600 and a width of
      // 0.015, the first peak from 599.985 on is a hit if it is at most 600.015.
      auto const near = std::lower_bound(peaks.begin(), peaks.end(), mz - width);
      bool const hit = near != peaks.end() && *near <= mz + width;
      for (auto& [bound, tally] : byCounts) {
        if (counts < bound) continue;
        ++tally.planted;
        tally.hit += hit ? 1 : 0;
      }
    }
  }
  // The recall is printed before the thresholds are tested, so the figures are there even when a
  // check fails.
  for (auto const& [bound, tally] : byCounts) {
    std::cout << "fragment peaks of >= " << bound << " expected counts per frame: " << tally.hit << " of " << tally.planted
              << " found (recall " << double(tally.hit) / double(tally.planted) << ")\n";
  }
  Tally const& all = byCounts.at(0.0);
  Tally const& strong = byCounts.at(5.0);
  // This also protects the ratio over all peaks from a zero divisor, because each strong peak is
  // counted in the class from 0 as well.
  ASSERT_GT(strong.planted, 100u);
  EXPECT_GE(double(strong.hit) / double(strong.planted), 0.97);
  EXPECT_GE(double(all.hit) / double(all.planted), 0.9);
}

}  // namespace
