// The result-service features sink: assignments inverted and sent first, features and members in
// numbered chunks with the last chunk always sent, the fields of both finders, and how failures
// end an item.
#include <zorvex/algos/pelorin_features_sink.hpp>

#include "deisotoped_map_fixture.hpp"
#include "sink_test_support.hpp"

#include <zorvex_testing/recording_callback.hpp>
#include <zorvex_testing/recording_result_service.hpp>

#include <pelorin/feature_vocabulary.hpp>
#include <qarn/test_support/log_capture.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstddef>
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
namespace features = qarn::pelorin::processing::medivar::common::features;
using Assignment = qarn::pelorin::processing::medivar::zvx::LcmsAssignment;
using Features4d = qarn::zvx::PelorinFeaturesOutput<cd::TimsInputClusterTable>;
using Features3d = qarn::zvx::PelorinFeaturesOutput<cd::LcmsInputClusterTable>;

/// A configured body with a recording callback.
template <class Body>
struct ConfiguredSink {
  // Members are destroyed in reverse order, so callback is already gone when the destructor of
  // body runs. That destructor must not report an event.
  Body body;
  RecordingCallback callback;
  // The default chunk size of 100 exceeds the feature counts of the tests that leave it out, so
  // those tests see at most one chunk. Tests about chunk borders pass their own size.
  explicit ConfiguredSink(int chunkSize = 100, std::string const& taskId = "task-1") {
    configure(body, {{"taskId", taskId}, {"chunkSize", chunkSize}});
    // The body keeps a plain pointer to the sibling member. A copied or moved ConfiguredSink would
    // still point at the callback of its source, so build it in place and leave it there.
    body.callback = &callback;
  }
};

TEST(PelorinFeaturesSink, AnEmptyResultAsksForNoServiceAndSendsNothing) {
  auto service = std::make_shared<RecordingResultService>();
  ScopedResultService const installed(service);
  ConfiguredSink<Features4d> sink;
  std::string const log = capturedLog([&] { sink.body.consume(TimsMap4d(), noMeta()); });
  // The factory counter shows where the early exit sits: an empty map returns before a service
  // handle is requested. An empty result therefore raises no event even when no service is
  // installed.
  EXPECT_EQ(installed.factoryCalls(), 0u);
  EXPECT_TRUE(service->calls().empty());
  EXPECT_TRUE(sink.callback.events().empty());
  EXPECT_EQ(linesOf(log, "DEBUG", "qarn.zvx.PelorinFeaturesOutput"), "0 isotope clusters.\n");
}

TEST(PelorinFeaturesSink, ChunksAreNumberedFromOneAndTheLastChunkIsAlwaysSent) {
  struct Case {
    std::size_t features;
    int chunkSize;
    // Expected chunk sizes in sending order, including the final chunk, which may be empty.
    std::vector<std::size_t> sizes;
  };
  // A chunk goes out as soon as it is full, and whatever is left goes out at the end, even if that
  // is nothing. 250 features in chunks of 100 give 100, 100 and 50, while 200 give 100, 100 and an
  // empty third chunk. The last case takes the largest 32-bit int as chunk size and gets all five
  // features in one chunk.
  std::vector<Case> const cases = {
      {250, 100, {100, 100, 50}}, {200, 100, {100, 100, 0}}, {1, 1, {1, 0}}, {3, 1, {1, 1, 1, 0}},
      {3, 5, {3}},                {5, 2147483647, {5}},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(std::to_string(c.features) + " features, chunk size " + std::to_string(c.chunkSize));
    auto service = std::make_shared<RecordingResultService>();
    ScopedResultService const installed(service);
    ConfiguredSink<Features4d> sink(c.chunkSize);
    std::string const log = capturedLog([&] { sink.body.consume(makeMap<TimsMap4d>(c.features), noMeta()); });
    // One handle serves the whole item, however many chunks it takes.
    EXPECT_EQ(installed.factoryCalls(), 1u);
    auto const operations = service->operations();
    // The extra operation is the single assignments call.
    ASSERT_EQ(operations.size(), c.sizes.size() + 1);
    EXPECT_EQ(operations.front(), "addLcmsAssignments") << "the assignments go before the first chunk";
    auto const chunks = service->featureChunks();
    ASSERT_EQ(chunks.size(), c.sizes.size());
    // The expected ID runs on across chunk borders. A feature's ID is its position in the whole
    // result, so numbering must not restart with a new chunk.
    std::size_t id = 0;
    for (std::size_t k = 0; k < chunks.size(); ++k) {
      EXPECT_EQ(chunks[k].chunkNumber, static_cast<int>(k + 1));
      EXPECT_EQ(chunks[k].features.size(), c.sizes[k]);
      for (auto const& feature : chunks[k].features) EXPECT_EQ(feature.id, static_cast<int>(id++));
    }
    EXPECT_EQ(id, c.features);
    // The closing line counts the chunks handed over.
    EXPECT_THAT(linesOf(log, "DEBUG", "qarn.zvx.PelorinFeaturesOutput"),
                HasSubstr("Features output done for taskId task-1. Sent " + std::to_string(c.sizes.size()) + " chunks.\n"));
    EXPECT_TRUE(sink.callback.events().empty());
  }
}

TEST(PelorinFeaturesSink, AssignmentsAreInvertedPerFeatureInAscendingOrder) {
  // The keys are MS/MS spectrum numbers and the values are feature ids. Spectrum 7 names features
  // 2 and 0, so it turns up under both after inversion: feature 0 gets {3, 7} and feature 2 gets
  // {7, 9}. Feature 1 is named by no spectrum and gets no entry at all. The unsorted {2, 0} checks
  // that the ascending order does not depend on the input.
  std::map<std::uint64_t, std::vector<std::uint64_t>> const map = {{9, {2}}, {3, {0}}, {7, {2, 0}}};
  EXPECT_THAT(Features4d::invertAssignments(map), ElementsAre(Assignment{0, {3, 7}}, Assignment{2, {7, 9}}));
  // Spectrum numbers and feature ids keep their low 32 bits.
  std::map<std::uint64_t, std::vector<std::uint64_t>> const wide = {{0x100000005ull, {0x200000001ull}}};
  // 0x200000001 is cut to feature 1 and 0x100000005 to spectrum 5.
  EXPECT_THAT(Features4d::invertAssignments(wide), ElementsAre(Assignment{1, {5}}));
  EXPECT_TRUE(Features4d::invertAssignments({}).empty());

  auto service = std::make_shared<RecordingResultService>();
  ScopedResultService const installed(service);
  ConfiguredSink<Features4d> sink;
  TimsMap4d result = makeMap<TimsMap4d>(3);
  // The map is replaced so that the full path through consume sends the same inversion that was
  // checked on the static method above.
  result.m_assignments = map;
  std::string const log = capturedLog([&] { sink.body.consume(result, noMeta()); });
  ASSERT_EQ(service->assignments().size(), 1u);
  EXPECT_THAT(service->assignments()[0], ElementsAre(Assignment{0, {3, 7}}, Assignment{2, {7, 9}}));
  // The trace names one spectrum per feature, the lowest: feature 0 belongs to spectra 3 and 7,
  // but its line shows #3. A feature without a spectrum shows a dash.
  EXPECT_EQ(linesOf(log, "TRACE", "qarn.zvx.PelorinFeaturesOutput"),
            "Size of assignment map (msms spectrum # -> [featureId]): 3\n"
            "Feature #0: RT=30, msms spectrum #3\n"
            "Feature #1: RT=31, msms spectrum #-\n"
            "Feature #2: RT=32, msms spectrum #7\n");
  // The debug output prints the map as it came in, from spectrum to features and in the stored
  // order, hence 2 before 0.
  EXPECT_THAT(linesOf(log, "DEBUG", "qarn.zvx.PelorinFeaturesOutput"), HasSubstr("7 -> {2, 0, }\n"));
}

TEST(PelorinFeaturesSink, FourDimensionalFeatureAndMemberFields) {
  // The offset of 2^32 lifts the component IDs above 32 bits, so the member IDs 0 and 1 expected
  // below can only come from cutting off the high half.
  TimsMap4d result = makeMap<TimsMap4d>(2, 0x100000000ull);
  // The second feature: no monoisotopic member, no area, no mobility, no mobility range.
  auto& second = result.m_clusters[1];
  second.m_monoisotopicComponent.reset();
  second.m_area.reset();
  second.m_mobility.reset();
  second.m_mobInterval.reset();
  // The second argument is the feature's position in the result and becomes its ID. The first
  // cluster was left complete, so this call covers the case where every optional source value is
  // present.
  auto const first = Features4d::makeFeatureInfo(result.m_clusters[0], 0);
  EXPECT_EQ(first.id, 0);
  EXPECT_DOUBLE_EQ(first.mz, 400.0);
  EXPECT_EQ(first.rt, 30.0f);
  EXPECT_DOUBLE_EQ(first.intensity, 5000.0);
  EXPECT_EQ(first.mobility, 0.8f);
  EXPECT_EQ(first.type.name(), L"ChargeState");
  EXPECT_EQ(first.area, 6000.0);
  EXPECT_EQ(first.charge, 2);
  EXPECT_EQ(first.intensityType.name(), L"maxIntensity");
  EXPECT_FALSE(first.annotation);
  EXPECT_FALSE(first.reserved3 || first.reserved8 || first.reserved10 || first.reserved15);
  ASSERT_TRUE(first.ranges);
  // The members lie at 400.0 and 400.5, so the m/z range reaches 0.01 beyond them on either side.
  EXPECT_EQ(first.ranges->mzRange, (features::ValueRange{399.99, 400.51}));
  EXPECT_EQ(first.ranges->rtRange, (features::ValueRange{28.0, 32.0}));
  EXPECT_FALSE(first.ranges->reservedRange);
  // The mobility limits are floats widened to double. The casts are needed because 0.79f widened
  // is not equal to the double literal 0.79.
  EXPECT_EQ(first.ranges->mobilityRange, (features::ValueRange{static_cast<double>(0.79f), static_cast<double>(0.81f)}));

  ASSERT_EQ(first.members.size(), 2u);
  for (std::size_t m = 0; m < 2; ++m) {
    auto const& member = first.members[m];
    EXPECT_EQ(member.id, static_cast<int>(m)) << "the member's ID keeps its low 32 bits";
    // The spacing of 0.5 matches charge 2: neighbouring isotopes differ by about one mass unit,
    // divided by the charge.
    EXPECT_DOUBLE_EQ(member.mz, 400.0 + 0.5 * static_cast<double>(m));
    EXPECT_EQ(member.rt, 30.0f);
    EXPECT_DOUBLE_EQ(member.intensity, 1000.0 - static_cast<double>(m));
    EXPECT_EQ(member.mobility, 0.8f);
    EXPECT_EQ(member.type.name(), L"AverageRTPeak");
    EXPECT_EQ(member.intensityType.name(), L"maxIntensity");
    EXPECT_FALSE(member.charge || member.area);
    EXPECT_TRUE(member.members.empty());
    EXPECT_EQ(member.ranges, features::FeatureRanges{}) << "present, all four ranges empty";
  }
  // The text "M" marks the monoisotopic member. The mark comes from the cluster's monoisotopic
  // component, and the other member stays without annotation.
  EXPECT_EQ(first.members[0].annotation, features::FeatureAnnotation{L"M"});
  EXPECT_FALSE(first.members[1].annotation);

  auto const other = Features4d::makeFeatureInfo(result.m_clusters[1], 1);
  EXPECT_FALSE(other.area);
  EXPECT_FALSE(other.mobility);
  // Losing the mobility interval empties that one range, while the ranges record itself remains.
  ASSERT_TRUE(other.ranges);
  EXPECT_FALSE(other.ranges->mobilityRange);
  // With the monoisotopic component reset, no member is marked. The first member is not taken as a
  // substitute.
  EXPECT_FALSE(other.members[0].annotation || other.members[1].annotation);
}

TEST(PelorinFeaturesSink, ThreeDimensionalMembersHaveNoMobility) {
  auto service = std::make_shared<RecordingResultService>();
  ScopedResultService const installed(service);
  ConfiguredSink<Features3d> sink;
  sink.body.consume(makeMap<LcmsMap>(2), noMeta());
  auto const chunks = service->featureChunks();
  // Two features stay below the default chunk size, so the final send carries both. The check has
  // to stop the test on failure because the lines below index into the list.
  ASSERT_EQ(chunks.size(), 1u);
  ASSERT_EQ(chunks[0].features.size(), 2u);
  for (auto const& feature : chunks[0].features) {
    EXPECT_FALSE(feature.mobility);
    EXPECT_FALSE(feature.area);
    EXPECT_FALSE(feature.ranges->mobilityRange);
    ASSERT_EQ(feature.members.size(), 2u);
    for (auto const& member : feature.members) EXPECT_FALSE(member.mobility);
    EXPECT_EQ(feature.members[0].annotation, features::FeatureAnnotation{L"M"});
  }
  // Member IDs count on across features. With two members each, feature 0 holds 0 and 1, and the
  // second member of feature 1 is 3.
  EXPECT_EQ(chunks[0].features[1].members[1].id, 3);
}

TEST(PelorinFeaturesSink, AFailingServiceCallEndsTheItemWithTheEventAndKeepsWhatWasHandedOver) {
  struct Case {
    std::string operation;
    std::size_t nth;
    // Chunks the service had accepted before the failing call.
    std::size_t chunksKept;
  };
  // Seven features in chunks of 2 would need four chunks. If the second chunk call fails, the
  // first two features stay with the service and the other five are not sent. If the assignments
  // call fails, no chunk follows, since the assignments go first.
  for (auto const& c : std::vector<Case>{{"addLcmsAssignments", 1, 0}, {"addFeaturesChunk", 1, 0}, {"addFeaturesChunk", 2, 1}}) {
    SCOPED_TRACE(c.operation + " #" + std::to_string(c.nth));
    auto service = std::make_shared<RecordingResultService>();
    service->failAt(c.operation, c.nth, "service went away");
    ScopedResultService const installed(service);
    ConfiguredSink<Features4d> sink(2);
    std::string const log = capturedLog([&] { sink.body.consume(makeMap<TimsMap4d>(7), noMeta()); });
    // The event carries the text of the service's exception unchanged.
    EXPECT_THAT(sink.callback.events(), ElementsAre(RecordingCallback::Event{"OutputFeaturesError", "service went away"}));
    EXPECT_EQ(service->featureChunks().size(), c.chunksKept);
    // Nothing was sent after the failing call.
    EXPECT_EQ(service->operations().back(), c.operation);
    EXPECT_THAT(linesOf(log, "ERROR", "qarn.zvx.PelorinFeaturesOutput"), HasSubstr("service went away"));
  }
}

TEST(PelorinFeaturesSink, WithoutAServiceOrWithABrokenMemberTheItemEndsWithTheEvent) {
  {
    ScopedResultService const none(nullptr);
    ConfiguredSink<Features4d> sink;
    sink.body.consume(makeMap<TimsMap4d>(3), noMeta());
    auto const events = sink.callback.events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].first, "OutputFeaturesError");
    EXPECT_THAT(events[0].second, HasSubstr("No result service is available"));
  }
  {
    auto service = std::make_shared<RecordingResultService>();
    ScopedResultService const installed(service);
    ConfiguredSink<Features4d> sink;
    TimsMap4d result = makeMap<TimsMap4d>(2);
    // Two clusters with two members each fill rows 0 to 3, so row 99 does not exist. The handle is
    // appended behind members 0 and 1 and is therefore member 2 in the message.
    result.m_clusters[1].m_components.push_back(TimsMap4d::cluster_type::handle_type(result.m_componentTable, 99));
    sink.body.consume(result, noMeta());
    auto const events = sink.callback.events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].first, "OutputFeaturesError");
    EXPECT_THAT(events[0].second, HasSubstr("Feature #1: member 2 denotes no row of the component table"));
    // Feature #0 is intact, but it does not reach the service either: with chunk size 100, no
    // chunk was full when feature #1 failed.
    EXPECT_TRUE(service->featureChunks().empty());
  }
  // A body outside a node (no callback) throws the event instead of losing it.
  ScopedResultService const none(nullptr);
  Features4d body;
  configure(body, {{"taskId", std::string("t")}});
  try {
    body.consume(makeMap<TimsMap4d>(1), noMeta());
    // Reached if consume returns normally, which would mean the failure went unnoticed.
    ADD_FAILURE() << "no event";
  } catch (qarn::mavo::ProcessingEvent const& e) {
    EXPECT_EQ(e.getName(), "OutputFeaturesError");
  }
}

TEST(PelorinFeaturesSink, ParametersAndTheirErrors) {
  Features4d body;
  configure(body, {{"taskId", std::string("abc")}, {"chunkSize", 7}});
  EXPECT_EQ(body.getTaskId(), L"abc");
  EXPECT_EQ(body.getChunkSize(), 7u);
  // The same body is configured again, so the checks on the task ID run with each new set of
  // parameters.
  EXPECT_EQ(errorOf([&] { configure(body, {{"taskId", std::string()}}); }), "Can not accept empty taskId!");
  // The byte 0xFF cannot occur anywhere in valid UTF-8.
  EXPECT_THAT(errorOf([&] { configure(body, {{"taskId", std::string("a\xff")}}); }),
              HasSubstr("Parameter 'taskId' is not valid UTF-8"));
  // This pins that a chunk size of 0 is refused, not the wording. The text "<no error>" is what
  // errorOf gives when nothing was thrown.
  EXPECT_NE(errorOf([&] { configure(body, {{"taskId", std::string("abc")}, {"chunkSize", 0}}); }), "<no error>");
  std::set<std::string> events;
  Features4d::getEventList(events);
  EXPECT_EQ(events, std::set<std::string>{"OutputFeaturesError"});
}

}  // namespace
