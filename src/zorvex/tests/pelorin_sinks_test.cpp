// The announce and calibration-result sinks, task ids in UTF-16, and the three result-service
// sinks in nodes: a run without a service, or
// with a failing one, ends with the sink's event and, under the abort policy, is aborted.
#include <zorvex/algos/pelorin_announce_result.hpp>
#include <zorvex/algos/pelorin_calibration_result.hpp>
#include <zorvex/algos/pelorin_features_sink.hpp>

#include "compound_fixture.hpp"
#include "deisotoped_map_fixture.hpp"
#include "sink_test_support.hpp"

#include <zorvex_testing/recording_callback.hpp>
#include <zorvex_testing/recording_result_service.hpp>

#include <mavo/datatypes/workflow_item.hpp>
#include <mavo/nodes/add_new_child.hpp>
#include <mavo/nodes/event_policy.hpp>
#include <mavo/nodes/ports.hpp>
#include <mavo/nodes/sink_node.hpp>
#include <mavo/nodes/top_level_workflow.hpp>
#include <qarn/sys/unicode.hpp>
#include <qarn/test_support/flow_test_nodes.hpp>
#include <qarn/test_support/log_capture.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace zorvex_sink_test;
using qarn::test_support::capturedLog;
using qarn::test_support::linesOf;
using testing::ElementsAre;
using testing::HasSubstr;
using zorvex_testing::RecordingCallback;
using zorvex_testing::RecordingResultService;
using zorvex_testing::ScopedResultService;
namespace medivar = qarn::pelorin::processing::medivar;
using Call = RecordingResultService::Call;
using qarn::zvx::AnnounceResultOutput;
using qarn::zvx::CalibrationResultOutput;
using Features4d = qarn::zvx::PelorinFeaturesOutput<cd::TimsInputClusterTable>;

// The file name run7.d returns in the log lines of both sinks that take this description.
qarn::io::mavo::MsInputInfo description() { return acquisition("/data", "run7.d"); }

qarn::mavo_calibration::CalibrationResult calibrationResult() {
  qarn::mavo_calibration::CalibrationResult result;
  result.recalibrationRequested = true;
  // The selector refers to the calibration state by its ID, and that ID is what the converted
  // record must contain.
  result.calibrationStateSelector = qarn::io::calibration::CalibrationStateSelector::useByUUID("state-9");
  return result;
}

TEST(PelorinSinks, AnnouncementOncePerAnalysisUnderTheTaskId) {
  auto service = std::make_shared<RecordingResultService>();
  ScopedResultService const installed(service);
  AnnounceResultOutput body;
  configure(body, {{"taskId", std::string("task-A")}});
  RecordingCallback callback;
  body.callback = &callback;
  std::string const log = capturedLog([&] {
    body.consume(description(), noMeta());
    // The same description is sent a second time on purpose: the sink does not remember what it
    // has announced, so each item leads to one service call. A single announcement per analysis
    // thus relies on a single item arriving.
    body.consume(description(), noMeta());
  });
  EXPECT_THAT(service->calls(), ElementsAre(Call{"announceResult", L"task-A"}, Call{"announceResult", L"task-A"}));
  EXPECT_EQ(installed.factoryCalls(), 2u) << "a fresh handle per item";
  EXPECT_TRUE(callback.events().empty());
  EXPECT_EQ(linesOf(log, "DEBUG", "qarn.zvx.AnnounceResultOutput"),
            "Announcing result for taskId task-A (service call), short input file name = 'run7.d'\n"
            "Announcing result for taskId task-A (service call), short input file name = 'run7.d'\n");
  // Each item writes its own trace line, which confirms that the second one ran through the same
  // steps as the first.
  EXPECT_EQ(linesOf(log, "TRACE", "qarn.zvx.AnnounceResultOutput"), "Preparing context info...\nPreparing context info...\n");
}

TEST(PelorinSinks, CalibrationResultIsConvertedAndSentUnderTheTaskId) {
  auto service = std::make_shared<RecordingResultService>();
  ScopedResultService const installed(service);
  CalibrationResultOutput body;
  configure(body, {{"taskId", std::string("task-C")}});
  RecordingCallback callback;
  body.callback = &callback;
  // This sink takes two inputs per item, the description for the log text and the calibration
  // result for the record.
  std::string const log = capturedLog([&] { body.consume(description(), calibrationResult(), noMeta()); });
  EXPECT_THAT(service->calls(), ElementsAre(Call{"addCalibrationResult", L"task-C"}));
  ASSERT_EQ(service->calibrationResults().size(), 1u);
  auto const record = service->calibrationResults()[0];
  EXPECT_TRUE(record.recalibrationRequested);
  // The conversion takes the ID out of the selector and widens it, so "state-9" arrives as a wide
  // string.
  EXPECT_EQ(record.calibrationStateId, L"state-9");
  EXPECT_TRUE(callback.events().empty());
  // The message goes on with a description of the result, which is left open here. Just the
  // beginning with the short file name is pinned.
  EXPECT_THAT(linesOf(log, "INFO ", "qarn.zvx.CalibrationResultOutput"),
              HasSubstr("CalibrationResultOutput node received calibration result for run7.d: "));
  EXPECT_EQ(linesOf(log, "DEBUG", "qarn.zvx.CalibrationResultOutput"), "Sending calibration info for taskId task-C (service call)\n");
}

/// Runs `consume` on a configured body of each sink with the service `service` (or none) and
/// returns the events reported.
std::vector<RecordingCallback::Event> eventsOf(std::string const& sink, std::shared_ptr<RecordingResultService> service) {
  // A null pointer stands for an installation without any service. The guard is local, so each
  // call of this helper starts from its own setup.
  ScopedResultService const installed(service);
  RecordingCallback callback;
  if (sink == "announce") {
    AnnounceResultOutput body;
    configure(body, {{"taskId", std::string("t")}});
    body.callback = &callback;
    body.consume(description(), noMeta());
  } else if (sink == "calibration") {
    CalibrationResultOutput body;
    configure(body, {{"taskId", std::string("t")}});
    body.callback = &callback;
    // The calibration sink needs both inputs, so the helper builds a complete item and leaves the
    // service as the one thing that can fail.
    body.consume(description(), calibrationResult(), noMeta());
  } else {
    Features4d body;
    configure(body, {{"taskId", std::string("t")}});
    body.callback = &callback;
    // The map must not be empty: the features sink returns early on an empty result without asking
    // for a service, and no event would appear.
    body.consume(makeMap<TimsMap4d>(2), noMeta());
  }
  // The events are returned by value because the callback they were recorded in ends with this
  // function.
  return callback.events();
}

TEST(PelorinSinks, EverySinkEndsItsItemWithItsEventWithoutAServiceOrWhenTheServiceFails) {
  struct Case {
    std::string sink;
    // The first service call each sink makes, so the failure set for call 1 hits before anything
    // else is sent. For the features sink that is the assignments call, not a chunk.
    std::string operation;
    std::string event;
  };
  std::vector<Case> const cases = {
      {"announce", "announceResult", "AnnounceResultError"},
      {"calibration", "addCalibrationResult", "CalibrationResultError"},
      {"features", "addLcmsAssignments", "OutputFeaturesError"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.sink);
    auto events = eventsOf(c.sink, nullptr);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].first, c.event);
    EXPECT_THAT(events[0].second, HasSubstr("No result service is available"));

    // A new recorder per sink keeps the call counts separate, so the failure at call 1 refers to
    // this sink alone.
    auto failing = std::make_shared<RecordingResultService>();
    failing->failAt(c.operation, 1, "connection reset");
    // The service's text arrives in the event without any addition, and exactly one event is
    // reported.
    EXPECT_THAT(eventsOf(c.sink, failing), ElementsAre(RecordingCallback::Event{c.event, "connection reset"}));
  }
}

TEST(PelorinSinks, EmptyOrBrokenTaskIdsAreRefusedWhenTheParametersAreSet) {
  AnnounceResultOutput announce;
  CalibrationResultOutput calibration;
  // The two sinks have unrelated types, so each is wrapped in a function taking the task ID. The
  // same checks then run over both.
  std::vector<std::function<void(std::string const&)>> const setters = {
      [&](std::string const& id) { configure(announce, {{"taskId", id}}); },
      [&](std::string const& id) { configure(calibration, {{"taskId", id}}); },
  };
  for (auto const& set : setters) {
    EXPECT_EQ(errorOf([&] { set(""); }), "Can not accept empty taskId!");
    // The byte 0xC3 opens a two-byte sequence, but the string ends there. A truncated character is
    // refused just like a wrong one.
    EXPECT_THAT(errorOf([&] { set("abc\xC3"); }), HasSubstr("Parameter 'taskId' is not valid UTF-8"));
  }
  std::set<std::string> events;
  AnnounceResultOutput::getEventList(events);
  // The second call adds to the same set, so getEventList must insert its names without clearing
  // what is already there.
  CalibrationResultOutput::getEventList(events);
  EXPECT_EQ(events, (std::set<std::string>{"AnnounceResultError", "CalibrationResultError"}));
}

TEST(PelorinSinks, TaskIdsReachTheServiceAsUtf16CodeUnits) {
  // "tâche-" and U+1F600, a character beyond the basic plane: two code units.
  std::string const utf8 = "t\xC3\xA2" "che-\xF0\x9F\x98\x80";
  // One element per UTF-16 code unit, even where wchar_t is wider than 16 bits. U+1F600 minus
  // 0x10000 is 0xF600; its upper ten bits give 0xD83D and its lower ten bits 0xDE00.
  std::wstring const utf16{L't', 0xE2, L'c', L'h', L'e', L'-', 0xD83D, 0xDE00};
  auto service = std::make_shared<RecordingResultService>();
  ScopedResultService const installed(service);
  AnnounceResultOutput body;
  configure(body, {{"taskId", utf8}});
  EXPECT_EQ(body.getTaskId(), utf16);
  // No callback is set, so a failure in consume would leave as an exception and fail the test.
  body.consume(description(), noMeta());
  ASSERT_EQ(service->calls().size(), 1u);
  std::wstring const sent = service->calls()[0].taskId;
  EXPECT_EQ(sent, utf16);
  // Converting back must give the same bytes, which shows that the surrogate pair is joined into
  // one character again.
  EXPECT_EQ(qarn::sys::utf16_to_utf8(sent.data(), sent.data() + sent.size()), utf8);
}

// The three sinks in nodes, as result-service mode places them, each fed one item.
struct SinkNodesRun {
  using Descriptions = boost::mpl::vector<qarn::io::mavo::MsInputInfo>;
  using CalibrationItems = CalibrationResultOutput::input_typelist;
  using FeatureItems = Features4d::input_typelist;

  // The workflow owns the nodes added in the constructor. The references taken there are needed
  // just for wiring.
  qarn::mavo::TopLevelWorkflow top{"Top"};

  SinkNodesRun() {
    using namespace qarn::mavo;
    // The same description object is shared by the announce and the calibration source.
    auto info = std::make_shared<qarn::io::mavo::MsInputInfo>(description());
    auto& descriptions = addNewChild<qarn::test_support::ItemSource<Descriptions>>(
        top, "Descriptions", std::vector<ItemOf<Descriptions>>{ItemOf<Descriptions>(std::make_tuple(info))});
    auto& calibrations = addNewChild<qarn::test_support::ItemSource<CalibrationItems>>(
        top, "Calibrations",
        std::vector<ItemOf<CalibrationItems>>{ItemOf<CalibrationItems>(
            std::make_tuple(info, std::make_shared<qarn::mavo_calibration::CalibrationResult>(calibrationResult())))});
    // Three features stay below the default chunk size, so a successful run sends them in a single
    // chunk.
    auto& maps = addNewChild<qarn::test_support::ItemSource<FeatureItems>>(
        top, "Features",
        std::vector<ItemOf<FeatureItems>>{ItemOf<FeatureItems>(std::make_tuple(std::make_shared<TimsMap4d>(makeMap<TimsMap4d>(3))))});
    auto& announce = addNewChild<SinkNode<AnnounceResultOutput, true>>(top, "AnnouncePelorinOutput");
    auto& calibration = addNewChild<SinkNode<CalibrationResultOutput, false>>(top, "CalibrationPelorinOutput");
    auto& features = addNewChild<SinkNode<Features4d, false>>(top, "FeaturesPelorinOutput");
    // The abort policy is set per event name and per node. These three lines are what turns a
    // sink's event into an aborted run, so each name has to match the one its sink reports.
    announce.setEventPolicy("AnnounceResultError", EventPolicy::AbortWorkflow);
    calibration.setEventPolicy("CalibrationResultError", EventPolicy::AbortWorkflow);
    features.setEventPolicy("OutputFeaturesError", EventPolicy::AbortWorkflow);
    // Each source feeds port 0 of one sink. The three pairs are not connected to each other, so
    // nothing fixes the order in which they run.
    ports_details::makeEdge<0, 0>(&descriptions, &announce);
    ports_details::makeEdge<0, 0>(&calibrations, &calibration);
    ports_details::makeEdge<0, 0>(&maps, &features);
  }

  /// Runs with "taskId" set on the three sinks; returns the events' paths and texts.
  std::vector<std::string> run() {
    // The definition covers the whole workflow, so a sink's parameter is addressed by node name
    // and key, for example "FeaturesPelorinOutput.taskId". The set has to be handed back to the
    // workflow before it starts.
    qarn::mavo::ParameterSet parameters = top.getParameterDefinition();
    for (char const* sink : {"AnnouncePelorinOutput", "CalibrationPelorinOutput", "FeaturesPelorinOutput"})
      parameters.setParameterValue(std::string(sink) + ".taskId", std::string("task-N"));
    top.setParameters(parameters);
    top.startExecution();
    // Wait for the end before draining the queue. Reading it earlier could miss events that are
    // still to come.
    top.joinAndMaybeRethrow();
    std::vector<std::string> events;
    while (auto event = top.tryPopEventQueue()) events.push_back(event->getPathName() + ": " + event->getInfo());
    return events;
  }
};

TEST(PelorinSinkNodes, WithTheServiceEverySinkDeliversItsItem) {
  auto service = std::make_shared<RecordingResultService>();
  ScopedResultService const installed(service);
  SinkNodesRun run;
  EXPECT_TRUE(run.run().empty());
  EXPECT_FALSE(run.top.wasAborted());
  auto operations = service->operations();
  // The sinks run independently, so the calls may arrive in any order. Sorting makes the
  // comparison stable.
  std::sort(operations.begin(), operations.end());
  // Four calls from three sinks, in alphabetical order: the features sink makes two, one for the
  // assignments and one for its single chunk.
  EXPECT_THAT(operations, ElementsAre("addCalibrationResult", "addFeaturesChunk", "addLcmsAssignments", "announceResult"));
  for (auto const& call : service->calls()) EXPECT_EQ(call.taskId, L"task-N");
}

TEST(PelorinSinkNodes, WithoutAServiceTheRunIsAbortedByTheSinksEvents) {
  ScopedResultService const none(nullptr);
  SinkNodesRun run;
  // The return value is kept because run empties the event queue, so the events cannot be fetched
  // a second time.
  std::vector<std::string> const events = run.run();
  EXPECT_TRUE(run.top.wasAborted());
  // Whichever sink ran first aborted the run; each event names the missing service.
  ASSERT_FALSE(events.empty());
  // One sink's event can stop the run before the others get to their item, so between one and
  // three events may be present. Each must match one of the three texts, and none is required in
  // particular.
  for (auto const& event : events) {
    EXPECT_THAT(event, testing::AnyOf(HasSubstr("AnnouncePelorinOutput.AnnounceResultError: No result service is available"),
                                      HasSubstr("CalibrationPelorinOutput.CalibrationResultError: No result service is available"),
                                      HasSubstr("FeaturesPelorinOutput.OutputFeaturesError: No result service is available")));
  }
}

}  // namespace
