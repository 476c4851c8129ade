// The result-service MS/MS sink: spectrum records with their charge-state entries and fill peaks,
// chunks during the run and the last one in the completion step, the fragmentation types, and
// how failures end an item or the completion step.
#include <zorvex/algos/pelorin_msms_output.hpp>

#include "compound_fixture.hpp"
#include "sink_test_support.hpp"

#include <zorvex_testing/recording_callback.hpp>
#include <zorvex_testing/recording_result_service.hpp>

#include <qarn/test_support/log_capture.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace zorvex_sink_test;
using qarn::test_support::capturedLog;
using qarn::test_support::linesOf;
using qarn::zvx::PelorinMsmsOutput;
using qarn::zvx::ZorvexCompound;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::UnorderedElementsAreArray;
using zorvex_testing::RecordingCallback;
using zorvex_testing::RecordingResultService;
using zorvex_testing::ScopedResultService;
namespace features = qarn::pelorin::processing::medivar::common::features;

/// A configured, enabled body with a recording callback.
struct Sink {
  // It is declared before callback and so destroyed after it. The destructor of the body may log
  // leftover spectra but must not report an event, because the pointer set below no longer leads
  // to a live object by then.
  PelorinMsmsOutput body;
  RecordingCallback callback;
  explicit Sink(std::vector<std::pair<std::string, boost::any>> values = {}) {
    // The common values go in front, so the values of the caller follow them in the list handed to
    // configure.
    values.insert(values.begin(), {{"enable", true}, {"taskId", std::string("task-M")}});
    configure(body, values);
    body.callback = &callback;
  }
};

/// A compound of precursor `number`: one component of charge 2 over the first two of three peaks.
ZorvexCompound compound(unsigned long number) {
  ZorvexCompound c;
  // In a ComponentDef, the first value is the charge, then come peak indices, and the last number
  // is the main peak's position within those indices, not a peak index. The peak at 300.0 belongs
  // to no component.
  c.compoundList = makeList({{200.0, 1000.0f}, {200.5, 500.0f}, {300.0, 50.0f}}, {{ComponentDef{2, {0, 1}, 0}}});
  c.precursorInfo = makePrecursor(number, 60.0, 500.0, 2);
  return c;
}

TEST(PelorinMsmsOutput, FullChunksGoOutDuringTheRunAndTheLastOneInTheCompletionStep) {
  struct Case {
    std::size_t compounds;
    int chunkSize;
    // Sizes of the chunks sent from within consume, before the completion step.
    std::vector<std::size_t> duringRun;
    std::size_t atCommit;  // 0: nothing left
  };
  // A chunk leaves as soon as it is full: 250 compounds in chunks of 100 send two during the run
  // and keep 50 for commit. With 4 compounds in chunks of 2 nothing is left, and unlike the
  // features sink, this one then sends no empty closing chunk. With 2 compounds and chunk size
  // 100, everything waits for commit.
  std::vector<Case> const cases = {
      {250, 100, {100, 100}, 50}, {3, 1, {1, 1, 1}, 0}, {5, 2, {2, 2}, 1}, {4, 2, {2, 2}, 0}, {2, 100, {}, 2}, {0, 3, {}, 0},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(std::to_string(c.compounds) + " compounds, chunk size " + std::to_string(c.chunkSize));
    auto service = std::make_shared<RecordingResultService>();
    ScopedResultService const installed(service);
    Sink sink({{"chunkSize", c.chunkSize}});
    // Numbers start at 1 and rise by one, so the spectrum numbers seen by the service reveal a
    // lost, repeated or swapped spectrum.
    for (unsigned long n = 1; n <= c.compounds; ++n) sink.body.consume(compound(n), noMeta());
    // Read before commit, so the list holds just what consume sent by itself. It is read again
    // afterwards to see what commit added.
    auto chunks = service->msnChunks();
    ASSERT_EQ(chunks.size(), c.duringRun.size());
    EXPECT_EQ(sink.body.pendingSpectra(), c.atCommit);
    // This also holds for items that are merely buffered, so a missing service shows up at the
    // first item and not when the first chunk is full.
    EXPECT_EQ(installed.factoryCalls(), c.compounds) << "a fresh handle per item";
    std::string const log = capturedLog([&] { sink.body.commit(); });
    chunks = service->msnChunks();
    ASSERT_EQ(chunks.size(), c.duringRun.size() + (c.atCommit > 0 ? 1 : 0));
    int expected = 1;
    for (std::size_t k = 0; k < chunks.size(); ++k) {
      EXPECT_EQ(chunks[k].chunkNumber, static_cast<int>(k + 1));
      // Chunks beyond those of the run come from commit and carry the remainder.
      EXPECT_EQ(chunks[k].spectra.size(), k < c.duringRun.size() ? c.duringRun[k] : c.atCommit);
      for (auto const& spectrum : chunks[k].spectra) EXPECT_EQ(spectrum.spectrumNumber, expected++);
    }
    EXPECT_EQ(static_cast<std::size_t>(expected - 1), c.compounds) << "every spectrum sent once, in order";
    for (auto const& call : service->calls()) EXPECT_EQ(call.taskId, L"task-M");
    EXPECT_EQ(sink.body.pendingSpectra(), 0u);
    EXPECT_TRUE(sink.callback.events().empty());
    // The flush message is checked for the cases with a remainder; the others make no statement
    // about the log.
    if (c.atCommit > 0) {
      EXPECT_EQ(linesOf(log, "DEBUG", "qarn.zvx.PelorinMsmsOutput"),
                "Workflow ended. Flushing current chunk of size " + std::to_string(c.atCommit) +
                    ", sending it to zvx service (addMsNChunk service call).\n");
    }
  }
}

TEST(PelorinMsmsOutput, SpectrumRecordFromThePrecursor) {
  auto service = std::make_shared<RecordingResultService>();
  ScopedResultService const installed(service);
  // With chunk size 1 the record goes out from within consume, so no commit is needed.
  Sink sink({{"chunkSize", 1}});
  // The number exceeds 32 bits: 0x100000007 leaves 7 once the high half is cut off.
  ZorvexCompound c = compound(0x100000007ul);
  c.precursorInfo.collisionEnergy = 42.25;
  // The precursor holds the upper limit as an absolute m/z, while the record holds the distance
  // from the isolation m/z: 501.5 - 500.0 = 1.5.
  c.precursorInfo.isolationWindowUpper = 501.5;
  // Charge 0 is passed on as a value here. A component of unknown charge is treated differently:
  // its entry has no charge at all.
  c.precursorInfo.charge = 0;
  c.precursorInfo.fragmentationMode = 2;
  sink.body.consume(c, noMeta());
  ASSERT_EQ(service->msnChunks().size(), 1u);
  // Copied, so the record stays valid whatever becomes of the chunk list the call returned.
  features::MSnInfo const spectrum = service->msnChunks()[0].spectra.at(0);
  EXPECT_EQ(spectrum.spectrumNumber, 7) << "the low 32 bits of the number";
  EXPECT_EQ(spectrum.isolationMz, 500.0);
  EXPECT_EQ(spectrum.isolationUpperOffset, 1.5);
  EXPECT_EQ(spectrum.collisionEnergy, 42.25f);
  EXPECT_EQ(spectrum.fragmentationType, L"ETD");
  EXPECT_EQ(spectrum.charge, 0) << "charge 0 is sent";
  EXPECT_FALSE(spectrum.coordinates);
  EXPECT_FALSE(spectrum.reserved5);
  ASSERT_TRUE(spectrum.features);
}

TEST(PelorinMsmsOutput, FragmentationModes) {
  // The conversion needs no parameters, so the body is left unconfigured.
  PelorinMsmsOutput body;
  struct Case {
    int mode;
    std::wstring type;
    std::string debug;
  };
  // Modes 1 and 2 map directly and log nothing. The values 0 and 255 fall back to CID, and the
  // debug line is the one sign that sets such a fallback apart from a real mode 1.
  for (auto const& c : std::vector<Case>{{1, L"CID", ""},
                                         {2, L"ETD", ""},
                                         {0, L"CID", "Unsupported fragmentation mode '0', setting to 'CID' in output.\n"},
                                         {255, L"CID", "Unsupported fragmentation mode '255', setting to 'CID' in output.\n"}}) {
    std::wstring type;
    // capturedLog returns the log text, so the converted type has to leave the lambda through a
    // captured variable.
    std::string const log = capturedLog([&] { type = body.convertFragmentationMode(c.mode); });
    EXPECT_EQ(type, c.type) << c.mode;
    EXPECT_EQ(linesOf(log, "DEBUG", "qarn.zvx.PelorinMsmsOutput"), c.debug);
  }
}

TEST(PelorinMsmsOutput, OneChargeStateEntryPerComponentWithItsIsotopePeaks) {
  PelorinMsmsOutput body;
  // Compound 1: a charge-2 component over peaks 0, 1, 2 (main peak 0) and a component of unknown
  // charge over peaks 3, 4 whose main peak is its second one, flagged as possible deamidation.
  // Compound 2, accepted later, claims peak 2 for its own component (main peak 2).
  auto list = makeList({{200.0, 1000.0f}, {200.5, 600.0f}, {201.0, 300.0f}, {400.0, 80.0f}, {400.33, 90.0f}, {500.0, 5.0f}},
                       {{ComponentDef{2, {0, 1, 2}, 0}, ComponentDef{std::nullopt, {3, 4}, 1}}, {ComponentDef{1, {2}, 0}}});
  // The list hands out its components as const. The flag is set through the cast because it has to
  // change inside the list itself, not in a copy.
  const_cast<qarn::algorithm::MsDeconvolutionComponent&>(list.getCompounds()[0].getComponents()[1]).possibleDeamidation = true;
  PelorinMsmsOutput::FeatureList entries;
  // The two results are what the fill step needs next: how many entries exist already, and the
  // largest summed intensity, from which the threshold is derived.
  auto const [count, largest] = body.convertDeconvolutedPeaksToFeatureList(list, entries);
  // Two components of the first compound and one of the second. Entries are counted per component,
  // not per compound.
  EXPECT_EQ(count, 3u);
  // The first component sums to 1000 + 600 + 300 = 1900, against 80 + 90 = 170 for the second.
  EXPECT_EQ(largest, 1900.0);
  ASSERT_EQ(entries.size(), 3u);

  auto const& first = entries[0];
  EXPECT_EQ(first.type.name(), L"ChargeState");
  EXPECT_EQ(first.intensityType.name(), L"sumIntensity");
  EXPECT_EQ(first.charge, 2);
  EXPECT_EQ(first.mz, 200.0);
  // An entry's intensity is the sum over its peaks, whereas each member below keeps its own peak
  // height.
  EXPECT_EQ(first.intensity, 1900.0);
  EXPECT_FALSE(first.annotation);
  EXPECT_FALSE(first.id || first.rt || first.mobility || first.area || first.ranges);
  ASSERT_EQ(first.members.size(), 3u);
  // The annotations are collected into one list, with a dash for a missing one, so that the marks
  // of all three peaks can be compared together.
  std::vector<std::wstring> annotations;
  for (auto const& peak : first.members) {
    EXPECT_EQ(peak.type.name(), L"BasicPeak");
    EXPECT_EQ(peak.intensityType.name(), L"heightIntensity");
    EXPECT_FALSE(peak.charge);
    annotations.push_back(peak.annotation ? peak.annotation->text : L"-");
  }
  EXPECT_EQ(first.members[1].mz, 200.5);
  EXPECT_EQ(first.members[1].intensity, 600.0);
  // Peak 2 belongs to the later compound, whose main peak it is.
  EXPECT_THAT(annotations, ElementsAre(L"monoisotopic", L"-", L"monoisotopic"));

  auto const& second = entries[1];
  EXPECT_FALSE(second.charge) << "unknown charge stays absent";
  // The component's index list is {3, 4} and its main peak is at position 1, which is peak 4 at
  // 400.33. Using the first peak would give 400.0.
  EXPECT_EQ(second.mz, 400.33) << "the main peak's m/z";
  // The deamidation flag annotates the whole entry. The monoisotopic mark sits on the member peaks
  // instead, so both can appear in the same entry.
  EXPECT_EQ(second.annotation, features::FeatureAnnotation{L"deamidation"});
  ASSERT_EQ(second.members.size(), 2u);
  EXPECT_FALSE(second.members[0].annotation);
  EXPECT_EQ(second.members[1].annotation, features::FeatureAnnotation{L"monoisotopic"});

  // A component without main peak fails with the deconvolution's error.
  auto broken = makeList({{200.0, 10.0f}}, {{ComponentDef{2, {0}, -1}}});
  // The -1 leaves the component without a designated main peak. The method lets the exception out
  // to its caller, and it is consume that turns it into an event.
  PelorinMsmsOutput::FeatureList none;
  EXPECT_THAT(errorOf([&] { body.convertDeconvolutedPeaksToFeatureList(broken, none); }), HasSubstr("Can't get main peak"));
}

/// `n` unassigned peaks with intensities from `intensity(i)`, after one component over two peaks
/// (or none) whose summed intensity is `componentSum`.
qarn::algorithm::MsDeconvolutionCompoundList fillList(std::size_t n, float (*intensity)(std::size_t), bool component,
                                                      float componentSum = 2000.0f) {
  std::vector<PeakDef> peaks;
  // Each of the two peaks takes half, so the component's summed intensity is exactly componentSum.
  if (component) peaks = {{100.0, componentSum / 2}, {100.5, componentSum / 2}};
  // The unassigned peaks start at 300, well apart from the component's peaks, and the component
  // lists just peaks 0 and 1, so the peaks added here remain free for filling.
  for (std::size_t i = 0; i < n; ++i) peaks.push_back({300.0 + static_cast<double>(i), intensity(i)});
  std::vector<CompoundDef> compounds;
  if (component) compounds.push_back({ComponentDef{1, {0, 1}, 0}});
  return makeList(peaks, compounds);
}

TEST(PelorinMsmsOutput, FillPeaksByStrategy) {
  struct Case {
    std::string name;
    std::string strategy;
    double value;
    qarn::algorithm::MsDeconvolutionCompoundList list;
    // This is passed to the fill step as a plain number and need not match the list. That way a
    // case can pretend that 3 or 14 entries exist without building them.
    std::size_t entries;      // charge-state entries counted before
    std::vector<double> fill; // intensities of the fill entries, in any order
  };
  // Intensities 1000, 999, ... distinct, 40 peaks; the last five at or below 10.
  auto descending = [](std::size_t i) { return i < 35 ? 1000.0f - static_cast<float>(i) : 10.0f - static_cast<float>(i - 35); };
  auto steps = [](std::size_t i) { return 200.0f - 10.0f * static_cast<float>(i); };  // 200, 190, ..., 10, 0, -10...
  // Expected intensities for positions from up to, but not including, to. They are computed with
  // the same function that builds the peaks, so the comparison is exact.
  auto intensities = [](std::size_t from, std::size_t to, float (*f)(std::size_t)) {
    std::vector<double> v;
    for (std::size_t i = from; i < to; ++i) v.push_back(static_cast<double>(f(i)));
    return v;
  };
  std::vector<Case> cases;
  // The limit of 150 exceeds the 40 peaks, so the intensity floor decides. Peaks 35 to 39 have 10,
  // 9, 8, 7 and 6; the one at exactly 10 is dropped as well, which leaves 35.
  cases.push_back({"topN 150 keeps the peaks above 10", "topN", 150.0, fillList(40, descending, true), 1,
                   intensities(0, 35, descending)});
  cases.push_back({"topN 0.4 rounds to none", "topN", 0.4, fillList(40, descending, true), 1, {}});
  // The value is rounded to a whole count, with a half going up: 2.5 gives the three strongest
  // peaks, 1000, 999 and 998.
  cases.push_back({"topN 2.5 takes three", "topN", 2.5, fillList(40, descending, true), 1, intensities(0, 3, descending)});
  // 3 entries, largest 2000: positions 0 to 11 whatever their intensity, then only above 100 (5 %).
  cases.push_back({"threshold 0.05 after three entries", "threshold", 0.05, fillList(20, steps, true), 3,
                   intensities(0, 12, steps)});
  // With 14 entries, a single position is left to reach fifteen, so the threshold decides on
  // nearly all of them. Positions 0 to 9 run from 200 down to 110 and pass, while position 10 is
  // exactly 100 and is left out.
  cases.push_back({"threshold takes a peak above, not at, the threshold", "threshold", 0.05, fillList(20, steps, true), 14,
                   intensities(0, 10, steps)});
  // No component: largest 0, so every peak of positive intensity, and the first 15 in any case.
  cases.push_back({"threshold without components", "threshold", 0.05, fillList(25, steps, false), 0, intensities(0, 20, steps)});
  cases.push_back({"fill value 0", "topN", 0.0, fillList(40, descending, true), 1, {}});
  cases.push_back({"negative fill value", "threshold", -1.0, fillList(40, descending, true), 1, {}});
  // A strategy name that is not known passes configure without an error and simply adds nothing,
  // just like a fill value of zero or below.
  cases.push_back({"unknown strategy", "best", 150.0, fillList(40, descending, true), 1, {}});
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    PelorinMsmsOutput body;
    // The empty task ID is accepted because the sink is disabled. The fill step is called directly
    // and does not depend on that switch.
    configure(body, {{"enable", false}, {"taskId", std::string()}, {"fillStrategy", c.strategy}, {"fillNonDeconvolutedValue", c.value}});
    PelorinMsmsOutput::FeatureList entries;
    // This must agree with the default componentSum of fillList, since the threshold is computed
    // from it.
    double const largest = c.list.getCompounds().empty() ? 0.0 : 2000.0;
    // The list starts out empty, so everything found in it afterwards was added by the fill step.
    body.addNonDeconvolutedPeaksToFeatureList(c.list, entries, largest, c.entries);
    std::vector<double> fill;
    for (auto const& entry : entries) {
      fill.push_back(entry.intensity);
      EXPECT_EQ(entry.intensityType.name(), L"heightIntensity");
      EXPECT_EQ(entry.type.name(), c.strategy == "topN" ? L"BasicPeak" : L"") << "threshold fill entries have no type";
      EXPECT_FALSE(entry.charge || entry.annotation);
      EXPECT_TRUE(entry.members.empty());
    }
    // The order in which fill peaks are appended is left open, so the comparison ignores it.
    EXPECT_THAT(fill, UnorderedElementsAreArray(c.fill));
  }
}

TEST(PelorinMsmsOutput, ParametersAndTheirErrors) {
  PelorinMsmsOutput body;
  EXPECT_EQ(errorOf([&] { configure(body, {{"enable", true}, {"taskId", std::string()}}); }), "Can not accept empty taskId!");
  // In UTF-8 the byte 0xE4 opens a three-byte sequence, but an "s" follows where a continuation
  // byte is required. The next call has the same letter in its valid form, 0xC3 0xA4.
  EXPECT_THAT(errorOf([&] { configure(body, {{"enable", true}, {"taskId", std::string("t\xe4sk")}}); }),
              HasSubstr("Parameter 'taskId' is not valid UTF-8"));
  configure(body, {{"enable", true}, {"taskId", std::string("t\xc3\xa4sk")}});
  EXPECT_EQ(body.getTaskId(), L"t\u00e4sk");
  // A disabled sink takes an empty task ID, which the first check of this test refuses for an
  // enabled one.
  configure(body, {{"enable", false}, {"taskId", std::string()}});
  EXPECT_FALSE(body.isEnabled());
  qarn::mavo::ParameterSet set("MsmsPelorinOutput");
  PelorinMsmsOutput::getParameterDefinition(set);
  EXPECT_EQ(set.getKeys(), (std::vector<std::string>{"chunkSize", "enable", "fillNonDeconvolutedValue", "fillStrategy", "taskId"}));
  EXPECT_TRUE(set.getParameterObject("enable")->isRequired());
  EXPECT_TRUE(set.getParameterObject("taskId")->isRequired());
  EXPECT_EQ(set.getParameterValue<int>("chunkSize"), 100);
  // The lower limit belongs to the parameter definition, so the set itself refuses 0 before any
  // body sees it.
  EXPECT_THROW(set.setParameterValue("chunkSize", 0), qarn::mavo::ParameterException);
  std::set<std::string> events;
  PelorinMsmsOutput::getEventList(events);
  EXPECT_EQ(events, (std::set<std::string>{"OutputMsmsError"}));
}

TEST(PelorinMsmsOutput, ADisabledSinkSendsNothing) {
  auto service = std::make_shared<RecordingResultService>();
  ScopedResultService const installed(service);
  // The body lives inside the lambda so that its destructor runs while the log is still being
  // captured.
  std::string log = capturedLog([&] {
    PelorinMsmsOutput body;
    // With chunk size 1 an enabled sink would send at the very first item, so silence here really
    // comes from the switch.
    configure(body, {{"enable", false}, {"taskId", std::string()}, {"chunkSize", 1}});
    body.consume(compound(1), noMeta());
    body.commit();
  });
  // A disabled sink does not even ask for a handle, so it also works where no service exists.
  EXPECT_EQ(installed.factoryCalls(), 0u);
  EXPECT_TRUE(service->calls().empty());
  EXPECT_THAT(linesOf(log, "DEBUG", "qarn.zvx.PelorinMsmsOutput"), HasSubstr("Destroying PelorinMsmsOutput. Nothing to flush.\n"));
}

TEST(PelorinMsmsOutput, AFailedSendRaisesTheEventAndKeepsTheSpectraForTheNextSend) {
  auto service = std::make_shared<RecordingResultService>();
  service->failAt("addMsNChunk", 1, "service is busy");
  ScopedResultService const installed(service);
  Sink sink({{"chunkSize", 2}});
  // The first compound is merely buffered. The second one fills the chunk and triggers the send
  // that fails.
  sink.body.consume(compound(1), noMeta());
  std::string const log = capturedLog([&] { sink.body.consume(compound(2), noMeta()); });
  EXPECT_THAT(sink.callback.events(), ElementsAre(RecordingCallback::Event{"OutputMsmsError", "service is busy"}));
  EXPECT_EQ(linesOf(log, "ERROR", "qarn.zvx.PelorinMsmsOutput"), "Error while writing msms spectra to zvx service: service is busy\n");
  // Both spectra stay buffered, including the one whose item reported the event. Clearing the
  // buffer before the send succeeded would lose them.
  EXPECT_EQ(sink.body.pendingSpectra(), 2u);
  sink.body.consume(compound(3), noMeta());
  auto const chunks = service->msnChunks();
  ASSERT_EQ(chunks.size(), 1u);
  EXPECT_EQ(chunks[0].chunkNumber, 2) << "the failed send used number 1";
  // The third compound finds two spectra still waiting, and all three go out together. After a
  // failed send a chunk can thus be larger than the chunk size, which acts as a trigger and not as
  // an upper limit.
  EXPECT_EQ(chunks[0].spectra.size(), 3u);
}

TEST(PelorinMsmsOutput, AnItemThatCannotBeHandledIsDroppedWithTheEvent) {
  {
    ScopedResultService const none(nullptr);
    Sink sink;
    sink.body.consume(compound(1), noMeta());
    auto const events = sink.callback.events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].first, "OutputMsmsError");
    EXPECT_THAT(events[0].second, HasSubstr("No result service is available"));
    // The item is dropped as a whole. Its spectrum is not kept for a later send, in contrast to
    // spectra whose send failed.
    EXPECT_EQ(sink.body.pendingSpectra(), 0u);
  }
  auto service = std::make_shared<RecordingResultService>();
  ScopedResultService const installed(service);
  Sink sink;
  ZorvexCompound c = compound(1);
  c.compoundList = makeList({{200.0, 10.0f}}, {{ComponentDef{2, {0}, -1}}});
  sink.body.consume(c, noMeta());
  auto const events = sink.callback.events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_THAT(events[0].second, HasSubstr("Can't get main peak because it has not been designated"));
  // The conversion failed before the record was added to the buffer, so no half-built spectrum can
  // reach a later chunk.
  EXPECT_EQ(sink.body.pendingSpectra(), 0u);
}

TEST(PelorinMsmsOutput, AFailedLastSendFailsTheCompletionStepAndDiscardingOnlyLogs) {
  auto service = std::make_shared<RecordingResultService>();
  service->failAt("addMsNChunk", 1, "disk of the service full");
  ScopedResultService const installed(service);
  std::string log = capturedLog([&] {
    Sink sink;
    // The default chunk size of 100 keeps both spectra buffered, so the first send happens in
    // commit and meets the failure set for call 1.
    sink.body.consume(compound(1), noMeta());
    sink.body.consume(compound(2), noMeta());
    // During the run a failed send becomes an event, but here it leaves commit as an exception, so
    // the completion step itself fails.
    EXPECT_THAT(errorOf([&] { sink.body.commit(); }),
                HasSubstr("Couldn't send the last 2 MS/MS spectra to the zvx service: disk of the service full"));
    // The failed commit leaves the buffer as it was, and discard is what empties it.
    EXPECT_EQ(sink.body.pendingSpectra(), 2u);
    sink.body.discard();
    EXPECT_EQ(sink.body.pendingSpectra(), 0u);
  });
  // There is one WARN line, not two: discard has emptied the buffer, so the destructor finds
  // nothing left to warn about. The level name is padded to five characters, hence the blank in
  // "WARN ".
  EXPECT_EQ(linesOf(log, "WARN ", "qarn.zvx.PelorinMsmsOutput"),
            "The run did not complete: 2 MS/MS spectra were not sent to the zvx service.\n");
  // Destroyed with spectra left (no completion step at all): a WARN line, no send, no exception.
  service = std::make_shared<RecordingResultService>();
  // This one is installed on top of the first, which is still in scope. They are taken down in
  // reverse order when the test ends.
  ScopedResultService const other(service);
  log = capturedLog([&] {
    Sink sink;
    sink.body.consume(compound(1), noMeta());
  });
  EXPECT_TRUE(service->msnChunks().empty());
  EXPECT_EQ(linesOf(log, "WARN ", "qarn.zvx.PelorinMsmsOutput"),
            "Destroying PelorinMsmsOutput: 1 MS/MS spectra were not sent to the zvx service.\n");
}

}  // namespace
