// The QUELF MS/MS reader body over generated frame stores.

#include "quelf_reader_fixtures.hpp"

#include <sequential-frame-reader/sequential_frame_reader_tdf.hpp>

#include <qarn/test_support/log_capture.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace ioutils_test;
using qarn::algorithm::ClosedInterval;
using qarn::algorithm::tags::FWHM;
using qarn::algorithm::tags::Intensity;
using qarn::algorithm::tags::MZ;
using qarn::io::tims::SequentialFrameReaderTDF;
using qarn::io::tims::SequentialReaderMsLevel;
using qarn::test_support::capturedLog;
using qarn::test_support::countOf;
using qarn::test_support::linesOf;

constexpr char const* kLogger = "qarn.io.mavo.TimsQuelfInputAlgo";

struct Reader {
  TimsQuelfInputAlgo body;
  ReaderCallback callback;
  explicit Reader(qarn::mavo::ParameterSet const& parameters = quelfParameters()) {
    body.setParameters(parameters);
    body.callback = &callback;
  }
};

std::vector<std::size_t> numbersOf(std::vector<QuelfData> const& items) {
  std::vector<std::size_t> numbers;
  for (auto const& item : items) numbers.push_back(item.precursor.number);
  return numbers;
}

TEST(TimsQuelfInputAlgo, ParametersAndEvents) {
  qarn::mavo::ParameterSet p("MsmsSource");
  TimsQuelfInputAlgo::getParameterDefinition(p);
  EXPECT_EQ(p.getParameterValue<double>("sumPeakFinderResolution"), 15000.0);
  EXPECT_FALSE(p.getParameterValue<bool>("useAreaAsIntensity"));
  EXPECT_EQ(p.getParameterValue<double>("rtMinInSeconds"), 0.0);
  EXPECT_EQ(p.getParameterValue<double>("rtMaxInSeconds"), 1e11);
  std::set<std::string> events;
  TimsQuelfInputAlgo::getEventList(events);
  EXPECT_EQ(events, (std::set<std::string>{"FileCannotOpen", "DataCorrupt", "NoPrecursors", "ReaderException",
                                           "InvalidParameters"}));

  TimsQuelfInputAlgo body;
  for (auto const& [lo, hi] : {std::pair{5.0, 5.0}, std::pair{6.0, 5.0}}) {
    auto const [name, text] = thrownEvent([&, lo = lo, hi = hi] { body.setParameters(quelfParameters(false, lo, hi)); });
    EXPECT_EQ(name, "InvalidParameters");
    EXPECT_EQ(text, "rtMinInSeconds must be smaller than rtMaxInSeconds. rtMinInSeconds = " + std::to_string(lo) +
                        ", rtMaxInSeconds = " + std::to_string(hi));
  }
  EXPECT_EQ(body.rtMaxInSeconds(), 1e11) << "a rejected window changes nothing";
}

TEST(TimsQuelfInputAlgo, ReadsEveryPrecursorOnceInReaderOrder) {
  Store store(quelfOptions());
  MsInputInfo const info = describe(store);
  Reader r;
  std::vector<QuelfData> items;
  std::string const log = capturedLog([&] { items = readAll(r.body, info, readEverything()); });
  auto const& truth = store.result.truth.precursors;
  ASSERT_GE(truth.size(), 6u);
  ASSERT_EQ(items.size(), truth.size());
  EXPECT_TRUE(r.body.done());

  SequentialFrameReaderTDF records(store.d(), std::nullopt, SequentialReaderMsLevel::MSMS);
  for (std::size_t k = 0; k < items.size(); ++k, records.next()) {
    QuelfData const& item = items[k];
    EXPECT_EQ(item.precursor.number, truth[k].id);
    EXPECT_EQ(item.precursor.toString(), records.getMsmsInfo().toString()) << "the reader's own record";
    EXPECT_FALSE(item.mobilityRange.has_value());
    auto const& mz = item.peaklist.getColumn<MZ>();
    auto const& widths = item.peaklist.getColumn<FWHM<MZ>>();
    auto const& intensities = item.peaklist.getColumn<Intensity>();
    ASSERT_FALSE(mz.empty()) << "precursor " << truth[k].id;
    EXPECT_TRUE(std::is_sorted(mz.begin(), mz.end()));
    for (std::size_t i = 0; i < mz.size(); ++i) {
      EXPECT_DOUBLE_EQ(widths[i], info.peakWidthEstimator.getEstimatedPeakWidthInDa(mz[i]));
      EXPECT_GT(intensities[i], 0.0f);
    }
  }
  // Progress after each precursor: precursors passed before it over the precursor count.
  ASSERT_EQ(r.callback.progress.size(), truth.size());
  for (std::size_t k = 0; k < truth.size(); ++k) EXPECT_DOUBLE_EQ(r.callback.progress[k], double(k) / double(truth.size()));
  EXPECT_EQ(linesOf(log, "INFO ", kLogger), "Finished reading '" + store.d().string() + "'. Msms peaklists for " +
                                                std::to_string(truth.size()) + " precursors have been read.\n");
  EXPECT_EQ(countOf(linesOf(log, "DEBUG", kLogger), "using instrument calibration."), 1u) << "opened once";

  // After reset the body serves the next input from the start.
  r.body.reset();
  EXPECT_FALSE(r.body.done());
  EXPECT_EQ(numbersOf(readAll(r.body, info, readEverything())), numbersOf(items));
}

TEST(TimsQuelfInputAlgo, ReadsOnlyRequestedPrecursors) {
  Store store(quelfOptions());
  MsInputInfo const info = describe(store);
  std::size_t const count = store.result.truth.precursors.size();
  ASSERT_GE(count, 6u);
  QuelfReaderConfig config;
  config.selectionMode = 0;
  config.precursorIds = {2, 4};
  Reader r;
  std::vector<QuelfData> items;
  std::string const log = capturedLog([&] { items = readAll(r.body, info, config); });
  EXPECT_EQ(numbersOf(items), (std::vector<std::size_t>{2, 4}));
  EXPECT_TRUE(r.body.done()) << "the second item is the last although more precursors follow";
  std::string const trace = linesOf(log, "TRACE", kLogger);
  for (std::size_t skipped : {1, 3}) {
    EXPECT_EQ(countOf(trace, "Skipping Precursor #" + std::to_string(skipped) + ": not requested.\n"), 1u);
  }
  EXPECT_EQ(countOf(trace, "Skipping Precursor #5"), 0u) << "reading stops after the last requested one";
  EXPECT_EQ(countOf(trace, "Going to read Precursor/Trigger #4\n"), 1u);

  // A requested number beyond the store ends the sequence at the reader's end.
  config.precursorIds = {3, 999};
  r.body.reset();
  items = readAll(r.body, info, config);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].precursor.number, 3u);
  EXPECT_EQ(items[1].precursor.number, 0u) << "the call that met the end reads nothing";
  EXPECT_TRUE(items[1].peaklist.empty());
  EXPECT_TRUE(r.body.done());
}

TEST(TimsQuelfInputAlgo, NothingRequestedAndNoPrecursorsInTheWindow) {
  Store store(quelfOptions());
  MsInputInfo const info = describe(store);
  QuelfReaderConfig none;
  none.selectionMode = 0;
  Reader r;
  QuelfData item;
  std::string const log = capturedLog([&] { r.body.process(info, none, item); });
  EXPECT_TRUE(r.body.done());
  EXPECT_FALSE(r.body.deliveredPrecursor());
  EXPECT_EQ(item.precursor.number, 0u);
  EXPECT_EQ(linesOf(log, "INFO ", kLogger),
            "No specific precursors requested for '" + store.file() + "', not reading any QUELF/AutoMsms data.\n");

  // Requested precursors, but none in the window: "NoPrecursors" ends the sequence.
  Reader late(quelfParameters(false, 1000.0, 2000.0));
  QuelfReaderConfig some;
  some.selectionMode = 0;
  some.precursorIds = {1};
  std::pair<std::string, std::string> event;
  std::string const errors = capturedLog([&] { event = thrownEvent([&] { late.body.process(info, some, item); }); });
  EXPECT_EQ(event, (std::pair<std::string, std::string>{"NoPrecursors", ""}));
  EXPECT_TRUE(late.body.done());
  EXPECT_NE(linesOf(errors, "ERROR", kLogger).find("does not contain any precursors in rt = [1000,2000] s range."),
            std::string::npos);

  // Reading everything from an empty window gives one empty, last item and no event.
  Reader all(quelfParameters(false, 1000.0, 2000.0));
  auto const items = readAll(all.body, info, readEverything());
  ASSERT_EQ(items.size(), 1u);
  EXPECT_TRUE(items[0].peaklist.empty());
  EXPECT_FALSE(all.body.deliveredPrecursor());
}

TEST(TimsQuelfInputAlgo, PrecursorsReadStripeByStripe) {
  Store store(quelfOptions());
  MsInputInfo const info = describe(store);
  SequentialFrameReaderTDF records(store.d(), std::nullopt, SequentialReaderMsLevel::MSMS);
  auto const quelf = *records.getMsmsInfo().quelfInfo;
  double const lo = quelf.mobilityWindowLower;
  double const hi = quelf.mobilityWindowUpper;
  double const mid = (lo + hi) / 2;
  QuelfReaderConfig config = readEverything();
  // Three stripes of precursor 1; the last reaches beyond both ends of the mobility ramp.
  std::vector<ClosedInterval<double>> const stripes = {{mid, hi}, {lo, mid}, {-5.0, 50.0}};
  config.mobilityStripes[1] = stripes;
  Reader r;
  auto const items = readAll(r.body, info, config);
  std::size_t const count = store.result.truth.precursors.size();
  ASSERT_EQ(items.size(), count + 2);
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(items[k].precursor.number, 1u);
    ASSERT_TRUE(items[k].mobilityRange.has_value());
    EXPECT_EQ(*items[k].mobilityRange, stripes[k]);
    EXPECT_FALSE(items[k].peaklist.empty()) << "stripe " << k;
  }
  EXPECT_EQ(items[3].precursor.number, 2u);
  EXPECT_FALSE(items[3].mobilityRange.has_value());
  // Progress moves once per precursor, after its third stripe.
  ASSERT_EQ(r.callback.progress.size(), count);
  EXPECT_EQ(r.callback.progress[0], 0.0);
  EXPECT_DOUBLE_EQ(r.callback.progress[1], 1.0 / double(count));

  // The whole ramp holds at least what the precursor's own scan range holds.
  auto const& whole = items[2].peaklist.getColumn<Intensity>();
  Reader plain;
  QuelfData own;
  plain.body.process(info, readEverything(), own);
  float const wholeSum = std::accumulate(whole.begin(), whole.end(), 0.0f);
  auto const& ownIntensities = own.peaklist.getColumn<Intensity>();
  EXPECT_GE(wholeSum, std::accumulate(ownIntensities.begin(), ownIntensities.end(), 0.0f));
}

TEST(TimsQuelfInputAlgo, AreasAsIntensitiesKeepTheMz) {
  Store store(quelfOptions());
  MsInputInfo const info = describe(store);
  Reader heights;
  Reader areas(quelfParameters(true));
  QuelfData h;
  QuelfData a;
  heights.body.process(info, readEverything(), h);
  areas.body.process(info, readEverything(), a);
  ASSERT_FALSE(h.peaklist.empty());
  EXPECT_EQ(h.peaklist.getColumn<MZ>(), a.peaklist.getColumn<MZ>());
  EXPECT_EQ(h.peaklist.getColumn<FWHM<MZ>>(), a.peaklist.getColumn<FWHM<MZ>>());
  auto const& hi = h.peaklist.getColumn<Intensity>();
  auto const& ai = a.peaklist.getColumn<Intensity>();
  bool larger = false;
  for (std::size_t k = 0; k < hi.size(); ++k) {
    EXPECT_GE(ai[k], hi[k]) << "a window area holds its height";
    larger = larger || ai[k] > hi[k];
  }
  EXPECT_TRUE(larger);
}

TEST(TimsQuelfInputAlgo, CancellationEndsTheSequenceAtThePrecursorBoundary) {
  Store store(quelfOptions());
  MsInputInfo const info = describe(store);
  // Cancelled between the first and the second call: reading everything still finishes the
  // precursor it has begun with, reading requested ones stops before the next one.
  for (auto const& [mode, second] : {std::pair<std::int32_t, std::size_t>{1, 2}, {0, 0}}) {
    Reader r;
    QuelfReaderConfig config;
    config.selectionMode = mode;
    config.precursorIds = {1, 2, 3, 4, 5};
    QuelfData first;
    QuelfData next;
    r.body.process(info, config, first);
    EXPECT_FALSE(r.body.done());
    r.callback.cancel = true;
    std::string const log = capturedLog([&, &config = config] { r.body.process(info, config, next); });
    EXPECT_EQ(first.precursor.number, 1u);
    EXPECT_EQ(next.precursor.number, second) << "mode " << mode;
    EXPECT_TRUE(r.body.done());
    EXPECT_EQ(linesOf(log, "WARN ", kLogger), "Stopped reading because workflow was canceled.\n");
  }
}

TEST(TimsQuelfInputAlgo, StoresThatCannotBeOpened) {
  Store store(quelfOptions());
  MsInputInfo info = describe(store);
  info.fileName = (store.d() / "missing.d" / "analysis.tdf").string();
  std::string const folder = (store.d() / "missing.d").string();
  Reader r;
  QuelfData item;
  std::string const log = capturedLog([&] { r.body.process(info, readEverything(), item); });
  EXPECT_EQ(r.callback.events, (std::vector<std::pair<std::string, std::string>>{{"FileCannotOpen", folder}}));
  EXPECT_TRUE(r.body.done()) << "nothing is read after the report";
  EXPECT_FALSE(r.body.deliveredPrecursor());
  EXPECT_NE(linesOf(log, "ERROR", kLogger).find("Could not open analysis '" + folder + "' in TdfReader: "), std::string::npos);

  TimsQuelfInputAlgo alone;
  EXPECT_EQ(thrownEvent([&] { alone.process(info, readEverything(), item); }),
            (std::pair<std::string, std::string>{"FileCannotOpen", folder}));
}

TEST(TimsQuelfInputAlgo, ReaderFailuresBecomeEventsThatEndTheSequence) {
  struct Case {
    std::string edit;
    std::string event;
    std::string logged;
    std::string place;  ///< the event's information after the acquisition folder
  };
  for (Case const& c : {Case{"DELETE FROM TimsCalibration", "DataCorrupt", "CorruptDataError in zvx::TimsMsmsInputAlgo for ",
                             "/analysis.tdf, frame "},
                        Case{"UPDATE QuelfFrameMsMsInfo SET ScanNumEnd = 5000", "DataCorrupt",
                             "CorruptDataError in zvx::TimsMsmsInputAlgo for ", "/analysis.tdf, frame "}}) {
    Store store(quelfOptions());
    MsInputInfo const info = describe(store);
    store.edit(c.edit);
    Reader r;
    QuelfData item;
    std::pair<std::string, std::string> event;
    std::string const log = capturedLog([&] { event = thrownEvent([&] { r.body.process(info, readEverything(), item); }); });
    EXPECT_EQ(event.first, c.event);
    EXPECT_EQ(event.second.rfind(store.d().string() + c.place, 0), 0u) << event.second;
    EXPECT_TRUE(r.body.done()) << c.event << ": a Continue policy cannot repeat the failing call";
    EXPECT_NE(linesOf(log, "ERROR", kLogger).find(c.logged + store.file() + ": "), std::string::npos) << log;
    EXPECT_NE(linesOf(log, "ERROR", kLogger).find(" (" + event.second + ")"), std::string::npos) << log;
  }
}

}  // namespace
