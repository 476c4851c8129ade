/*
 * Exercises the connection, statement and query wrappers against real SQLite files and pins their
 * error codes and message texts. DbTest opens a database with a two-row table, the second row all
 * NULL but for its id, and most expectations count on those rows. Failures are caught by errorOf,
 * so code and text can be checked together. Many tests end with close(), which refuses while a
 * statement is unfinalized and so doubles as a check for leaked statements. The later tests open
 * further connections to the same file for locks, refused views and open modes.
 */
#include "temp_folder.hpp"

#include <sqlite/cppsqlite3.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace {

/// Runs `action` and returns the wrapper exception it throws.
CppSQLite3Exception errorOf(const std::function<void()>& action) {
  // Only the wrapper's own exception type is caught; another type escapes and fails the test
  // through gtest.
  try {
    action();
  } catch (const CppSQLite3Exception& e) {
    return e;
  }
  ADD_FAILURE() << "no CppSQLite3Exception";
  // Returning a dummy lets the caller go on to its own expectations; the code -1 matches none of
  // the codes expected here.
  return CppSQLite3Exception(-1, "none");
}

class DbTest : public TempFolder {
 protected:
  void SetUp() override {
    TempFolder::SetUp();
    db_.open(file("test.sqlite"));
    db_.execDML("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, value REAL, data BLOB);"
                "INSERT INTO t VALUES (1, 'one', 1.5, x'0102');"
                "INSERT INTO t VALUES (2, NULL, NULL, NULL);");
  }

  // As a member of the derived class it is destroyed before the base's dir_, so the connection is
  // gone before the folder is removed.
  CppSQLite3DB db_;
};

TEST(CppSQLite3DBClosed, EveryOperationNeedsAConnection) {
  CppSQLite3DB db;
  // Each entry fails on the wrapper's own check, hence code 1000 and not an SQLite code. Only
  // close() accepts a connection that was never opened.
  const std::function<void()> actions[] = {
      [&] { db.compileStatement("SELECT 1"); }, [&] { db.execDML("SELECT 1"); },
      [&] { db.execQuery("SELECT 1"); },        [&] { db.execScalar("SELECT 1", 0); },
      [&] { db.IsAutoCommitOn(); },             [&] { db.getTable("SELECT 1"); },
  };
  for (const auto& action : actions) {
    const auto e = errorOf(action);
    EXPECT_EQ(e.errorCode(), CPPSQLITE_ERROR);
    EXPECT_STREQ(e.what(), "CPPSQLITE_ERROR[1000]: Database not open");
  }
  EXPECT_NO_THROW(db.close());
}

TEST_F(DbTest, MissingTableFailsAtCompileWithoutLeavingStatements) {
  const std::function<void()> actions[] = {
      [&] { db_.execQuery("SELECT * FROM missing"); },
      [&] { db_.execScalar("SELECT count(*) FROM missing", 0); },
      [&] { db_.compileStatement("SELECT * FROM missing"); },
  };
  for (const auto& action : actions) {
    const auto e = errorOf(action);
    EXPECT_EQ(e.errorCode(), 1);
    EXPECT_STREQ(e.what(), "SQLITE_ERROR[1]: no such table: missing");
  }
  // close() refuses while any statement is unfinalized.
  EXPECT_NO_THROW(db_.close());
}

TEST_F(DbTest, ExecDMLErrorCarriesSqliteText) {
  // Outside a transaction each statement of the text commits by itself, so row 3 stays although
  // the second INSERT fails: 2 fixture rows + 1 = 3 rows for the UPDATE below.
  const auto e = errorOf([&] { db_.execDML("INSERT INTO t VALUES (3, 'x', 0, NULL); INSERT INTO nope VALUES (1)"); });
  EXPECT_EQ(e.errorCode(), 1);
  EXPECT_STREQ(e.what(), "SQLITE_ERROR[1]: no such table: nope");
  EXPECT_EQ(db_.execDML("UPDATE t SET value = 2"), 3);  // the first statement of the text had run
}

TEST_F(DbTest, ExecScalar) {
  EXPECT_EQ(db_.execScalar("SELECT count(*) FROM t", -1), 2);
  // The second argument stands in for a NULL value only. A query that yields no row at all, as for
  // id 99, is an error instead.
  EXPECT_EQ(db_.execScalar("SELECT value FROM t WHERE id = 2", -7), -7);
  const auto e = errorOf([&] { db_.execScalar("SELECT id FROM t WHERE id = 99", 0); });
  EXPECT_EQ(e.errorCode(), CPPSQLITE_ERROR);
  EXPECT_STREQ(e.what(), "CPPSQLITE_ERROR[1000]: Invalid scalar query");
  // Shows that the statement was finalized on the throwing path too.
  EXPECT_NO_THROW(db_.close());
}

TEST_F(DbTest, TypedGettersAndNull) {
  auto q = db_.execQuery("SELECT id, name, value, data FROM t ORDER BY id");
  // execQuery has already stepped to the first row, so the fields can be read without a call to
  // nextRow.
  ASSERT_FALSE(q.eof());
  EXPECT_EQ(q.numFields(), 4);
  EXPECT_EQ(q.getIntField(0, -1), 1);
  EXPECT_EQ(q.getInt64Field("id", -1), 1);
  EXPECT_STREQ(q.getStringField("name", "null"), "one");
  EXPECT_DOUBLE_EQ(q.getFloatField(2, -1.0), 1.5);
  int length = 0;
  const unsigned char* blob = q.getBlobField("data", length);
  ASSERT_EQ(length, 2);
  EXPECT_EQ(blob[0], 1);
  EXPECT_EQ(blob[1], 2);
  EXPECT_STREQ(q.fieldName(1), "name");
  EXPECT_STREQ(q.fieldDeclType(1), "TEXT");
  // The numbers are SQLite's storage classes: 2 is SQLITE_FLOAT, and 5 in the next row is
  // SQLITE_NULL. They describe the value in the current row, while fieldDeclType gives the type
  // from CREATE TABLE.
  EXPECT_EQ(q.fieldDataType(2), 2);

  q.nextRow();
  ASSERT_FALSE(q.eof());
  EXPECT_EQ(q.getIntField("name", -3), -3);
  EXPECT_EQ(q.getInt64Field(1, -4), -4);
  EXPECT_DOUBLE_EQ(q.getFloatField("value", -5.5), -5.5);
  EXPECT_STREQ(q.getStringField(1, "null"), "null");
  EXPECT_EQ(q.fieldValue(1), nullptr);
  EXPECT_TRUE(q.fieldIsNull("name"));
  EXPECT_EQ(q.fieldDataType(3), 5);
  // Starting from -1 proves that getBlobField writes the length even when the value is NULL.
  length = -1;
  EXPECT_EQ(q.getBlobField(3, length), nullptr);
  EXPECT_EQ(length, 0);

  q.nextRow();
  EXPECT_TRUE(q.eof());
}

TEST_F(DbTest, BadColumnIndexesAndNames) {
  auto q = db_.execQuery("SELECT id, name FROM t");
  int length = 0;
  // The result has columns 0 and 1, so 2 is the first index past the end. The query is on a valid
  // row, which leaves the index as the only cause of failure.
  const std::function<void()> badIndex[] = {
      [&] { q.fieldValue(-1); },        [&] { q.fieldValue(2); },       [&] { q.getIntField(2, 0); },
      [&] { q.getBlobField(-1, length); }, [&] { q.fieldName(2); },     [&] { q.fieldIsNull(5); },
  };
  for (const auto& action : badIndex) {
    EXPECT_STREQ(errorOf(action).what(), "CPPSQLITE_ERROR[1000]: Invalid field index requested");
  }
  // Names are compared exactly: "ID" does not find the column id, although SQL itself ignores case
  // there. A null name is reported like an unknown one.
  const std::function<void()> badName[] = {
      [&] { q.fieldValue("ID"); }, [&] { q.getStringField("missing", ""); },
      [&] { q.fieldIndex(nullptr); }};
  for (const auto& action : badName) {
    EXPECT_STREQ(errorOf(action).what(), "CPPSQLITE_ERROR[1000]: Invalid field name requested");
  }
}

TEST_F(DbTest, MovedFromQueryIsEmpty) {
  auto q = db_.execQuery("SELECT id FROM t ORDER BY id");
  CppSQLite3Query target;
  EXPECT_THROW(target.eof(), CppSQLite3Exception);  // a default query has no statement
  // The move hands over the statement together with its position: target is on the first row
  // without stepping. The source then refuses eof and nextRow, while finalize on it does nothing.
  target = std::move(q);
  EXPECT_STREQ(errorOf([&] { q.eof(); }).what(), "CPPSQLITE_ERROR[1000]: Null Virtual Machine pointer");
  EXPECT_STREQ(errorOf([&] { q.nextRow(); }).what(), "CPPSQLITE_ERROR[1000]: Null Virtual Machine pointer");
  EXPECT_NO_THROW(q.finalize());
  EXPECT_EQ(target.getIntField(0, 0), 1);
  CppSQLite3Query moved(std::move(target));
  moved.nextRow();
  EXPECT_EQ(moved.getIntField(0, 0), 2);
  // Assigning over an owning query finalizes its statement.
  moved = db_.execQuery("SELECT 7");
  EXPECT_EQ(moved.getIntField(0, 0), 7);
  moved.finalize();
  EXPECT_NO_THROW(db_.close());
}

TEST_F(DbTest, StepErrorWhileIteratingAnOwningQuery) {
  // abs() of the smallest 64-bit integer fails at run time, on the second row only.
  auto q = db_.execQuery("SELECT CASE WHEN id = 2 THEN abs(-9223372036854775807 - 1) ELSE id END FROM t ORDER BY id");
  ASSERT_FALSE(q.eof());
  // For id 1 the CASE gives 1 and never evaluates abs(). Because id is the integer primary key,
  // ORDER BY needs no sorting pass, so the error comes when row 2 is stepped to and not already in
  // execQuery.
  const auto e = errorOf([&] { q.nextRow(); });
  EXPECT_EQ(e.errorCode(), 1);
  EXPECT_STREQ(e.what(), "SQLITE_ERROR[1]: integer overflow");
  EXPECT_STREQ(errorOf([&] { q.eof(); }).what(), "CPPSQLITE_ERROR[1000]: Null Virtual Machine pointer");
  EXPECT_NO_THROW(db_.close());  // the statement was finalized
}

TEST_F(DbTest, ConstraintViolationIsPrimaryCode19) {
  auto insert = db_.compileStatement("INSERT INTO t (id, name) VALUES (?, ?)");
  // Id 1 exists from the fixture, so the insert breaks the primary key. The expected code is the
  // plain 19, which is also the number shown in the message.
  insert.bind(1, 1);
  insert.bind(2, "dup");
  const auto e = errorOf([&] { insert.execDML(); });
  EXPECT_EQ(e.errorCode(), 19);
  EXPECT_STREQ(e.what(), "SQLITE_CONSTRAINT[19]: UNIQUE constraint failed: t.id");
  // The statement was reset and can run again with other values.
  insert.bind(1, 3);
  EXPECT_EQ(insert.execDML(), 1);
}

TEST_F(DbTest, StatementRebindingWithoutExplicitReset) {
  auto insert = db_.compileStatement("INSERT INTO t (id, name, value, data) VALUES (:id, :name, @value, $data)");
  const unsigned char bytes[] = {0, 39, 255};
  // The prefix character is part of a parameter's name. Indexes follow the order in the SQL, so
  // @value is number 3 even though each name here has a different prefix.
  insert.bind(":id", 10);
  insert.bind(":name", "ten");
  insert.bind("@value", 10.5);
  insert.bind("$data", bytes, 3);
  EXPECT_EQ(insert.execDML(), 1);
  EXPECT_EQ(db_.lastRowId(), 10);
  // Only :id and :name change. Resetting an SQLite statement does not clear its bindings, so row
  // 11 gets 10.5 and the three-byte blob again.
  insert.bind(":id", 11LL);
  insert.bindNull(":name");
  EXPECT_EQ(insert.bindParameterIndex("@value"), 3);
  EXPECT_EQ(insert.execDML(), 1);  // the other bindings are kept
  auto q = db_.execQuery("SELECT id, name, value, length(data) FROM t WHERE id >= 10 ORDER BY id");
  EXPECT_STREQ(q.getStringField(1), "ten");
  q.nextRow();
  EXPECT_EQ(q.getIntField(0), 11);
  EXPECT_TRUE(q.fieldIsNull(1));
  EXPECT_DOUBLE_EQ(q.getFloatField(2), 10.5);
  EXPECT_EQ(q.getIntField(3), 3);
}

TEST_F(DbTest, ParameterCountAndTextWithEmbeddedNul) {
  auto insert = db_.compileStatement("INSERT INTO t (id, name) VALUES (?, ?)");
  EXPECT_EQ(insert.bindParameterCount(), 2);
  // The count is the highest parameter index, not the number of placeholders: a lone ?5 gives 5.
  EXPECT_EQ(db_.compileStatement("SELECT ?5").bindParameterCount(), 5);
  EXPECT_EQ(db_.compileStatement("SELECT 1").bindParameterCount(), 0);
  insert.bind(1, 20);
  insert.bind(2, std::string_view("a\0b", 3));
  EXPECT_EQ(insert.execDML(), 1);
  // The cast is needed because length() on text stops at the first NUL and would give 1; as a blob
  // all 3 bytes count.
  EXPECT_EQ(db_.execScalar("SELECT length(CAST(name AS BLOB)) FROM t WHERE id = 20"), 3);
}

TEST_F(DbTest, BindErrors) {
  auto select = db_.compileStatement("SELECT ?1, :name");
  // With its colon the name has 301 characters, and the message has to repeat it whole.
  const std::string longName(300, 'n');
  const auto unknown = errorOf([&] { select.bind((":" + longName).c_str(), 1); });
  EXPECT_EQ(unknown.errorCode(), CPPSQLITE_ERROR);
  EXPECT_EQ(std::string(unknown.what()),
            "CPPSQLITE_ERROR[1000]: Parameter ':" + longName + "' is not valid for this statement");
  struct Case {
    std::function<void()> bind;
    const char* text;
  };
  // The statement has parameters 1 and 2, so 5 is too high, and 0 is too low because SQLite counts
  // from 1. The last case uses a valid index: 18446744073709551615 exceeds the int64 maximum
  // 9223372036854775807, and the wrapper rejects it itself with code 1000.
  const Case cases[] = {
      {[&] { select.bind(5, "x"); }, "SQLITE_RANGE[25]: Error binding string param"},
      {[&] { select.bind(5, 1LL); }, "SQLITE_RANGE[25]: Error binding int64 param"},
      {[&] { select.bind(5, 1.0); }, "SQLITE_RANGE[25]: Error binding double param"},
      {[&] { select.bind(5, static_cast<const unsigned char*>(nullptr), 0); },
       "SQLITE_RANGE[25]: Error binding blob param"},
      {[&] { select.bindZeroBlob(5, 4); }, "SQLITE_RANGE[25]: Error binding zero blob"},
      {[&] { select.bindNull(0); }, "SQLITE_RANGE[25]: Error binding NULL param"},
      {[&] { select.bind(1, 18446744073709551615ULL); },
       "CPPSQLITE_ERROR[1000]: Error binding int64 param: value out of range"},
  };
  for (const auto& c : cases) {
    EXPECT_STREQ(errorOf(c.bind).what(), c.text);
  }
  // A default statement reports its missing state differently per call: bind names the missing
  // statement, execDML the missing database. reset and finalize accept it, so cleanup needs no
  // check first.
  CppSQLite3Statement empty;
  EXPECT_STREQ(errorOf([&] { empty.bind(1, 1); }).what(), "CPPSQLITE_ERROR[1000]: Null Virtual Machine pointer");
  EXPECT_STREQ(errorOf([&] { empty.execDML(); }).what(), "CPPSQLITE_ERROR[1000]: Database not open");
  EXPECT_NO_THROW(empty.reset());
  EXPECT_NO_THROW(empty.finalize());
}

TEST_F(DbTest, StatementExecDMLOnARowResetsAndThrows) {
  auto select = db_.compileStatement("SELECT id FROM t");
  // execDML expects a statement that runs to completion; the first step here delivers a row
  // instead, which counts as an error.
  EXPECT_THROW(select.execDML(), CppSQLite3Exception);
  auto q = select.execQuery();  // reset: runs from the first row again
  EXPECT_FALSE(q.eof());
}

TEST_F(DbTest, NonOwningQueryLeavesTheStatementReusable) {
  auto select = db_.compileStatement("SELECT name FROM t WHERE id = ?");
  for (int id : {1, 2, 99}) {
    select.bind(1, id);
    {
      // This query borrows the statement. The inner block ends it before the reset, and the
      // statement must survive that to serve the next id. For 99 no row matches, so eof is true at
      // once.
      auto q = select.execQuery();
      if (id == 99) {
        EXPECT_TRUE(q.eof());
      } else {
        EXPECT_FALSE(q.eof());
      }
    }
    select.reset();
  }
  // A step failure while iterating resets the statement and leaves it to its owner.
  auto failing =
      db_.compileStatement("SELECT CASE WHEN id = ? THEN abs(-9223372036854775807 - 1) ELSE id END FROM t ORDER BY id");
  // With 2 bound, row 1 is delivered and the step to row 2 overflows. With 99 bound no id matches,
  // so the same statement then yields both fixture rows.
  failing.bind(1, 2);
  auto q = failing.execQuery();
  EXPECT_EQ(errorOf([&] { q.nextRow(); }).errorCode(), 1);
  failing.bind(1, 99);
  int rows = 0;
  for (auto again = failing.execQuery(); !again.eof(); again.nextRow()) {
    ++rows;
  }
  EXPECT_EQ(rows, 2);
}

TEST_F(DbTest, StatementMoves) {
  auto a = db_.compileStatement("SELECT 1");
  CppSQLite3Statement b(std::move(a));
  EXPECT_STREQ(errorOf([&] { a.execQuery(); }).what(), "CPPSQLITE_ERROR[1000]: Null Virtual Machine pointer");
  // A moved-from statement can be assigned again. close() at the end succeeds only if "SELECT 1",
  // which b held before the second move, was finalized.
  a = db_.compileStatement("SELECT 2");
  b = std::move(a);  // finalizes b's statement first
  EXPECT_EQ(b.execQuery().getIntField(0), 2);
  b.finalize();
  EXPECT_NO_THROW(db_.close());
}

TEST_F(DbTest, TableExistsBindsTheName) {
  EXPECT_TRUE(db_.tableExists("t"));
  EXPECT_FALSE(db_.tableExists("T2"));
  // Pasted between quotes into SQL, this text would make the condition true for every row; bound
  // as a value it is just a name that no table has.
  EXPECT_FALSE(db_.tableExists("t' OR '1'='1"));
  db_.execDML("CREATE VIEW v AS SELECT 1");
  EXPECT_FALSE(db_.tableExists("v"));
}

TEST_F(DbTest, AutoCommitFollowsTransactions) {
  EXPECT_TRUE(db_.IsAutoCommitOn());
  db_.execDML("BEGIN");
  EXPECT_FALSE(db_.IsAutoCommitOn());
  db_.execDML("COMMIT");
  EXPECT_TRUE(db_.IsAutoCommitOn());
}

TEST_F(DbTest, CloseRefusesWhileAStatementIsOpenThenSucceeds) {
  auto statement = db_.compileStatement("SELECT 1");
  EXPECT_STREQ(errorOf([&] { db_.close(); }).what(), "CPPSQLITE_ERROR[1000]: Unable to close database");
  // A refused close leaves the connection usable, so the caller can finalize the statement and try
  // again.
  EXPECT_TRUE(db_.IsAutoCommitOn());  // still open
  statement.finalize();
  EXPECT_NO_THROW(db_.close());
  EXPECT_STREQ(errorOf([&] { db_.IsAutoCommitOn(); }).what(), "CPPSQLITE_ERROR[1000]: Database not open");
}

TEST_F(DbTest, BusyTimeoutBetweenTwoConnections) {
  CppSQLite3DB other;
  other.open(file("test.sqlite"));
  // The exclusive lock keeps db_ from writing until other commits. db_ retries for its 50 ms and
  // then fails with code 5, SQLITE_BUSY.
  other.execDML("BEGIN EXCLUSIVE");
  db_.setBusyTimeout(50);
  const auto start = std::chrono::steady_clock::now();
  const auto e = errorOf([&] { db_.execDML("INSERT INTO t (id) VALUES (5)"); });
  EXPECT_EQ(e.errorCode(), 5);
  // The bound is 10 ms below the timeout to leave slack for how the waiting is measured.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(40));

  // With a longer timeout the writer waits until the lock is given up.
  db_.setBusyTimeout(20000);
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    other.execDML("COMMIT");
  });
  EXPECT_EQ(db_.execDML("INSERT INTO t (id) VALUES (5)"), 1);
  // The thread uses other by reference and must end before other is destroyed; destroying a thread
  // that was not joined would also end the whole program.
  release.join();
}

TEST_F(DbTest, BusyTimeoutSetBeforeOpenIsApplied) {
  CppSQLite3DB holder;
  holder.open(file("test.sqlite"));
  holder.execDML("BEGIN EXCLUSIVE");
  CppSQLite3DB waiter;
  // The timeout may be set without a connection, unlike the calls that fail with "Database not
  // open". The exclusive lock shuts out readers too, so even the count below ends with code 5.
  waiter.setBusyTimeout(10);
  waiter.open(file("test.sqlite"));
  EXPECT_EQ(errorOf([&] { waiter.execScalar("SELECT count(*) FROM t"); }).errorCode(), 5);
}

TEST_F(DbTest, DestroyingAConnectionWithOpenStatementsReleasesItsLocks) {
  auto writer = std::make_unique<CppSQLite3DB>();
  writer->open(file("test.sqlite"));
  // No COMMIT follows, so the transaction, and with it the write lock, is still open when the
  // connection object is destroyed.
  writer->execDML("BEGIN IMMEDIATE; INSERT INTO t (id) VALUES (42)");
  auto statement = writer->compileStatement("SELECT id FROM t");
  auto query = statement.execQuery();  // mid-iteration: holds a read lock
  ASSERT_FALSE(query.eof());
  writer.reset();

  db_.setBusyTimeout(100);
  EXPECT_EQ(db_.execDML("INSERT INTO t (id) VALUES (43)"), 1);
  EXPECT_EQ(db_.execScalar("SELECT count(*) FROM t WHERE id = 42", -1), 0);  // abandoned write rolled back
  // The statement objects finalize later; the handle is released then (leak checkers verify).
}

// A view can hide a query without end; a connection that refuses views fails every statement that
// reads one, at compilation and naming the view, whatever way the statement takes in; tables
// and a view nobody reads stay usable.
TEST_F(DbTest, RefusedViewsFailEveryStatementThatReadsThemNamingTheView) {
  // Endless never stops producing rows, so its cases can finish only if the refusal comes at
  // compilation, before any step. Crossed is finite: 2 * 2 * 2 = 8 rows from the fixture.
  db_.execDML(
      "CREATE VIEW Endless AS WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) SELECT n AS id FROM r;"
      "CREATE VIEW Crossed AS SELECT a.id FROM t a, t b, t c;"
      "CREATE VIEW Unread AS SELECT id FROM t");
  CppSQLite3DB reader;
  reader.open(file("test.sqlite"), CppSQLite3DB::OpenMode::ReadOnly);
  reader.refuseViews();
  struct Case {
    std::function<void()> action;
    const char* view;
  };
  // The views are named in varying case and inside joins and subqueries; the expected message
  // always has the spelling used in CREATE VIEW.
  const Case cases[] = {
      {[&] { reader.execQuery("SELECT id FROM Endless WHERE id = 5"); }, "Endless"},
      {[&] { reader.execQuery("SELECT id FROM endless LIMIT 1"); }, "Endless"},
      {[&] { reader.compileStatement("SELECT count(*) FROM t JOIN Crossed USING (id)"); }, "Crossed"},
      {[&] { reader.execScalar("SELECT (SELECT max(id) FROM Crossed)", 0); }, "Crossed"},
      {[&] { reader.getTable("SELECT * FROM Endless"); }, "Endless"},
      {[&] { reader.execDML("SELECT id FROM CROSSED"); }, "Crossed"},
  };
  for (const Case& c : cases) {
    const auto e = errorOf(c.action);
    EXPECT_EQ(e.errorCode(), 23);
    EXPECT_EQ(std::string(e.what()), std::string("SQLITE_AUTH[23]: ") + c.view + " is a view; only tables are read from this database");
  }
  EXPECT_EQ(reader.execScalar("SELECT count(*) FROM t", -1), 2);
  // table_info describes the view's columns without reading its rows, so it stays allowed; the one
  // row is the column id.
  EXPECT_EQ(reader.getTable("PRAGMA TABLE_INFO(Endless)").numRows(), 1);
  // Other errors keep their own text.
  EXPECT_STREQ(errorOf([&] { reader.execQuery("SELECT * FROM missing"); }).what(),
               "SQLITE_ERROR[1]: no such table: missing");

  // Without the refusal, and after the connection is opened again, the views read as usual.
  reader.open(file("test.sqlite"), CppSQLite3DB::OpenMode::ReadOnly);
  // open started afresh without the refusal, which therefore has to be asked for again after each
  // open.
  EXPECT_EQ(reader.execScalar("SELECT count(*) FROM Crossed", -1), 8);
}

TEST_F(DbTest, RefusingViewsWithoutViewsChangesNothing) {
  CppSQLite3DB reader;
  reader.open(file("test.sqlite"), CppSQLite3DB::OpenMode::ReadOnly);
  reader.refuseViews();
  // A common table expression is a named query too, but it belongs to the statement and not to the
  // database, so it must not be taken for a view.
  EXPECT_EQ(reader.execScalar("WITH x AS (SELECT id FROM t) SELECT count(*) FROM x", -1), 2);
  CppSQLite3DB closed;
  EXPECT_STREQ(errorOf([&] { closed.refuseViews(); }).what(), "CPPSQLITE_ERROR[1000]: Database not open");
}

// Sets up the folder only, since each test decides whether a file exists before it is opened and
// in which mode.
class OpenModeTest : public TempFolder {};

TEST_F(OpenModeTest, MustExistModesFailOnAMissingFileWithoutCreatingIt) {
  for (const auto mode : {CppSQLite3DB::OpenMode::ReadOnly, CppSQLite3DB::OpenMode::ReadWrite}) {
    CppSQLite3DB db;
    const std::string path = file("missing.sqlite");
    // SQLite reports code 14 for a file it cannot open. The message must quote the path, the file
    // must not appear, and the object must stay closed.
    const auto e = errorOf([&] { db.open(path, mode); });
    EXPECT_EQ(e.errorCode(), 14);
    EXPECT_NE(std::string(e.what()).find("\"" + path + "\""), std::string::npos) << e.what();
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_STREQ(errorOf([&] { db.execQuery("SELECT 1"); }).what(), "CPPSQLITE_ERROR[1000]: Database not open");
  }
}

TEST_F(OpenModeTest, ReadOnlyConnectionNeverWrites) {
  {
    // The block closes the writer, so the file is complete and unlocked when the read-only
    // connection opens it.
    CppSQLite3DB writer;
    writer.open(file("data.sqlite"));
    writer.execDML("CREATE TABLE a (x INTEGER); INSERT INTO a VALUES (7)");
  }
  CppSQLite3DB reader;
  reader.open(file("data.sqlite"), CppSQLite3DB::OpenMode::ReadOnly);
  EXPECT_EQ(reader.execScalar("SELECT x FROM a", 0), 7);
  EXPECT_EQ(errorOf([&] { reader.execDML("INSERT INTO a VALUES (8)"); }).errorCode(), 8);

  CppSQLite3DB existing;
  existing.open(file("data.sqlite"), CppSQLite3DB::OpenMode::ReadWrite);
  EXPECT_EQ(existing.execDML("INSERT INTO a VALUES (8)"), 1);
}

TEST_F(OpenModeTest, NotADatabaseIsCode26) {
  {
    std::FILE* f = std::fopen(file("text.sqlite").c_str(), "w");
    std::fputs("this is plain text, not a database file at all; long enough to fill a header....", f);
    // Closing flushes the text to disk before SQLite reads the file.
    std::fclose(f);
  }
  CppSQLite3DB db;
  // Opening succeeds because SQLite does not read the header until the first access; the query
  // below is what fails. Code 26 has no name in the wrapper's table, yet SQLite's own text is
  // kept.
  db.open(file("text.sqlite"), CppSQLite3DB::OpenMode::ReadOnly);
  const auto e = errorOf([&] { db.execQuery("SELECT * FROM sqlite_master"); });
  EXPECT_EQ(e.errorCode(), 26);
  EXPECT_STREQ(e.what(), "UNKNOWN_ERROR[26]: file is not a database");
}

}  // namespace
