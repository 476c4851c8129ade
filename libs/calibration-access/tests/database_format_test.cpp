// The calibration database a writer creates or extends, inspected with plain SQL.
#include "writer_test_support.hpp"

#include <boost/filesystem/operations.hpp>
#include <gmock/gmock.h>

#include <chrono>
#include <regex>

namespace calibration_writer_test {
namespace {

using ::testing::ElementsAre;

// The journal mode and the encoding are stored in the database file, so the inspecting connection
// sees what the writer chose.
TEST_F(WriterTest, NewFileIsUtf8WalWithIdentificationRows) {
  writeCommittedState();
  Inspector file = inspect();
  EXPECT_EQ(file.value("PRAGMA journal_mode"), "wal");
  EXPECT_EQ(file.value("PRAGMA encoding"), "UTF-8");
  // The type is checked too, because the version numbers are kept as text and compared as text
  // when a writer opens the file.
  EXPECT_EQ(file.rows("SELECT Key, Value, typeof(Value) FROM GlobalMetadata ORDER BY Key"),
            (Rows{{"SchemaType", "CALIBRATION_SQLITE", "text"},
                  {"SchemaVersionMajor", "1", "text"},
                  {"SchemaVersionMinor", "0", "text"}}));
  EXPECT_EQ(file.value("PRAGMA integrity_check"), "ok");
}

TEST_F(WriterTest, NewFileHasTheTablesColumnsAndKeysOfTheFormat) {
  writeCommittedState();
  // This local hides the fixture's path of the same name, which is why the path is written as
  // this->file below.
  Inspector file = inspect();
  // Name, without-rowid flag (pragma table_list), in the order the file created them.
  EXPECT_EQ(file.rows("SELECT m.name, t.wr FROM sqlite_master m JOIN pragma_table_list t ON t.name = m.name "
                      "WHERE m.type = 'table' AND m.name NOT LIKE 'sqlite_%' ORDER BY m.rowid"),
            (Rows{{"GlobalMetadata", "0"},
                  {"CalibrationState", "0"},
                  {"CalibrationInfo", "1"},
                  {"LcMsLockMassCalibrationDiagnostic", "1"},
                  {"DigitizerConstants", "0"},
                  {"RefMzCalibration", "1"},
                  {"FrameMzCalibration", "1"},
                  {"TimsCalibration", "1"},
                  {"FrameMzCalibrationMapping", "1"},
                  {"TimsCalibrationMapping", "1"}}));

  // "name type notnull pk" of every column; coefficient tables as far as this state needed them.
  EXPECT_THAT(columnsOf(this->file, "GlobalMetadata"), ElementsAre("Key TEXT 0 1", "Value TEXT 0 0"));
  // The last number is the column's position in the primary key, 0 for a column outside it. Id
  // shows notnull 0 because an INTEGER PRIMARY KEY needs no NOT NULL of its own.
  EXPECT_THAT(columnsOf(this->file, "CalibrationState"),
              ElementsAre("Id INTEGER 0 1", "Key TEXT 1 0", "DateTime DATETIME 1 0", "Source TEXT 1 0",
                          "PositiveReferenceCalibratorId INTEGER 0 0", "NegativeReferenceCalibratorId INTEGER 0 0",
                          "HasFrameCalibrators INTEGER 1 0"));
  EXPECT_THAT(columnsOf(this->file, "CalibrationInfo"), ElementsAre("CalibrationState INTEGER 1 1", "KeyPolarity CHAR(1) 1 2",
                                                               "KeyName TEXT 1 3", "Value TEXT 0 0"));
  EXPECT_THAT(columnsOf(this->file, "LcMsLockMassCalibrationDiagnostic"),
              ElementsAre("CalibrationState INTEGER 1 1", "Id INTEGER 1 2", "LockMass REAL 1 0", "PercentFound REAL 1 0",
                          "RetentionTimesInSeconds BLOB 0 0", "MassDeviationInDa BLOB 0 0"));
  EXPECT_THAT(columnsOf(this->file, "DigitizerConstants"),
              ElementsAre("CalibrationState INTEGER 0 1", "DigitizerTimebase REAL 1 0", "DigitizerDelay REAL 1 0"));
  // The coefficient columns have no declared type, hence the two spaces after their names. Five of
  // them are there because the reference calibration of this state needed C0 to C4.
  EXPECT_THAT(columnsOf(this->file, "RefMzCalibration"),
              ElementsAre("CalibrationState INTEGER 1 1", "Id INTEGER 1 2", "ModelType INTEGER 1 0", "T1 REAL 1 0",
                          "T2 REAL 1 0", "dC1 REAL 1 0", "dC2 REAL 1 0", "C0  0 0", "C1  0 0", "C2  0 0", "C3  0 0",
                          "C4  0 0"));
  EXPECT_THAT(columnsOf(this->file, "FrameMzCalibration"),
              ElementsAre("CalibrationState INTEGER 1 1", "Id INTEGER 1 2", "ModelType INTEGER 1 0", "C0  0 0", "C1  0 0",
                          "C2  0 0", "C3  0 0", "C4  0 0"));
  // Three columns for state, Id and model type, then ten coefficients.
  EXPECT_EQ(columnsOf(this->file, "TimsCalibration").size(), 3U + 10U);
  EXPECT_THAT(columnsOf(this->file, "FrameMzCalibrationMapping"),
              ElementsAre("CalibrationState INTEGER 1 1", "FrameId INTEGER 1 2", "FrameMzCalibrationId INTEGER 1 0"));
  EXPECT_THAT(columnsOf(this->file, "TimsCalibrationMapping"),
              ElementsAre("CalibrationState INTEGER 1 1", "FrameId INTEGER 1 2", "TimsCalibrationId INTEGER 1 0"));

  // Foreign keys: table, from, to (declared; never enforced).
  auto foreignKeys = [&](std::string const& table) {
    // The column names table, from and to are SQL keywords and must be quoted. One id groups the
    // columns of one foreign key and seq orders them, so a key of two columns gives two rows.
    return file.rows("SELECT \"table\", \"from\", \"to\" FROM pragma_foreign_key_list('" + table + "') ORDER BY id, seq");
  };
  EXPECT_EQ(foreignKeys("CalibrationInfo"), (Rows{{"CalibrationState", "CalibrationState", "Id"}}));
  // These are two separate keys: a reference calibration belongs to a state and also to the
  // digitizer constants of that state.
  EXPECT_EQ(foreignKeys("RefMzCalibration"),
            (Rows{{"DigitizerConstants", "CalibrationState", "CalibrationState"}, {"CalibrationState", "CalibrationState", "Id"}}));
  // Both rows belong to one key of two columns. Calibration Ids start again in each state, so the
  // Id alone would not identify a calibration.
  EXPECT_EQ(foreignKeys("FrameMzCalibrationMapping"),
            (Rows{{"FrameMzCalibration", "CalibrationState", "CalibrationState"},
                  {"FrameMzCalibration", "FrameMzCalibrationId", "Id"}}));
  EXPECT_EQ(foreignKeys("TimsCalibrationMapping"),
            (Rows{{"TimsCalibration", "CalibrationState", "CalibrationState"}, {"TimsCalibration", "TimsCalibrationId", "Id"}}));
  EXPECT_EQ(file.value("PRAGMA foreign_key_check"), "<0 rows>");
  // The key is unique through its own index; the state Id never comes back (AUTOINCREMENT).
  EXPECT_EQ(file.rows("SELECT name, \"unique\" FROM pragma_index_list('CalibrationState') WHERE origin = 'c'"),
            (Rows{{"calibrationstate_key", "1"}}));
  // Origin 'c' above selects indexes made by CREATE INDEX, as opposed to those SQLite makes for a
  // UNIQUE or PRIMARY KEY constraint.
  EXPECT_EQ(file.rows("SELECT name FROM pragma_index_info('calibrationstate_key')"), (Rows{{"Key"}}));
  // SQLite creates sqlite_sequence itself once a table uses AUTOINCREMENT, so its presence proves
  // the keyword.
  EXPECT_EQ(file.count("sqlite_master WHERE name = 'sqlite_sequence'"), 1);
}

TEST_F(WriterTest, StateRowHasAVersion4KeyTheTimeWithOffsetAndTheSource) {
  // Taken before the writer exists, so that the stored time must lie between this moment and the
  // check below.
  auto const before = std::chrono::system_clock::now();
  std::string key;
  {
    CalibrationWriterSqlite writer(directory, "test-source", options);
    // The key is known before the commit and must stay the same after it, since callers may have
    // passed it on already.
    key = writer.getCalibrationStateId();
    writer.commitTransaction();
    EXPECT_EQ(writer.getCalibrationStateId(), key);
    EXPECT_EQ(writer.getCalibrationFile(), file);
  }
  // The third group starts with the version digit 4 and the fourth with 8, 9, a or b, the variant
  // bits of a random UUID.
  EXPECT_TRUE(std::regex_match(key, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}"))) << key;
  Rows const state = inspect().rows(
      "SELECT Id, Key, DateTime, Source, PositiveReferenceCalibratorId, NegativeReferenceCalibratorId, HasFrameCalibrators "
      "FROM CalibrationState");
  ASSERT_EQ(state.size(), 1U);
  EXPECT_EQ(state[0][0], "1");
  EXPECT_EQ(state[0][1], key);
  // The tests run with TZ=UTC: the offset is "+00:00".
  EXPECT_TRUE(std::regex_match(state[0][2], std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}\+00:00)"))) << state[0][2];
  std::tm parts{};
  // Parsing ends after the seconds; the milliseconds and the offset stay unread. Reading the parts
  // as UTC is right only because the offset was just checked to be zero.
  ASSERT_NE(strptime(state[0][2].c_str(), "%Y-%m-%dT%H:%M:%S", &parts), nullptr);
  auto const written = std::chrono::system_clock::from_time_t(timegm(&parts));
  // The parsed time has lost its milliseconds, so the lower bound is cut to whole seconds too. A
  // writer started at 5.300 s that stores 5.700 s is read back as 5 s, which would otherwise seem
  // too early.
  EXPECT_LE(std::chrono::floor<std::chrono::seconds>(before), written);
  EXPECT_LE(written, std::chrono::system_clock::now());
  EXPECT_EQ(state[0][3], "test-source");
  // No reference and no frame was added, so both reference Ids are NULL and the frame flag is 0.
  EXPECT_EQ(state[0][4], "NULL");
  EXPECT_EQ(state[0][5], "NULL");
  EXPECT_EQ(state[0][6], "0");
}

TEST_F(WriterTest, EveryWriterAppendsOneStateAndLeavesTheOthersAsTheyWere) {
  writeCommittedState();
  std::string const first = dump(file);
  std::string secondKey;
  {
    // The block ends the writer and its connection before the file is inspected.
    auto writer = make();
    secondKey = writer->getCalibrationStateId();
    writer->addFrameTransformator(1, *tof1(102.0, 31000.0, 0.0), true);
    writer->commitTransaction();
  }
  Inspector file = inspect();
  // The comparison yields 1 for the row with the second writer's key, so the new state has Id 2
  // and the old one kept Id 1.
  EXPECT_EQ(file.rows("SELECT Id, Key = '" + secondKey + "' FROM CalibrationState ORDER BY Id"), (Rows{{"1", "0"}, {"2", "1"}}));
  // Removing the second state's rows gives back the first file's content.
  file.db.execDML("DELETE FROM CalibrationState WHERE Id = 2; DELETE FROM FrameMzCalibration WHERE CalibrationState = 2; "
                  "DELETE FROM FrameMzCalibrationMapping WHERE CalibrationState = 2; "
                  "DELETE FROM DigitizerConstants WHERE CalibrationState = 2; UPDATE sqlite_sequence SET seq = 1");
  // The statements above also set the Id counter back, because committing the second state had
  // moved it from 1 to 2.
  EXPECT_EQ(dump(this->file), first);
}

TEST_F(WriterTest, StateIdsAreNeverReusedAndKeysDiffer) {
  writeCommittedState();
  std::string abandoned;
  {
    // This writer goes out of scope without a commit, so its state row is rolled back and the Id
    // counter with it.
    auto writer = make();
    abandoned = writer->getCalibrationStateId();
  }
  std::string third;
  {
    auto writer = make();
    third = writer->getCalibrationStateId();
    writer->commitTransaction();
  }
  EXPECT_NE(abandoned, third);
  // The third writer therefore gets Id 2: an Id counts as used only once its state is committed.
  // The keys are random and differ even where the Ids do not, so a key is what identifies a state
  // outside the file.
  EXPECT_EQ(inspect().rows("SELECT Id FROM CalibrationState ORDER BY Id"), (Rows{{"1"}, {"2"}}));
}

TEST_F(WriterTest, FilesOfAnotherSchemaAreRefusedAndLeftUnchanged) {
  // In the case with 0.0, the TEXT column turns the number into the text 0.0. Joined to the major
  // version 1 this reads 1.0.0, which differs from 1.0 although the number is equal.
  struct Case {
    char const* label;
    char const* change;  // applied to a valid file with one state
    // FILE stands for the path, which is known only at run time and put in below.
    char const* logLine;
  } const cases[] = {
      {"schema type", "UPDATE GlobalMetadata SET Value = 'OTHER' WHERE Key = 'SchemaType'",
       "Invalid SchemaType [OTHER] expected [CALIBRATION_SQLITE]"},
      {"major version", "UPDATE GlobalMetadata SET Value = '2' WHERE Key = 'SchemaVersionMajor'",
       "Invalid SchemaVersion [2.0] expected [1.0]"},
      {"higher minor version", "UPDATE GlobalMetadata SET Value = '1' WHERE Key = 'SchemaVersionMinor'",
       "Invalid SchemaVersion [1.1] expected [1.0]"},
      {"minor version as a number", "UPDATE GlobalMetadata SET Value = 0.0 WHERE Key = 'SchemaVersionMinor'",
       "Invalid SchemaVersion [1.0.0] expected [1.0]"},
      {"missing row", "DELETE FROM GlobalMetadata WHERE Key = 'SchemaVersionMinor'",
       "Invalid format for writing sqlite calibration detected in FILE reason Query result unexpectedly empty: SELECT "
       "Value FROM GlobalMetadata WHERE Key='SchemaVersionMinor'"},
      {"missing table", "DROP TABLE GlobalMetadata",
       "Invalid format for writing sqlite calibration detected in FILE reason SQLITE_ERROR[1]: no such table: "
       "GlobalMetadata"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.label);
    // Each case needs a fresh valid file; one changed by the case before would already refuse the
    // writer that prepares the next state.
    boost::filesystem::remove(file);
    writeCommittedState();
    // The temporary inspector closes its connection at the end of this statement, so the change is
    // complete before the content is recorded.
    inspect().db.execDML(c.change);
    std::string const before = dump(file);
    std::string error;
    std::string const log = capturedLog([&] { error = failure([&] { make(); }); });
    // The caller gets the same general message in every case; the particular reason appears only
    // in the log.
    EXPECT_EQ(error, "runtime: Invalid sqlite format in " + file);
    std::string line = c.logLine;
    if (auto at = line.find("FILE"); at != std::string::npos) line.replace(at, 4, file);
    EXPECT_NE(log.find("[ERROR] qarn.io.calibration.CalibrationWriterSqlite.CalibrationWriterSqliteImpl: " + line),
              std::string::npos)
        << log;
    // The check of the schema comes before any write, so a refused file keeps its content.
    EXPECT_EQ(dump(file), before);
  }
}

TEST_F(WriterTest, AFileThatIsNoDatabaseIsRefusedAndLeftUnchanged) {
  // The text is longer than the 100-byte SQLite header but does not begin with the header's magic
  // string.
  qarn::test_support::writeFile(file, std::string(4096, 'x'));
  std::string const log = capturedLog([&] { EXPECT_EQ(failure([&] { make(); }), "runtime: Invalid sqlite format in " + file); });
  // 26 is SQLite's code for a file that is not a database. It shows up when the file is first
  // read, not when it is opened.
  EXPECT_NE(log.find("reason UNKNOWN_ERROR[26]: file is not a database"), std::string::npos) << log;
  EXPECT_EQ(qarn::test_support::readFile(file), std::string(4096, 'x'));
}

TEST_F(WriterTest, AnEmptyDatabaseFileIsGivenTheSchemaAndKept) {
  // As a creator leaves it when it dies before its schema is written.
  qarn::test_support::writeFile(file, "");
  { auto abandoned = make(); }
  // The writer was abandoned, yet the file stays, since it existed before. A file the writer had
  // created itself would be removed.
  EXPECT_TRUE(boost::filesystem::exists(file));
  // Counting also proves that the schema was kept: without the table the query would fail instead
  // of giving 0.
  EXPECT_EQ(inspect().count("CalibrationState"), 0);
  writeCommittedState();
  EXPECT_EQ(inspect().count("CalibrationState"), 1);
  EXPECT_EQ(inspect().value("PRAGMA journal_mode"), "wal");
}

TEST_F(WriterTest, TheAcquisitionDirectoryMustExistAndBeADirectory) {
  EXPECT_EQ(failure([&] { CalibrationWriterSqlite(directory + "/missing.d", "mavo"); }),
            "runtime: Specified analysis directory does not exist.");
  qarn::test_support::writeFile(directory + "/plain", "x");
  EXPECT_EQ(failure([&] { CalibrationWriterSqlite(directory + "/plain", "mavo"); }),
            "runtime: Specified analysis directory is not a directory.");
  // The refusal comes before anything is created, so a mistyped path leaves no new directory.
  EXPECT_FALSE(boost::filesystem::exists(directory + "/missing.d"));
}

// One slash separates the directory and the name, whether or not the directory ends in one, and a
// relative directory stays relative.
TEST(CalibrationFile, IsTheDirectoryJoinedWithItsName) {
  EXPECT_EQ(getCalibrationFile("/data/run.d"), "/data/run.d/calibration.sqlite");
  EXPECT_EQ(getCalibrationFile("/data/run.d/"), "/data/run.d/calibration.sqlite");
  EXPECT_EQ(getCalibrationFile("run.d"), "run.d/calibration.sqlite");
}

// At UTC the offset is written as +00:00 and not as Z, so the text has the same length in every
// time zone.
TEST(CalibrationTime, HasMillisecondsAndTheOffsetWithAPlusAtUtc) {
  // The tests run with TZ=UTC.
  EXPECT_TRUE(std::regex_match(getCurrentTimeTalvekIso8601(),
                               std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}\+00:00)")));
}

}  // namespace
}  // namespace calibration_writer_test
