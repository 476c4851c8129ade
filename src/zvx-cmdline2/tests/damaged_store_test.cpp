// The shipped program on generated acquisitions with one planted fault each: the run ends with
// exit status 1 (never a hang or a memory blow-up, never a silently empty or wrong result), the
// user is told which file and which frame are damaged, and the older results stay as they were
// with no new file beside them.

#include "example_run.hpp"
#include "child_run.hpp"
#include "result_content.hpp"

#include <qarn/test_support/zeroed_page.hpp>
#include <sqlite/cppsqlite3_db.hpp>
#include <sqlite/cppsqlite3_statement.hpp>
#include <tdfsynth/generator.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <algorithm>
#include <functional>
#include <limits>
#include <set>
#include <tuple>
#include <string>
#include <utility>
#include <vector>

namespace zvx_test {
namespace {

using testing::HasSubstr;

/// Peak memory of a failing run on the small acquisition below: below the gigabyte that one block
/// claiming 2^30 bytes of content costs when it is decompressed. The figure includes the
/// symboliser that the error path of the program starts (about half of it).
constexpr long kMaxPeakMemoryKb = 1024 * 1024;

struct DamageCase {
  std::string name;
  /// Sets damage switches of the generator (may be empty).
  std::function<void(tdfsynth::DamageOptions&)> switches;
  /// SQL run on "analysis.tdf" after generation; "<frame>" stands for the damaged frame's id.
  std::vector<std::string> sql;
  /// The file the messages must name: "analysis.tdf" or "analysis.tdf_bin".
  std::string file;
  /// The frame the messages must name: kDamagedFrame, a frame id, or kNoFrame.
  int frame;
  /// Text the messages must contain besides.
  std::string message;
  /// Removes this file of the acquisition (empty: none).
  std::string removed;
  /// An edit of "analysis.tdf" after the SQL above whose values are bound parameters (may be empty).
  std::function<void(CppSQLite3DB&)> edit = {};
};

/// An edit that sets `column` of the rows of `table` that `where` selects to the value that
/// `bind` binds to parameter 1. The identifiers and the condition are the test's own text.
std::function<void(CppSQLite3DB&)> setValue(std::string table, std::string column, std::string where,
                                            std::function<void(CppSQLite3Statement&)> bind) {
  return [=](CppSQLite3DB& db) {
    CppSQLite3Statement update = db.compileStatement("UPDATE " + table + " SET " + column + " = ? WHERE " + where);
    bind(update);
    ASSERT_GT(update.execDML(), 0) << "no row of " << table << " where " << where;
  };
}

std::function<void(CppSQLite3Statement&)> text(char const* value) {
  return [value](CppSQLite3Statement& s) { s.bind(1, value); };
}

std::function<void(CppSQLite3Statement&)> integer(long long value) {
  return [value](CppSQLite3Statement& s) { s.bind(1, value); };
}

std::function<void(CppSQLite3Statement&)> real(double value) {
  return [value](CppSQLite3Statement& s) { s.bind(1, value); };
}

/// The first row of QuelfFrameMsMsInfo: frame 6, precursor 1 in the generator's default store.
constexpr char const* kFirstQuelfRow = "rowid = (SELECT min(rowid) FROM QuelfFrameMsMsInfo)";

constexpr int kDamagedFrame = 0;
constexpr int kNoFrame = -1;

void PrintTo(DamageCase const& c, std::ostream* os) { *os << c.name; }

std::string replaced(std::string text, std::string const& from, std::string const& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

/// The stores a case is run on: as the generator writes them by default, and with up to three
/// trailing bytes after the last word of the frame blocks' content (legal, and ignored by a
/// reader), which must not change how a fault is found and reported.
enum class Blocks { Exact, Padded };

/// Trailing bytes on the blocks of every `every`-th frame.
void pad(tdfsynth::Options& options, std::uint32_t bytes, std::uint32_t every) {
  options.padBytes = bytes;
  options.padEvery = every;
}

class DamagedStore : public testing::TestWithParam<std::tuple<DamageCase, Blocks>> {};

TEST_P(DamagedStore, EndsWithExitOneNamingTheFileAndFrameAndLeavesTheOlderResults) {
  DamageCase const& c = std::get<0>(GetParam());
  TempDir dir;
  tdfsynth::Options options;
  options.seed = 7;
  if (std::get<1>(GetParam()) == Blocks::Padded) pad(options, 3, 1);
  if (c.switches) c.switches(options.damage);
  auto const generated = tdfsynth::generate(options, dir.path().string() + "/run.d");
  std::string const directory = generated.dDirectory.string();
  // The frame its switches damaged; for the edits below the MS1 frame in the middle of the run.
  auto frame = static_cast<std::uint32_t>(std::stoul(generated.truth.infoValue("damage-frame-used")));
  if (frame == 0) {
    std::vector<std::uint32_t> ms1;
    for (auto const& f : generated.truth.frames)
      if (f.msmsType == 0) ms1.push_back(f.id);
    ASSERT_FALSE(ms1.empty());
    frame = ms1[ms1.size() / 2];
  }
  ASSERT_EQ(generated.truth.frames.at(frame - 1).msmsType, 0) << "every MS1 frame is read";
  if (!c.sql.empty() || c.edit) {
    CppSQLite3DB db;
    db.open(directory + "/analysis.tdf", CppSQLite3DB::OpenMode::ReadWrite);
    for (auto const& statement : c.sql) db.execDML(replaced(statement, "<frame>", std::to_string(frame)));
    if (c.edit) c.edit(db);
  }
  if (!c.removed.empty()) boost::filesystem::remove(directory + "/" + c.removed);
  std::string const olderFeatures("older features\0\1", 16);
  writeFile(directory + "/run.d.features", olderFeatures);
  writeFile(directory + "/run.mgf", "older result\n");
  std::set<std::string> const before = filesIn(directory);

  auto r = runChild(ZVX_PROGRAM, dir, {"--ff", "4d", "--readconfig", writeConfig(dir, directory)});

  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_LT(r.peakMemoryKb, kMaxPeakMemoryKb);
  std::string everything = r.out + r.err;
  for (auto const& record : r.log) everything += record.message + "\n";
  // The event that ends the run names the damaged file and, for a frame's fault, the frame.
  std::uint32_t const named = c.frame == kDamagedFrame ? frame : static_cast<std::uint32_t>(c.frame);
  std::string const place = directory + "/" + c.file + (c.frame == kNoFrame ? "" : ", frame " + std::to_string(named));
  EXPECT_THAT(everything, HasSubstr("(" + place + ")"));
  EXPECT_THAT(everything, HasSubstr(replaced(c.message, "<frame>", std::to_string(frame))));
  // A reader node's ERROR line names the acquisition and then, after its message, the damaged
  // file and frame too (not the database where the frame file is damaged).
  int nodeErrors = 0;
  for (auto const& record : r.log) {
    if (record.level.rfind("ERROR", 0) != 0) continue;
    if (record.message.rfind("CorruptDataError in ", 0) != 0 && record.message.rfind("Exception while executing ", 0) != 0)
      continue;
    ++nodeErrors;
    EXPECT_THAT(record.message, HasSubstr(replaced(c.message, "<frame>", std::to_string(frame))));
    EXPECT_THAT(record.message, testing::EndsWith(" (" + place + ")"));
  }
  if (c.frame != kNoFrame) {
    EXPECT_GT(nodeErrors, 0) << "a frame's fault is logged by the node that read it";
  }
  EXPECT_EQ(filesIn(directory), before);
  EXPECT_EQ(readFile(directory + "/run.d.features"), olderFeatures);
  EXPECT_EQ(readFile(directory + "/run.mgf"), "older result\n");
}

// The generator's defaults: 24 frames of 120 scans, an MS1 frame and two MS/MS frames per cycle;
// the MS1 frame in the middle is frame 13, and every frame uses m/z calibration row 1, whose
// reference frame (the first of its polarity) is frame 1.
std::vector<DamageCase> const kCases = {
    {"FramesTableIsAViewOverAnEndlessQuery", nullptr,
     {"ALTER TABLE Frames RENAME TO FrameRows",
      "CREATE VIEW Frames AS WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n) "
      "SELECT f.* FROM FrameRows f, n WHERE n.k > 0"},
     "analysis.tdf", kNoFrame, "Frames is a view; only tables are read from this database", ""},
    // zstd's own bomb: 2^30 zero bytes in about 32 KB, within the cap and the ratio a zstd frame
    // allows. Its zeros cannot start a scan, which is seen before a gibibyte is spent on them,
    // whatever the Frames row's NumPeaks says (the format does not use it for these blocks).
    {"BlockClaimsAGibibyteOfContent", [](tdfsynth::DamageOptions& d) { d.zstdBomb = true; }, {}, "analysis.tdf_bin",
     kDamagedFrame,
     "CorruptFrameDataError for FrameId=<frame>: Scan index: the first scan starts at word 0, inside the 120 index "
     "words.",
     ""},
    {"BlockClaimsAGibibyteWithAForgedNumPeaks", [](tdfsynth::DamageOptions& d) { d.zstdBomb = true; },
     {"UPDATE Frames SET NumPeaks = 268435456 WHERE Id = <frame>"}, "analysis.tdf_bin", kDamagedFrame,
     "CorruptFrameDataError for FrameId=<frame>: Scan index: the first scan starts at word 0, inside the 120 index "
     "words.",
     ""},
    {"BlockClaimsAGibibyteWithAMatchingNumPeaks", [](tdfsynth::DamageOptions& d) { d.zstdBomb = true; },
     {"UPDATE Frames SET NumPeaks = (268435456 - NumScans) / 2 WHERE Id = <frame>"}, "analysis.tdf_bin",
     kDamagedFrame,
     "CorruptFrameDataError for FrameId=<frame>: Scan index: the first scan starts at word 0, inside the 120 index "
     "words.",
     ""},
    {"BlockClaimsAGibibyteWithNumPeaksNull", [](tdfsynth::DamageOptions& d) { d.zstdBomb = true; },
     {"UPDATE Frames SET NumPeaks = NULL WHERE Id = <frame>"}, "analysis.tdf_bin", kDamagedFrame,
     "CorruptFrameDataError for FrameId=<frame>: Scan index: the first scan starts at word 0, inside the 120 index "
     "words.",
     ""},
    // The middle scan of the block starts beyond the last word of the content.
    {"ScanIndexBeyondTheBlocksContent", [](tdfsynth::DamageOptions& d) { d.scanIndexBeyondContent = true; }, {},
     "analysis.tdf_bin", kDamagedFrame,
     "CorruptFrameDataError for FrameId=<frame>: Scan index decreasing or beyond the frame data.", ""},
    {"TimeOfFlightC1Zero", nullptr, {"UPDATE MzCalibration SET C1 = 0"}, "analysis.tdf", 1,
     "Field C1 of table MzCalibration, row Id 1, of frame 1 is 0: ", ""},
    {"TimeOfFlightC1Null", nullptr, {"UPDATE MzCalibration SET C1 = NULL"}, "analysis.tdf", 1,
     "Field C1 of table MzCalibration, row Id 1, of frame 1 is NULL: ", ""},
    {"TimeOfFlightC1Text", nullptr, {"UPDATE MzCalibration SET C1 = 'fast'"}, "analysis.tdf", 1,
     "is text: a time-of-flight m/z calibration needs a finite, non-zero C1.", ""},
    // Finite but absurd calibration values: refused when the store is opened, naming the row and
    // the field, instead of a run without features.
    {"TimeOfFlightC0Huge", nullptr, {"UPDATE MzCalibration SET C0 = 1e300"}, "analysis.tdf", kNoFrame,
     "Table MzCalibration, row Id 1 (first used by frame 1), field C0 = 1.0000000000000001e+300: TOF index 0", ""},
    {"TimeOfFlightC1Huge", nullptr, {"UPDATE MzCalibration SET C1 = 1e300"}, "analysis.tdf", kNoFrame,
     "Table MzCalibration, row Id 1 (first used by frame 1), field C1 = 1.0000000000000001e+300: TOF index 0", ""},
    {"TimeOfFlightC2Huge", nullptr, {"UPDATE MzCalibration SET C2 = 1e300"}, "analysis.tdf", kNoFrame,
     "Table MzCalibration, row Id 1 (first used by frame 1), field C2 = 1.0000000000000001e+300: TOF index 0", ""},
    // Constants without a real solution: named like the absurd ones, not as a bare conversion error.
    {"TimeOfFlightC1Negative", nullptr, {"UPDATE MzCalibration SET C1 = -1"}, "analysis.tdf", kNoFrame,
     "Table MzCalibration, row Id 1 (first used by frame 1), fields ", ""},
    {"DigitizerTimebaseNegative", nullptr, {"UPDATE MzCalibration SET DigitizerTimebase = -0.1"}, "analysis.tdf",
     kNoFrame, "Field DigitizerTimebase of table MzCalibration, row Id 1, is -0.10000000000000001: the digitizer's time "
               "base must be positive.", ""},
    {"CalibrationTemperatureInfinite", nullptr, {"UPDATE MzCalibration SET T1 = 1e999"}, "analysis.tdf", kNoFrame,
     "Field T1 of table MzCalibration, row Id 1, is inf: a time-of-flight m/z calibration needs finite values.", ""},
    {"OneDigitizerSample", nullptr, {"UPDATE GlobalMetadata SET Value = '1' WHERE Key = 'DigitizerNumSamples'"},
     "analysis.tdf", kNoFrame,
     "Field Value of table GlobalMetadata, row Key DigitizerNumSamples, gives 1 index bins: an m/z calibration needs "
     "at least two", ""},
    {"TimsIdStoredAsText", nullptr, {"UPDATE Frames SET TimsId = 'x' WHERE Id = <frame>"}, "analysis.tdf",
     kDamagedFrame, "CorruptFrameDataError for FrameId=<frame>: TimsId of the Frames row is not an integer (text).", ""},
    {"BinCountBeyondTheIntRange", nullptr,
     {"UPDATE GlobalMetadata SET Value = '3000000000' WHERE Key = 'DigitizerNumSamples'"}, "analysis.tdf", kNoFrame,
     "PeakListIndexScaleFactor x DigitizerNumSamples = 3000000000 index bins: more than 2147483647 are not supported.",
     ""},
    {"NumScansBelowTheBlocksScans", nullptr, {"UPDATE Frames SET NumScans = NumScans - 7 WHERE Id = <frame>"},
     "analysis.tdf_bin", kDamagedFrame,
     "CorruptFrameDataError for FrameId=<frame>: The block holds 120 scans, the Frames row's NumScans is 113.", ""},
    {"NumScansAboveTheBlocksScans", nullptr, {"UPDATE Frames SET NumScans = NumScans + 1 WHERE Id = <frame>"},
     "analysis.tdf_bin", kDamagedFrame, "The block holds 120 scans, the Frames row's NumScans is 121.", ""},
    {"AccumulationTimeZero", nullptr, {"UPDATE Frames SET AccumulationTime = 0 WHERE Id = <frame>"}, "analysis.tdf",
     kDamagedFrame, "AccumulationTime 0 ms of the Frames row is not usable for intensity normalisation", ""},
    {"AccumulationTimeNegative", nullptr, {"UPDATE Frames SET AccumulationTime = -100 WHERE Id = <frame>"},
     "analysis.tdf", kDamagedFrame, "AccumulationTime -100 ms of the Frames row", ""},
    {"AccumulationTimeTiny", nullptr, {"UPDATE Frames SET AccumulationTime = 1e-300 WHERE Id = <frame>"},
     "analysis.tdf", kDamagedFrame, "AccumulationTime 1e-300 ms of the Frames row", ""},
    {"TruncatedBinaryFile",
     [](tdfsynth::DamageOptions& d) {
       d.truncateBinary = true;
       d.frame = 13;
     },
     {}, "analysis.tdf_bin", kDamagedFrame, "CorruptFrameDataError for FrameId=<frame>: Error reading frame data.", ""},
    {"BlockSizeWordTooLarge", [](tdfsynth::DamageOptions& d) { d.inconsistentBlockSize = true; }, {},
     "analysis.tdf_bin", kDamagedFrame, "CorruptFrameDataError for FrameId=<frame>: Error decompressing frame data", ""},
    {"MissingBinaryFile", nullptr, {}, "analysis.tdf_bin", kNoFrame, "analysis.tdf_bin doesn't exist.",
     "analysis.tdf_bin"},
    // Values that SQLite reads as numbers without a word: text and blobs as 0, the text "-inf" as
    // a number, and integers beyond what the column can mean.
    {"IsolationMzText", nullptr, {}, "analysis.tdf", kNoFrame,
     "Field IsolationMz of table QuelfFrameMsMsInfo, row Frame 6, Precursor 1, is text: a finite number from 0 to "
     "1000000 is needed.",
     "", setValue("QuelfFrameMsMsInfo", "IsolationMz", kFirstQuelfRow, text("abc"))},
    {"IsolationWidthNegative", nullptr, {}, "analysis.tdf", kNoFrame,
     "Field IsolationWidth of table QuelfFrameMsMsInfo, row Frame 6, Precursor 1, is -1: a finite number from 0 "
     "to 1000000 is needed.",
     "", setValue("QuelfFrameMsMsInfo", "IsolationWidth", kFirstQuelfRow, real(-1.0))},
    {"CollisionEnergyBlob", nullptr, {}, "analysis.tdf", kNoFrame,
     "Field CollisionEnergy of table QuelfFrameMsMsInfo, row Frame 6, Precursor 1, is a blob: a finite number is "
     "needed.",
     "", setValue("QuelfFrameMsMsInfo", "CollisionEnergy", kFirstQuelfRow, [](CppSQLite3Statement& s) {
       static unsigned char const bytes[] = {0x01};
       s.bind(1, bytes, 1);
     })},
    {"QuelfFrameNotAFrame", nullptr, {}, "analysis.tdf", kNoFrame,
     "Field Frame of table QuelfFrameMsMsInfo, row Precursor 1, is -2147483648: the Id of a row of Frames is needed.",
     "", setValue("QuelfFrameMsMsInfo", "Frame", kFirstQuelfRow, integer(-2147483648LL))},
    {"PrecursorChargeMinusInfText", nullptr, {}, "analysis.tdf", kNoFrame,
     "Field Charge of table Precursors, row Id 2, is text: an integer from 0 to 1000 or NULL is needed.", "",
     setValue("Precursors", "Charge", "Id = 2", text("-inf"))},
    {"PrecursorChargeIntMinimum", nullptr, {}, "analysis.tdf", kNoFrame,
     "Field Charge of table Precursors, row Id 2, is -2147483648: an integer from 0 to 1000 or NULL is needed.", "",
     setValue("Precursors", "Charge", "Id = 2", integer(-2147483648LL))},
    {"PrecursorChargeReal", nullptr, {}, "analysis.tdf", kNoFrame,
     "Field Charge of table Precursors, row Id 2, is 2.5: an integer from 0 to 1000 or NULL is needed.", "",
     setValue("Precursors", "Charge", "Id = 2", real(2.5))},
    {"PrecursorScanNumberMinusInfText", nullptr, {}, "analysis.tdf", kNoFrame,
     "Field ScanNumber of table Precursors, row Id 2, is text: a finite number from 0 to 4294967295 is needed.", "",
     setValue("Precursors", "ScanNumber", "Id = 2", text("-inf"))},
    // The generator's default store keeps the scan range in QuelfFrameMsMsInfo.
    {"ScanNumBeginNegative", nullptr, {}, "analysis.tdf", kNoFrame,
     "Field ScanNumBegin of table QuelfFrameMsMsInfo, row Precursor 2, is -1: an integer from 0 to 4294967295 is "
     "needed.",
     "", setValue("QuelfFrameMsMsInfo", "ScanNumBegin", "Precursor = 2", integer(-1))},
    {"PrecursorMonoisotopicMzInfinite", nullptr, {}, "analysis.tdf", kNoFrame,
     "Field MonoisotopicMz of table Precursors, row Id 2, is -inf: a finite number from 0 to 1000000 or NULL is "
     "needed.",
     "", setValue("Precursors", "MonoisotopicMz", "Id = 2", real(-std::numeric_limits<double>::infinity()))},
    // The mobility calibration is read first for the first frame.
    {"TimsCalibrationC0Blob", nullptr, {}, "analysis.tdf", 1,
     "Field C0 of table TimsCalibration, row Id 1, is a blob: an integer is needed.", "",
     setValue("TimsCalibration", "C0", "Id = 1", [](CppSQLite3Statement& s) {
       static unsigned char const bytes[] = {0x00, 0xff, 0x10};
       s.bind(1, bytes, 3);
     })},
    {"TimsCalibrationC2Text", nullptr, {}, "analysis.tdf", 1,
     "Field C2 of table TimsCalibration, row Id 1, is text: a finite number is needed.", "",
     setValue("TimsCalibration", "C2", "Id = 1", text("-inf"))},
    // Every peak lies beyond three index bins: the bin count is refused at the first frame read,
    // not a run without features and MS/MS records without peaks.
    {"ThreeDigitizerSamples", nullptr, {}, "analysis.tdf", 1,
     "Field Value of table GlobalMetadata, row Key DigitizerNumSamples, gives 3 index bins (times "
     "PeakListIndexScaleFactor): ",
     "", setValue("GlobalMetadata", "Value", "Key = 'DigitizerNumSamples'", text("3"))},
    {"DigitizerDelayText", nullptr, {}, "analysis.tdf", 1,
     "Field DigitizerDelay of table MzCalibration, row Id 1, is text: a finite number is needed.", "",
     setValue("MzCalibration", "DigitizerDelay", "Id = 1", text("abc"))},
    {"FrameTemperatureText", nullptr, {}, "analysis.tdf", kDamagedFrame,
     "Field T1 of table Frames, row Id <frame>, is text: a finite number or NULL is needed.", "",
     setValue("Frames", "T1", "Id = 13", text("warm"))},
    // The first frame's Time is the start of the run's segment.
    {"FirstFrameTimeEmptyText", nullptr, {}, "analysis.tdf", kNoFrame,
     "Field Time of table Frames, row Id 1, is text: a finite number of at least 0 is needed.", "",
     setValue("Frames", "Time", "Id = 1", text(""))},
};

INSTANTIATE_TEST_SUITE_P(Faults, DamagedStore, testing::Combine(testing::ValuesIn(kCases), testing::Values(Blocks::Exact, Blocks::Padded)),
                         [](auto const& info) {
                           return std::get<0>(info.param).name +
                                  (std::get<1>(info.param) == Blocks::Padded ? "_PaddedBlocks" : "");
                         });

/// A database file of the acquisition with one page overwritten with zeros.
struct ZeroedPageCase {
  std::string name;
  /// "analysis.tdf" or "calibration.sqlite".
  std::string file;
  /// The page zeroed, counted from the end for a negative value.
  int page;
};

void PrintTo(ZeroedPageCase const& c, std::ostream* os) { *os << c.name; }

class ZeroedPage : public testing::TestWithParam<ZeroedPageCase> {};

// The store recalibrates and holds a calibration database, so the run reads the store and would
// append a new calibration state. A page of zeros in either database ends the run with exit 1
// before anything is read from or written into it: the messages name the file and what SQLite's
// check said, the damaged file stays byte for byte as it was, and the older results stay.
TEST_P(ZeroedPage, EndsWithExitOneNamingTheFileAndLeavesItAndTheOlderResultsAsTheyWere) {
  ZeroedPageCase const& c = GetParam();
  TempDir dir;
  tdfsynth::Options options = recalibratingStore(60);
  options.calibrationDatabase = true;
  std::string const directory = tdfsynth::generate(options, dir.path().string() + "/run.d").dDirectory.string();
  std::string const file = directory + "/" + c.file;
  auto const pages = static_cast<int>(qarn::test_support::sqlitePageCount(file));
  qarn::test_support::zeroSqlitePage(file, static_cast<std::uint64_t>(c.page < 0 ? pages + c.page : c.page));
  std::string const damaged = readFile(file);
  std::string const olderFeatures("older features\0\1", 16);
  writeFile(directory + "/run.d.features", olderFeatures);
  writeFile(directory + "/run.mgf", "older result\n");
  std::set<std::string> const before = filesIn(directory);

  auto r = runChild(ZVX_PROGRAM, dir, {"--ff", "4d", "--readconfig", writeConfig(dir, directory)});

  EXPECT_EQ(r.status, 1) << r.out << r.err;
  std::string everything = r.out + r.err;
  for (auto const& record : r.log) everything += record.message + "\n";
  EXPECT_THAT(everything, HasSubstr(file + " is damaged: PRAGMA quick_check: "));
  // The check's own words follow: an SQLite error or the problems it lists.
  EXPECT_THAT(everything, testing::ContainsRegex("PRAGMA quick_check: (SQLITE_CORRUPT|\\*\\*\\* in database main)"));
  EXPECT_TRUE(readFile(file) == damaged) << "nothing is written into a damaged database";
  EXPECT_EQ(filesIn(directory), before);
  EXPECT_EQ(readFile(directory + "/run.d.features"), olderFeatures);
  EXPECT_EQ(readFile(directory + "/run.mgf"), "older result\n");
}

INSTANTIATE_TEST_SUITE_P(Databases, ZeroedPage,
                         testing::Values(ZeroedPageCase{"CalibrationDatabaseSecondPage", "calibration.sqlite", 1},
                                         ZeroedPageCase{"CalibrationDatabaseLastPage", "calibration.sqlite", -1},
                                         ZeroedPageCase{"StoreSecondPage", "analysis.tdf", 1},
                                         ZeroedPageCase{"StoreLastPage", "analysis.tdf", -1}),
                         [](auto const& info) { return info.param.name; });

/// Damage that a reader passes over instead of refusing the store: the frames it drops.
struct DroppedFrameCase {
  std::string name;
  /// SQL run on "analysis.tdf"; "<frame>" stands for the MS1 frame in the middle of the run,
  /// "<msms>" for the MS/MS frame after it.
  std::vector<std::string> sql;
  /// Text of the warning about each dropped frame besides the file and the frame.
  std::string message;
  /// Which frames are dropped: "<frame>" and / or "<msms>".
  std::vector<std::string> dropped;
};

void PrintTo(DroppedFrameCase const& c, std::ostream* os) { *os << c.name; }

class DroppedFrames : public testing::TestWithParam<std::tuple<DroppedFrameCase, Blocks>> {};

// The run ends with exit 0 and its results, and the user is told of every frame that was dropped
// (the database and the frame, once each) and, once, of their number.
TEST_P(DroppedFrames, WarnsOnceAboutEachDroppedFrameNamingTheFileAndTheFrameAndCountsThem) {
  DroppedFrameCase const& c = std::get<0>(GetParam());
  TempDir dir;
  tdfsynth::Options options;
  options.seed = 7;
  if (std::get<1>(GetParam()) == Blocks::Padded) pad(options, 3, 1);
  auto const generated = tdfsynth::generate(options, dir.path().string() + "/run.d");
  std::string const directory = generated.dDirectory.string();
  std::vector<std::uint32_t> ms1;
  for (auto const& f : generated.truth.frames)
    if (f.msmsType == 0) ms1.push_back(f.id);
  ASSERT_GE(ms1.size(), 3u);
  std::uint32_t const frame = ms1[ms1.size() / 2];
  std::uint32_t const msms = frame + 1;
  ASSERT_EQ(generated.truth.frames.at(msms - 1).msmsType, 8);
  auto const ids = [&](std::string text) {
    return replaced(replaced(text, "<frame>", std::to_string(frame)), "<msms>", std::to_string(msms));
  };
  {
    CppSQLite3DB db;
    db.open(directory + "/analysis.tdf", CppSQLite3DB::OpenMode::ReadWrite);
    for (auto const& statement : c.sql) db.execDML(ids(statement));
  }

  auto r = runChild(ZVX_PROGRAM, dir, {"--ff", "4d", "--readconfig", writeConfig(dir, directory)});

  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(boost::filesystem::exists(directory + "/run.d.features"));
  std::string const database = directory + "/analysis.tdf";
  std::vector<std::string> const warnings = r.records("qarn.io.tims.SequentialFrameReaderTDF", "WARN ");
  for (auto const& dropped : c.dropped) {
    std::string const id = ids(dropped);
    std::string const text = "Frame " + id + " is dropped: " + ids(c.message);
    std::string const place = "(" + database + ", frame " + id + ").";
    EXPECT_EQ(std::count_if(warnings.begin(), warnings.end(),
                            [&](std::string const& w) { return w.rfind(text, 0) == 0 && testing::Value(w, testing::EndsWith(place)); }),
              1)
        << testing::PrintToString(warnings);
  }
  std::string const count = std::to_string(c.dropped.size()) + (c.dropped.size() == 1 ? " frame of " : " frames of ") +
                            database + " dropped: ";
  EXPECT_EQ(std::count_if(warnings.begin(), warnings.end(), [&](std::string const& w) { return w.rfind(count, 0) == 0; }), 1)
      << testing::PrintToString(warnings);
  EXPECT_EQ(warnings.size(), c.dropped.size() + 1) << testing::PrintToString(warnings);
}

std::vector<DroppedFrameCase> const kDroppedFrameCases = {
    // A Time below zero (a clock run backwards) is outside every reading window.
    {"TimeNegative", {"UPDATE Frames SET Time = -3 WHERE Id = <frame>"}, "its Time -3.0 is not a finite, non-negative",
     {"<frame>"}},
    // NaN cannot be stored as a number; a store that writes it as text gives a text value.
    {"TimeNaNAsText", {"UPDATE Frames SET Time = 'NaN' WHERE Id = <frame>"}, "its Time 'NaN' is not a finite",
     {"<frame>"}},
    {"TimeInfinite", {"UPDATE Frames SET Time = 1e999 WHERE Id = <frame>"}, "its Time Inf is not a finite", {"<frame>"}},
    {"TimeEmptyText", {"UPDATE Frames SET Time = '' WHERE Id = <frame>"}, "its Time '' is not a finite", {"<frame>"}},
    // A QUELF frame whose precursors have no other frame: the precursors go with it.
    {"TimeNaNAsTextOnAnMsmsFrame", {"UPDATE Frames SET Time = 'NaN' WHERE Id = <msms>"},
     "its Time 'NaN' is not a finite", {"<msms>"}},
    {"MsMsTypeUnknownOnAnMs1Frame", {"UPDATE Frames SET MsMsType = 99 WHERE Id = <frame>"},
     "its MsMsType 99 is none of 0 (MS1), 2 (auto-MS/MS) and 8 (QUELF)", {"<frame>"}},
    {"MsMsTypeUnknownOnTwoFrames", {"UPDATE Frames SET MsMsType = 99 WHERE Id IN (<frame>, <msms>)"},
     "its MsMsType 99 is none of", {"<frame>", "<msms>"}},
};

INSTANTIATE_TEST_SUITE_P(Damage, DroppedFrames,
                         testing::Combine(testing::ValuesIn(kDroppedFrameCases), testing::Values(Blocks::Exact, Blocks::Padded)),
                         [](auto const& info) {
                           return std::get<0>(info.param).name +
                                  (std::get<1>(info.param) == Blocks::Padded ? "_PaddedBlocks" : "");
                         });

/// The features and MGF records of a run of the program on a store of `options`; exit 0 and no
/// ERROR line.
void runOnStore(tdfsynth::Options const& options, std::string& features, std::string& mgf) {
  TempDir dir;
  auto const generated = tdfsynth::generate(options, dir.path().string() + "/run.d");
  std::string const directory = generated.dDirectory.string();
  auto r = runChild(ZVX_PROGRAM, dir, {"--ff", "4d", "--readconfig", writeConfig(dir, directory)});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_THAT(r.entryRecords("ERROR"), testing::IsEmpty());
  features = featuresContent(directory + "/run.d.features");
  mgf = mgfContent(directory + "/run.mgf");
}

/// The store that the variants below are compared with: the generator's blocks as it writes them
/// by default, with NumPeaks the pairs of each block.
tdfsynth::Options variantBase() {
  tdfsynth::Options options;
  options.seed = 7;
  options.frames = 60;
  options.features = 40;
  return options;
}

/// The features and MGF records of variantBase, made once for the tests that compare with them.
std::pair<std::string, std::string> const& baseResults() {
  static std::pair<std::string, std::string> const results = [] {
    std::pair<std::string, std::string> r;
    runOnStore(variantBase(), r.first, r.second);
    return r;
  }();
  return results;
}

// A store whose frame blocks carry one, two or three bytes after their last word (every block,
// or every third) is read as the same store without them: exit 0 and the same features and MGF
// records.
TEST(PaddedStore, GivesTheFeaturesAndMgfRecordsOfTheStoreWithoutTrailingBytes) {
  auto const& [features, mgf] = baseResults();
  ASSERT_FALSE(features.empty());
  struct Padding {
    std::uint32_t bytes;
    std::uint32_t every;
  };
  for (Padding const p : {Padding{1, 1}, Padding{2, 3}, Padding{3, 1}}) {
    SCOPED_TRACE(std::to_string(p.bytes) + " bytes on every " + std::to_string(p.every) + ". block");
    tdfsynth::Options padded = variantBase();
    pad(padded, p.bytes, p.every);
    std::string paddedFeatures, paddedMgf;
    runOnStore(padded, paddedFeatures, paddedMgf);
    EXPECT_TRUE(paddedFeatures == features);
    EXPECT_TRUE(paddedMgf == mgf);
  }
}

/// A store that the format allows but that differs from the generator's default one in how its
/// writer filled NumPeaks or laid out its frame blocks.
struct StoreVariant {
  std::string name;
  std::function<void(tdfsynth::Options&)> set;
};

void PrintTo(StoreVariant const& c, std::ostream* os) { *os << c.name; }

class LegalStoreVariant : public testing::TestWithParam<StoreVariant> {};

// The frame blocks hold the same non-zero peaks, so the run ends with exit 0 and the features and
// MGF records of the default store; a NumPeaks that does not count a block's pairs is no fault.
TEST_P(LegalStoreVariant, GivesTheFeaturesAndMgfRecordsOfTheDefaultStore) {
  auto const& [features, mgf] = baseResults();
  ASSERT_FALSE(features.empty());
  tdfsynth::Options options = variantBase();
  GetParam().set(options);
  std::string variantFeatures, variantMgf;
  runOnStore(options, variantFeatures, variantMgf);
  EXPECT_TRUE(variantFeatures == features);
  EXPECT_TRUE(variantMgf == mgf);
}

std::vector<StoreVariant> const kStoreVariants = {
    {"ZeroIntensityPairsCountedInNumPeaks", [](tdfsynth::Options& o) { o.zeroPeaks = 3; }},
    {"NumPeaksCountsOnlyNonZeroPeaks",
     [](tdfsynth::Options& o) {
       o.zeroPeaks = 3;
       o.numPeaksColumn = tdfsynth::NumPeaksColumn::NonZero;
     }},
    {"NumPeaksOffByAFew", [](tdfsynth::Options& o) { o.numPeaksColumn = tdfsynth::NumPeaksColumn::Off; }},
    {"NumPeaksNull", [](tdfsynth::Options& o) { o.numPeaksColumn = tdfsynth::NumPeaksColumn::Null; }},
    {"NumPeaksZero", [](tdfsynth::Options& o) { o.numPeaksColumn = tdfsynth::NumPeaksColumn::Zero; }},
    {"UnusedWordsBetweenScanIndexAndFirstScan", [](tdfsynth::Options& o) { o.indexGap = 5; }},
    {"AllOfThemOnPaddedBlocks",
     [](tdfsynth::Options& o) {
       o.zeroPeaks = 2;
       o.numPeaksColumn = tdfsynth::NumPeaksColumn::NonZero;
       o.indexGap = 3;
       pad(o, 3, 2);
     }},
};

INSTANTIATE_TEST_SUITE_P(Variants, LegalStoreVariant, testing::ValuesIn(kStoreVariants),
                         [](auto const& info) { return info.param.name; });

}  // namespace
}  // namespace zvx_test
