#include "input_fixtures.hpp"

#include <ioutils/read_tdf_segment_information.hpp>

#include <datastructures/peak_width_estimator.hpp>
#include <qarn/test_support/log_capture.hpp>
#include <qarn/io/calibration/corrupt_data_error.hpp>
#include <sqlite/cppsqlite3.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace ioutils_test;
using qarn::test_support::capturedLog;
using qarn::test_support::countOf;
using qarn::test_support::linesOf;

constexpr char const* kLogger = "qarn.io.mavo.InputInfoSource";

tdfsynth::Options withMsMs(tdfsynth::MsMsMode mode) {
  tdfsynth::Options o = smallOptions();
  o.msms = mode;
  return o;
}

/// Produces from `store` and expects success; returns the log.
std::string produceOk(Source& source, MsInputInfo& info) {
  bool produced = false;
  std::string const log = capturedLog([&] { produced = source.produce(info); });
  EXPECT_TRUE(produced);
  return log;
}

TEST(InputInfoSourceTdf, QuelfStoreIsDescribedCompletely) {
  Store store;
  Source source(store.file());
  MsInputInfo info;
  std::string const log = produceOk(source, info);

  EXPECT_EQ(info.fileName, store.file());
  EXPECT_EQ(info.analysisName, "run.d");
  EXPECT_EQ(info.dataFormat, qarn::io::DataFormat::tdf);
  EXPECT_EQ(info.sampleName, "synthetic-" + std::to_string(store.options.seed));
  EXPECT_EQ(info.polarity, "positive");
  EXPECT_FALSE(info.alreadyDenoised);
  EXPECT_EQ(info.instrumentFamily, 9);
  EXPECT_EQ(info.instrumentType, "oTOF");
  auto const expectedWidth = qarn::algorithm::makePeakWidthEstimator(static_cast<QARN::InstrumentFamily>(9), 1);
  EXPECT_EQ(info.peakWidthEstimator.behavior, expectedWidth.behavior);
  EXPECT_EQ(info.peakWidthEstimator.parameter, expectedWidth.parameter);
  EXPECT_EQ(info.msmsType, 8);
  ASSERT_GT(store.framesOfType(8), 0u);
  EXPECT_EQ(info.numberMsSpectra, store.framesOfType(0));
  EXPECT_EQ(info.numberMsmsSpectra, store.framesOfType(8));
  EXPECT_EQ(info.numberPrecursors, store.result.truth.precursors.size());
  EXPECT_FALSE(info.calibrationStateSelector);
  ASSERT_EQ(info.segments.size(), 1u);
  EXPECT_EQ(info.segments[0].id, 1);
  EXPECT_DOUBLE_EQ(info.segments[0].rtBegin, store.result.truth.frames.front().time);
  EXPECT_DOUBLE_EQ(info.segments[0].rtEnd, store.result.truth.frames.back().time);
  EXPECT_FALSE(info.segments[0].isCalibrationSegment);
  EXPECT_TRUE(source.callback.events.empty());

  EXPECT_EQ(linesOf(log, "INFO ", kLogger), "Opening " + store.file() + " to read io::MsInputInfo.\n'run.d' has " +
                                               std::to_string(info.numberMsmsSpectra) + " quelf frames and " +
                                               std::to_string(info.numberPrecursors) + " precursors.\n");
  EXPECT_EQ(countOf(log, "MsInputInfo.numberMsSpectra = " + std::to_string(info.numberMsSpectra) +
                             ", MsInputInfo.numberMsmsSpectra = " + std::to_string(info.numberMsmsSpectra) +
                             ", MsMsType = 8"),
            1u);
  EXPECT_EQ(countOf(log, "Detected instrument type 'oTOF', family = 9, revision = 1"), 1u);
  // TRACE is on in the test program: the distinct MS/MS scan modes, each followed by ", ".
  std::string scanModes = "MsMs ScanModes: ";
  {
    CppSQLite3DB db;
    db.open(store.file().c_str());
    for (auto q = db.execQuery("SELECT DISTINCT ScanMode From Frames where MsMsType > 0"); !q.eof(); q.nextRow()) {
      scanModes += std::to_string(q.getInt64Field(0)) + ", ";
    }
  }
  EXPECT_EQ(linesOf(log, "TRACE", kLogger), scanModes + "\n");
}

TEST(InputInfoSourceTdf, ProducesOnceInItsLife) {
  Store store;
  Source source(store.file());
  MsInputInfo first;
  ASSERT_TRUE(source.produce(first));
  MsInputInfo second;
  second.sampleName = "untouched";
  second.numberMsSpectra = 77;
  EXPECT_FALSE(source.produce(second));
  EXPECT_EQ(second.sampleName, "untouched");
  EXPECT_EQ(second.numberMsSpectra, 77u);
  EXPECT_TRUE(second.fileName.empty());
  EXPECT_FALSE(source.produce(second));
}

TEST(InputInfoSourceTdf, MsMsKindsAndCountsPerStoreKind) {
  struct Case {
    tdfsynth::MsMsMode mode;
    tdfsynth::ScanRangeTable scanRanges;
    int msmsType;
    int msmsFrameType;
  };
  for (Case const& c : std::vector<Case>{
           {tdfsynth::MsMsMode::None, tdfsynth::ScanRangeTable::QuelfFrameMsMsInfo, 0, -1},
           {tdfsynth::MsMsMode::Auto, tdfsynth::ScanRangeTable::QuelfFrameMsMsInfo, 2, 2},
           {tdfsynth::MsMsMode::Quelf, tdfsynth::ScanRangeTable::QuelfFrameMsMsInfo, 8, 8},
           {tdfsynth::MsMsMode::Quelf, tdfsynth::ScanRangeTable::Precursors, 8, 8},
       }) {
    SCOPED_TRACE(tdfsynth::toString(c.mode) + " " + tdfsynth::toString(c.scanRanges));
    tdfsynth::Options o = withMsMs(c.mode);
    o.scanRangeTable = c.scanRanges;
    Store store(o);
    Source source(store.file());
    MsInputInfo info;
    produceOk(source, info);
    EXPECT_EQ(info.msmsType, c.msmsType);
    EXPECT_EQ(info.numberMsSpectra, store.framesOfType(0));
    EXPECT_EQ(info.numberPrecursors, c.mode == tdfsynth::MsMsMode::None ? 0 : store.result.truth.precursors.size());
    if (c.mode == tdfsynth::MsMsMode::Auto) {
      // An empty QUELF table with FrameMsmsInfo rows: automatic MS/MS, one MS/MS spectrum and one
      // precursor per FrameMsmsInfo row (frames that found no precursor have none).
      EXPECT_EQ(store.scalar("SELECT count(*) FROM QuelfFrameMsMsInfo"), 0);
      ASSERT_GT(store.result.truth.precursors.size(), 0u);
      EXPECT_EQ(info.numberMsmsSpectra, static_cast<std::uint64_t>(store.scalar("SELECT count(*) FROM FrameMsMsInfo")));
      EXPECT_EQ(info.numberMsmsSpectra, store.result.truth.precursors.size());
    } else {
      EXPECT_EQ(info.numberMsmsSpectra, c.msmsFrameType < 0 ? 0 : store.framesOfType(c.msmsFrameType));
    }
  }
}

TEST(InputInfoSourceTdf, OldSchemaWithoutTheQuelfTableFallsBackToFrameMsmsInfo) {
  for (auto mode : {tdfsynth::MsMsMode::Auto, tdfsynth::MsMsMode::Quelf}) {
    SCOPED_TRACE(tdfsynth::toString(mode));
    Store store(withMsMs(mode));
    store.edit("DROP TABLE QuelfFrameMsMsInfo");
    Source source(store.file());
    MsInputInfo info;
    std::string const log = produceOk(source, info);
    EXPECT_EQ(linesOf(log, "WARN ", kLogger), "No QuelfFrameMsmsInfo table (old schema?).\n");
    if (mode == tdfsynth::MsMsMode::Auto) {
      EXPECT_EQ(info.msmsType, 2);
      EXPECT_EQ(info.numberMsmsSpectra, store.result.truth.precursors.size());
      EXPECT_EQ(info.numberPrecursors, store.result.truth.precursors.size());
    } else {
      // The QUELF frames are not described by FrameMsmsInfo: no MS/MS for this node.
      EXPECT_EQ(info.msmsType, 0);
      EXPECT_EQ(info.numberMsmsSpectra, 0u);
      EXPECT_EQ(info.numberPrecursors, 0u);
    }
  }
}

TEST(InputInfoSourceTdf, WithoutEitherMsMsTableTheDatabaseErrorPropagates) {
  Store store(withMsMs(tdfsynth::MsMsMode::None));
  store.edit("DROP TABLE QuelfFrameMsMsInfo; DROP TABLE FrameMsMsInfo");
  Source source(store.file());
  MsInputInfo info;
  EXPECT_THROW(source.produce(info), CppSQLite3Exception);
}

TEST(InputInfoSourceTdf, UnsupportedPrecursorSchemaGoesOnWithoutMsMsSpectra) {
  Store store;
  store.edit("DROP TABLE Precursors");
  Source source(store.file());
  MsInputInfo info;
  std::string const log = produceOk(source, info);
  EXPECT_EQ(linesOf(log, "WARN ", kLogger),
            "Unsupported precursor schema... trying to go on with numberMsmsScans = 0, but might fail later.\n");
  EXPECT_EQ(info.numberMsmsSpectra, 0u);
  EXPECT_EQ(info.numberPrecursors, 0u);
  EXPECT_EQ(info.msmsType, 0);
  EXPECT_EQ(info.numberMsSpectra, store.framesOfType(0));
}

TEST(InputInfoSourceTdf, PolarityOfEachStoreAndMixedPolarityIsReported) {
  {
    tdfsynth::Options o = smallOptions();
    o.polarity = "-";
    Store store(o);
    Source source(store.file());
    MsInputInfo info;
    produceOk(source, info);
    EXPECT_EQ(info.polarity, "negative");
    EXPECT_TRUE(source.callback.events.empty());
  }
  Store store;
  store.edit("UPDATE Frames SET Polarity = '-' WHERE Id = (SELECT max(Id) FROM Frames)");
  Source source(store.file());
  MsInputInfo info;
  std::string const log = produceOk(source, info);
  EXPECT_EQ(info.polarity, "positive");
  EXPECT_EQ(linesOf(log, "ERROR", kLogger), "Non-constant polarity.\n");
  ASSERT_EQ(source.callback.events.size(), 1u);
  EXPECT_EQ(source.callback.events[0], std::make_pair(std::string("UnsuitableData:Polarity"), store.file()));
  // Production went on to the end.
  EXPECT_EQ(info.sampleName, "synthetic-" + std::to_string(store.options.seed));
  EXPECT_EQ(info.segments.size(), 1u);
}

// A sign other than '+' and '-' is refused where it is read, naming the value, the table and the
// allowed values (later it would only be a derived parameter that failed its check).
TEST(InputInfoSourceTdf, APolarityOtherThanPlusOrMinusIsRefusedNamingTheAllowedValues) {
  Store store;
  store.edit("PRAGMA ignore_check_constraints = 1; UPDATE Frames SET Polarity = 'x'");
  Source source(store.file());
  MsInputInfo info;
  auto const event = thrownEvent([&] { source.produce(info); });
  EXPECT_EQ(event.first, "UnsuitableData:Polarity");
  EXPECT_EQ(event.second, "Polarity 'x' of table Frames in " + store.file() +
                              ": the allowed values are '+' (positive) and '-' (negative)");
}

TEST(InputInfoSourceTdf, MixedPolarityWithoutCallbackStillProduces) {
  Store store;
  store.edit("UPDATE Frames SET Polarity = '-' WHERE Id = 1");
  InputInfoSource body;
  body.setParameters(parametersFor(store.file(), "tdf"));
  MsInputInfo info;
  qarn::mavo::DummyMetaData metadata;
  EXPECT_TRUE(body.produce(info, metadata));
}

TEST(InputInfoSourceTdf, OnlyTheTimsInstrumentFamilyIsAccepted) {
  struct Case {
    char const* family;
    char const* revision;
    char const* event;
  };
  Store store;
  for (Case const& c : std::vector<Case>{{"9", "7", ""},
                                         {"9", "0", ""},
                                         {"8", "1", "UnsuitableData:Instrument"},
                                         {"65535", "1", "UnsuitableData:Instrument"},
                                         {"0", "1", "UnsuitableData:Instrument"}}) {
    SCOPED_TRACE(c.family);
    store.edit(std::string("UPDATE GlobalMetadata SET Value = '") + c.family + "' WHERE Key = 'InstrumentFamily';" +
               "UPDATE GlobalMetadata SET Value = '" + c.revision + "' WHERE Key = 'InstrumentRevision'");
    Source source(store.file());
    MsInputInfo info;
    auto const event = thrownEvent([&] { EXPECT_TRUE(source.produce(info)); });
    EXPECT_EQ(event.first, c.event);
    EXPECT_EQ(info.instrumentFamily, std::stoi(c.family));
    if (*c.event) {
      EXPECT_EQ(event.second, store.file());
    }
  }
}

TEST(InputInfoSourceTdf, MissingInstrumentEntriesPropagateAsDatabaseErrors) {
  for (char const* key : {"InstrumentFamily", "InstrumentRevision"}) {
    SCOPED_TRACE(key);
    Store store;
    store.edit(std::string("DELETE FROM GlobalMetadata WHERE Key = '") + key + "'");
    Source source(store.file());
    MsInputInfo info;
    EXPECT_THROW(source.produce(info), CppSQLite3Exception);
  }
}

TEST(InputInfoSourceTdf, DenoisingFlagAndSampleName) {
  Store store;
  struct Case {
    char const* edit;
    bool denoised;
    char const* sampleName;
    bool denoisingInfoLine;
  };
  for (Case const& c : std::vector<Case>{
           {"UPDATE GlobalMetadata SET Value = '1' WHERE Key = 'DenoisingEnabled';"
            "UPDATE GlobalMetadata SET Value = 'liver 3' WHERE Key = 'SampleName'",
            true, "liver 3", false},
           {"UPDATE GlobalMetadata SET Value = '2' WHERE Key = 'DenoisingEnabled';"
            "UPDATE GlobalMetadata SET Value = NULL WHERE Key = 'SampleName'",
            false, "", false},
           {"DELETE FROM GlobalMetadata WHERE Key IN ('DenoisingEnabled', 'SampleName')", false, "", true},
       }) {
    SCOPED_TRACE(c.edit);
    store.edit(c.edit);
    Source source(store.file());
    MsInputInfo info;
    std::string const log = produceOk(source, info);
    EXPECT_EQ(info.alreadyDenoised, c.denoised);
    EXPECT_EQ(info.sampleName, c.sampleName);
    EXPECT_EQ(countOf(linesOf(log, "INFO ", kLogger),
                      "No information about denoising found, assuming that data has not yet been denoised."),
              c.denoisingInfoLine ? 1u : 0u);
  }
}

TEST(InputInfoSourceTdf, StoreWithoutMs1FramesIsCorrupt) {
  Store store;
  store.edit("UPDATE Frames SET MsMsType = 9 WHERE MsMsType = 0");
  Source source(store.file());
  MsInputInfo info;
  std::pair<std::string, std::string> event;
  std::string const log = capturedLog([&] { event = thrownEvent([&] { source.produce(info); }); });
  EXPECT_EQ(event, std::make_pair(std::string("DataCorrupt"), store.file()));
  EXPECT_EQ(linesOf(log, "ERROR", kLogger), "No MS1 frames in tdf file '" + store.file() + "'\n");
  EXPECT_EQ(info.numberMsSpectra, 0u);
  // Not produced: a later call tries again.
  EXPECT_EQ(thrownEvent([&] { source.produce(info); }).first, "DataCorrupt");
}

TEST(InputInfoSourceTdf, CalibrationSegmentAndMainSegment) {
  tdfsynth::Options o = smallOptions();
  o.calibrationSegment = true;
  o.calibrationFrames = 3;
  Store store(o);
  Source source(store.file());
  MsInputInfo info;
  produceOk(source, info);
  auto const& frames = store.result.truth.frames;
  ASSERT_EQ(info.segments.size(), 2u);
  EXPECT_EQ(info.segments[0], (MsInputInfo::SegmentInfo{1, frames[0].time, frames[2].time, true}));
  EXPECT_EQ(info.segments[1], (MsInputInfo::SegmentInfo{2, frames[3].time, frames.back().time, false}));
}

TEST(ReadTdfSegmentInformation, RowsInQueryOrderAndOnlyJoinedOnes) {
  Store store;
  // A third segment whose last frame does not exist is not joined; a non-zero flag other than 1 counts.
  store.edit("INSERT INTO Segments (Id, FirstFrame, LastFrame, IsCalibrationSegment) VALUES (5, 2, 3, 7);"
             "INSERT INTO Segments (Id, FirstFrame, LastFrame, IsCalibrationSegment) VALUES (6, 1, 999, 0)");
  CppSQLite3DB db;
  db.open(store.file().c_str());
  auto const segments = qarn::io::mavo::readTdfSegmentInformation(db);
  auto const& frames = store.result.truth.frames;
  ASSERT_EQ(segments.size(), 2u);
  EXPECT_EQ(segments[0], (MsInputInfo::SegmentInfo{1, frames.front().time, frames.back().time, false}));
  EXPECT_EQ(segments[1], (MsInputInfo::SegmentInfo{5, frames[1].time, frames[2].time, true}));
  db.execDML("DROP TABLE Segments");
  EXPECT_THROW(qarn::io::mavo::readTdfSegmentInformation(db), CppSQLite3Exception);
}

// The Time of a segment's first or last frame that is no number of seconds (text would read as 0)
// is refused naming the frame's row; a negative one too.
TEST(ReadTdfSegmentInformation, AFrameTimeThatIsNoNumberOfSecondsIsRefusedNamingItsRow) {
  struct Case {
    std::function<void(CppSQLite3Statement&)> value;
    std::string held;
  };
  std::vector<Case> const cases = {
      {[](CppSQLite3Statement& s) { s.bind(1, ""); }, "text"},
      {[](CppSQLite3Statement& s) { s.bind(1, "-inf"); }, "text"},
      {[](CppSQLite3Statement& s) { s.bind(1, -1.0); }, "-1"},
      {[](CppSQLite3Statement& s) {
         static unsigned char const bytes[] = {0x00, 0xff};
         s.bind(1, bytes, 2);
       },
       "a blob"},
  };
  for (bool last : {false, true}) {
    for (Case const& c : cases) {
      SCOPED_TRACE(c.held + (last ? " in the last frame" : " in the first frame"));
      Store store;
      CppSQLite3DB db;
      db.open(store.file().c_str());
      std::int64_t const frame = last ? static_cast<std::int64_t>(store.result.truth.frames.size()) : 1;
      CppSQLite3Statement update = db.compileStatement("UPDATE Frames SET Time = ? WHERE Id = ?");
      c.value(update);
      update.bind(2, frame);
      update.execDML();
      try {
        qarn::io::mavo::readTdfSegmentInformation(db);
        ADD_FAILURE() << "no failure";
      } catch (qarn::io::calibration::CorruptDataError const& e) {
        EXPECT_EQ(std::string(e.what()), "Field Time of table Frames, row Id " + std::to_string(frame) + ", is " + c.held +
                                             ": a finite number of at least 0 is needed.");
      }
    }
  }
}

}  // namespace
