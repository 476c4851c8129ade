// Stores made to hurt the reader: a table that is a view over an endless query, blocks that claim
// far more content than their frame holds, rows whose values would silently lose or distort a
// frame. Each ends in an error naming the file and the frame, quickly and without the memory the
// damage asks for; valid frames read as before.

#include "store_fixtures.hpp"

#include <tims-data-reader/block_io.hpp>
#include <tims-data-reader/corrupt_frame_data_error.hpp>
#include <tims-data-reader/data_holder.hpp>
#include <tims-data-reader/frame_info_cache.hpp>
#include <tims-data-reader/read_frame.hpp>
#include <tims-data-reader/tdf_frame_reader.hpp>
#include <tims-data-reader/tdf_reader.hpp>

#include <qarn/io/calibration/corrupt_data_error.hpp>

#include <datastructures/data_frame.hpp>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace tims_test;
using qarn::algorithm::DataFrame;
using qarn::io::tims::CorruptFrameDataError;
using qarn::io::tims::DataHolder;
using qarn::io::tims::FrameInfoCache;
using qarn::io::tims::NormalizationType;
using qarn::io::tims::ScanStaging;
using qarn::io::tims::TdfFrameReader;
using qarn::io::tims::TdfReader;
using qarn::io::tims::attachedFilePath;
using qarn::io::tims::attachedFrameId;

/// What an error must carry: its message (or its beginning), the file and the frame (-1: none).
struct Expected {
  std::string message;
  std::string file;
  // An error without an attached frame id is compared as -1, so leaving this at its default
  // demands that no id is attached, even when the message text names a frame.
  std::int64_t frame = -1;
  bool prefixOnly = false;
};

/// Runs `f`, which must throw a std::exception carrying what `expected` names.
void expectError(const std::function<void()>& f, const Expected& expected) {
  try {
    f();
    // Reached only when `f` returns normally. Something thrown that is not a std::exception passes
    // this helper by and fails the test in GoogleTest itself.
    ADD_FAILURE() << "no exception; expected: " << expected.message;
  } catch (const std::exception& e) {
    const std::string what = e.what();
    if (expected.prefixOnly) {
      // substr cuts at the end of `what`, so a message shorter than the expected beginning
      // compares unequal instead of throwing.
      EXPECT_EQ(what.substr(0, expected.message.size()), expected.message) << what;
    } else {
      EXPECT_EQ(what, expected.message);
    }
    const std::string* file = attachedFilePath(e);
    EXPECT_EQ(file ? *file : std::string("<none>"), expected.file) << what;
    const std::int64_t* frame = attachedFrameId(e);
    EXPECT_EQ(frame ? *frame : -1, expected.frame) << what;
  }
}

// Schema 3 is the default; the tests of frame times ask for 2 and 1, because the schema decides
// which times a Frames row has and which of them is used.
tdfsynth::Options frameStore(int compression, int schema = 3) {
  tdfsynth::Options o = smallOptions();
  o.compressionType = compression;
  o.schemaVersion = schema;
  return o;
}

// The beginning shared by frame-level messages: framePrefix(3) gives "CorruptFrameDataError for
// FrameId=3: ". Errors of a single scan begin with CorruptScanDataError and name the scan too, so
// tests of those spell the text out.
std::string framePrefix(std::int64_t frame) { return "CorruptFrameDataError for FrameId=" + std::to_string(frame) + ": "; }

// ---------------------------------------------------------------------------------------------
// Views

TEST(HostileStore, AFramesViewOverAnEndlessQueryIsRefusedAtOpening) {
  Generated g(frameStore(2));
  // The real rows move to FrameRows and the view takes over the name that the reader asks for. The
  // recursion has no end condition and `n.k > 0` holds for each k, so a query that wants all rows
  // of Frames would never finish. The refusal therefore has to come before rows are fetched.
  execSql(g.database(), {"ALTER TABLE Frames RENAME TO FrameRows",
                         "CREATE VIEW Frames AS WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n) "
                         "SELECT f.* FROM FrameRows f, n WHERE n.k > 0"});
  // The constructor alone must throw. No frame is being read at that point, so the expected frame
  // stays -1 and only the database path is attached.
  expectError([&] { TdfReader r(g.d()); },
              {"SQLITE_AUTH[23]: Frames is a view; only tables are read from this database", g.database()});
}

TEST(HostileStore, AViewNoReaderUsesDoesNotStopTheStore) {
  Generated g(frameStore(2));
  // The same endless query under a name that is not asked for. Opening and reading must both work,
  // which shows that a view is refused when it is read and not for merely being in the schema.
  execSql(g.database(), {"CREATE VIEW Endless AS WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n) "
                         "SELECT k FROM n"});
  TdfReader r(g.d());
  DataFrame<int, int> f;
  ScanStaging staging;
  // The scan range is half-open: 0 to `scans` covers the whole frame, and the last scan read is
  // scans - 1.
  qarn::io::tims::readFrame(r, 2, 0, g.options.scans, NormalizationType::Raw, f, staging);
  EXPECT_EQ(f.numScans(), g.options.scans);
}

// ---------------------------------------------------------------------------------------------
// Frame records

TEST(HostileStore, ATimsIdThatIsNoIntegerIsRefusedLikeNoOffset) {
  qarn::test_support::TempDir tmp("tims-hostile");
  const fs::path d = tmp.path() / "run.d";
  // (Id, TimsId, Polarity, NumPeaks, AccumulationTime, RampTime, T1, T2)
  makeStore(d, true, 3,
            {"(1, 'x', '+', 5, 100, 100, 1, 2)", "(2, 16.5, '+', 5, 100, 100, 1, 2)", "(3, x'00', '+', 5, 100, 100, 1, 2)",
             "(4, NULL, '+', 5, 100, 100, 1, 2)", "(5, '24', '+', 5, 100, 100, 1, 2)"});
  DataHolder holder(d, true);
  // Holder and cache are built outside expectError, so the three bad rows must not stop them. A
  // bad TimsId is reported when its own frame is asked for, and frames 4 and 5 of the same store
  // stay readable.
  FrameInfoCache cache(holder, true);
  const std::string db = holder.getDatabasePath();
  // SQLite's INTEGER affinity converts a value only when nothing is lost. 'x' stays text, 16.5
  // stays real and x'00' stays a blob, so the type in the message is the type that is really
  // stored.
  expectError([&] { cache(1); }, {framePrefix(1) + "TimsId of the Frames row is not an integer (text).", db, 1});
  expectError([&] { cache(2); }, {framePrefix(2) + "TimsId of the Frames row is not an integer (real).", db, 2});
  expectError([&] { cache(3); }, {framePrefix(3) + "TimsId of the Frames row is not an integer (blob).", db, 3});
  // -1 marks the missing block because 0 is an ordinary offset: the rows of the next test store
  // TimsId 0 and get 0 back.
  EXPECT_EQ(cache(4).timsId, -1) << "NULL: a frame without block";
  EXPECT_EQ(cache(5).timsId, 24) << "an INTEGER column stores the text '24' as a number";
}

TEST(HostileStore, FrameRecordsCarryNumScansAndNumPeaksWhereStored) {
  qarn::test_support::TempDir tmp("tims-hostile");
  const fs::path d = tmp.path() / "run.d";
  makeStore(d, true, 3, {"(1, 0, '+', 70, 100, 100, 1, 2)", "(2, 0, '+', NULL, 100, 100, 1, 2)"});
  // The row tuples of makeStore have no NumScans, so it is set afterwards. 'many' cannot be
  // converted to a number and stays text in the column.
  execSql((d / "analysis.tdf").string(), {"UPDATE Frames SET NumScans = 12 WHERE Id = 1",
                                         "UPDATE Frames SET NumScans = 'many' WHERE Id = 2"});
  {
    // The inner scope ends this holder and cache before the columns are dropped. The checks after
    // it thus come from a fresh opening and not from records loaded while the columns still
    // existed.
    DataHolder holder(d, true);
    FrameInfoCache cache(holder, true);
    EXPECT_EQ(cache(1).numScans, 12);
    EXPECT_EQ(cache(1).framePeaks, 70);
    // Text in NumScans gives -1, unknown, whereas text in TimsId is an error: without an offset
    // the block cannot be found, but without a count it can still be read.
    EXPECT_EQ(cache(2).numScans, -1) << "not an integer: unknown";
    EXPECT_EQ(cache(2).framePeaks, -1);
  }
  // A store whose Frames table has neither column.
  execSql((d / "analysis.tdf").string(), {"ALTER TABLE Frames DROP COLUMN NumScans", "ALTER TABLE Frames DROP COLUMN NumPeaks"});
  DataHolder holder(d, true);
  FrameInfoCache cache(holder, true);
  // A missing column ends in the same -1 as a NULL, so later code has one case for "unknown". The
  // offset must still come out right with both columns gone.
  EXPECT_EQ(cache(1).numScans, -1);
  EXPECT_EQ(cache(1).framePeaks, -1);
  EXPECT_EQ(cache(1).timsId, 0);
}

// ---------------------------------------------------------------------------------------------
// Blocks against their Frames rows

TEST(HostileStore, AZstdFrameClaimingMoreThanItsDataCanHoldIsRefusedBeforeDecompressing) {
  BlockFile file;
  // The size field counts the 8 header bytes as well as the 16 bytes of payload. The zstd frame
  // declares 2^30 = 1073741824 bytes of content, far above what its payload could expand to.
  const std::int64_t bomb = file.add(block(8 + 16, 2, forgedZstdFrame(1u << 30)));
  file.write();
  std::ifstream in(file.path, std::ios::binary);
  // The stream cannot tell its own name, so the reader is given the path for its messages. Used
  // directly like this, its errors carry the file but no attached frame id; tests that go through
  // readFrame expect the id as well.
  TdfFrameReader reader(file.path);
  // 16 bytes of zstd data can never hold more than 16 * 32768 bytes, whatever the row says.
  expectError([&] { reader.fill(in, 2, bomb, 2); },
              {framePrefix(2) + "Error decompressing frame data: recorded content size of 1073741824 bytes above the "
                                "524288 bytes that 16 bytes of zstd data can hold.",
               file.path});
}

// The content is floor(S / 4) words: up to three bytes after the last word are ignored, so a
// block of the exact size plus 1, 2 or 3 bytes gives the same scans; four bytes more are one word
// more, which belongs to the last scan.
TEST(HostileStore, ABlockWithUpToThreeTrailingBytesIsReadLikeTheExactOne) {
  // Word 0 is the word where scan 0 starts, and word 1 is the number of words scan 0 has. Scan 0
  // is therefore words 2 and 3, and scan 1 starts at 2 + 2 = 4 and runs to the end of the content,
  // word 8.
  const std::vector<std::uint32_t> words = {2, 2, 1, 7, 3, 5, 2, 9};
  BlockFile file;
  std::vector<std::int64_t> offsets;
  for (std::size_t extra = 0; extra <= 4; ++extra) {
    Bytes content = planes(words);
    // The content is stored as byte planes, all low bytes first, so the word count also sets the
    // distance between planes. With 33 to 35 bytes the count must still be 8; any other value
    // would mix bytes of different words.
    for (std::size_t k = 0; k < extra; ++k) content.push_back(static_cast<std::uint8_t>(0xA0 + k));
    offsets.push_back(file.add(type2Block(2, content)));
  }
  file.write();
  std::ifstream in(file.path, std::ios::binary);
  TdfFrameReader reader(file.path);
  std::vector<std::uint8_t> reference;
  for (std::size_t extra = 0; extra <= 3; ++extra) {
    SCOPED_TRACE(extra);
    reader.fill(in, 1, offsets[extra], 2);
    std::uint32_t begin = 0;
    std::uint32_t end = 0;
    const auto& data = reader.get(1, begin, end);
    EXPECT_EQ(begin, 4u);
    EXPECT_EQ(end, 8u);
    const std::size_t n = data.size() / 4;
    ASSERT_EQ(n, words.size());
    std::vector<std::uint8_t> decoded;
    // Comparing one plane is enough to see a shift here, since all the words are below 256 and
    // differ only in their low byte.
    for (std::size_t i = 0; i < n; ++i) decoded.push_back(data[i]);  // the low byte of each word
    if (extra == 0) reference = decoded;
    EXPECT_EQ(decoded, reference);
  }
  // 36 bytes make 9 words, so the planes are now 9 bytes apart and the extra bytes become the high
  // bytes of words 5 to 8. Words 0 and 1 still read 2 and 2, which keeps the start of scan 1 at 4;
  // only its end moves.
  reader.fill(in, 5, offsets[4], 2);
  std::uint32_t begin = 0;
  std::uint32_t end = 0;
  reader.get(1, begin, end);
  EXPECT_EQ(begin, 4u);
  EXPECT_EQ(end, 9u) << "a ninth word";
}

// NumPeaks is a hint: whether a writer counts the pairs of intensity 0, counts only the others,
// leaves the count approximate or stores none, the frame reads the same.
TEST(HostileStore, AFramesNumPeaksDoesNotChangeHowItsBlockIsRead) {
  Generated g(frameStore(2));
  // Each call opens a new reader, so a changed Frames row is seen and nothing is left over from an
  // earlier read. The peaks are copied out as pairs because `f` ends with the call.
  const auto frameOf = [&](std::uint32_t id) {
    TdfReader r(g.d());
    DataFrame<int, int> f;
    ScanStaging staging;
    qarn::io::tims::readFrame(r, id, 0, g.options.scans, NormalizationType::Raw, f, staging);
    std::vector<std::vector<std::pair<int, int>>> scans;
    for (std::size_t s = 0; s < f.numScans(); ++s) {
      const auto [x, y] = f.getScan(s);
      scans.emplace_back();
      for (std::size_t i = 0; i < x.size(); ++i) scans.back().emplace_back(x[i], y[i]);
    }
    return scans;
  };
  const std::uint64_t stored = g.result.truth.frames.at(2).numPeaks;
  // Guards the unsigned subtraction below: with 2 stored peaks, stored - 3 would wrap to a huge
  // number instead of being a count that is slightly too low.
  ASSERT_GT(stored, 3u);
  const auto exact = frameOf(3);
  // The values are pasted into the SQL as they stand, which is why 'many' brings its own quotes
  // and NULL has none. 1099511627776 is 2^40, so a count that does not fit 32 bits is covered too.
  for (const std::string& value : {std::to_string(stored - 3), std::to_string(stored + 3), std::string("NULL"),
                                  std::string("0"), std::string("1099511627776"), std::string("-5"),
                                  std::string("'many'")}) {
    SCOPED_TRACE(value);
    execSql(g.database(), {"UPDATE Frames SET NumPeaks = " + value + " WHERE Id = 3"});
    EXPECT_EQ(frameOf(3), exact);
  }
}

TEST(HostileStore, ABlockWhoseScanCountDiffersFromNumScansIsRefused) {
  BlockFile file;
  const std::int64_t offset = file.add(type2Block(2, planes({2, 2, 1, 7})));
  file.write();
  std::ifstream in(file.path, std::ios::binary);
  TdfFrameReader reader(file.path);
  expectError([&] { reader.fill(in, 4, offset, 3); },
              {framePrefix(4) + "The block holds 2 scans, the Frames row's NumScans is 3.", file.path});
  expectError([&] { reader.fill(in, 4, offset, 1); },
              {framePrefix(4) + "The block holds 2 scans, the Frames row's NumScans is 1.", file.path});
  // The same reader must work after two refusals: a failed fill may not leave it in a state that
  // spoils the next one.
  reader.fill(in, 4, offset, 2);
  EXPECT_EQ(reader.numScans(), 2u);
}

TEST(HostileStore, GeneratedBombAndScanCountsThroughTheReaderNameFileAndFrame) {
  for (int compression : {1, 2}) {
    SCOPED_TRACE("compression " + std::to_string(compression));
    tdfsynth::Options o = frameStore(compression);
    if (compression == 2) o.damage.zstdBomb = true;
    Generated g(o);
    const std::uint32_t damaged = compression == 2 ? g.result.truth.damage.at(0).frame : 4;
    // One count too low and one too high. The reads below ask for just as many scans as the
    // changed row claims, so the mismatch with the block is what gets reported and not a scan
    // number out of range.
    execSql(g.database(), {"UPDATE Frames SET NumScans = NumScans - 1 WHERE Id = 2",
                           "UPDATE Frames SET NumScans = NumScans + 1 WHERE Id = 3"});
    TdfReader r(g.d());
    DataFrame<int, int> f;
    ScanStaging staging;
    const auto read = [&](std::uint32_t id, std::uint32_t scans) {
      // `id` and `scans` are captured by value because they are parameters of the outer lambda and
      // are gone when the returned closure runs. The reader, frame and staging are shared by all
      // these reads.
      return [&r, &f, &staging, id, scans] { qarn::io::tims::readFrame(r, id, 0, scans, NormalizationType::Raw, f, staging); };
    };
    const std::string scans = std::to_string(o.scans);
    expectError(read(2, o.scans - 1), {framePrefix(2) + "The block holds " + scans + " scans, the Frames row's NumScans is " +
                                           std::to_string(o.scans - 1) + ".",
                                       g.binary(), 2});
    expectError(read(3, o.scans + 1), {framePrefix(3) + "The block holds " + scans + " scans, the Frames row's NumScans is " +
                                           std::to_string(o.scans + 1) + ".",
                                       g.binary(), 3});
    if (compression == 2) {
      // zstd's own bomb lies within its ratio bound and the 2^30 cap; its zeros cannot start a
      // scan, which is seen before memory is spent on them, whatever the row's NumPeaks says.
      for (const char* numPeaks : {"NumPeaks", "268435456", "(268435456 - NumScans) / 2", "NULL"}) {
        // "NumPeaks" sets the column to itself and so has to come first, while the generated count
        // is still there. 268435456 is 2^30 / 4, the words in 2^30 bytes, and the third expression
        // is the number of pairs left after the index words, a count that would look consistent.
        SCOPED_TRACE(numPeaks);
        execSql(g.database(), {std::string("UPDATE Frames SET NumPeaks = ") + numPeaks + " WHERE Id = " +
                               std::to_string(damaged)});
        TdfReader withCount(g.d());
        expectError([&] { qarn::io::tims::readFrame(withCount, damaged, 0, o.scans, NormalizationType::Raw, f, staging); },
                    {framePrefix(damaged) + "Scan index: the first scan starts at word 0, inside the " + scans +
                         " index words.",
                     g.binary(), damaged});
      }
    }
    // Frame 1 was not altered. Reading it with the reader, frame and staging that the failed reads
    // used shows that errors leave them usable.
    read(1, o.scans)();
    EXPECT_EQ(f.numScans(), o.scans);
  }
}

TEST(HostileStore, DecoderAndScanRangeErrorsNameTheBinaryFileAndTheFrame) {
  qarn::test_support::TempDir tmp("tims-hostile");
  const fs::path d = tmp.path() / "run.d";
  Bytes bin = type2Block(1, planes({1, 1, 5, 1}));  // one scan of three words: an odd count
  makeStore(d, true, 3, {"(1, 0, '+', 1, 100, 100, 1, 2)"}, bin,
            {"('TimsCompressionType', '2')", "('PeakListIndexScaleFactor', '1')", "('DigitizerNumSamples', '1000')"});
  // The calibration tables exist but have no rows. Opening must still succeed, so that the errors
  // below come from the frame and its scans.
  execSql((d / "analysis.tdf").string(),
          {"CREATE TABLE MzCalibration (Id INTEGER, ModelType INTEGER, DigitizerTimebase REAL, DigitizerDelay REAL, T1 "
           "REAL, T2 REAL, dC1 REAL, dC2 REAL, C0 REAL, C1 REAL)",
           "CREATE TABLE TimsCalibration (Id INTEGER, ModelType INTEGER, C0 REAL)"});
  TdfReader r(d);
  const std::string binary = (d / "analysis.tdf_bin").string();
  DataFrame<int, int> f;
  ScanStaging staging;
  expectError([&] { qarn::io::tims::readFrame(r, 1, 0, 1, NormalizationType::Raw, f, staging); },
              {"CorruptScanDataError for FrameId=1, Scan=0: number of decompressed entries not an even number.", binary, 1});
  // The frame has only scan 0. This message has no frame prefix of its own, so the attached path
  // and id are the only way to tell where it happened.
  expectError([&] { qarn::io::tims::readFrame(r, 1, 1, 2, NormalizationType::Raw, f, staging); },
              {"Scan number [1] out of range.", binary, 1});
  // Without a Frames row there is no block to point to, so the error names the database and not
  // the binary file.
  expectError([&] { qarn::io::tims::readFrame(r, 7, 0, 1, NormalizationType::Raw, f, staging); },
              {framePrefix(7) + "Frame doesn't exist", (d / "analysis.tdf").string(), 7});
}

// ---------------------------------------------------------------------------------------------
// Frame times and bin counts

TEST(HostileStore, AccumulationAndRampTimesThatWouldEmptyOrSaturateAFrameAreRefused) {
  // Schema, column and type belong together, as they decide which time is used. With schema 3,
  // AccuTime100ms depends on AccumulationTime and accepts a RampTime of 0; with schema 2, Default
  // depends on RampTime.
  const struct {
    int schema;
    const char* column;
    const char* value;
    NormalizationType type;
    std::string shown;  // the value as the message shows it; empty: accepted
  } cases[] = {
      {3, "AccumulationTime", "0", NormalizationType::AccuTime100ms, "0"},
      {3, "AccumulationTime", "-100", NormalizationType::Default, "-100"},
      {3, "AccumulationTime", "1e-300", NormalizationType::AccuTime100ms, "1e-300"},
      {3, "AccumulationTime", "1e999", NormalizationType::AccuTime100ms, "inf"},
      {3, "AccumulationTime", "'slow'", NormalizationType::AccuTime100ms, "0"},
      {3, "AccumulationTime", "1e300", NormalizationType::DutyCycle, "1e+300"},
      {2, "RampTime", "0", NormalizationType::Default, "0"},
      {2, "RampTime", "-5", NormalizationType::DutyCycleRounded, "-5"},
      // Times in range, and the raw type, which uses none.
      {3, "AccumulationTime", "0.001", NormalizationType::AccuTime100ms, ""},
      {3, "AccumulationTime", "0", NormalizationType::Raw, ""},
      {3, "RampTime", "0", NormalizationType::AccuTime100ms, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.column) + " = " + c.value + ", schema " + std::to_string(c.schema));
    Generated g(frameStore(2, c.schema));
    // The value is SQL text: 1e999 is too large for a double and becomes infinity, while 'slow'
    // stays text and counts as 0 when read as a number. The messages show "inf" and "0"
    // accordingly.
    execSql(g.database(), {std::string("UPDATE Frames SET ") + c.column + " = " + c.value + " WHERE Id = 3"});
    TdfReader r(g.d());
    DataFrame<int, int> f;
    ScanStaging staging;
    const auto read = [&] { qarn::io::tims::readFrame(r, 3, 0, g.options.scans, c.type, f, staging); };
    if (c.shown.empty()) {
      read();
      EXPECT_EQ(f.numScans(), g.options.scans);
      continue;
    }
    // The limits in the message are inclusive at the lower end: 0.001 is accepted above. The time
    // comes from the Frames row, hence the database path.
    expectError(read, {framePrefix(3) + c.column + " " + c.shown +
                           " ms of the Frames row is not usable for intensity normalisation (0.001 to 1e+07 ms).",
                       g.database(), 3});
  }
  // Schema 1 stores no times: the factors are 1.
  Generated g(frameStore(2, 1));
  TdfReader r(g.d());
  EXPECT_EQ(r.normalizationFactor(3, NormalizationType::AccuTime100ms), 1.0);
  EXPECT_EQ(r.normalizationFactor(3, NormalizationType::DutyCycle), 1.0);
}

TEST(HostileStore, BinCountsBeyondTheIntRangeAreRefusedWithTheDatabasePath) {
  Generated g(frameStore(2));
  // The same time range over the larger numbers of samples, so that the accepted count maps the
  // indices to the same m/z range.
  execSql(g.database(), {"UPDATE MzCalibration SET DigitizerTimebase = DigitizerTimebase * (SELECT CAST(Value AS REAL) "
                         "FROM GlobalMetadata WHERE Key = 'DigitizerNumSamples') / 2147483647.0"});
  // 2147483647 is the largest int and 2147483648 is one more. In the last case both factors fit an
  // int, but 2 x 1500000000 = 3000000000 does not, so the limit has to be applied to the product.
  for (const auto& [scale, samples, accepted] :
       {std::tuple{"1", "2147483647", true}, {"1", "2147483648", false}, {"2", "1500000000", false}}) {
    execSql(g.database(), {std::string("UPDATE GlobalMetadata SET Value = '") + scale + "' WHERE Key = 'PeakListIndexScaleFactor'",
                           std::string("UPDATE GlobalMetadata SET Value = '") + samples + "' WHERE Key = 'DigitizerNumSamples'"});
    if (accepted) {
      EXPECT_EQ(TdfReader(g.d()).getNumBins(), 2'147'483'647u);
      continue;
    }
    // Multiplied in 64 bits, since 3000000000 would overflow an int and spoil the expected text.
    const std::int64_t product = std::stoll(scale) * std::stoll(samples);
    expectError([&] { TdfReader r(g.d()); },
                {"PeakListIndexScaleFactor x DigitizerNumSamples = " + std::to_string(product) +
                     " index bins: more than 2147483647 are not supported.",
                 g.database()});
  }
}

// ---------------------------------------------------------------------------------------------
// Buffers

TEST(HostileStore, LargeBuffersAreGivenBackWhenTheNextBlockNeedsFarLess) {
  using qarn::io::tims::binary::fitCapacity;
  using qarn::io::tims::binary::kKeptBufferBytes;
  Bytes buffer;
  // The exact comparisons below need reserve to allocate just what is asked for; the C++ standard
  // itself promises only at least that much.
  buffer.reserve(kKeptBufferBytes);
  fitCapacity(buffer, 10);
  EXPECT_EQ(buffer.capacity(), kKeptBufferBytes) << "buffers up to the kept size stay";
  buffer.reserve(8 * kKeptBufferBytes);
  fitCapacity(buffer, 2 * kKeptBufferBytes);
  EXPECT_EQ(buffer.capacity(), 8 * kKeptBufferBytes) << "a block of a quarter keeps it";
  // One byte under a quarter of the capacity: 8K / 4 = 2K, and 2K - 1 is less, so the buffer is
  // replaced by one of exactly the needed size, which is still above the kept size K. The request
  // for 100 bytes further down ends at K, the lower limit of shrinking.
  fitCapacity(buffer, 2 * kKeptBufferBytes - 1);
  EXPECT_EQ(buffer.capacity(), 2 * kKeptBufferBytes - 1);
  buffer.reserve(8 * kKeptBufferBytes);
  fitCapacity(buffer, 100);
  EXPECT_EQ(buffer.capacity(), kKeptBufferBytes);

  // The frame reader's buffer after a large frame: given back by the next small one.
  Bytes raw(40u << 20);
  for (std::size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 13);
  BlockFile file;
  const std::vector<std::uint32_t> small = {1, 1, 5};
  const Bytes large = zstdFrame(raw);
  const std::int64_t first = file.add(block(8 + static_cast<std::uint32_t>(large.size()), 0, large));
  const std::int64_t second = file.add(type2Block(1, planes(small)));
  file.write();
  std::ifstream in(file.path, std::ios::binary);
  TdfFrameReader reader(file.path);
  // No NumScans is passed, so there is no row to compare the block with. It holds 0 scans and none
  // is read; its content is there to make the buffer grow to 40 MiB.
  reader.fill(in, 1, first);
  std::uint32_t b = 0;
  std::uint32_t e = 0;
  reader.fill(in, 2, second);
  // The small block has three words, 12 bytes of content. Only the upper limit is checked, as the
  // exact capacity is the reader's own choice.
  EXPECT_LE(reader.get(0, b, e).capacity(), kKeptBufferBytes);
}

}  // namespace
