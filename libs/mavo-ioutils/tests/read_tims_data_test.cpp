// The ion-mobility frame reader body: its declarations and configuration, its frame tables
// against the generator's planted peaks, transformator precedence and online denoising.

#include "read_tims_fixtures.hpp"

#include <mavo-tims-readers/assign_trafos.hpp>
#include <mavo-tims-readers/make_frame.hpp>
#include <sequential-frame-reader/sequential_frame_reader_tdf.hpp>

#include <mavo/nodes/internal/body_traits.hpp>
#include <mavo/nodes/internal/process_call.hpp>

#include <datastructures/data_frame.hpp>
#include <denoising/tims_online_denoising.hpp>

#include <boost/any.hpp>

#include <algorithm>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <tuple>
#include <vector>

namespace {

using namespace read_tims_test;
using qarn::algorithm::TimsOnlineDenoisingParameters;
using qarn::io::mavo::DenoisingMode;
using qarn::io::tims::SequentialFrameReaderTDF;
using qarn::test_support::countOf;
using qarn::test_support::linesOf;

// Lookups in the captured log go by this name, and the direct makeFrame call gets the logger of
// the same name, so messages from both paths are found with one filter.
constexpr char const* kLogger = "qarn.io.mavo.ReadTimsData";

// Checked while compiling: a body without a usable callback member breaks the build here instead
// of failing silently when events or progress are due.
static_assert(qarn::mavo::detail::HasCallbackMember<ReadTimsData>, "the node hands its callback to the body");
// The tuples spell out the call's shape: the input description and the calibration list go in, one
// chunk comes out. Taking either input as non-const would fail this assertion.
static_assert(qarn::mavo::detail::ProcessForms<
                  ReadTimsData, std::tuple<std::shared_ptr<MsInputInfo>, std::shared_ptr<CalibrationMetaDataList>>,
                  std::tuple<std::shared_ptr<TimsInputDataChunk>>>::takesConstInputs,
              "the body reads its inputs only");

// Two sets of defaults are pinned and they differ on purpose of the check: the declared parameters
// switch denoising on and limit the ranges to 0 to 1e11, while a body that has not been given
// parameters has denoising off and spans the whole double range.
TEST(ReadTimsDataDefinition, ParametersEventsAndFreshBody) {
  qarn::mavo::ParameterSet p("ReadTimsData");
  ReadTimsData::getParameterDefinition(p);
  struct Declared {
    char const* key;
    boost::any value;
  };
  // The literal types count as much as the values, because the stored type is compared too.
  // Writing 0 instead of 0.0 would put an int in the any and fail, and a bare "original" would be
  // held as a char pointer, hence the explicit std::string.
  Declared const declared[] = {
      {"enableDenoising", true},
      {"denoisingMode", std::string("original")},
      {"customDenoisingXTolerance", 3},
      {"customDenoisingScanNrTolerance", 20},
      {"customDenoisingFrameNrTolerance", 2},
      {"customDenoisingMinimalFrequency", 20},
      {"rtMinInSeconds", 0.0},
      {"rtMaxInSeconds", 1e11},
      {"mzLower", 0.0},
      {"mzUpper", 1e11},
  };
  for (Declared const& d : declared) {
    boost::any const& value = p.getParameterValueAny(d.key);
    // Fatal on a type mismatch, since the any_cast calls below would throw bad_any_cast on a value
    // of another type.
    ASSERT_EQ(value.type(), d.value.type()) << d.key;
    if (value.type() == typeid(bool)) { EXPECT_EQ(boost::any_cast<bool>(value), boost::any_cast<bool>(d.value)); }
    if (value.type() == typeid(int)) { EXPECT_EQ(boost::any_cast<int>(value), boost::any_cast<int>(d.value)) << d.key; }
    if (value.type() == typeid(double)) { EXPECT_EQ(boost::any_cast<double>(value), boost::any_cast<double>(d.value)); }
    // Compared with the literal because the mode is the one string among the declared rows; a
    // second string parameter would need a comparison with d.value.
    if (value.type() == typeid(std::string)) { EXPECT_EQ(boost::any_cast<std::string>(value), "original"); }
  }
  std::set<std::string> events;
  ReadTimsData::getEventList(events);
  // Compared as a whole set, so an event added to or removed from the body must be changed here as
  // well; the order of registration does not matter.
  EXPECT_EQ(events, (std::set<std::string>{"FileDoesntExist", "FileCannotOpen", "DataCorrupt", "FrameDataMissing",
                                           "UnsuitableData", "MassAcquisitionRangeVaries", "ReaderException",
                                           "ProcessFramesError", "InvalidParameters"}));

  ReadTimsData const fresh;
  EXPECT_FALSE(fresh.denoisingEnabled());
  EXPECT_EQ(fresh.denoisingMode(), DenoisingMode::original);
  // The order is x tolerance, scan number tolerance, frame number tolerance, minimal frequency;
  // the DEBUG line checked in the next test shows the same order by name.
  EXPECT_EQ(fresh.denoisingParameters(), (TimsOnlineDenoisingParameters{3, 20, 2, 20}));
  // The lower end is lowest(), because min() of a double is the smallest positive normal value and
  // would shut out zero and negatives.
  EXPECT_EQ(fresh.rtRange(), std::make_pair(std::numeric_limits<double>::lowest(), std::numeric_limits<double>::max()));
  EXPECT_EQ(fresh.mzInterval().lower, std::numeric_limits<double>::lowest());
  EXPECT_EQ(fresh.mzInterval().upper, std::numeric_limits<double>::max());
  EXPECT_EQ(fresh.callback, nullptr);
}

// Covers how a mode turns into four numbers, then that refused values do not reach an already
// configured body, then the text logged when parameters are set. The second part depends on one
// body that stays configured across the failed attempts.
TEST(ReadTimsDataDefinition, DenoisingModesAndCustomValues) {
  struct Case {
    char const* mode;
    int custom[4];
    TimsOnlineDenoisingParameters expected;
  };
  // The 7s and 9s match no preset, so a custom value leaking into a named mode would show:
  // "external" with four 9s must still give 4, 30, 0, 20. The last row shows that zero is an
  // accepted tolerance.
  Case const cases[] = {
      {"original", {7, 7, 7, 7}, {3, 20, 2, 20}},  // custom values are ignored
      {"external", {9, 9, 9, 9}, {4, 30, 0, 20}},
      {"niceClustering", {9, 9, 9, 9}, {2, 20, 1, 20}},
      {"sensitive", {9, 9, 9, 9}, {4, 20, 10, 20}},
      {"custom", {4, 30, 0, 20}, {4, 30, 0, 20}},  // the external preset
      {"custom", {0, 0, 7, 1}, {0, 0, 7, 1}},
  };
  for (Case const& c : cases) {
    Settings s;
    s.denoising = true;
    s.mode = c.mode;
    std::copy(std::begin(c.custom), std::end(c.custom), s.custom);
    ReadTimsData body;
    body.setParameters(parametersOf(s));
    EXPECT_TRUE(body.denoisingEnabled());
    EXPECT_EQ(qarn::io::mavo::toString(body.denoisingMode()), c.mode);
    EXPECT_EQ(body.denoisingParameters(), c.expected) << c.mode;
  }

  // Rejected values leave the body as it was.
  Settings good;
  // A marker that differs from the declared default of 0.0, so the range check further down can
  // tell whether this configuration survived.
  good.rtMin = 5.0;
  ReadTimsData body;
  body.setParameters(parametersOf(good));
  // A set whose mode carries no constraint (the node's own set refuses the text itself).
  qarn::mavo::ParameterSet wrongCase("ReadTimsData");
  // Declared ahead of the regular definitions, and the test relies on this unconstrained entry
  // being the one the body then reads. The text differs from a valid mode by its capital letter
  // alone, so matching is case-sensitive.
  wrongCase.addParameter("denoisingMode", "", std::string("Original"), false);
  ReadTimsData::getParameterDefinition(wrongCase);
  try {
    // The unknown mode has to be detected before anything is stored: this set carries the default
    // rtMin of 0.0, and taking it over would replace the 5.0 set above.
    body.setParameters(wrongCase);
    ADD_FAILURE() << "an unknown mode is accepted";
  } catch (std::runtime_error const& e) {
    EXPECT_EQ(std::string(e.what()), "Invalid denoising mode: Original");
  }
  char const* const keys[] = {"customDenoisingXTolerance", "customDenoisingScanNrTolerance",
                              "customDenoisingFrameNrTolerance", "customDenoisingMinimalFrequency"};
  // Negative windows, and windows whose frames or searches a run cannot afford, are refused
  // when they are set, whatever the mode.
  for (int k = 0; k < 4; ++k) {
    // One value below and one above the accepted range for each of the four keys, eight refusals
    // in all. Starting from a fresh copy keeps the other three values valid, so the message must
    // name the key under test.
    for (int bad : {-1, 1000000}) {
      Settings negative = good;
      negative.mode = "custom";
      negative.rtMin = 7.0;
      negative.custom[k] = bad;
      try {
        // The exception comes while the parameter set is being filled, so no body takes part in
        // this check.
        parametersOf(negative);
        ADD_FAILURE() << keys[k] << " " << bad;
      } catch (qarn::mavo::ParameterException const& e) {
        EXPECT_NE(e.getMessage().find("Parameter '" + std::string(keys[k]) + "': Value '" + std::to_string(bad) + "'"),
                  std::string::npos)
            << e.getMessage();
      }
    }
  }
  EXPECT_EQ(body.denoisingMode(), DenoisingMode::original);
  // Still the 5.0 of the first set; 0.0 here would mean that the set with the unknown mode had
  // been applied in part.
  EXPECT_EQ(body.rtRange().first, 5.0);

  // Denoising stays off in these settings, yet the mode's numbers are expected in the log, so that
  // DEBUG line does not prove that a run denoises.
  Settings logged;
  logged.mode = "sensitive";
  logged.mzLower = 100.5;
  logged.mzUpper = 900.0;
  std::string const log = qarn::test_support::capturedLog([&] { body.setParameters(parametersOf(logged)); });
  // The whole text is compared, including the double space after "data" and the stream format
  // 1e+11, so any change of wording in the body must be repeated here.
  EXPECT_EQ(linesOf(log, "DEBUG", kLogger),
            "'sensitive' denoising mode: , xTolerance = 4, scanNrTolerance = 20, frameNrTolerance = 10, "
            "minimalFrequency = 20\n"
            "Reading data  in range: mz in [100.5,900] Da, rt in [0,1e+11] s.\n");
  EXPECT_FALSE(body.denoisingEnabled());
  EXPECT_EQ(body.mzInterval(), (qarn::algorithm::ClosedInterval<double>(100.5, 900.0)));
}

// The expected rows are computed from the generator's truth with the same windows and the store's
// own calibration, then compared with what the body reads. The chunk is thus checked against the
// planted peaks and not against a second run of the reader.
TEST(ReadTimsData, FramesEqualThePlantedPeaksInsideTheWindows) {
  Store const store(ms1Options());
  auto const& features = store.result.truth.features;
  ASSERT_FALSE(features.empty());
  double const narrow = features.front().monoisotopicMz;
  // Indices count from zero, so these are the times of the third and tenth frames. With both ends
  // excluded, frames 4 to 9 remain, which are the 6 frames expected below.
  double const t3 = store.result.truth.frames[2].time;
  double const t10 = store.result.truth.frames[9].time;
  struct Case {
    char const* what;
    double rtMin, rtMax, mzLower, mzUpper;
  };
  Case const cases[] = {
      {"everything", 0.0, 1e11, 0.0, 1e11},
      {"a retention-time window (exclusive)", t3, t10, 0.0, 1e11},
      {"one feature's monoisotopic peak", 0.0, 1e11, narrow - 0.3, narrow + 0.3},
      {"m/z bounds on peaks are included", 0.0, 1e11, 500.0, 800.0},
  };
  // Both functions take a frame id and a raw position, a peak index or a scan number, and give the
  // value under the store's own calibration.
  MzOf const mzOf = storedMz(store);
  MobilityOf const mobilityOf = storedMobility(store);
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    Settings s;
    s.rtMin = c.rtMin;
    s.rtMax = c.rtMax;
    s.mzLower = c.mzLower;
    s.mzUpper = c.mzUpper;
    Body b(s);
    TimsInputDataChunk chunk;
    std::string const log = b.run(infoOf(store), chunk);
    auto const expected = expectedFrames(store, c.rtMin, c.rtMax, c.mzLower, c.mzUpper, mzOf, mobilityOf);
    expectChunk(chunk, expected);
    EXPECT_TRUE(b.callback.events.empty());
    ASSERT_FALSE(b.callback.progress.empty());
    EXPECT_EQ(b.callback.progress.back(), 1.0);
    if (std::string(c.what) == "one feature's monoisotopic peak") {
      // Frames without a peak in the interval give no row: IndexRT skips them.
      ASSERT_GE(expected.size(), 1u);
      EXPECT_LT(expected.size(), 16u);
      EXPECT_GT(countOf(log, "Blipp"), 0u);
    }
    if (std::string(c.what) == "a retention-time window (exclusive)") {
      EXPECT_EQ(expected.size(), 6u);
      // The message states how many frames lie in the window and how many will be read; the two
      // numbers agree here.
      EXPECT_NE(log.find(store.d().string() + " tdf contains 6 MS1 frames. Reader will read 6 of those."),
                std::string::npos);
    }
  }
}

// makeFrame is called directly, with the store supplying nothing but the transformators. Scans 1
// and 3 must come out as rows, scans 0 and 2 must be dropped for different reasons, and each
// outcome must leave its own log message.
TEST(ReadTimsData, ScanMobilityAndPartialScansThroughMakeFrame) {
  // A hand-made frame: scan 0 empty, scan 1 with peaks on both sides of the interval, scan 2
  // wholly outside it, scan 3 with a zero intensity.
  Store const store(ms1Options(4));
  SequentialFrameReaderTDF reader(store.d(), std::nullopt, 0);
  ScanMetaData meta;
  meta.scanId = 1;
  qarn::io::mavo::assignTrafos(CalibrationMetaDataList(), meta, reader);
  qarn::algorithm::DataFrame<int, int> frame;
  // Appends one scan: the start call hands out room for x.size() indices and intensities, and the
  // end call closes the scan with that count. Scan numbers follow from the order of the calls, so
  // an empty scan has to be written too, or the later ones would move down by one.
  auto write = [&frame](std::vector<int> const& x, std::vector<int> const& y) {
    auto [px, py] = frame.startWriteScan(x.size());
    std::copy(x.begin(), x.end(), px);
    std::copy(y.begin(), y.end(), py);
    frame.endWriteScan(x.size());
  };
  std::vector<int> const indices = {10000, 20000, 30000, 40000};
  // The bounds come from the same transformator that makeFrame uses, so they equal the m/z of
  // indices 20000 and 30000 exactly. Both peaks sit on the edge of the closed interval and must be
  // kept, while 10000 and 40000 fall outside.
  double const lower = meta.mzTrafo->DIndexToMass(20000.0);
  double const upper = meta.mzTrafo->DIndexToMass(30000.0);
  write({}, {});
  write(indices, {1, 2, 3, 4});
  write({40000, 50000}, {5, 6});
  // Index 25000 lies inside the interval, so the zero intensity is the one unusual thing about
  // this scan.
  write({25000}, {0});
  auto logger = qarn::logging::Logger::getLogger(kLogger);
  qarn::io::mavo::TimsFrameTable table;
  std::string const log = qarn::test_support::capturedLog(
      [&] { table = qarn::io::mavo::makeFrame(frame, meta, qarn::algorithm::ClosedInterval<double>(lower, upper), logger); });
  // Rows are scans 1 and 3, not 0 and 1: the second row's mobility is that of scan number 3.0. A
  // zero intensity is logged as an error but does not remove the scan.
  ASSERT_EQ(table.size(), 2u);
  EXPECT_EQ(table.getColumn<Mobility>()[0], static_cast<float>(meta.mobTrafo->scanNumberToOneOverK0(1.0)));
  EXPECT_EQ(table.getColumn<Mobility>()[1], static_cast<float>(meta.mobTrafo->scanNumberToOneOverK0(3.0)));
  auto const& kept = table.getColumn<Peaklist>()[0];
  EXPECT_EQ(kept.getColumn<MZ>(), (std::vector<double>{lower, upper}));
  EXPECT_EQ(kept.getColumn<Intensity>(), (std::vector<float>{2.0F, 3.0F}));
  EXPECT_EQ(countOf(linesOf(log, "ERROR", kLogger), "Found zero intensity!"), 1u);
  std::string const trace = linesOf(log, "TRACE", kLogger);
  EXPECT_NE(trace.find("Dropped scan #0 of frame #1 because it is empty."), std::string::npos);
  EXPECT_NE(trace.find("Dropped scan #2 of frame #1 because there are no peaks in mzInterval"), std::string::npos);
  // Counts scan 0 alone; scan 2 had peaks, though none in the interval, and is reported by the
  // message before.
  EXPECT_NE(trace.find("Dropped 1 scans of frame #1 because they were empty."), std::string::npos);
  // Two peaks of scan 1 plus the zero-intensity peak of scan 3.
  EXPECT_NE(trace.find("Found 3 peaks for frame #1"), std::string::npos);

  // A record without a transformator is refused, naming the frame.
  for (int missing = 0; missing < 2; ++missing) {
    // Work on a copy, because resetting the pointer in meta itself would leave the second pass
    // without both transformators. The id 77 differs from the 1 used above, so the message must
    // take it from this record.
    ScanMetaData partial = meta;
    partial.scanId = 77;
    if (missing == 0) partial.mzTrafo.reset();
    if (missing == 1) partial.mobTrafo.reset();
    try {
      qarn::io::mavo::makeFrame(frame, partial, qarn::algorithm::ClosedInterval<double>(lower, upper), logger);
      ADD_FAILURE() << "a frame without transformator is converted";
    } catch (std::runtime_error const& e) {
      EXPECT_NE(std::string(e.what()).find("Frame #77 has no"), std::string::npos) << e.what();
    }
  }
}

/// The key of a calibration state the generator wrote.
std::string stateKey(Store const& store, std::int64_t id) {
  for (auto const& state : store.result.truth.calibrationStates)
    if (state.id == id) return state.key;
  // ADD_FAILURE records the failure without leaving the function, so a value still has to be
  // returned.
  ADD_FAILURE() << "no calibration state " << id;
  return {};
}

// Three possible sources are ranked: an entry of the metadata list first, then the selector's
// state, then the calibration in the store. With a non-empty list the choice is made for each
// transformator separately, so one frame can mix sources.
TEST(ReadTimsData, TransformatorsFromTheMetadataListTheSelectorOrTheStore) {
  tdfsynth::Options o = ms1Options(6);
  o.calibrationDatabase = true;
  // The shifts set the stored calibration apart from state 2; without them all sources would give
  // equal numbers and the cases below could not tell which one was used.
  o.mzShiftPpm = 20.0;
  o.mobilityShiftPercent = 1.0;
  Store const store(o);
  auto const selector = qarn::io::calibration::CalibrationStateSelector::useByUUID(stateKey(store, 2));

  // The per-frame transformators of state 2 (true calibration) for frames 1 and 2.
  SequentialFrameReaderTDF stateReader(store.d(), selector, 0);
  std::map<std::uint32_t, ScanMetaData> state;
  // All six frames are collected, since the selector case needs the state's values for the whole
  // run. assignTrafos works on the reader's current frame and so has to come before next().
  for (; !stateReader.eof(); stateReader.next()) {
    ScanMetaData m;
    m.scanId = static_cast<std::uint64_t>(stateReader.getFrameId());
    qarn::io::mavo::assignTrafos(CalibrationMetaDataList(), m, stateReader);
    state[static_cast<std::uint32_t>(m.scanId)] = m;
  }
  ASSERT_EQ(state.size(), 6u);
  MzOf const stored = storedMz(store);
  MobilityOf const storedMob = storedMobility(store);
  // at() throws for an unknown frame, where operator[] would insert an empty record whose
  // transformator is null.
  MzOf const stateMz = [&state](std::uint32_t f, double i) { return state.at(f).mzTrafo->DIndexToMass(i); };
  MobilityOf const stateMob = [&state](std::uint32_t f, double s) { return state.at(f).mobTrafo->scanNumberToOneOverK0(s); };
  // The state differs from the store's own calibration by the planted shifts.
  EXPECT_NEAR(stored(1, 30000.0) / stateMz(1, 30000.0) - 1.0, 20e-6, 1e-6);
  // A planted shift of 1 percent makes the ratio about 1.01, so 0.01 remains after subtracting
  // one; the m/z check above does the same in parts per million.
  EXPECT_NEAR(storedMob(1, 10.0) / stateMob(1, 10.0) - 1.0, 0.01, 1e-4);

  // Frame 1 has only an m/z transformator in the list, frame 2 only a mobility transformator;
  // the others have none. A non-empty list opens the store without the description's selector.
  CalibrationMetaDataList list;
  // The map key and the record's scanId both hold the frame id. Frames 3 to 6 get no entry at all,
  // which covers the missing record as well as the half-filled one.
  list[1].scanId = 1;
  list[1].mzTrafo = state.at(1).mzTrafo;
  list[2].scanId = 2;
  list[2].mobTrafo = state.at(2).mobTrafo;
  // Gaps in the list fall back to the stored calibration and not to state 2, even when a selector
  // is present. Frame 1 therefore has the state's m/z with the stored mobility, and frame 2 the
  // reverse.
  MzOf const mixedMz = [&](std::uint32_t f, double i) { return f == 1 ? stateMz(f, i) : stored(f, i); };
  MobilityOf const mixedMob = [&](std::uint32_t f, double s) { return f == 2 ? stateMob(f, s) : storedMob(f, s); };

  MsInputInfo withSelector = infoOf(store);
  withSelector.calibrationStateSelector = selector;
  struct Case {
    char const* what;
    MsInputInfo info;
    CalibrationMetaDataList list;
    MzOf mz;
    MobilityOf mobility;
    char const* debug;
  };
  Case const cases[] = {
      {"no list, no selector", infoOf(store), {}, stored, storedMob,
       "Empty metadata list, empty calibration state selector, using instrument calibration."},
      {"no list, the selector", withSelector, {}, stateMz, stateMob, "Empty metadata list, "},
      {"the list wins over the selector", withSelector, list, mixedMz, mixedMob,
       "Metadata list not empty. Using trafos from there"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    Body b;
    TimsInputDataChunk chunk;
    std::string const log = b.run(c.info, chunk, c.list);
    expectChunk(chunk, expectedFrames(store, 0.0, 1e11, 0.0, 1e11, c.mz, c.mobility));
    EXPECT_NE(linesOf(log, "DEBUG", kLogger).find(c.debug), std::string::npos);
  }
}

// Denoising may remove peaks but must not invent, move or reorder them. The plain run gives the
// full set, and each denoised chunk is walked alongside it, frame by frame and scan by scan.
TEST(ReadTimsData, DenoisedFramesKeepAcquisitionOrder) {
  tdfsynth::Options o = ms1Options(10);
  // Gives the denoiser something to remove; the strict comparison of peak counts at the end of the
  // loop depends on it.
  o.noisePeaksPerScan = 3.0;
  o.scans = 150;
  o.bins = 400000;
  o.intensityMin = 3e4;
  o.intensityMax = 1e5;
  Store const store(o);
  Body plain;
  TimsInputDataChunk all;
  plain.run(infoOf(store), all);
  ASSERT_EQ(all.size(), 10u);

  struct Case {
    char const* mode;
    int custom[4];
  };
  // The order matters: results are compared by position after the loop, with "external" at 2 and
  // "custom" at 3, so a case inserted before them shifts both indices.
  Case const cases[] = {{"original", {}}, {"sensitive", {}}, {"external", {}}, {"custom", {4, 30, 0, 20}}};
  std::vector<TimsInputDataChunk> results;
  for (Case const& c : cases) {
    SCOPED_TRACE(c.mode);
    Settings s;
    s.denoising = true;
    s.mode = c.mode;
    if (std::string(c.mode) == "custom") std::copy(std::begin(c.custom), std::end(c.custom), s.custom);
    Body b(s);
    TimsInputDataChunk chunk;
    std::string const log = b.run(infoOf(store), chunk);
    EXPECT_EQ(countOf(log, "Wrong RT order detected"), 0u);
    EXPECT_NE(log.find("Trying to open " + store.d().string() + " in TDF reader (with denoising " + c.mode + ")"),
              std::string::npos);
    // Rows in acquisition order; every kept peak is a peak of the same frame and scan row.
    ASSERT_LE(chunk.size(), all.size());
    // This cursor is not reset between rows, which works because IndexRT rises in both chunks. If
    // the kept rows were 0, 2 and 3, it would stop at 0, step over 1 and go on; a row out of order
    // would run it to the end and fail the assertion.
    std::size_t a = 0;
    for (std::size_t r = 0; r < chunk.size(); ++r) {
      if (r > 0) { EXPECT_LT(chunk.getColumn<IndexRT>()[r - 1], chunk.getColumn<IndexRT>()[r]); }
      while (a < all.size() && all.getColumn<IndexRT>()[a] != chunk.getColumn<IndexRT>()[r]) ++a;
      // Fatal, because the columns of the full chunk are indexed with this position right after.
      ASSERT_LT(a, all.size());
      EXPECT_EQ(chunk.getColumn<RT>()[r], all.getColumn<RT>()[a]);
      auto const& mine = chunk.getColumn<Frame>()[r];
      auto const& full = all.getColumn<Frame>()[a];
      // The same forward walk over the scans of one frame, restarted for each frame. Scans are
      // matched by exact mobility, which holds because both runs convert the scan number with the
      // same calibration.
      std::size_t s = 0;
      for (std::size_t m = 0; m < mine.size(); ++m) {
        while (s < full.size() && full.getColumn<Mobility>()[s] != mine.getColumn<Mobility>()[m]) ++s;
        ASSERT_LT(s, full.size());
        auto const& kept = mine.getColumn<Peaklist>()[m].getColumn<MZ>();
        auto const& had = full.getColumn<Peaklist>()[s].getColumn<MZ>();
        // std::includes needs both ranges sorted, so this relies on ascending m/z within a scan.
        // Intensities are not compared.
        EXPECT_TRUE(std::includes(had.begin(), had.end(), kept.begin(), kept.end()));
      }
    }
    EXPECT_LT(peakCount(chunk), peakCount(all));
    EXPECT_GT(peakCount(chunk), 0u);
    results.push_back(std::move(chunk));
  }
  EXPECT_TRUE(results[2] == results[3]) << "custom 4, 30, 0, 20 is the external preset";
}

/// The chunk of the frames read one after another: the sequential reader's frames, fed one by
/// one to the online denoiser (or not denoised), each emitted frame converted and appended.
TimsInputDataChunk readOneByOne(Store const& store, bool denoising, TimsOnlineDenoisingParameters const& p,
                                qarn::algorithm::ClosedInterval<double> const& mz) {
  using DataFrame = qarn::algorithm::DataFrame<int, int>;
  SequentialFrameReaderTDF reader(store.d(), std::nullopt, 0);
  std::vector<DataFrame> emitted;
  std::vector<ScanMetaData> metas;
  // The denoiser delivers through these two vectors instead of a return value, so they are
  // declared before it and outlive it. Entry i of one belongs to entry i of the other.
  qarn::algorithm::TIMSOnlineDenoising<DataFrame, ScanMetaData> denoiser(p, emitted, metas);
  auto logger = qarn::logging::Logger::getLogger("test");
  TimsInputDataChunk chunk;
  auto convert = [&] {
    for (std::size_t i = 0; i < emitted.size(); ++i) {
      auto table = qarn::io::mavo::makeFrame(emitted[i], metas[i], mz, logger);
      // A frame left without rows is skipped but keeps its readIndex, so the index column can have
      // gaps, as in the body's own chunk.
      if (!table.empty()) chunk.push_back(TimsInputDataChunk::row_type(metas[i].readIndex, metas[i].rt, std::move(table)));
    }
    // Both are emptied together; leftovers would be converted and appended again by the next call.
    emitted.clear();
    metas.clear();
  };
  for (std::uint64_t index = 0; !reader.eof(); ++index, reader.next()) {
    ScanMetaData meta;
    meta.readIndex = index;
    meta.scanId = static_cast<std::uint64_t>(reader.getFrameId());
    meta.rt = static_cast<float>(reader.getRT());
    // Needed before the frame is submitted: the denoiser may hand the record back when the reader
    // has already moved on to a later frame.
    qarn::io::mavo::assignTrafos(CalibrationMetaDataList(), meta, reader);
    DataFrame frame;
    reader.getFrame(frame);
    if (denoising) {
      denoiser.submit(frame, meta);
    } else {
      emitted.push_back(frame);
      metas.push_back(meta);
    }
    convert();
  }
  // Releases the frames still waiting in the window; without it and the conversion after it the
  // last frames of the run would be missing.
  denoiser.finalProcessing();
  convert();
  return chunk;
}

// Damage of the frames' rows that the reading passes over is reported naming the database and
// the frame: two MS1 frames of one time (the denoiser's order check), and a frame without a usable
// time, which is dropped and counted once at the end of the reading.
TEST(ReadTimsData, DamagedFrameTimesAreWarnedAboutWithTheDatabaseAndTheFrame) {
  // Enough frames that the first ones leave the denoiser's window before the end of the run.
  tdfsynth::Options o = smallOptions();
  o.frames = 36;
  Store const store(o);
  std::vector<std::uint32_t> ms1;
  for (auto const& f : store.result.truth.frames)
    if (f.msmsType == 0) ms1.push_back(f.id);
  ASSERT_GE(ms1.size(), 4u);
  // The second MS1 frame gets exactly the time of the first. Equal times already count as a wrong
  // order, not just falling ones.
  store.edit("UPDATE Frames SET Time = (SELECT Time FROM Frames WHERE Id = " + std::to_string(ms1[0]) +
             ") WHERE Id = " + std::to_string(ms1[1]));
  // The fourth MS1 frame is used so that its loss leaves the pair with equal times alone. SQLite
  // keeps the value as text, and the warning quotes it that way.
  store.edit("UPDATE Frames SET Time = 'NaN' WHERE Id = " + std::to_string(ms1[3]));
  Settings s;
  s.denoising = true;
  Body b(s);
  TimsInputDataChunk chunk;
  std::string const log = b.run(infoOf(store), chunk);
  std::string const order = linesOf(log, "WARN ", "qarn.io.mavo.ReadTimsData");
  EXPECT_EQ(countOf(order, "Wrong RT order detected: "), 1u) << order;
  // With equal times either frame of the pair may be the one named, so both are accepted.
  bool const named = order.find(" s (" + store.file() + ", frame " + std::to_string(ms1[0]) + ")") != std::string::npos ||
                     order.find(" s (" + store.file() + ", frame " + std::to_string(ms1[1]) + ")") != std::string::npos;
  EXPECT_TRUE(named) << order;
  // These warnings come from the sequential reader's own logger and would not be found under the
  // body's name.
  std::string const dropped = linesOf(log, "WARN ", "qarn.io.tims.SequentialFrameReaderTDF");
  EXPECT_EQ(countOf(dropped, "Frame " + std::to_string(ms1[3]) + " is dropped: its Time 'NaN' is not a finite, "
                                 "non-negative number of seconds (" + store.file() + ", frame " +
                                 std::to_string(ms1[3]) + ")."),
            1u)
      << dropped;
  EXPECT_EQ(countOf(dropped, "1 frame of " + store.file() + " dropped: 1 without a usable Time, 0 of an unknown MsMsType."),
            1u)
      << dropped;
}

// The body's result must equal a plain loop that reads, denoises and converts one frame at a time,
// whatever the body handles concurrently. A difference in order, index, window handling or final
// flush would show up as unequal chunks.
TEST(ReadTimsData, ChunksAreThoseOfTheFramesReadOneByOne) {
  // Enough frames for many windows and for several frames in flight at once.
  tdfsynth::Options o = ms1Options(40);
  o.noisePeaksPerScan = 3.0;
  o.scans = 60;
  o.bins = 400000;
  Store const store(o);
  struct Case {
    char const* mode;
    int custom[4];
    double mzLower;
  };
  // "none" is not a denoising mode but switches denoising off. The custom rows include a window of
  // zero in all directions, and the last one starts at m/z 700: the reference applies that bound
  // after denoising, so peaks below 700 still count as neighbours.
  Case const cases[] = {{"none", {}, 0.0},           {"original", {}, 0.0},         {"sensitive", {}, 0.0},
                        {"custom", {2, 5, 1, 3}, 0.0}, {"custom", {3, 4, 0, 2}, 0.0}, {"custom", {0, 0, 0, 2}, 0.0},
                        {"custom", {1, 3, 3, 4}, 700.0}};
  for (Case const& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(c.custom[0]) + " " + std::to_string(c.custom[1]) + " " +
                 std::to_string(c.custom[2]) + " " + std::to_string(c.custom[3]));
    Settings s;
    s.denoising = std::string(c.mode) != "none";
    if (s.denoising) s.mode = c.mode;
    std::copy(std::begin(c.custom), std::end(c.custom), s.custom);
    s.mzLower = c.mzLower;
    Body b(s);
    TimsInputDataChunk chunk;
    b.run(infoOf(store), chunk);
    // The four numbers are taken from the configured body, so this comparison does not check the
    // presets themselves; the test of the modes does.
    TimsInputDataChunk const expected =
        readOneByOne(store, s.denoising, b.body.denoisingParameters(), b.body.mzInterval());
    // Guards against a hollow success, since two nearly empty chunks would be equal as well; more
    // than 30 of the 40 frames must survive.
    ASSERT_GT(expected.size(), 30u);
    EXPECT_TRUE(chunk == expected);
    // Adds the two counts to a failure report, where the comparison above can say no more than
    // false.
    EXPECT_EQ(peakCount(chunk), peakCount(expected));
  }
}

}  // namespace
