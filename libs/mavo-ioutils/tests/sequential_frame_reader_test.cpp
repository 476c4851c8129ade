// The sequential frame reader over generated frame stores, compared with the generator's truth.

#include <sequential-frame-reader/sequential_frame_reader_tdf.hpp>

#include <qarn/io/calibration/corrupt_data_error.hpp>
#include <qarn/test_support/log_capture.hpp>
#include <qarn/test_support/temp_dir.hpp>

#include <tdfsynth/generator.hpp>
#include <tdfsynth/options.hpp>
#include <tdfsynth/synthesizer.hpp>

#include <sqlite/cppsqlite3.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <stdexcept>
#include <vector>

namespace {

using qarn::io::calibration::CorruptDataError;
using qarn::io::tims::NormalizationType;
using qarn::io::tims::RtWindowRow;
using qarn::io::tims::SequentialFrameReaderTDF;

// A generated store in its own temporary directory, together with the options it was made from.
// Keeping the options lets a test build a Synthesizer that predicts the same peaks. The truth in
// `result` stays as generated: later SQL changes reach the database but not `result`.
struct Generated {
  qarn::test_support::TempDir dir{"sequential-reader"};
  tdfsynth::Options options;
  tdfsynth::GenerationResult result;
  // The result is assigned in the body, after `dir` has been constructed. The path passes through
  // a string because the generator takes a std::filesystem path, while `d()` hands the reader a
  // boost one.
  explicit Generated(const tdfsynth::Options& o) : options(o) {
    result = tdfsynth::generate(o, std::filesystem::path(dir.path().string()) / "run.d");
  }
  boost::filesystem::path d() const { return boost::filesystem::path(result.dDirectory.string()); }
  // Runs one statement over a connection of its own, which closes on return. The change is
  // therefore on disk for a reader constructed afterwards, so damage has to be applied before the
  // reader under test is opened.
  void sql(const std::string& statement) const {
    CppSQLite3DB db;
    db.open((d() / "analysis.tdf").string());
    db.execDML(statement);
  }
  // Frame Ids start at 1 and have no gaps, so Id 1 is element 0. An Id past the end makes `at`
  // throw, and so does Id 0, whose unsigned subtraction wraps to a huge index.
  const synthcommon::FrameTruth& frame(std::uint32_t id) const { return result.truth.frames.at(id - 1); }
};

// A small single-threaded store with QUELF MS/MS frames unless another mode is given. Tests that
// need a variant change the returned struct before they generate from it.
tdfsynth::Options options(tdfsynth::MsMsMode msms = tdfsynth::MsMsMode::Quelf) {
  tdfsynth::Options o;
  o.frames = 15;
  o.scans = 60;
  o.bins = 60000;
  o.features = 6;
  o.threads = 1;
  o.msms = msms;
  return o;
}

// The row's type is a closed interval, but the tests expect the reader to treat both bounds as
// exclusive: a frame whose Time equals a bound is not selected.
RtWindowRow window(double lower, double upper) {
  RtWindowRow row;
  row.get<qarn::algorithm::tags::RT>() = qarn::algorithm::ClosedInterval<double>(lower, upper);
  return row;
}

// Runs `f` and requires an exception of type E with exactly this text. The handler for E must
// stand before the one for std::exception, which would otherwise catch it first. A mismatch is a
// non-fatal failure, so the calling test goes on with its remaining checks.
template <class E>
void expectMessage(const std::function<void()>& f, const std::string& message) {
  try {
    f();
    ADD_FAILURE() << "no exception; expected: " << message;
  } catch (const E& e) {
    EXPECT_EQ(std::string(e.what()), message);
  } catch (const std::exception& e) {
    ADD_FAILURE() << "unexpected exception: " << e.what() << "; expected: " << message;
  }
}

// Frames passed over because of damage are named once each by the reader that is asked, and
// counted; frames outside the window by their valid Time are not damage.
TEST(SequentialFrameReader, WarnsAboutFramesDroppedForTheirTimeOrTheirKind) {
  Generated g(options());
  std::vector<std::uint32_t> ms1, msms;
  // Splits the Ids by kind, MsMsType 0 being MS1. Both lists keep the truth's frame order, which
  // the choice of the damaged frames below relies on.
  for (const auto& f : g.result.truth.frames) (f.msmsType == 0 ? ms1 : msms).push_back(f.id);
  ASSERT_GE(ms1.size(), 3u);
  ASSERT_FALSE(msms.empty());
  // With at least three MS1 frames the second is never the last one, so the last keeps a valid
  // Time and can serve as a window bound below.
  const std::uint32_t nanTime = ms1[1];
  const std::uint32_t unknown = msms.back();
  // SQLite keeps 'NaN' as text even in a numeric column, because it cannot be converted to a
  // number. The reader therefore meets a value that is present but not a usable time.
  g.sql("UPDATE Frames SET Time = 'NaN' WHERE Id = " + std::to_string(nanTime));
  g.sql("UPDATE Frames SET MsMsType = 99 WHERE Id = " + std::to_string(unknown));
  const std::string database = g.d().string() + "/analysis.tdf";
  const auto place = [&](std::uint32_t id) { return "(" + database + ", frame " + std::to_string(id) + ")."; };
  const std::string timeWarning = "Frame " + std::to_string(nanTime) + " is dropped: its Time 'NaN' is not a finite";
  const std::string kindWarning = "Frame " + std::to_string(unknown) + " is dropped: its MsMsType 99 is none of";
  struct Case {
    std::int32_t msmsType;
    std::optional<RtWindowRow> window;
    bool time, kind;
  };
  // With this upper bound the last MS1 frame lies exactly on the exclusive edge and is left out
  // for its valid Time. The expected count still stays at 2, one for the Time and one for the
  // kind.
  const double lastTime = g.frame(ms1.back()).time;
  // Without a window no Time has to be compared, so just the unknown kind is reported and the
  // count is 1. The reader of type 8 reports neither damage, although one of the two frames was
  // taken from the MS/MS list.
  for (const Case& c : {Case{0, window(0.0, 1e11), true, true}, Case{0, window(0.0, lastTime), true, true},
                        Case{0, std::nullopt, false, true}, Case{8, window(0.0, 1e11), false, false}}) {
    SCOPED_TRACE(std::to_string(c.msmsType) + (c.window ? " with a window" : " without a window"));
    std::uint64_t dropped = 0;
    // The reader is constructed inside the capture as well, so the check for an empty log further
    // down also covers anything it logs while opening.
    const std::string log = qarn::test_support::capturedLog([&] {
      SequentialFrameReaderTDF r(g.d(), std::nullopt, c.msmsType, c.window);
      dropped = r.warnAboutDroppedFrames();
    });
    const std::string warnings = qarn::test_support::linesOf(log, "WARN ", "qarn.io.tims.SequentialFrameReaderTDF");
    EXPECT_EQ(dropped, std::uint64_t{c.time} + std::uint64_t{c.kind});
    // Comparing two booleans checks both directions at once: the warning must appear when it is
    // expected and must be absent when it is not.
    EXPECT_EQ(warnings.find(timeWarning) != std::string::npos, c.time) << warnings;
    EXPECT_EQ(warnings.find(kindWarning) != std::string::npos, c.kind) << warnings;
    if (c.time) {
      EXPECT_NE(warnings.find(place(nanTime)), std::string::npos) << warnings;
    }
    if (c.kind) {
      EXPECT_NE(warnings.find(place(unknown)), std::string::npos) << warnings;
    }
    // The summary line agrees in number with the count. For the case without a window it reads "1
    // frame of", the database path, then "dropped: 0 without a usable Time, 1 of an unknown
    // MsMsType."
    const std::string count = std::to_string(dropped) + (dropped == 1 ? " frame of " : " frames of ") + database +
                              " dropped: " + std::to_string(int{c.time}) + " without a usable Time, " +
                              std::to_string(int{c.kind}) + " of an unknown MsMsType.";
    EXPECT_EQ(warnings.find(count) != std::string::npos, dropped > 0) << warnings;
    if (dropped == 0) {
      EXPECT_TRUE(warnings.empty()) << warnings;
    }
  }
}

TEST(SequentialFrameReader, Ms1FramesInTimeOrderInsideAnExclusiveWindow) {
  Generated g(options());
  const tdfsynth::Synthesizer synth(g.options);
  // The expected Ids, with strict comparisons on both sides. They come out in the truth's order,
  // which the reader has to reproduce.
  const auto ms1 = [&](double lower, double upper) {
    std::vector<std::uint32_t> ids;
    for (const auto& f : g.result.truth.frames) {
      if (f.msmsType == 0 && f.time > lower && f.time < upper) ids.push_back(f.id);
    }
    return ids;
  };
  // When a window holds no frame, the loop below does not run, but the counts and the end-of-data
  // errors are still checked.
  const std::pair<double, double> windows[] = {{-1.0, 1e11}, {0.5, 1.5}, {100.0, 200.0}};
  for (const auto& [lower, upper] : windows) {
    SequentialFrameReaderTDF r(g.d(), std::nullopt, 0, window(lower, upper));
    const std::vector<std::uint32_t> expected = ms1(lower, upper);
    EXPECT_EQ(r.frameCount(), expected.size());
    EXPECT_EQ(r.precursorCount(), 0u);
    std::vector<std::uint32_t> seen;
    // The same frame object is filled again on each pass, so `getFrame` has to replace the earlier
    // content completely. Leftover scans or peaks would break the size checks below.
    qarn::algorithm::DataFrame<int, int> frame;
    for (; !r.eof(); r.next()) {
      const auto id = static_cast<std::uint32_t>(r.getFrameId());
      seen.push_back(id);
      EXPECT_EQ(r.getRT(), g.frame(id).time);
      EXPECT_EQ(r.getPolarity(), 1);
      EXPECT_EQ(r.getNormalizationTypeForFrame(), NormalizationType::Default);
      r.getFrame(frame);
      const tdfsynth::FramePeaks planted = synth.framePeaks(id);
      // A scan without peaks still counts as a scan. The frame has the full number of scans, and
      // an empty one is compared as two lists of length 0.
      ASSERT_EQ(frame.numScans(), g.options.scans);
      for (std::uint32_t s = 0; s < g.options.scans; ++s) {
        const auto [x, y] = frame.getScan(s);
        const auto p = planted.scan(s);
        ASSERT_EQ(x.size(), p.size()) << "frame " << id << " scan " << s;
        for (std::size_t k = 0; k < p.size(); ++k) {
          EXPECT_EQ(x[k], static_cast<int>(p[k].index));
          EXPECT_EQ(y[k], static_cast<int>(p[k].intensity));
        }
      }
      EXPECT_EQ(r.getMobilityTransformator(), r.getMobilityTransformator()) << "cached until next";
    }
    // Comparing whole sequences checks the order too, and also that no frame is skipped or
    // delivered twice.
    EXPECT_EQ(seen, expected) << "window " << lower << " - " << upper;
    // Past the end, advancing and reading must both throw, while `frameCount` keeps the total of
    // the selection instead of dropping to zero.
    expectMessage<std::runtime_error>([&] { r.next(); }, "EOF. There is no 'current spectrum'.");
    expectMessage<std::runtime_error>([&] { r.getRT(); }, "EOF. There is no 'current spectrum'.");
    EXPECT_EQ(r.frameCount(), expected.size());
  }
  // A fresh reader stands on its first frame, so this refusal comes from the MS1 mode and not from
  // being at the end.
  SequentialFrameReaderTDF r(g.d(), std::nullopt, 0);
  expectMessage<std::runtime_error>([&] { r.getMsmsInfo(); },
                                    "Cannot produce PrecursorInfo for MS1 spectra (Reader is MS1 mode!)");
}

void checkQuelfRecords(const Generated& g, const std::optional<RtWindowRow>& w, const std::set<std::uint32_t>& selected,
                       bool iccActive) {
  // The reader is opened by MS level here rather than by a type number. For a store with QUELF
  // frames the level must resolve to type 8, which the next check confirms.
  SequentialFrameReaderTDF r(g.d(), std::nullopt, qarn::io::tims::SequentialReaderMsLevel::MSMS, w);
  const tdfsynth::Synthesizer synth(g.options);
  EXPECT_EQ(r.getMsmsType(), 8);
  EXPECT_EQ(r.precursorCount(), selected.size());
  const int sign = g.options.polarity == "+" ? 1 : -1;
  std::set<std::uint32_t> seen;
  for (; !r.eof(); r.next()) {
    const qarn::algorithm::PrecursorInfo info = r.getMsmsInfo();
    // Precursor Ids start at 1 like frame Ids, so the truth entry is at `number - 1`. The
    // assertion after it proves this numbering before any value is compared.
    const auto& truth = g.result.truth.precursors.at(info.number - 1);
    ASSERT_EQ(truth.id, info.number);
    seen.insert(truth.id);
    SCOPED_TRACE("precursor " + std::to_string(truth.id));
    // The truth holds the charge without a sign and the reader adds the polarity's sign: a stored
    // charge of 2 in a negative run is expected as -2.
    EXPECT_EQ(info.charge, sign * truth.charge);
    EXPECT_EQ(r.getCharge(), sign * truth.charge);
    EXPECT_EQ(r.getPolarity(), sign);
    // The tolerance is relative: at m/z 500 it allows a difference of 5e-7. The window edges below
    // use an absolute 1e-9 instead.
    EXPECT_NEAR(info.monoisotopicMz, truth.storedMonoisotopicMz, 1e-9 * truth.storedMonoisotopicMz);
    EXPECT_NEAR(info.isolationMz, truth.storedIsolationMz, 1e-9 * truth.storedIsolationMz);
    // The width is split evenly around the isolation m/z: 500 with a width of 2 gives 499 to 501.
    // The expectation starts from the reported isolation m/z, so it tests the edges independently
    // of that value's own error.
    EXPECT_NEAR(info.isolationWindowLower, info.isolationMz - truth.isolationWidth / 2, 1e-9);
    EXPECT_NEAR(info.isolationWindowUpper, info.isolationMz + truth.isolationWidth / 2, 1e-9);
    EXPECT_NEAR(info.collisionEnergy, truth.collisionEnergy, 1e-9);
    EXPECT_EQ(info.fragmentationMode, 1);
    ASSERT_TRUE(info.quelfInfo.has_value());
    EXPECT_EQ(info.quelfInfo->parentFrameId, truth.parentFrame);
    const std::vector<unsigned long> frames(truth.frames.begin(), truth.frames.end());
    // A sorted copy is compared because the reader's order carries meaning: the first Id in the
    // unsorted list must be the frame the reader stands on, as checked below.
    std::vector<unsigned long> listed = info.quelfInfo->msmsFrameIds;
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, frames) << "every frame of the precursor, inside the window or not";
    EXPECT_EQ(static_cast<unsigned long>(r.getFrameId()), info.quelfInfo->msmsFrameIds.front());
    EXPECT_EQ(r.getRT(), g.frame(static_cast<std::uint32_t>(r.getFrameId())).time);
    // The mobility values refer to the calibration of the parent MS1 frame, not to that of the
    // MS/MS frame the reader stands on.
    const auto mobility = r.getMobilityTransformator(truth.parentFrame);
    EXPECT_DOUBLE_EQ(info.quelfInfo->peakMobility, mobility->scanNumberToOneOverK0(truth.scanNumber));
    // 1/K0 falls as the scan number rises, so the lower mobility bound comes from the end of the
    // scan range and the upper one from its beginning. The scan range itself, checked next, is not
    // swapped.
    EXPECT_DOUBLE_EQ(info.quelfInfo->mobilityWindowLower, mobility->scanNumberToOneOverK0(double(truth.scanNumEnd)));
    EXPECT_DOUBLE_EQ(info.quelfInfo->mobilityWindowUpper, mobility->scanNumberToOneOverK0(double(truth.scanNumBegin)));
    EXPECT_EQ(r.getPrecursorScanRange(),
              std::make_pair(static_cast<std::uint32_t>(truth.scanNumBegin), static_cast<std::uint32_t>(truth.scanNumEnd)));
    // The expectation uses the reader's own conversion, so this checks that index and m/z belong
    // together, not that the calibration is right.
    EXPECT_NEAR(info.isolationIndex, r.getTransformator(false)->MassToDIndex(info.isolationMz), 1e-9);
    EXPECT_EQ(r.getNormalizationTypeForFrame(), iccActive ? NormalizationType::Raw : NormalizationType::Default)
        << "the precursor's own IccActive, also for the last one";

    // The precursor's first frame, decoded (both normalisations keep the counts: 100 ms accumulation).
    qarn::algorithm::DataFrame<int, int> frame;
    r.getFrame(frame);
    const tdfsynth::FramePeaks planted = synth.framePeaks(static_cast<std::uint32_t>(r.getFrameId()));
    ASSERT_EQ(frame.numScans(), planted.numScans);
    std::size_t peaks = 0;
    for (std::uint32_t s = 0; s < planted.numScans; ++s) {
      ASSERT_EQ(frame.getScan(s).first.size(), planted.scan(s).size()) << "scan " << s;
      peaks += planted.scan(s).size();
    }
    // The offsets hold one entry more than there are scans, and the last one is the total number
    // of peaks. For scans with 2, 0 and 3 peaks it would be 5.
    EXPECT_EQ(frame.offsets()[frame.numScans()], peaks);
  }
  // Missing precursors and unexpected ones both fail here. The caller must pass exactly the Ids
  // that the window `w` selects.
  EXPECT_EQ(seen, selected);
}

TEST(SequentialFrameReader, WindowBoundsAreComparedAtFullPrecision) {
  // The bounds reach the statements as bound values: infinite bounds select everything, and a
  // bound a nanosecond below a frame's time keeps the frame (six printed decimals would not).
  Generated g(options());
  std::vector<std::uint32_t> ms1;
  for (const auto& f : g.result.truth.frames) {
    if (f.msmsType == 0) ms1.push_back(f.id);
  }
  ASSERT_GE(ms1.size(), 3u);
  const double inf = std::numeric_limits<double>::infinity();
  // The time of a frame in the middle of the MS1 list, so that the narrow window has a neighbour
  // on either side to exclude.
  const double second = g.frame(ms1[1]).time;
  struct Case {
    double lower;
    double upper;
    std::vector<std::uint32_t> expected;
  };
  // The largest finite doubles must act like infinite bounds. No comparison with NaN holds, so a
  // NaN lower bound selects nothing even though the upper bound is infinite.
  const Case cases[] = {
      {-inf, inf, ms1},
      {-std::numeric_limits<double>::max(), std::numeric_limits<double>::max(), ms1},
      {second - 1e-9, second + 1e-9, {ms1[1]}},
      {std::nan(""), inf, {}},
  };
  for (const Case& c : cases) {
    SequentialFrameReaderTDF r(g.d(), std::nullopt, 0, window(c.lower, c.upper));
    std::vector<std::uint32_t> seen;
    for (; !r.eof(); r.next()) seen.push_back(static_cast<std::uint32_t>(r.getFrameId()));
    // The count and the iteration are compared separately, so that neither can apply a different
    // window from the other.
    EXPECT_EQ(r.frameCount(), c.expected.size()) << c.lower << " " << c.upper;
    EXPECT_EQ(seen, c.expected) << c.lower << " " << c.upper;
  }
  // The QUELF statements take the same bound window.
  SequentialFrameReaderTDF quelf(g.d(), std::nullopt, 8, window(-inf, inf));
  EXPECT_EQ(quelf.precursorCount(), g.result.truth.precursors.size());
}

TEST(SequentialFrameReader, QuelfPrecursorsEqualTheTruth) {
  for (const auto table : {tdfsynth::ScanRangeTable::QuelfFrameMsMsInfo, tdfsynth::ScanRangeTable::Precursors}) {
    for (const char* polarity : {"+", "-"}) {
      tdfsynth::Options o = options();
      o.scanRangeTable = table;
      o.polarity = polarity;
      // The ICC flag is tied to the polarity, so both of its values are covered by the same four
      // stores: two scan range tables times two polarities.
      o.iccActiveMsMs = std::string(polarity) == "-";
      o.precursorRepeats = 2;
      Generated g(o);
      std::set<std::uint32_t> all;
      for (const auto& p : g.result.truth.precursors) all.insert(p.id);
      ASSERT_GT(all.size(), 1u);
      checkQuelfRecords(g, std::nullopt, all, o.iccActiveMsMs);

      // A window around one QUELF frame selects its precursors with all their frames.
      const auto& p = g.result.truth.precursors.front();
      const double t = g.frame(p.frames.front()).time;
      // Several precursors can share one frame, so the expected set is gathered from all that list
      // it. This relies on no other QUELF frame lying within 0.01 s of it; with frames closer
      // together, their precursors would have to be added.
      std::set<std::uint32_t> inWindow;
      for (const auto& q : g.result.truth.precursors) {
        if (std::find(q.frames.begin(), q.frames.end(), p.frames.front()) != q.frames.end()) inWindow.insert(q.id);
      }
      checkQuelfRecords(g, window(t - 0.01, t + 0.01), inWindow, o.iccActiveMsMs);
      SequentialFrameReaderTDF none(g.d(), std::nullopt, 8, window(100.0, 200.0));
      EXPECT_TRUE(none.eof());
      EXPECT_EQ(none.precursorCount(), 0u);
    }
  }
}

/// Sets `column` of the rows of `table` that `where` selects to the value `bind` binds to
/// parameter 1 (the identifiers and the condition are the test's own text).
void setValue(const Generated& g, const std::string& table, const std::string& column, const std::string& where,
              const std::function<void(CppSQLite3Statement&)>& bind) {
  CppSQLite3DB db;
  db.open((g.d() / "analysis.tdf").string());
  // A bound parameter carries its own type, so a test can plant text, an integer, a double or NULL
  // without quoting it.
  CppSQLite3Statement update = db.compileStatement("UPDATE " + table + " SET " + column + " = ? WHERE " + where);
  bind(update);
  // A condition that matches no row would leave the store undamaged, and the cases that expect a
  // normal read would then pass without testing anything. The fatal assertion ends this helper
  // only, not the test that calls it.
  ASSERT_GT(update.execDML(), 0) << "no row of " << table << " where " << where;
}

/// Reads every QUELF precursor of the store.
void readAllPrecursors(const Generated& g) {
  // Constructing, advancing and reading all happen in here, so a caller that expects an exception
  // accepts it from any of these steps.
  SequentialFrameReaderTDF r(g.d(), std::nullopt, 8, window(0.0, 1e11));
  for (; !r.eof(); r.next()) r.getMsmsInfo();
}

// A value of the precursor tables that is no number of its column's range (SQLite reads text and
// blobs as 0, the text "-inf" as a number) is refused naming the table, the column and the row,
// in whichever table the store keeps the scan range; NULL only where a store may leave it empty.
TEST(SequentialFrameReader, QuelfValuesOutsideTheirColumnsAreRefusedNamingTableColumnAndRow) {
  using Bind = std::function<void(CppSQLite3Statement&)>;
  const Bind null = [](CppSQLite3Statement& s) { s.bindNull(1); };
  // The lambda keeps the pointer and not a copy of the text, so the argument must live until the
  // value is bound, as a string literal does.
  auto text = [](const char* value) -> Bind { return [value](CppSQLite3Statement& s) { s.bind(1, value); }; };
  auto integer = [](long long value) -> Bind { return [value](CppSQLite3Statement& s) { s.bind(1, value); }; };
  for (const auto layout : {tdfsynth::ScanRangeTable::QuelfFrameMsMsInfo, tdfsynth::ScanRangeTable::Precursors}) {
    // The layout decides which table holds the scan range, and with it how an error names the row:
    // by Id in Precursors, by Precursor in QuelfFrameMsMsInfo.
    const bool inPrecursors = layout == tdfsynth::ScanRangeTable::Precursors;
    const std::string rangeTable = inPrecursors ? "Precursors" : "QuelfFrameMsMsInfo";
    const std::string rangeRow = inPrecursors ? "Id = 2" : "Precursor = 2";
    const std::string rangeName = inPrecursors ? "row Id 2" : "row Precursor 2";
    // Selects a single row, so that the Frame and the Precursor in the expected messages are known
    // in advance.
    const char* const kFirstInfoRow = "rowid = (SELECT min(rowid) FROM QuelfFrameMsMsInfo)";
    // The messages need the frame of that first row, which is read here from a store made only for
    // this. This works because equal options give an equal store. The assertion on the second
    // column secures the "Precursor 1" written out in the messages below.
    std::string firstInfoFrame;
    {
      tdfsynth::Options o = options();
      o.scanRangeTable = layout;
      Generated g(o);
      CppSQLite3DB db;
      db.open((g.d() / "analysis.tdf").string());
      CppSQLite3Query q = db.execQuery("SELECT Frame, Precursor FROM QuelfFrameMsMsInfo ORDER BY rowid LIMIT 1");
      ASSERT_FALSE(q.eof());
      ASSERT_EQ(q.getInt64Field(1), 1);
      firstInfoFrame = std::to_string(q.getInt64Field(0));
    }
    struct Case {
      std::string table, column, where;
      Bind value;
      std::string message;  ///< empty: the store is read
    };
    // The values -1 and 1001 lie one step outside their ranges, which start at 0 and, for the
    // charge, end at 1000. SQLite does not convert the text "-inf" when storing it, so the message
    // calls it text.
    const std::vector<Case> cases = {
        {rangeTable, "ScanNumBegin", rangeRow, text("x"),
         "Field ScanNumBegin of table " + rangeTable + ", " + rangeName + ", is text: an integer from 0 to 4294967295 is needed."},
        {rangeTable, "ScanNumEnd", rangeRow, integer(-1),
         "Field ScanNumEnd of table " + rangeTable + ", " + rangeName + ", is -1: an integer from 0 to 4294967295 is needed."},
        {"Precursors", "Charge", "Id = 2", text("-inf"),
         "Field Charge of table Precursors, row Id 2, is text: an integer from 0 to 1000 or NULL is needed."},
        {"Precursors", "Charge", "Id = 2", integer(1001),
         "Field Charge of table Precursors, row Id 2, is 1001: an integer from 0 to 1000 or NULL is needed."},
        {"Precursors", "Parent", "Id = 2", text("one"),
         "Field Parent of table Precursors, row Id 2, is text: an integer from 0 to 9223372036854775807 is needed."},
        {"QuelfFrameMsMsInfo", "Frame", kFirstInfoRow, integer(-2147483648LL),
         "Field Frame of table QuelfFrameMsMsInfo, row Precursor 1, is -2147483648: the Id of a row of Frames is needed."},
        {"QuelfFrameMsMsInfo", "IsolationMz", kFirstInfoRow, text("abc"),
         "Field IsolationMz of table QuelfFrameMsMsInfo, row Frame " + firstInfoFrame +
             ", Precursor 1, is text: a finite number from 0 to 1000000 is needed."},
        {"Precursors", "Charge", "Id = 2", null, ""},
        {"Precursors", "MonoisotopicMz", "Id = 2", null, ""},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(rangeTable + ": " + c.table + "." + c.column);
      tdfsynth::Options o = options();
      o.scanRangeTable = layout;
      // A new store for each case keeps the damages apart. In a shared store the first refused
      // value would hide those planted after it.
      Generated g(o);
      setValue(g, c.table, c.column, c.where, c.value);
      if (c.message.empty()) {
        EXPECT_NO_THROW(readAllPrecursors(g));
      } else {
        expectMessage<CorruptDataError>([&] { readAllPrecursors(g); }, c.message);
      }
    }
  }
}

TEST(SequentialFrameReader, QuelfPrecursorWithoutInfoRowsKeepsTheOthersInPlace) {
  tdfsynth::Options o = options();
  // With one precursor per frame, damaging the frames of one precursor leaves the others whole.
  // The expected "1 of" in the summary depends on this.
  o.precursorsPerFrame = 1;
  Generated g(o);
  ASSERT_GT(g.result.truth.precursors.size(), 2u);
  // The first precursor's frames lose their IMSICC_Active property: no info rows for it.
  const auto& lost = g.result.truth.precursors.front();
  std::string ids;
  // Builds the list for the SQL condition: frames 4 and 7 become "4,7".
  for (auto f : lost.frames) ids += (ids.empty() ? "" : ",") + std::to_string(f);
  g.sql("UPDATE Frames SET PropertyGroup = 99 WHERE Id IN (" + ids + ")");

  // Both variables live outside the capture because the reader inside it is gone when the checks
  // begin.
  std::string log;
  std::vector<qarn::algorithm::PrecursorInfo> records;
  log = qarn::test_support::capturedLog([&] {
    SequentialFrameReaderTDF r(g.d(), std::nullopt, 8);
    for (; !r.eof(); r.next()) records.push_back(r.getMsmsInfo());
  });
  // The precursor without frames still yields a record, so record k belongs to truth entry k. Its
  // record is marked by fragmentation mode 0, a NaN retention time and no QUELF part.
  ASSERT_EQ(records.size(), g.result.truth.precursors.size());
  EXPECT_EQ(records.front().number, lost.id);
  EXPECT_EQ(records.front().fragmentationMode, 0);
  EXPECT_TRUE(std::isnan(records.front().rt));
  EXPECT_FALSE(records.front().quelfInfo.has_value());
  const std::string warnings = qarn::test_support::linesOf(log, "WARN ", "qarn.io.tims.SequentialFrameReaderTDF");
  const std::string database = g.d().string() + "/analysis.tdf";
  EXPECT_NE(warnings.find("There are no frames for the current precursor #" + std::to_string(lost.id) + " (" + database +
                          "): it gives no MS/MS spectrum."),
            std::string::npos)
      << warnings;
  // Once, at the end: how many precursors were dropped, of how many.
  EXPECT_NE(warnings.find("1 of " + std::to_string(records.size()) + " precursors of " + database +
                          " have no MS/MS frames and give no MS/MS spectrum."),
            std::string::npos)
      << warnings;
  // This wording is reserved for the loss of all precursors, which is provoked next.
  EXPECT_EQ(warnings.find("every MS/MS spectrum"), std::string::npos);

  // Without any QUELF frame's info rows every precursor is dropped, and the warning says so.
  g.sql("UPDATE Frames SET PropertyGroup = 99 WHERE MsMsType = 8");
  // The loop does not ask for any record, so the summary must come without a call to
  // `getMsmsInfo`.
  const std::string all = qarn::test_support::capturedLog([&] {
    SequentialFrameReaderTDF r(g.d(), std::nullopt, 8);
    for (; !r.eof(); r.next()) {
    }
  });
  EXPECT_NE(qarn::test_support::linesOf(all, "WARN ", "qarn.io.tims.SequentialFrameReaderTDF")
                .find(std::to_string(records.size()) + " of " + std::to_string(records.size()) + " precursors of " +
                      database + " have no MS/MS frames and give no MS/MS spectrum: every MS/MS spectrum of the run is "
                                 "dropped."),
            std::string::npos)
      << all;
  // These records were collected before the second damage. The loop starts at 1 because entry 0 is
  // the lost precursor, and it proves that the gap did not shift frame lists onto the wrong
  // precursors.
  for (std::size_t k = 1; k < records.size(); ++k) {
    const auto& truth = g.result.truth.precursors[k];
    ASSERT_TRUE(records[k].quelfInfo.has_value()) << truth.id;
    EXPECT_EQ(records[k].number, truth.id);
    std::vector<unsigned long> listed = records[k].quelfInfo->msmsFrameIds;
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, std::vector<unsigned long>(truth.frames.begin(), truth.frames.end())) << "no shift";
  }
}

/// An auto-MS/MS store in which every auto frame has its FrameMsMsInfo row (the generator leaves
/// the row out for frames in which it picked no precursor; such frames are removed here).
std::unique_ptr<Generated> autoStore(bool iccActive) {
  tdfsynth::Options o = options(tdfsynth::MsMsMode::Auto);
  o.iccActiveMsMs = iccActive;
  auto g = std::make_unique<Generated>(o);
  // The removed frames are still in the truth's frame list, so tests on this store take their Ids
  // from `autoFrameIds` instead.
  g->sql("DELETE FROM Frames WHERE MsMsType = 2 AND Id NOT IN (SELECT Frame FROM FrameMsMsInfo)");
  return g;
}

// The Ids of the auto-MS/MS frames, gathered from the precursors and put in ascending order.
// Duplicates are not removed, so the size equals the number of frames only while no two precursors
// share a frame.
std::vector<std::uint32_t> autoFrameIds(const Generated& g) {
  std::vector<std::uint32_t> ids;
  for (const auto& p : g.result.truth.precursors) ids.insert(ids.end(), p.frames.begin(), p.frames.end());
  std::sort(ids.begin(), ids.end());
  return ids;
}

TEST(SequentialFrameReader, AutoMsmsRecords) {
  const auto store = autoStore(true);
  const Generated& g = *store;
  SequentialFrameReaderTDF r(g.d(), std::nullopt, 2);
  const std::size_t autoFrames = autoFrameIds(g).size();
  ASSERT_GT(autoFrames, 1u);
  EXPECT_EQ(r.frameCount(), autoFrames);
  // In this mode there is one record per frame, so both counts are the same. With QUELF data one
  // frame can serve several precursors.
  EXPECT_EQ(r.precursorCount(), autoFrames);
  std::size_t checked = 0;
  for (; !r.eof(); r.next()) {
    const auto frame = static_cast<std::uint32_t>(r.getFrameId());
    // The record carries no precursor Id here, so the truth entry is found through the frame it
    // contains.
    const auto truth = std::find_if(g.result.truth.precursors.begin(), g.result.truth.precursors.end(), [&](const auto& p) {
      return std::find(p.frames.begin(), p.frames.end(), frame) != p.frames.end();
    });
    const qarn::algorithm::PrecursorInfo info = r.getMsmsInfo();
    // In auto mode `number` is the frame Id, while for QUELF data it is the precursor Id.
    EXPECT_EQ(info.number, frame);
    EXPECT_EQ(r.getNormalizationTypeForFrame(), NormalizationType::Raw);
    // This must stay ahead of the lines that dereference `truth`, because the search returns the
    // end iterator for a frame no precursor lists.
    ASSERT_NE(truth, g.result.truth.precursors.end());
    EXPECT_EQ(info.charge, truth->charge);
    EXPECT_NEAR(info.isolationMz, truth->storedIsolationMz, 1e-9 * truth->storedIsolationMz);
    // The two values are expected to be identical, not merely close, since this mode reports one
    // m/z for both.
    EXPECT_EQ(info.monoisotopicMz, info.isolationMz);
    EXPECT_NEAR(info.isolationWindowUpper - info.isolationWindowLower, truth->isolationWidth, 1e-9);
    EXPECT_FALSE(info.quelfInfo.has_value());
    ++checked;
  }
  EXPECT_GT(checked, 0u);
}

TEST(SequentialFrameReader, AutoMsmsRowOfAnotherFrameIsCorruptData) {
  const auto store = autoStore(false);
  const Generated& g = *store;
  // The second frame is damaged rather than the first, so that one good record is read before the
  // mismatch appears.
  const std::uint32_t second = autoFrameIds(g).at(1);
  g.sql("UPDATE Frames SET PropertyGroup = 99 WHERE Id = " + std::to_string(second));
  SequentialFrameReaderTDF r(g.d(), std::nullopt, 2);
  r.getMsmsInfo();
  r.next();
  // The damaged frame is still delivered as a frame; just its info row is no longer available. The
  // reader must notice that the two do not match instead of using another frame's row.
  ASSERT_EQ(r.getFrameId(), second);
  try {
    r.getMsmsInfo();
    ADD_FAILURE() << "no exception";
  } catch (const CorruptDataError& e) {
    EXPECT_NE(std::string(e.what()).find("frame " + std::to_string(second)), std::string::npos) << e.what();
  }
}

// The values of an auto-MS/MS row are numbers of their column's range, or refused naming the
// row; a NULL PrecursorCharge (not determined) reads as 0.
TEST(SequentialFrameReader, AutoMsmsValuesOutsideTheirColumnsAreRefusedNamingTheRow) {
  struct Case {
    const char* column;
    std::function<void(CppSQLite3Statement&)> value;
    std::string message;  ///< after "Field <column> of table FrameMsMsInfo, row Frame <id>, is "; empty: read
  };
  // A double is printed in its short form, so -2.0 appears as "-2". The collision energy has no
  // range in its message and merely has to be finite.
  const std::vector<Case> cases = {
      {"TriggerMass", [](CppSQLite3Statement& s) { s.bind(1, "abc"); }, "text: a finite number from 0 to 1000000 is needed."},
      {"IsolationWidth", [](CppSQLite3Statement& s) { s.bind(1, -2.0); }, "-2: a finite number from 0 to 1000000 is needed."},
      {"CollisionEnergy", [](CppSQLite3Statement& s) { s.bind(1, "-inf"); }, "text: a finite number is needed."},
      {"PrecursorCharge", [](CppSQLite3Statement& s) { s.bind(1, -2147483648LL); },
       "-2147483648: an integer from 0 to 1000 or NULL is needed."},
      {"PrecursorCharge", [](CppSQLite3Statement& s) { s.bindNull(1); }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.column);
    const auto store = autoStore(false);
    const Generated& g = *store;
    const std::uint32_t first = autoFrameIds(g).at(0);
    setValue(g, "FrameMsMsInfo", c.column, "Frame = " + std::to_string(first), c.value);
    // The reader is built outside the expected exception, so opening a store with such a row has
    // to succeed. The value is refused when the record is read.
    SequentialFrameReaderTDF r(g.d(), std::nullopt, 2);
    ASSERT_EQ(r.getFrameId(), first);
    if (c.message.empty()) {
      EXPECT_EQ(r.getMsmsInfo().charge, 0);
    } else {
      expectMessage<CorruptDataError>([&] { r.getMsmsInfo(); }, std::string("Field ") + c.column +
                                                                     " of table FrameMsMsInfo, row Frame " +
                                                                     std::to_string(first) + ", is " + c.message);
    }
  }
}

TEST(SequentialFrameReader, QuelfReaderOfAStoreWithoutQuelfTablesIsAtItsEnd) {
  tdfsynth::Options o = options(tdfsynth::MsMsMode::Auto);
  o.damage.missingTable = "QuelfFrameMsMsInfo";
  Generated g(o);
  g.sql("DROP TABLE Precursors");
  // The store has MS/MS frames, but none of type 8. The reader is therefore empty from the start
  // and counts no frames, instead of failing on the missing tables.
  SequentialFrameReaderTDF r(g.d(), std::nullopt, qarn::io::tims::SequentialReaderMsLevel::MSMS);
  EXPECT_TRUE(r.eof());
  EXPECT_EQ(r.frameCount(), 0u);
  EXPECT_EQ(r.precursorCount(), 0u);
  expectMessage<std::runtime_error>([&] { r.next(); }, "EOF. There is no 'current spectrum'.");
  // QUELF frames without the tables remain an error.
  g.sql("UPDATE Frames SET MsMsType = 8 WHERE MsMsType = 2");
  // Just the fact that the constructor throws is checked, not the type or the text of the
  // exception.
  EXPECT_ANY_THROW(SequentialFrameReaderTDF(g.d(), std::nullopt, 8));
}

TEST(SequentialFrameReader, OpeningChecks) {
  Generated g(options());
  // The checks of this test share one store that is damaged step by step, so their order matters.
  // The unsupported type is tried first, on the intact store.
  expectMessage<std::runtime_error>([&] { SequentialFrameReaderTDF r(g.d(), std::nullopt, 5); }, "Unsupported MsMsType 5.");
  g.sql("DELETE FROM TimsCalibration");
  {
    // An MS1 reader opens without a mobility calibration and fails only when the conversion is
    // requested. The block closes this reader before the store is opened again.
    SequentialFrameReaderTDF r(g.d(), std::nullopt, 0);
    expectMessage<CorruptDataError>([&] { r.getMobilityTransformator(); },
                                    "No mobility calibration for frame " + std::to_string(r.getFrameId()) + ".");
  }
  EXPECT_THROW(SequentialFrameReaderTDF(g.d(), std::nullopt, 8), CorruptDataError) << "QUELF records need it";
  // This damage comes last because it makes the reader refuse the store as a whole, which would
  // mask the earlier checks.
  g.sql("UPDATE GlobalMetadata SET Value = 'TSF' WHERE Key = 'SchemaType'");
  expectMessage<std::runtime_error>([&] { SequentialFrameReaderTDF r(g.d(), std::nullopt, 0); },
                                    "SequentialFrameReaderTdf does not support non-tdf formats.");
  EXPECT_EQ(qarn::io::tims::polarityToInt("+"), 1);
  EXPECT_EQ(qarn::io::tims::polarityToInt("-"), -1);
  // An empty polarity counts as negative: it is neither an error nor zero.
  EXPECT_EQ(qarn::io::tims::polarityToInt(""), -1);
}

}  // namespace
