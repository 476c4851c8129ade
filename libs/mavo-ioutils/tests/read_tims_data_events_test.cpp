// The ion-mobility frame reader body's events, cancellation and progress, and the state it
// leaves for its next call.

#include "read_tims_fixtures.hpp"

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace read_tims_test;
using qarn::test_support::countOf;
using qarn::test_support::linesOf;

constexpr char const* kLogger = "qarn.io.mavo.ReadTimsData";

/// The rows of a fresh body with default settings over `store`.
TimsInputDataChunk freshRows(Store const& store) {
  Body b;
  TimsInputDataChunk chunk;
  b.run(infoOf(store), chunk);
  return chunk;
}

TEST(ReadTimsDataEvents, ReportedOpeningFailuresEndWithAnEmptyChunk) {
  Store const store(ms1Options(6));
  double const t2 = store.result.truth.frames[1].time;
  struct Case {
    char const* what;
    std::string fileName;
    double rtMin, rtMax;
    char const* event;  // nullptr: none
    char const* error;  // ERROR line, nullptr: none
  };
  std::string const missing = store.dir.path().string() + "/absent.d/analysis.tdf";
  Case const cases[] = {
      {"no store", missing, 0.0, 1e11, "FileCannotOpen", "Could not open analysis '"},
      {"one frame in the window", store.file(), t2 - 0.01, t2 + 0.01, "FrameDataMissing",
       "TDF must contain at least two frames with MsMsType = 0 within rt = ["},
      {"no frame in the window", store.file(), 500.0, 600.0, "FrameDataMissing", "TDF must contain"},
      {"equal bounds: no check", store.file(), t2, t2, nullptr, nullptr},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    Settings s;
    s.rtMin = c.rtMin;
    s.rtMax = c.rtMax;
    for (bool denoising : {false, true}) {
      s.denoising = denoising;
      Body b(s);
      TimsInputDataChunk chunk = freshRows(store);  // a filled table is emptied
      MsInputInfo info;
      info.fileName = c.fileName;
      std::string const log = b.run(info, chunk);
      EXPECT_EQ(chunk.size(), 0u);
      EXPECT_EQ(b.callback.progress, std::vector<double>{1.0});
      std::string const folder = info.fileName.substr(0, info.fileName.rfind('/'));
      if (c.event == nullptr) {
        EXPECT_TRUE(b.callback.events.empty());
        EXPECT_EQ(linesOf(log, "ERROR", kLogger), "");
      } else {
        ASSERT_EQ(b.callback.events.size(), 1u);
        EXPECT_EQ(b.callback.events[0], std::make_pair(std::string(c.event), folder));
        EXPECT_NE(linesOf(log, "ERROR", kLogger).find(c.error), std::string::npos);
        EXPECT_EQ(log.find("Reading MS data of"), std::string::npos) << "nothing is read after the event";
      }
      // The next call meets the same outcome (no reader survives the call), and after a failed
      // opening the body reads a readable acquisition normally.
      TimsInputDataChunk again;
      b.callback.events.clear();
      b.run(info, again);
      EXPECT_EQ(again.size(), 0u);
      EXPECT_EQ(b.callback.events.size(), c.event == nullptr ? 0u : 1u);
      if (c.rtMax == 1e11) {
        TimsInputDataChunk next;
        b.run(infoOf(store), next);
        EXPECT_FALSE(next.empty());
      }
    }
  }

  // Without a callback an opening failure is thrown rather than lost.
  ReadTimsData body;
  body.setParameters(parametersOf(Settings()));
  MsInputInfo info;
  info.fileName = missing;
  TimsInputDataChunk chunk;
  EXPECT_EQ(thrownEvent([&] { body.process(info, {}, chunk); }).first, "FileCannotOpen");
}

TEST(ReadTimsDataEvents, FailuresWhileReadingAreThrownAndTheNextCallStartsAfresh) {
  Store const good(ms1Options(5));
  TimsInputDataChunk const expected = freshRows(good);
  ASSERT_EQ(expected.size(), 5u);

  struct Case {
    char const* what;
    std::function<void(tdfsynth::Options&)> damage;
    std::string edit;
    char const* event;
    char const* error;
    /// The event's information: the damaged file of the acquisition and the frame.
    char const* place;
  };
  Case const cases[] = {
      {"no mobility calibration", nullptr, "DELETE FROM TimsCalibration", "DataCorrupt",
       "CorruptDataError in qarn::io::mavo::ReadTimsData for ", "analysis.tdf, frame 1"},
      {"truncated binary file", [](tdfsynth::Options& o) { o.damage.truncateBinary = true; }, "", "DataCorrupt",
       "CorruptDataError in qarn::io::mavo::ReadTimsData for ", "analysis.tdf_bin, frame 5"},
      {"frame without scans count", nullptr, "UPDATE Frames SET NumScans = -4 WHERE Id = 3", "DataCorrupt",
       "CorruptDataError", "analysis.tdf, frame 3"},
      {"unknown m/z calibration model", nullptr, "UPDATE MzCalibration SET ModelType = 99", "DataCorrupt",
       "CorruptDataError", "analysis.tdf, frame 1"},
      {"more scans listed than stored", nullptr, "UPDATE Frames SET NumScans = 100000 WHERE Id = 4", "DataCorrupt",
       "The block holds 40 scans, the Frames row's NumScans is 100000.", "analysis.tdf_bin, frame 4"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    tdfsynth::Options o = ms1Options(5);
    if (c.damage) c.damage(o);
    Store const bad(o);
    if (!c.edit.empty()) bad.edit(c.edit);
    for (bool denoising : {false, true}) {
      Settings s;
      s.denoising = denoising;
      Body b(s);
      TimsInputDataChunk chunk;
      std::pair<std::string, std::string> thrown;
      std::string const log = qarn::test_support::capturedLog(
          [&] { thrown = thrownEvent([&] { b.body.process(infoOf(bad), {}, chunk); }); });
      EXPECT_EQ(thrown, std::make_pair(std::string(c.event), (bad.d() / c.place).string()));
      EXPECT_NE(linesOf(log, "ERROR", kLogger).find(c.error), std::string::npos) << log;
      // After the message, the ERROR line names the damaged file and frame as the event does.
      EXPECT_NE(linesOf(log, "ERROR", kLogger).find(" (" + (bad.d() / c.place).string() + ")"), std::string::npos)
          << log;
      if (std::string(c.event) == "ReaderException") {
        EXPECT_NE(linesOf(log, "ERROR", kLogger).find("boost::diagnostic_information() = "), std::string::npos);
      }
      // The next call opens its own acquisition instead of reading on in the failed one.
      TimsInputDataChunk next;
      b.run(infoOf(good), next);
      if (!denoising) { EXPECT_TRUE(next == expected); }
      EXPECT_EQ(next.size(), denoising ? next.size() : 5u);
      EXPECT_FALSE(next.empty());
    }
  }
}

TEST(ReadTimsDataEvents, CancellationKeepsTheRowsRead) {
  tdfsynth::Options o = ms1Options(10);
  o.noisePeaksPerScan = 3.0;
  Store const store(o);
  struct Case {
    bool denoising;
    int cancelAtQuery;  // the body asks before every frame, and with denoising also after it
    std::size_t framesRead;
  };
  Case const cases[] = {{false, 3, 3}, {true, 5, 3}, {false, 0, 0}, {true, 0, 0}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.denoising ? "denoising" : "plain");
    Settings s;
    s.denoising = c.denoising;
    Body b(s);
    b.callback.cancelAtQuery = c.cancelAtQuery;
    TimsInputDataChunk chunk;
    std::string const log = b.run(infoOf(store), chunk);
    // Every frame of this store keeps peaks; with denoising the final processing emits the
    // frames still in its window.
    ASSERT_EQ(chunk.size(), c.framesRead);
    for (std::size_t r = 0; r < chunk.size(); ++r) EXPECT_EQ(chunk.getColumn<IndexRT>()[r], r);
    EXPECT_EQ(b.callback.progress.back(), 1.0);
    EXPECT_TRUE(b.callback.events.empty());
    std::size_t const warnings = countOf(linesOf(log, "WARN ", kLogger), "Stopped reading because workflow was canceled.");
    EXPECT_EQ(warnings, c.denoising && c.framesRead > 0 ? 1u : 0u);
    if (c.denoising) { EXPECT_NE(log.find("Finished reading MS data of "), std::string::npos); }
  }
}

// Progress follows the frames read, about every hundredth of them: 2100 frames give a report
// every 21 frames, rising to 1.0, and the completion at the end.
TEST(ReadTimsDataEvents, ProgressRisesWithTheFramesRead) {
  tdfsynth::Options o = ms1Options(2100);
  o.scans = 4;
  o.bins = 20000;
  o.features = 2;
  o.mobilityPairs = 0;
  o.interleavedPairs = 0;
  o.weakFeatures = 0;
  o.noisePeaksPerScan = 6.0;
  Store const store(o);
  for (bool const denoising : {false, true}) {
    SCOPED_TRACE(denoising ? "denoising" : "plain");
    Settings s;
    s.denoising = denoising;
    Body b(s);
    TimsInputDataChunk chunk;
    std::string const log = b.run(infoOf(store), chunk);
    if (!denoising) {
      ASSERT_EQ(chunk.size(), 2100u);
    }
    std::vector<double> expected;
    for (int k = 1; k <= 100; ++k) expected.push_back(21.0 * k / 2100.0);
    expected.push_back(1.0);
    ASSERT_EQ(b.callback.progress.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_DOUBLE_EQ(b.callback.progress[i], expected[i]) << i;
    EXPECT_EQ(countOf(linesOf(log, "TRACE", kLogger), "Reported progress for '" + store.d().string() + "': "), 100u);
  }
}

}  // namespace
