// The coefficient-table writer on tables of its own, and the mobility-calibration cache.
#include "writer_test_support.hpp"

#include <calibration-table-writer/calibration_table_writer.hpp>
#include <calibration-table-writer/tims_calibrations.hpp>

#include <cmath>

namespace calibration_writer_test {
namespace {

// Values are positional: the fixed columns of the table take the first ones and C0, C1 and so on
// take the rest. For Withstate, {20.5, 21.0, 1.5} gives T1, T2 and C0.
TrafoData record(std::int64_t model, std::vector<TrafoData::Value> values) {
  return TrafoData{model, std::move(values)};
}

// Each test gets a fresh file with one table keyed by state and one without a state. Members are
// destroyed in reverse order, so db closes before dir goes; keep dir first, since path is built
// from it as well.
class TableWriterTest : public ::testing::Test {
protected:
  TableWriterTest() {
    db.open(path, CppSQLite3DB::OpenMode::ReadWriteCreate);
    // C0 has no declared type, so SQLite stores a coefficient as the integer or real it was given.
    // T1 and T2 are REAL and would turn an integer into a real.
    db.execDML("CREATE TABLE Withstate (CalibrationState INTEGER NOT NULL, Id INTEGER NOT NULL, ModelType INTEGER NOT NULL, "
               "T1 REAL NOT NULL, T2 REAL NOT NULL, C0, PRIMARY KEY (CalibrationState, Id)) WITHOUT ROWID;"
               "CREATE TABLE Plain (Id INTEGER PRIMARY KEY, ModelType INTEGER NOT NULL, C0)");
  }
  /// Quoted values of every column of every row, ordered by Id.
  Rows content(std::string const& table) { return Inspector(path).rows("SELECT * FROM " + table + " ORDER BY Id"); }

  qarn::test_support::TempDir dir{"qarn-table-writer"};
  std::string path = dir.file("tables.sqlite");
  CppSQLite3DB db;
};

TEST_F(TableWriterTest, ColumnsAreAddedAsRecordsNeedThemAndShorterRecordsGetNullTails) {
  CalibrationTableWriter writer(db, "Withstate", 2, "T1,T2,", true);
  EXPECT_EQ(writer.numCoefficients(), 1);
  // Seven values less the two fixed ones leave five coefficients. The table has only C0, so C1 to
  // C4 are added before the row is written.
  writer.insert(7, 1, record(1, {20.5, 21.0, 1.5, std::int64_t{2}, 3.5, 4.5, 5.5}));
  EXPECT_EQ(writer.numCoefficients(), 5);
  writer.insert(7, 2, record(3, {20.5, 21.0, std::int64_t{-9}}));
  writer.insert(7, 3, record(3, {20.5, 21.0}));
  // Ten columns are the state, Id, ModelType, T1 and T2, followed by C0 to C4.
  EXPECT_EQ(columnsOf(path, "Withstate").size(), 10U);
  EXPECT_EQ(Inspector(path).rows("SELECT Id, ModelType, typeof(C0), quote(C1), typeof(C1), C4 FROM Withstate ORDER BY Id"),
            (Rows{{"1", "1", "real", "2", "integer", "5.5"},
                  {"2", "3", "integer", "NULL", "null", "NULL"},
                  {"3", "3", "null", "NULL", "null", "NULL"}}));
  // Forty coefficients and more in one call.
  std::vector<TrafoData::Value> many(2 + 48, 1.0);
  writer.insert(7, 4, record(2, many));
  EXPECT_EQ(writer.getNumberOfAnonymousColumns(), 48);
  EXPECT_EQ(columnsOf(path, "Withstate").back(), "C47  0 0");
}

TEST_F(TableWriterTest, TheStateColumnDecidesWhichInsertApplies) {
  CalibrationTableWriter withState(db, "Withstate", 2, "T1,T2,", true);
  CalibrationTableWriter plain(db, "Plain", 0, "", false);
  // The insert without a state Id belongs to tables without a state column, the one with it to
  // tables that have one. Using the wrong one throws and writes nothing.
  EXPECT_EQ(failure([&] { withState.insert(1, record(1, {1.0, 2.0})); }),
            "runtime: Unsupported operation, calibration state id is required!");
  EXPECT_EQ(failure([&] { plain.insert(5, 1, record(1, {1.0})); }),
            "runtime: Unsupported operation, table Plain has no calibration state column");
  // With no fixed columns both values are coefficients, so this insert adds C1. The empty record
  // after it still gets a row, with NULL in both.
  plain.insert(4, record(9, {1.0, std::int64_t{2}}));
  plain.insert(5, record(9, {}));
  EXPECT_EQ(content("Plain"), (Rows{{"4", "9", "1.0", "2"}, {"5", "9", "NULL", "NULL"}}));
}

TEST_F(TableWriterTest, RefusedRecordsAndTables) {
  CalibrationTableWriter writer(db, "Withstate", 2, "T1,T2,", true);
  EXPECT_EQ(failure([&] { writer.insert(1, 1, record(1, {1.0})); }),
            "invalid: A row of table Withstate needs at least 2 values, the record has 1");
  // The index in the message counts from 0 over the whole record, fixed values included, so the
  // first coefficient is value 2.
  EXPECT_EQ(failure([&] { writer.insert(1, 1, record(1, {1.0, 2.0, std::nan("")})); }),
            "invalid: Value 2 of a row of table Withstate is NaN, which would be stored as NULL");
  EXPECT_EQ(content("Withstate"), Rows{});
  EXPECT_EQ(failure([&] { CalibrationTableWriter(db, "Missing", 0, "", true); }),
            "runtime: Calibration table Missing does not exist");
  // The five are CalibrationState, Id, ModelType, T1 and T2; Plain has only Id, ModelType and C0.
  EXPECT_EQ(failure([&] { CalibrationTableWriter(db, "Plain", 2, "T1,T2,", true); }),
            "runtime: Calibration table Plain has 3 columns, fewer than its 5 key and fixed columns");
  // A table name cannot be bound as an SQL parameter, so it is checked before it becomes part of a
  // statement.
  EXPECT_EQ(failure([&] { CalibrationTableWriter(db, "Plain; DROP TABLE Plain", 0, "", false); }),
            "invalid: Not a table name: \"Plain; DROP TABLE Plain\"");
  EXPECT_EQ(failure([&] { CalibrationTableWriter(db, "Withstate", 2, "T1,T2", true); }),
            "invalid: Fixed columns \"T1,T2\" of table Withstate are not 2 names each followed by a comma");
  // A primary key that exists is the database's error.
  writer.insert(1, 1, record(1, {1.0, 2.0}));
  // Only the text up to the result code 19 is compared, which leaves out the wording that follows
  // it.
  EXPECT_EQ(failure([&] { writer.insert(1, 1, record(1, {1.0, 2.0})); }).substr(0, 28), "sqlite: SQLITE_CONSTRAINT[19");
}

TEST_F(TableWriterTest, AfterARollbackColumnsAreCountedAgainAndTheStatementIsPreparedAnew) {
  CalibrationTableWriter writer(db, "Withstate", 2, "T1,T2,", true);
  db.execDML("BEGIN");
  // Three coefficients add C1 and C2 inside the open transaction, so the rollback takes these
  // columns away along with the row.
  writer.insert(1, 1, record(1, {1.0, 2.0, 3.0, 4.0, 5.0}));
  EXPECT_EQ(writer.numCoefficients(), 3);
  db.execDML("ROLLBACK");
  // The writer does not see a rollback made on the connection. Without this call it would go on
  // with a count of 3 and a statement naming C1 and C2.
  writer.handleRollback();
  EXPECT_EQ(writer.numCoefficients(), 1);
  // A record that fits the remaining column: the statement must not name the columns that went.
  writer.insert(1, 2, record(3, {1.0, 2.0, 3.0}));
  // One that needs them again adds them again.
  writer.insert(1, 3, record(1, {1.0, 2.0, 3.0, 4.0, 5.0}));
  EXPECT_EQ(Inspector(path).rows("SELECT Id, C0, C2 FROM Withstate ORDER BY Id"), (Rows{{"2", "3.0", "NULL"}, {"3", "3.0", "5.0"}}));
}

TEST(TimsCalibrations, EqualBlobsShareAnIdAndTheCacheStaysBounded) {
  TimsCalibrations cache;
  // The number is split into its low and high byte, so different n up to 65535 give different
  // blobs.
  auto blob = [](int n) { return std::vector<unsigned char>{static_cast<unsigned char>(n), static_cast<unsigned char>(n >> 8), 0}; };
  // The second member tells whether the blob was known already: false means a new Id, whose row
  // the caller has yet to write.
  EXPECT_EQ(cache.getRampId(blob(1)), std::make_pair(std::int64_t{1}, false));
  EXPECT_EQ(cache.getRampId(blob(1)), std::make_pair(std::int64_t{1}, true));
  for (int n = 2; n <= 64; ++n) cache.getRampId(blob(n));
  EXPECT_EQ(cache.size(), 64U);
  // The 65th distinct blob finds 64 entries, so the cache is emptied before it is stored.
  // Numbering goes on regardless, which keeps Ids unique: blob 1 comes back as 66, not as 1.
  EXPECT_EQ(cache.getRampId(blob(65)), std::make_pair(std::int64_t{65}, false));
  EXPECT_EQ(cache.size(), 1U);
  EXPECT_EQ(cache.find(blob(1)), std::nullopt);
  EXPECT_EQ(cache.getRampId(blob(1)), std::make_pair(std::int64_t{66}, false));
  // A blob whose row could not be written gives its Id back.
  EXPECT_EQ(cache.getRampId(blob(70)).first, 67);
  cache.forget(blob(70));
  EXPECT_EQ(cache.find(blob(70)), std::nullopt);
  // Id 67 is free again after forget, so the next new blob takes it and the Ids stay without a
  // gap.
  EXPECT_EQ(cache.getRampId(blob(71)).first, 67);
  // After a rollback: nothing known, Ids go on from the committed count.
  cache.reset(10);
  EXPECT_EQ(cache.size(), 0U);
  EXPECT_EQ(cache.getRampId(blob(65)), std::make_pair(std::int64_t{11}, false));
}

}  // namespace
}  // namespace calibration_writer_test
