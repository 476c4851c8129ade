/*
 * Checks how store folders are opened and how rows of the Frames table become frame records. A
 * test writes a folder, opens it with a DataHolder and builds a FrameInfoCache on that holder,
 * which then reads records by frame id. Opening can fail in either constructor, and the error must
 * carry the path concerned next to its text. Several tests change the database through a second
 * connection while the holder is open, which separates records kept in memory from fresh reads.
 * Spectra stores and the frame store schemas run through the same checks, with constants expected
 * for values that a kind of store does not supply.
 */
#include "store_fixtures.hpp"

#include <tims-data-reader/corrupt_frame_data_error.hpp>
#include <tims-data-reader/data_holder.hpp>
#include <tims-data-reader/frame_info_cache.hpp>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <limits>
#include <stdexcept>

namespace {

using namespace tims_test;
using qarn::io::tims::CorruptFrameDataError;
using qarn::io::tims::DataHolder;
using qarn::io::tims::FrameInfoCache;
using qarn::io::tims::detail::FrameInfo;

// ---------------------------------------------------------------------------------------------
// Generated stores of every schema open, and every frame's record matches what was written.

struct GeneratedCase {
  const char* name;
  tdfsynth::StoreKind store;
  int schema;
  const char* polarity;
};

// GoogleTest finds this overload through the namespace of the type and prints the row's name in
// its messages instead of the bytes of the struct.
void PrintTo(const GeneratedCase& c, std::ostream* os) { *os << c.name; }

class GeneratedStore : public ::testing::TestWithParam<GeneratedCase> {};

TEST_P(GeneratedStore, OpensAndEveryFrameRecordMatchesTheTruth) {
  const GeneratedCase& c = GetParam();
  tdfsynth::Options o = smallOptions();
  o.store = c.store;
  o.schemaVersion = c.schema;
  o.polarity = c.polarity;
  if (c.store == tdfsynth::StoreKind::SpectraStore) o.msms = tdfsynth::MsMsMode::None;
  // The two times differ from each other, so that columns read in the wrong order would show.
  o.accumulationTimeMs = 80.0;
  o.rampTimeMs = 60.0;
  Generated g(o);
  const bool tdf = c.store == tdfsynth::StoreKind::FrameStore;

  DataHolder holder(g.d(), tdf);
  EXPECT_EQ(holder.getSchemaVersionMajor(), c.schema);
  EXPECT_EQ(holder.getSchemaVersionMinor(), 0);
  EXPECT_TRUE(holder.getStream().is_open());
  if (!tdf) {
    EXPECT_TRUE(holder.getGlobalMetadatumRequired<bool>("HasLineSpectra"));
    EXPECT_TRUE(holder.getGlobalMetadatumRequired<bool>("HasProfileSpectra"));
  }

  FrameInfoCache cache(holder, tdf);
  // For schema 1 and for spectra stores the statement selects the constant 0 in place of both
  // times.
  const bool timesStored = tdf && c.schema >= 2;
  for (const auto& f : g.result.truth.frames) {
    // The record is compared as a whole, so a field that is not set here must have its default
    // value in the cache's record too.
    FrameInfo expected;
    expected.timsId = f.timsId;
    expected.accumulationTime = timesStored ? 80.0 : 0.0;
    expected.rampTime = timesStored ? 60.0 : 0.0;
    // A -1 marks a value that this kind of store does not supply. For a frame with 5 peaks a frame
    // store gives numPeaks -1 and framePeaks 5, a spectra store numPeaks 5 and framePeaks -1.
    expected.numPeaks = tdf ? -1 : static_cast<std::int64_t>(f.numPeaks);
    expected.negativePolarity = std::string(c.polarity) == "-";
    expected.t1 = f.t1;
    expected.t2 = f.t2;
    expected.numScans = tdf ? static_cast<std::int64_t>(o.scans) : -1;
    expected.framePeaks = tdf ? static_cast<std::int64_t>(f.numPeaks) : -1;
    EXPECT_EQ(cache(f.id), expected) << "frame " << f.id;
  }
}

const GeneratedCase kGenerated[] = {
    {"FrameStoreSchema1", tdfsynth::StoreKind::FrameStore, 1, "+"},
    {"FrameStoreSchema2Negative", tdfsynth::StoreKind::FrameStore, 2, "-"},
    {"FrameStoreSchema3", tdfsynth::StoreKind::FrameStore, 3, "+"},
    {"SpectraStore", tdfsynth::StoreKind::SpectraStore, 3, "+"},
};
INSTANTIATE_TEST_SUITE_P(Stores, GeneratedStore, ::testing::ValuesIn(kGenerated),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Opening failures: each with its text and the path of the file concerned.

struct OpenFailure {
  const char* name;
  // Decides how the folder is opened and which file names are expected, not what prepare writes:
  // one row opens a spectra store as a frame store.
  bool isTdf;
  /// Prepares the folder below the temporary one and returns the path to open.
  std::function<fs::path(const fs::path& root)> prepare;
  /// The expected message; "<db>", "<bin>" and "<dir>" stand for the paths.
  std::string message;
  /// "db", "bin" or "dir": the path that must be attached.
  std::string attached;
  /// The message need only contain the text (SQLite's own messages).
  bool containsOnly = false;
};

void PrintTo(const OpenFailure& c, std::ostream* os) { *os << c.name; }

class OpeningFails : public ::testing::TestWithParam<OpenFailure> {};

// The search goes on behind the inserted text, so a replacement that contains the searched text
// does not loop: "aa" with "a" to "ab" becomes "aba", is searched again from position 2 and ends
// as "abab". The searched text must not be empty, as an empty one is found again at each step.
std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// Lets the row prepare a folder, fills the real paths into its message and then opens the folder.
// The placeholders are needed because the temporary path is not known before the test runs. Text
// and attached path are checked separately, as a message such as "TDF schema version 4.0 not
// supported." does not contain the path.
TEST_P(OpeningFails, WithItsTextAndTheFilePath) {
  const OpenFailure& c = GetParam();
  qarn::test_support::TempDir tmp("tims-open");
  const fs::path dir = c.prepare(tmp.path());
  const std::string db = (dir / (c.isTdf ? "analysis.tdf" : "analysis.tsf")).string();
  const std::string bin = (dir / (c.isTdf ? "analysis.tdf_bin" : "analysis.tsf_bin")).string();
  const std::string message =
      replaceAll(replaceAll(replaceAll(c.message, "<db>", db), "<bin>", bin), "<dir>", dir.string());
  const std::string expectedPath = c.attached == "db" ? db : c.attached == "bin" ? bin : dir.string();

  try {
    DataHolder holder(dir, c.isTdf);
    // The cache belongs inside the try block: the row with schema 0 expects a text that comes from
    // getFrameInfoStatement, a member of the cache and not of the holder.
    FrameInfoCache cache(holder, c.isTdf);
    ADD_FAILURE() << "opened";
  } catch (const std::runtime_error& e) {
    if (c.containsOnly) {
      EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
    } else {
      EXPECT_EQ(std::string(e.what()), message);
    }
    const std::string* path = qarn::io::tims::attachedFilePath(e);
    ASSERT_NE(path, nullptr) << e.what();
    EXPECT_EQ(*path, expectedPath);
  }
}

// Writes a store with a single frame to run.d below the root and returns its path. Many rows start
// from this valid state and break one thing, so that the expected error has one cause. The columns
// of the frame row are listed in the FrameRecords test.
fs::path validStore(const fs::path& root, bool isTdf = true, int schema = 3,
                    const std::vector<std::string>& metadata = {}) {
  makeStore(root / "run.d", isTdf, schema, {"(1, 0, '+', NULL, 100, 100, 25, 26)"}, Bytes(16, 0), metadata);
  return root / "run.d";
}

fs::path generatedWithout(const fs::path& root, const std::string& table) {
  tdfsynth::Options o = smallOptions();
  o.damage.missingTable = table;
  tdfsynth::generate(o, std::filesystem::path(root.string()) / "run.d");
  return root / "run.d";
}

const OpenFailure kOpenFailures[] = {
    {"MissingDirectory", true, [](const fs::path& r) { return r / "absent.d"; },
     "Specified analysis directory does not exist.", "dir"},
    {"PathBelowAFile", true,
     [](const fs::path& r) {
       // The parent of the path is a regular file here. Looking for run.d below it must end in the
       // same message as an absent folder, not in a filesystem exception.
       writeBytes((r / "file").string(), {1});
       return r / "file" / "run.d";
     },
     "Specified analysis directory does not exist.", "dir"},
    {"PathIsAFile", true,
     [](const fs::path& r) {
       writeBytes((r / "run.d").string(), {1});
       return r / "run.d";
     },
     "Specified path is not a directory.", "dir"},
    {"NoDatabase", true,
     [](const fs::path& r) {
       const fs::path d = validStore(r);
       fs::remove(d / "analysis.tdf");
       return d;
     },
     "<db> doesn't exist.", "db"},
    {"NoBinaryFile", true,
     [](const fs::path& r) {
       const fs::path d = validStore(r);
       fs::remove(d / "analysis.tdf_bin");
       return d;
     },
     "<bin> doesn't exist.", "bin"},
    {"SpectraStoreWithoutItsBinaryFile", false,
     [](const fs::path& r) {
       const fs::path d = validStore(r, false);
       fs::remove(d / "analysis.tsf_bin");
       return d;
     },
     "<bin> doesn't exist.", "bin"},
    {"FrameStoreAskedOfASpectraStore", true, [](const fs::path& r) { return validStore(r, false); },
     "<db> doesn't exist.", "db"},
    {"SchemaMajor4", true, [](const fs::path& r) { return validStore(r, true, 4); },
     "TDF schema version 4.0 not supported.", "db"},
    {"SpectraStoreSchemaMajor4", false, [](const fs::path& r) { return validStore(r, false, 4); },
     "TDF schema version 4.0 not supported.", "db"},
    {"SchemaMajorMissing", true,
     [](const fs::path& r) {
       const fs::path d = validStore(r);
       // The key is gone while the table remains, which must read as an empty result and not as
       // version 0.
       execSql((d / "analysis.tdf").string(), {"DELETE FROM GlobalMetadata WHERE Key = 'SchemaVersionMajor'"});
       return d;
     },
     "Query result unexpectedly empty: SELECT Value FROM GlobalMetadata WHERE Key='SchemaVersionMajor'", "db"},
    {"SchemaMinorNotANumber", true,
     [](const fs::path& r) {
       const fs::path d = validStore(r);
       // The text starts with a digit, so a lenient conversion would return 0; the whole value has
       // to be a number.
       execSql((d / "analysis.tdf").string(),
               {"UPDATE GlobalMetadata SET Value = '0x' WHERE Key = 'SchemaVersionMinor'"});
       return d;
     },
     "Query result has wrong type: SELECT Value FROM GlobalMetadata WHERE Key='SchemaVersionMinor'", "db"},
    {"FrameStoreSchema0", true, [](const fs::path& r) { return validStore(r, true, 0); },
     "Unexpected schema version in FrameInfoCache::getFrameInfoStatement()", "db"},
    {"GlobalMetadataTableMissing", true, [](const fs::path& r) { return generatedWithout(r, "GlobalMetadata"); },
     "SQLITE_ERROR[1]: no such table: GlobalMetadata", "db"},
    {"FramesTableMissing", true, [](const fs::path& r) { return generatedWithout(r, "Frames"); },
     "SQLITE_ERROR[1]: no such table: Frames", "db"},
    {"DatabaseNotSQLite", true,
     [](const fs::path& r) {
       const fs::path d = validStore(r);
       qarn::test_support::writeFile((d / "analysis.tdf").string(), std::string(4096, 'x'));
       return d;
     },
     "file is not a database", "db", true},
    {"DatabaseTruncated", true,
     [](const fs::path& r) {
       tdfsynth::generate(smallOptions(), std::filesystem::path(r.string()) / "run.d");
       const fs::path db = r / "run.d" / "analysis.tdf";
       // The first third of the file still holds the SQLite header, so it is taken for a database
       // and the error is 11 (SQLITE_CORRUPT) instead of 26 (SQLITE_NOTADB).
       fs::resize_file(db, fs::file_size(db) / 3);
       return r / "run.d";
     },
     "[11]: database disk image is malformed", "db", true},
    // Anything but a regular file is refused before it is opened: a FIFO would block the open,
    // a device would never end a read.
    {"DatabaseIsADirectory", true,
     [](const fs::path& r) {
       const fs::path d = validStore(r);
       // The name must be free before something else can be created under it; the FIFO and link
       // rows remove their file for the same reason.
       fs::remove(d / "analysis.tdf");
       fs::create_directory(d / "analysis.tdf");
       return d;
     },
     "<db> is not a regular file: it is a directory.", "db"},
    {"DatabaseIsAFifo", true,
     [](const fs::path& r) {
       const fs::path d = validStore(r);
       fs::remove(d / "analysis.tdf");
       ::mkfifo((d / "analysis.tdf").c_str(), 0600);
       return d;
     },
     "<db> is not a regular file: it is a FIFO.", "db"},
    {"BinaryFileIsAFifo", true,
     [](const fs::path& r) {
       const fs::path d = validStore(r);
       fs::remove(d / "analysis.tdf_bin");
       ::mkfifo((d / "analysis.tdf_bin").c_str(), 0600);
       return d;
     },
     "<bin> is not a regular file: it is a FIFO.", "bin"},
    {"BinaryFileLinksToADevice", false,
     [](const fs::path& r) {
       const fs::path d = validStore(r, false);
       fs::remove(d / "analysis.tsf_bin");
       // The expected message names a character device and not a link, so the check has to follow
       // the link to its target.
       fs::create_symlink("/dev/zero", d / "analysis.tsf_bin");
       return d;
     },
     "<bin> is not a regular file: it is a character device.", "bin"},
};
INSTANTIATE_TEST_SUITE_P(Cases, OpeningFails, ::testing::ValuesIn(kOpenFailures),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DataHolder, OpensTheDatabaseReadOnly) {
  qarn::test_support::TempDir tmp("tims-open");
  DataHolder holder(validStore(tmp.path()), true);
  try {
    // The test has just written this store itself, so the refusal comes from the way the holder
    // opened the database.
    holder.getDb()->execDML("CREATE TABLE Scratch (a INTEGER)");
    ADD_FAILURE() << "wrote to the store";
  } catch (const CppSQLite3Exception& e) {
    EXPECT_EQ(e.errorCode(), 8) << e.what();  // SQLITE_READONLY
  }
}

TEST(DataHolder, SQLiteErrorsKeepTheirTypeAndCode) {
  qarn::test_support::TempDir tmp("tims-open");
  const fs::path d = validStore(tmp.path());
  qarn::test_support::writeFile((d / "analysis.tdf").string(), std::string(4096, 'x'));
  try {
    // Attaching the path must not turn the error into a plain std::runtime_error, as a caller
    // could then no longer read the SQLite code. OpeningFails catches the same failure through the
    // base class.
    DataHolder holder(d, true);
    ADD_FAILURE() << "opened";
  } catch (const CppSQLite3Exception& e) {
    EXPECT_EQ(e.errorCode(), 26);  // SQLITE_NOTADB
    EXPECT_EQ(*qarn::io::tims::attachedFilePath(e), (d / "analysis.tdf").string());
  }
}

TEST(DataHolder, RequiredBooleanMetadataThroughABoundKey) {
  qarn::test_support::TempDir tmp("tims-open");
  // The entries are SQL text, so the apostrophe in It's is doubled here. Bad and Word hold values
  // that a loose reading could take for true, but they are neither 0 nor 1.
  const fs::path d = validStore(tmp.path(), false, 3,
                                {"('HasLineSpectra', '1')", "('HasProfileSpectra', '0')", "('Bad', '2')",
                                 "('Word', 'true')", "('Null', NULL)", "('It''s', '1')"});
  DataHolder holder(d, false);
  EXPECT_TRUE(holder.getGlobalMetadatumRequired<bool>("HasLineSpectra"));
  EXPECT_FALSE(holder.getGlobalMetadatumRequired<bool>("HasProfileSpectra"));
  // The key is bound as a parameter, so its apostrophe needs no escaping.
  EXPECT_TRUE(holder.getGlobalMetadatumRequired<bool>("It's"));
  // With a bound key the query text alone would not tell which entry failed, so the message adds
  // the value.
  const std::string q = "SELECT Value FROM GlobalMetadata WHERE Key=? [bound: ";
  const std::string db = holder.getDatabasePath();
  // Returns a callable, since expectThrow has to make the call itself to catch the exception. The
  // key is captured by value, because the parameter is gone once get returns.
  auto get = [&](const char* key) { return [&holder, key] { holder.getGlobalMetadatumRequired<bool>(key); }; };
  EXPECT_EQ(expectThrow<std::runtime_error>(get("Bad"), "Query result has wrong type: " + q + "'Bad']"), db);
  EXPECT_EQ(expectThrow<std::runtime_error>(get("Word"), "Query result has wrong type: " + q + "'Word']"), db);
  EXPECT_EQ(expectThrow<std::runtime_error>(get("Null"), "Query result unexpectedly NULL: " + q + "'Null']"), db);
  EXPECT_EQ(expectThrow<std::runtime_error>(get("HasLineSpectraPeakWidth"),
                                            "Query result unexpectedly empty: " + q + "'HasLineSpectraPeakWidth']"),
            db);
}

// ---------------------------------------------------------------------------------------------
// Frame records: NULLs, polarity texts and schemas; the cache.

struct RecordCase {
  const char* name;
  bool isTdf;
  int schema;
};

void PrintTo(const RecordCase& c, std::ostream* os) { *os << c.name; }

class FrameRecords : public ::testing::TestWithParam<RecordCase> {};

// Spreads the special values over separate rows: frame 1 has NULL in all columns but Id and
// Polarity, frame 3 a NULL polarity, frame 4 an unknown text and frame 5 a minus sign after a
// blank. The same rows go into each kind of store.
TEST_P(FrameRecords, NullsAndPolaritiesReadAsDocumented) {
  const RecordCase& c = GetParam();
  qarn::test_support::TempDir tmp("tims-records");
  // (Id, TimsId, Polarity, NumPeaks, AccumulationTime, RampTime, T1, T2)
  makeStore(tmp.path() / "run.d", c.isTdf, c.schema,
            {"(1, NULL, '+', NULL, NULL, NULL, NULL, NULL)", "(2, 64, '-', 5, 50, 25, 24.5, 26.25)",
             "(3, 0, NULL, 0, 100, 100, 1, 2)", "(4, 8, 'x', 7, 100, 100, 1, 2)", "(5, 16, ' -', 7, 100, 100, 1, 2)"});
  DataHolder holder(tmp.path() / "run.d", c.isTdf);
  FrameInfoCache cache(holder, c.isTdf);

  const bool times = c.isTdf && c.schema >= 2;
  const FrameInfo& nulls = cache(1);
  EXPECT_EQ(nulls.timsId, -1) << "a NULL TimsId is no block in every schema";
  EXPECT_EQ(nulls.numPeaks, -1);
  EXPECT_EQ(nulls.accumulationTime, 0.0);
  // NULL temperatures read as 0.0, so a record does not tell a missing temperature from a stored
  // 0.
  EXPECT_EQ(nulls.t1, 0.0);
  EXPECT_EQ(nulls.t2, 0.0);
  EXPECT_FALSE(nulls.negativePolarity);

  const FrameInfo& full = cache(2);
  EXPECT_EQ(full.timsId, 64);
  // The row holds 5 in all cases, but the column counts just for spectra stores; frame stores
  // report -1.
  EXPECT_EQ(full.numPeaks, c.isTdf ? -1 : 5);
  EXPECT_EQ(full.accumulationTime, times ? 50.0 : 0.0);
  EXPECT_EQ(full.rampTime, times ? 25.0 : 0.0);
  EXPECT_EQ(full.t1, 24.5);
  EXPECT_EQ(full.t2, 26.25);
  EXPECT_TRUE(full.negativePolarity);

  // 0 is a real TimsId and must stay distinct from NULL, which frame 1 reads as -1.
  EXPECT_EQ(cache(3).timsId, 0);
  EXPECT_FALSE(cache(3).negativePolarity) << "NULL polarity";
  EXPECT_FALSE(cache(4).negativePolarity) << "only \"-\" is negative";
  EXPECT_FALSE(cache(5).negativePolarity) << "only \"-\" exactly is negative";
}

const RecordCase kRecordCases[] = {
    {"FrameStoreSchema1", true, 1},
    {"FrameStoreSchema2", true, 2},
    {"FrameStoreSchema3", true, 3},
    {"SpectraStore", false, 3},
};
INSTANTIATE_TEST_SUITE_P(Schemas, FrameRecords, ::testing::ValuesIn(kRecordCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FrameInfoCache, ReadsEachFrameOnceAndKeepsItsRecordInPlace) {
  qarn::test_support::TempDir tmp("tims-records");
  const fs::path d = tmp.path() / "run.d";
  makeStore(d, true, 3, {"(1, 0, '+', NULL, 100, 100, 1, 2)", "(2, 8, '+', NULL, 100, 100, 3, 4)"});
  DataHolder holder(d, true);
  FrameInfoCache cache(holder, true);
  const FrameInfo* first = &cache(1);
  EXPECT_EQ(first->t1, 1.0);

  // Another connection changes both rows: frame 1 is served from memory, frame 2 is read now.
  execSql((d / "analysis.tdf").string(), {"UPDATE Frames SET T1 = 99"});
  for (std::int64_t id = 100; id < 400; ++id) {  // rehashes the map; records stay in place
    try {
      cache(id);
    } catch (const CorruptFrameDataError&) {
    }
  }
  EXPECT_EQ(&cache(1), first);
  EXPECT_EQ(cache(1).t1, 1.0);
  // Frame 2 was not asked for before the update, so its first read finds 99 and not the original
  // 3.
  EXPECT_EQ(cache(2).t1, 99.0);
  // This call goes past the stored record: frame 1 still gives 1 through the cache and 99 here.
  EXPECT_EQ(cache.getFrameInfo_makeStruct(1).t1, 99.0) << "a fresh record comes from the database";
}

TEST(FrameInfoCache, UnknownFrameFailsAndCachesNothing) {
  qarn::test_support::TempDir tmp("tims-records");
  const fs::path d = tmp.path() / "run.d";
  makeStore(d, true, 3, {"(1, 0, '+', NULL, 100, 100, 1, 2)"});
  DataHolder holder(d, true);
  FrameInfoCache cache(holder, true);
  // The largest 64-bit id shows that the number reaches the message whole, without being cut to 32
  // bits.
  const std::int64_t big = std::numeric_limits<std::int64_t>::max();
  EXPECT_EQ(expectThrow<CorruptFrameDataError>([&] { cache(big); },
                                               "CorruptFrameDataError for FrameId=9223372036854775807: Frame doesn't exist"),
            holder.getDatabasePath());
  expectThrow<CorruptFrameDataError>([&] { cache(7); }, "CorruptFrameDataError for FrameId=7: Frame doesn't exist");
  // Frame 7 failed just before. If that failure had been kept, the row added here would stay
  // invisible.
  execSql((d / "analysis.tdf").string(), {"INSERT INTO Frames (Id, TimsId, Polarity) VALUES (7, 24, '-')"});
  EXPECT_EQ(cache(7).timsId, 24);
  EXPECT_TRUE(cache(7).negativePolarity);
}

TEST(FrameInfoCache, StatementPerStoreAndSchema) {
  using S = FrameInfoCache;
  // Columns that are not read from the store are replaced by constants, so the statements spelled
  // out in this test return the same seven values in the same order.
  EXPECT_EQ(S::getFrameInfoStatement(true, 1),
            "SELECT COALESCE(TimsId, -1), 0, 0, -1, Polarity, T1, T2 FROM Frames WHERE Id = ?");
  EXPECT_EQ(S::getFrameInfoStatement(true, 2), S::getFrameInfoStatement(true, 3));
  // The schema number has no effect for spectra stores: 7 is accepted here, while frame stores
  // refuse 4 below.
  EXPECT_EQ(S::getFrameInfoStatement(false, 7),
            "SELECT COALESCE(TimsId, -1), 0, 0, COALESCE(NumPeaks, -1), Polarity, T1, T2 FROM Frames WHERE Id = ?");
  for (int schema : {0, 4, -1}) {
    expectThrow<std::runtime_error>([&] { S::getFrameInfoStatement(true, schema); },
                                    "Unexpected schema version in FrameInfoCache::getFrameInfoStatement()");
  }
}

}  // namespace
