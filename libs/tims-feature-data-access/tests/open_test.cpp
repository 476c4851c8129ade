/*
 * Checks how a feature file is opened and which analysis the writer then works on. The tests write
 * through a TimsFeatureWriter obtained from the fixture's `open`, then read the tables back
 * through an Inspector, which is a connection of its own and so sees committed rows only. Expected
 * errors are compared as text that starts with the kind of error, such as "runtime:" or "sqlite:".
 * The ids handed to the writer (40, 70, 7) are the producer's; the mapping tables hold row ids (1,
 * 2), so a correct mapping row shows that an id was resolved.
 */
#include "feature_file_fixture.hpp"

#include <boost/filesystem/operations.hpp>

#include <fstream>

namespace feature_file_test {
namespace {

using qarn::test_support::readFile;
using qarn::test_support::writeFile;

TEST_F(FeatureFileTest, ReopeningSelectsTheAnalysisByIdentifierAndLoadsItsIds) {
  {
    TimsFeatureWriter first = open("/data/run.d");
    first.insertTimsClusters(clusters({cluster(40, 500.0), cluster(41, 500.5)}), false);
    first.insertFeature(features({feature(70, 500.0, 2, {{41, 1.0, true}})}));
    first.insertPrecursorInformation({precursor(7), precursor(8)});
    first.close();
  }
  {
    // The same identifier: no new Analysis row, and the ids of the first writer resolve.
    TimsFeatureWriter second = open("/data/run.d");
    // Precursor 8 was the second one the first writer inserted, so it has row id 2 and the peak
    // list made here is linked as (1, 2).
    second.insertChargeStates(chargeStates({{300.0, 1, 5u, {5u}}}), msmsPeaks({{5, 300.0}}), {8});
    second.insertFeature(features({feature(71, 501.0, 1, {{40, 1.0, true}})}));
    // Needs both sources of ids at once: feature 70 comes from the file (row 1), feature 71 from
    // this writer (row 2). Precursor 7 is row 1, which gives (1, 1) and (2, 1).
    second.insertPrecursorFeatureMapping({{7, {70, 71}}});
    second.close();
  }
  Inspector file(path);
  EXPECT_EQ(file.rows("SELECT Id, AnalysisIdentifier FROM Analysis"), (Rows{{"1", "/data/run.d"}}));
  EXPECT_EQ(file.rows("SELECT MsmsPeaklistId, PrecursorId FROM MsmsPeaklistToPrecursor"), (Rows{{"1", "2"}}));
  EXPECT_EQ(file.rows("SELECT FeatureId, ClusterId FROM FeatureClusterMapping ORDER BY FeatureId"),
            (Rows{{"1", "2"}, {"2", "1"}}));
  EXPECT_EQ(file.rows("SELECT FeatureId, PrecursorId FROM FeaturePrecursorMapping ORDER BY FeatureId"),
            (Rows{{"1", "1"}, {"2", "1"}}));

  // Another identifier adds a second analysis, whose ids are its own.
  TimsFeatureWriter third = open("/data/other.d");
  // The charge states and peaks are empty, so the precursor id is the one thing that can fail. Id
  // 8 is in the file, but under the first analysis.
  EXPECT_EQ(failure([&] { third.insertChargeStates(chargeStates({}), msmsPeaks({}), {8}); }),
            "InvalidId: Invalid precursorId [8] for analysis [/data/other.d]");
  // The second row is visible although the third writer is still open and has failed, so opening a
  // file commits its Analysis row.
  EXPECT_EQ(file.rows("SELECT Id, AnalysisIdentifier FROM Analysis ORDER BY Id"),
            (Rows{{"1", "/data/run.d"}, {"2", "/data/other.d"}}));
}

TEST_F(FeatureFileTest, ExistingFileWithoutTheRightIdentityIsRejectedUnchanged) {
  // The arguments are pasted in as SQL literals, so text values bring their own quotes and NULL
  // can be passed bare.
  auto const metadata = [](char const* type, char const* major, char const* minor) {
    return std::string("CREATE TABLE GlobalMetadata (Key TEXT PRIMARY KEY, Value TEXT);") +
           "INSERT INTO GlobalMetadata VALUES ('SchemaType', " + type + "), ('SchemaVersionMajor', " + major +
           "), ('SchemaVersionMinor', " + minor + ");";
  };
  // Prefix for the cases where reading the metadata itself fails. Values that are read but do not
  // match are logged without it.
  std::string const reason = "Invalid format for writing tims features detected in " + path + " reason ";
  struct Case {
    char const* label;
    std::string sql;  // empty: the file is plain text
    std::string error;
  } const cases[] = {
      {"type in lower case", metadata("'tims-feature'", "'2'", "'0'"),
       "Invalid SchemaType [tims-feature] expected [TIMS-FEATURE]"},
      {"minor version 1", metadata("'TIMS-FEATURE'", "'2'", "'1'"), "Invalid SchemaVersion [2.1] expected [2.0]"},
      {"major version with a leading zero", metadata("'TIMS-FEATURE'", "'02'", "'0'"),
       "Invalid SchemaVersion [02.0] expected [2.0]"},
      {"no metadata table", "CREATE TABLE Other (x);", reason + "SQLITE_ERROR[1]: no such table: GlobalMetadata"},
      {"type NULL", metadata("NULL", "'2'", "'0'"),
       reason + "Query result unexpectedly NULL: SELECT Value FROM GlobalMetadata WHERE Key='SchemaType'"},
      {"minor version missing",
       "CREATE TABLE GlobalMetadata (Key TEXT PRIMARY KEY, Value TEXT);"
       "INSERT INTO GlobalMetadata VALUES ('SchemaType', 'TIMS-FEATURE'), ('SchemaVersionMajor', '2');",
       reason + "Query result unexpectedly empty: SELECT Value FROM GlobalMetadata WHERE Key='SchemaVersionMinor'"},
      {"major version twice",
       "CREATE TABLE GlobalMetadata (Key TEXT, Value TEXT);"
       "INSERT INTO GlobalMetadata VALUES ('SchemaType', 'TIMS-FEATURE'), ('SchemaVersionMajor', '2'),"
       " ('SchemaVersionMajor', '2'), ('SchemaVersionMinor', '0');",
       reason + "Query resulted in more than one result: SELECT Value FROM GlobalMetadata WHERE Key='SchemaVersionMajor'"},
      {"not a database", "", reason + "UNKNOWN_ERROR[26]: file is not a database"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.label);
    // Without this the CREATE TABLE of the next case would meet the table of the previous one.
    boost::filesystem::remove(path);
    if (c.sql.empty()) {
      writeFile(path, std::string(2048, 'x'));
    } else {
      // The block closes the connection before the bytes of the file are read for the comparison.
      CppSQLite3DB db;
      db.open(path);
      db.execDML(c.sql.c_str());
    }
    // Comparing bytes also catches changes that no table shows, such as a switch to WAL, which
    // SQLite records in the file header.
    std::string const before = readFile(path);
    // The log keeps growing over the cases, so the count taken here shows that the refused file
    // adds exactly one error.
    std::size_t const errorsBefore = log->messages(Level::ERROR).size();

    EXPECT_EQ(failure([&] { open(); }), "runtime: Invalid sqlite format in " + path);
    auto const errors = log->messages(Level::ERROR);
    // Has to be an ASSERT: `back()` on an empty list would be undefined.
    ASSERT_EQ(errors.size(), errorsBefore + 1);
    EXPECT_EQ(errors.back(), c.error);
    EXPECT_EQ(readFile(path), before);
  }
  EXPECT_EQ(log->messages(Level::INFO).front(), "Trying to open tims feature file " + path);
}

TEST_F(FeatureFileTest, AcceptedFileWithOtherTablesFailsWhenTheStatementsAreCompiled) {
  {
    CppSQLite3DB db;
    db.open(path);
    db.execDML(
        "CREATE TABLE GlobalMetadata (Key TEXT PRIMARY KEY, Value TEXT);"
        "INSERT INTO GlobalMetadata VALUES ('SchemaType', 'TIMS-FEATURE'), ('SchemaVersionMajor', '2'),"
        " ('SchemaVersionMinor', '0');");
  }
  // The identity check is satisfied by GlobalMetadata alone, so the missing tables surface later,
  // as an SQLite error that is not logged.
  EXPECT_EQ(failure([&] { open(); }), "sqlite: SQLITE_ERROR[1]: no such table: RawPeaks");
  EXPECT_TRUE(log->messages(Level::ERROR).empty());
}

TEST_F(FeatureFileTest, EmptyAnalysisIdentifierIsRejected) {
  EXPECT_EQ(failure([&] { open(""); }), "runtime: Invalid empty analysis identifier");
  // The new file keeps its committed schema and can be written by a proper writer.
  TimsFeatureWriter writer = open();
  EXPECT_EQ(failure([&] { writer.changeAnalysis(""); }), "runtime: Invalid empty analysis identifier");
  // A refused identifier does not mark the writer as failed, unlike a refused id in an insert, so
  // `close` still commits.
  EXPECT_FALSE(writer.failed());
  writer.close();
  EXPECT_EQ(Inspector(path).rows("SELECT AnalysisIdentifier FROM Analysis"), (Rows{{"/data/run.d"}}));
}

TEST_F(FeatureFileTest, ChangeAnalysisCommitsAndSwitchesTheIdMaps) {
  TimsFeatureWriter writer = open("/data/a.d");
  writer.insertPrecursorInformation({precursor(7)});
  writer.changeAnalysis("/data/a.d");  // same analysis: commits, keeps the maps
  Inspector file(path);
  EXPECT_EQ(file.count("Precursor"), 1);  // committed, visible to another connection
  // Precursor 7 still resolves after the commit. This makes peak list 1, which the next change of
  // analysis commits.
  writer.insertChargeStates(chargeStates({}), msmsPeaks({}), {7});

  writer.changeAnalysis("/data/b.d");
  EXPECT_EQ(failure([&] { writer.insertChargeStates(chargeStates({}), msmsPeaks({}), {7}); }),
            "InvalidId: Invalid precursorId [7] for analysis [/data/b.d]");
  EXPECT_TRUE(writer.failed());
  // Back to the first analysis: the failed transaction is rolled back (and so is b's row), the
  // failure mark stays, so this transaction is rolled back too.
  writer.changeAnalysis("/data/a.d");
  writer.insertChargeStates(chargeStates({}), msmsPeaks({}), {7});
  // Closing reports the earlier failure even though the last insert succeeded.
  EXPECT_NE(failure([&] { writer.close(); }), "<none>");

  EXPECT_EQ(file.rows("SELECT AnalysisIdentifier FROM Analysis ORDER BY Id"), (Rows{{"/data/a.d"}}));
  // Just the link made before the failure is left; the one inserted after returning to the first
  // analysis went with the rollback.
  EXPECT_EQ(file.rows("SELECT MsmsPeaklistId, PrecursorId FROM MsmsPeaklistToPrecursor"), (Rows{{"1", "1"}}));
}

TEST_F(FeatureFileTest, ANewFileGetsThePageSizeOfTheOptionsAndAnExistingOneKeepsItsOwn) {
  for (bool scratch : {false, true}) {
    for (int size : {4096, 16384, 65536}) {
      SCOPED_TRACE(std::string(scratch ? "scratch" : "plain") + " file, page size " + std::to_string(size));
      boost::filesystem::remove(path);
      options.scratchFile = scratch;
      options.newFilePageSize = size;
      {
        TimsFeatureWriter writer = open();
        writer.insertTimsClusters(clusters({cluster(40, 500.0), cluster(41, 500.5)}), false);
        writer.close();
      }
      // A second writer with another size adds its rows to the file as it is.
      options.newFilePageSize = size == 4096 ? 16384 : 4096;
      {
        TimsFeatureWriter writer = open();
        writer.insertFeature(features({feature(70, 500.0, 2, {{41, 1.0, true}})}));
        writer.close();
      }
      Inspector file(path);
      EXPECT_EQ(file.value("PRAGMA page_size"), std::to_string(size));
      EXPECT_EQ(file.value("PRAGMA journal_mode"), "wal");
      EXPECT_EQ(file.value("PRAGMA integrity_check"), "ok");
      // Cluster 41 was written by the first writer as row 2, so the second one found its id in the
      // file.
      EXPECT_EQ(file.rows("SELECT FeatureId, ClusterId FROM FeatureClusterMapping"), (Rows{{"1", "2"}}));
    }
  }
}

TEST_F(FeatureFileTest, APageSizeSQLiteCannotUseIsRejectedBeforeAnyFileIsMade) {
  // Each value breaks the rule in its own way: 256 is a power of two but below 512, 1000 and 12288
  // (3 * 4096) lie in the range but are no powers of two, and 131072 is one above the limit.
  for (int size : {0, -4096, 256, 1000, 12288, 131072}) {
    SCOPED_TRACE(size);
    options.newFilePageSize = size;
    EXPECT_EQ(failure([&] { open(); }),
              "logic: Tims feature file page size " + std::to_string(size) + " is not a power of two from 512 to 65536");
    EXPECT_FALSE(boost::filesystem::exists(path));
  }
}

}  // namespace
}  // namespace feature_file_test
