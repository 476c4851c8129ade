// The QUELF MS/MS sub-workflow "Msms": its nodes, keys and policies, and its run over generated
// acquisitions.

#include "msms_run_fixture.hpp"

#include <mavo/nodes/event_policy.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace pelta_test;

std::vector<std::string> childNames(Workflow const& workflow) {
  std::vector<std::string> names;
  for (Node const* child : workflow.getChildNodes()) names.push_back(child->getNodeName());
  return names;
}

TEST(MsmsWorkflow, HasItsNodesInCreationOrderWithGeneratedNamesForSplitsAndJoins) {
  TopLevelWorkflow top("Top");
  auto& msms = addNewChild<TimsMsmsWorkflow>(top, "Msms");
  EXPECT_EQ(childNames(msms),
            (std::vector<std::string>{"EntryTimeRecorder", "ExitTimeRecorder", "<qarn::mavo::Node#0>", "<qarn::mavo::Node#1>",
                                      "MsmsSource", "SplitQuelfData", "RepeatQuelfInput", "<qarn::mavo::Node#2>",
                                      "<qarn::mavo::Node#3>", "MakePeaklistInfo", "MSMSDeisotoping", "<qarn::mavo::Node#4>",
                                      "MSMSDeisotopingAlgo", "<qarn::mavo::Node#5>"}));
  Node& source = msms.getChildByName("MsmsSource");
  EXPECT_EQ(dynamic_cast<Node*>(&dynamic_cast<MsmsSourceNode&>(msms.getMsmsLimiterNode())), &source)
      << "the limiter is the reader node's";
}

TEST(MsmsWorkflow, ReaderFailuresAbortTheRunAndOtherReaderEventsKeepTheDefault) {
  TopLevelWorkflow top("Top");
  auto& msms = addNewChild<TimsMsmsWorkflow>(top, "Msms");
  for (char const* event : {"FileCannotOpen", "NoPrecursors", "ReaderException", "DataCorrupt", "InvalidParameters"}) {
    EXPECT_EQ(msms.getEventPolicy(std::string("MsmsSource.") + event), EventPolicy::AbortWorkflow) << event;
  }
  std::set<std::string> const events = msms.getEventList();
  EXPECT_EQ(events.count("MsmsSource.NoPrecursors"), 1u);
  EXPECT_EQ(events.count("SplitQuelfData.NoPrecursors"), 0u);
}

TEST(MsmsWorkflow, UseAreaAsIntensityIsTrueByDefaultAndStaysVisible) {
  TopLevelWorkflow top("Top");
  addNewChild<TimsMsmsWorkflow>(top, "Msms");
  ParameterSet const definition = top.getParameterDefinition();
  Parameter const* area = definition.getParameterObject("Msms.MsmsSource.useAreaAsIntensity");
  ASSERT_NE(area, nullptr);
  EXPECT_TRUE(boost::any_cast<bool>(area->getValue()));
  EXPECT_FALSE(area->isHidden());
  Parameter const* rtMax = definition.getParameterObject("Msms.MsmsSource.rtMaxInSeconds");
  ASSERT_NE(rtMax, nullptr);
  EXPECT_EQ(boost::any_cast<double>(rtMax->getValue()), 1e11);
  EXPECT_NE(definition.getParameterObject("Msms.MSMSDeisotoping.instrumentType"), nullptr) << "deconvolution keys";

  ParameterSet userSet = top.getParameterDefinition();
  userSet.setParameterValue("Msms.MsmsSource.useAreaAsIntensity", false);
  EXPECT_FALSE(userSet.getParameterValue<bool>("Msms.MsmsSource.useAreaAsIntensity")) << "the user may set it again";
}

// Every precursor of the acquisition leaves as one item with its own precursor record; the chunk
// information that travels with it numbers the precursors of the analysis from 0 under one
// origin, and only the last is flagged.
TEST(MsmsWorkflow, EveryPrecursorLeavesOnceWithItsOwnRecordAndChunkIndex) {
  Store store;
  std::size_t const n = store.precursorCount();
  ASSERT_GT(n, 12u);
  MsmsRun run({msmsInput(describe(store))});
  run.configure();
  run.run();
  ASSERT_FALSE(run.top.wasAborted());
  auto const items = run.out.items();
  ASSERT_EQ(items.size(), n);

  std::set<unsigned long> numbers;
  std::set<std::size_t> origins;
  std::map<std::size_t, bool> lastByIndex;
  for (auto const& item : items) {
    auto const& [compounds, precursor] = item.getData();
    ASSERT_TRUE(compounds && precursor);
    numbers.insert(precursor->number);
    ChunkInformation const chunk = run.chunkOf(item);
    origins.insert(chunk.chunkOriginId);
    lastByIndex[chunk.chunkIndex] = chunk.isLast;
    EXPECT_EQ(compounds->adductName, "+H") << "deconvoluted with the parameters of a positive analysis";
  }
  std::set<unsigned long> truth;
  for (auto const& p : store.result.truth.precursors) truth.insert(p.id);
  EXPECT_EQ(numbers, truth);
  EXPECT_EQ(origins.size(), 1u);
  ASSERT_EQ(lastByIndex.size(), n);
  EXPECT_EQ(lastByIndex.begin()->first, 0u);
  EXPECT_EQ(lastByIndex.rbegin()->first, n - 1);
  for (auto const& [index, last] : lastByIndex) EXPECT_EQ(last, index == n - 1) << index;
  EXPECT_EQ(run.msms.getNumProcessedItems(), n) << "one timing sample per leaving item";
}

// Without releases the source lets exactly its in-flight number of precursors into the graph;
// each release admits one more. The program's number lets every precursor of a small run in
// without a release: the MS/MS stage goes on while an output (the MS/MS rows waiting for the
// feature writer) holds its compounds back.
TEST(MsmsWorkflow, TheSourceHoldsItsInFlightNumberOfPrecursorsAndEachReleaseAdmitsOneMore) {
  Store store;
  std::size_t const all = store.precursorCount();
  ASSERT_GT(all, 14u);
  ASSERT_LT(all, TimsMsmsWorkflow::kPrecursorsInFlight);
  struct Case {
    std::size_t inFlight;
    long releases;
    std::size_t expected;
  };
  for (Case const& c : {Case{10, 0, 10}, Case{10, 1, 11}, Case{10, 4, 14}, Case{1, 2, 3},
                        Case{TimsMsmsWorkflow::kPrecursorsInFlight, 0, all}}) {
    MsmsRun run({msmsInput(describe(store))}, c.inFlight);
    run.configure({}, c.releases);
    run.run();
    EXPECT_FALSE(run.top.wasAborted());
    EXPECT_EQ(run.out.items().size(), c.expected) << c.inFlight << " in flight, " << c.releases << " releases";
  }
}

// A reader call that found no precursor makes no item: an RT range without precursors, and a
// configuration that requests nothing, give no output and end the run normally.
TEST(MsmsWorkflow, AnAnalysisWithoutPrecursorsToReadGivesNoItem) {
  Store store;
  MsInputInfo const info = describe(store);
  QuelfReaderConfig nothingRequested;
  nothingRequested.selectionMode = 0;
  struct Case {
    char const* what;
    QuelfReaderConfig config;
    double rtMin;
    double rtMax;
  };
  for (Case const& c : {Case{"empty RT range", readAll(), 1000.0, 2000.0}, Case{"nothing requested", nothingRequested, 0.0, 1e11}}) {
    MsmsRun run({msmsInput(info, c.config)});
    run.configure([&](ParameterSet& p) {
      p.setParameterValue("Msms.MsmsSource.rtMinInSeconds", c.rtMin);
      p.setParameterValue("Msms.MsmsSource.rtMaxInSeconds", c.rtMax);
    });
    run.run();
    EXPECT_FALSE(run.top.wasAborted()) << c.what;
    EXPECT_TRUE(run.out.items().empty()) << c.what;
    EXPECT_TRUE(drainEvents(run.top).empty()) << c.what;
  }
}

TEST(MsmsWorkflow, AnAcquisitionTheReaderCannotOpenAbortsTheRun) {
  Store store;
  MsInputInfo info = describe(store);
  info.fileName = store.dir.file("missing.d/analysis.tdf");
  MsmsRun run({msmsInput(info)});
  run.configure();
  run.run();
  EXPECT_TRUE(run.top.wasAborted());
  EXPECT_TRUE(run.out.items().empty());
  auto const events = drainEvents(run.top);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.front(), "Msms.MsmsSource.FileCannotOpen");
}

// Two analyses through one "Msms": each precursor meets its own analysis's description again.
TEST(MsmsWorkflow, TwoAnalysesKeepTheirPrecursorsApart) {
  Store first;
  tdfsynth::Options other = quelfOptions();
  other.seed = 7;
  other.frames = 12;
  Store second(other);
  MsmsRun run({msmsInput(describe(first)), msmsInput(describe(second))});
  run.configure();
  run.run();
  ASSERT_FALSE(run.top.wasAborted());
  std::map<std::size_t, std::size_t> perOrigin;
  for (auto const& item : run.out.items()) ++perOrigin[run.chunkOf(item).chunkOriginId];
  EXPECT_EQ(perOrigin.size(), 2u);
  std::multiset<std::size_t> counts;
  for (auto const& [origin, count] : perOrigin) counts.insert(count);
  EXPECT_EQ(counts, (std::multiset<std::size_t>{first.precursorCount(), second.precursorCount()}));
}

}  // namespace
