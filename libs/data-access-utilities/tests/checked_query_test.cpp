/*
 * Tests the checked queries against a small in-memory table that is filled anew for each test. The
 * rows are chosen so that a key stands for one situation, such as a NULL, a duplicate or a number
 * too large for int. The tests go from plain SQL through failures and bound values to one
 * statement kept over several calls, and failure messages are mostly compared in full. Closing the
 * connection at the end of several tests checks that no query is still held open.
 */
#include <sqlite/cppsqlite_tools.hpp>

#include <boost/optional/optional_io.hpp>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <stdexcept>

namespace qarn::cppsqlite {
namespace {

class CheckedQuery : public ::testing::Test {
protected:
  // Column v has no declared type, so SQLite stores each value as written: 3 stays an integer and
  // '-1' stays a text. 'dup' is there twice to give a second row.
  void SetUp() override {
    db.open(":memory:");
    db.execDML(
        "CREATE TABLE t (k TEXT, v);"
        "INSERT INTO t VALUES ('count', 3), ('neg', '-1'), ('text', '12a'), ('null', NULL), ('dup', 1), ('dup', 1),"
        " ('big', 4294967296), ('bool', 1), ('plus', '+7'), ('empty', ''), ('minus0', '-0');");
  }

  /// The text of the std::runtime_error `f` throws.
  static std::string failure(const std::function<void()>& f) {
    // SQLite failures become a fixed marker, so that tests need not depend on their wording.
    // std::invalid_argument is a logic_error, is not caught here and would escape to the test.
    try {
      f();
    } catch (const CppSQLite3Exception&) {
      return "<sqlite exception>";
    } catch (const std::runtime_error& e) {
      return e.what();
    }
    return "<no exception>";
  }

  CppSQLite3DB db;
};

TEST_F(CheckedQuery, ValuesOfEachType) {
  EXPECT_EQ(simpleCheckedQuery<int>(db, "SELECT COUNT(*) FROM t"), 11);
  // 4294967296 is 2 to the power 32, one more than 32 unsigned bits can hold, so a narrowing
  // conversion would show.
  EXPECT_EQ(simpleCheckedQuery<long>(db, "SELECT v FROM t WHERE k='big'"), 4294967296L);
  EXPECT_EQ(simpleCheckedQuery<unsigned long>(db, "SELECT v FROM t WHERE k='big'"), 4294967296UL);
  EXPECT_EQ(simpleCheckedQuery<unsigned int>(db, "SELECT v FROM t WHERE k='count'"), 3u);
  EXPECT_EQ(simpleCheckedQuery<int>(db, "SELECT v FROM t WHERE k='neg'"), -1);
  EXPECT_EQ(simpleCheckedQuery<int>(db, "SELECT v FROM t WHERE k='plus'"), 7);
  EXPECT_TRUE(simpleCheckedQuery<bool>(db, "SELECT v FROM t WHERE k='bool'"));
  EXPECT_EQ(simpleCheckedQuery<std::string>(db, "SELECT v FROM t WHERE k='text'"), "12a");
  EXPECT_EQ(simpleCheckedQuery<std::string>(db, "SELECT v FROM t WHERE k='empty'"), "");
  // Only the first column is read.
  EXPECT_EQ(simpleCheckedQuery<int>(db, "SELECT v, 'ignored' FROM t WHERE k='count'"), 3);
}

// Each message must be the prefix plus the unchanged SQL, which also shows that the forms without
// bound values add no "[bound: " part. 'count' holds 3, which is no bool; 'minus0' is zero in
// value but refused for its sign; 'null' fails for std::string as well instead of reading as an
// empty text.
TEST_F(CheckedQuery, ShapeAndTypeFailures) {
  struct Case {
    std::function<void(CppSQLite3DB&, const std::string&)> run;
    std::string sql;
    std::string prefix;
  };
  auto asInt = [](CppSQLite3DB& d, const std::string& s) { simpleCheckedQuery<int>(d, s); };
  auto asUnsigned = [](CppSQLite3DB& d, const std::string& s) { simpleCheckedQuery<unsigned int>(d, s); };
  auto asUnsignedLong = [](CppSQLite3DB& d, const std::string& s) { simpleCheckedQuery<unsigned long>(d, s); };
  auto asString = [](CppSQLite3DB& d, const std::string& s) { simpleCheckedQuery<std::string>(d, s); };
  auto asBool = [](CppSQLite3DB& d, const std::string& s) { simpleCheckedQuery<bool>(d, s); };
  const Case cases[] = {
      {asInt, "SELECT v FROM t WHERE k='dup'", "Query resulted in more than one result: "},
      {asInt, "SELECT v FROM t WHERE k='text'", "Query result has wrong type: "},
      {asInt, "SELECT v FROM t WHERE k='empty'", "Query result has wrong type: "},
      {asInt, "SELECT v FROM t WHERE k='big'", "Query result has wrong type: "},
      {asUnsigned, "SELECT v FROM t WHERE k='neg'", "Query result has wrong type: "},
      {asUnsignedLong, "SELECT v FROM t WHERE k='neg'", "Query result has wrong type: "},
      {asUnsigned, "SELECT v FROM t WHERE k='minus0'", "Query result has wrong type: "},
      {asBool, "SELECT v FROM t WHERE k='count'", "Query result has wrong type: "},
      {asInt, "SELECT v FROM t WHERE k='null'", "Query result unexpectedly NULL: "},
      {asString, "SELECT v FROM t WHERE k='null'", "Query result unexpectedly NULL: "},
      {asInt, "SELECT v FROM t WHERE k='none'", "Query result unexpectedly empty: "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(failure([&] { c.run(db, c.sql); }), c.prefix + c.sql);
  }
}

TEST_F(CheckedQuery, OptionalFormAndSqliteFailures) {
  EXPECT_FALSE(simpleCheckedOptionalQuery<int>(db, "SELECT v FROM t WHERE k='none'"));
  EXPECT_EQ(simpleCheckedOptionalQuery<int>(db, "SELECT v FROM t WHERE k='count'"), boost::optional<int>(3));
  EXPECT_EQ(failure([&] { simpleCheckedOptionalQuery<int>(db, "SELECT v FROM missing"); }), "<sqlite exception>");
  // Every way out releases the query: the connection can still close.
  EXPECT_EQ(failure([&] { simpleCheckedQuery<int>(db, "SELECT v FROM t WHERE k='dup'"); }).rfind("Query resulted", 0), 0u);
  EXPECT_NO_THROW(db.close());
}

// Values from outside reach the query only as bound values, never as SQL text.
TEST_F(CheckedQuery, BoundValuesOfEachKind) {
  EXPECT_EQ(simpleCheckedQuery<int>(db, "SELECT v FROM t WHERE k = ?", {"count"}), 3);
  EXPECT_EQ(simpleCheckedQuery<int>(db, "SELECT v FROM t WHERE k = ?", {std::string("neg")}), -1);
  // The sum is right only if the value is bound with 64 bits; cut to 32 bits it would be 0 and
  // give 1.
  EXPECT_EQ(simpleCheckedQuery<long long>(db, "SELECT ? + 1", {4294967296LL}), 4294967297LL);
  // Numbered placeholders take the values by list position: 1 goes to ?1 and 7 to ?2, so the
  // result is 7 - 1 = 6.
  EXPECT_EQ(simpleCheckedQuery<int>(db, "SELECT ?2 - ?1", {1u, std::int16_t{7}}), 6);
  EXPECT_EQ(simpleCheckedQuery<std::string>(db, "SELECT ? * 2", {0.25}), "0.5");
  EXPECT_EQ(simpleCheckedQuery<std::string>(db, "SELECT typeof(?)", {1.5f}), "real");
  EXPECT_EQ(simpleCheckedQuery<int>(db, "SELECT ?", {true}), 1);
  EXPECT_EQ(simpleCheckedQuery<int>(db, "SELECT ? IS NULL", {nullptr}), 1);
  // The explicit length keeps the NUL byte in the view. The cast to BLOB makes length count bytes,
  // as for a text it would stop at the NUL and give 1.
  EXPECT_EQ(simpleCheckedQuery<int>(db, "SELECT length(CAST(? AS BLOB))", {std::string_view("a\0b", 3)}), 3);
  // A text that would change the SQL if it were pasted in is only a value.
  EXPECT_FALSE(simpleCheckedOptionalQuery<int>(db, "SELECT v FROM t WHERE k = ?", {"x' OR '1'='1"}));
  EXPECT_EQ(simpleCheckedOptionalQuery<int>(db, "SELECT v FROM t WHERE k = ?", {"plus"}), boost::optional<int>(7));
  // The statement is released on every way out: the connection can still close.
  EXPECT_NO_THROW(db.close());
}

TEST_F(CheckedQuery, BoundFailuresNameTheSqlAndTheValues) {
  const std::string byKey = "SELECT v FROM t WHERE k = ?";
  struct Case {
    std::function<void()> run;
    std::string message;
  };
  // The last two cases fail while the BoundValue is being made, before a query runs, so their
  // messages carry no SQL. The cast picks the char pointer constructor; a plain nullptr would be
  // bound as NULL. The case with four values shows the forms describe gives, and the one with
  // empty braces takes the bound form, where a count of 0 is checked against one placeholder.
  const Case cases[] = {
      {[&] { simpleCheckedQuery<int>(db, byKey, {"none"}); }, "Query result unexpectedly empty: " + byKey + " [bound: 'none']"},
      {[&] { simpleCheckedQuery<int>(db, byKey, {"dup"}); },
       "Query resulted in more than one result: " + byKey + " [bound: 'dup']"},
      {[&] { simpleCheckedQuery<int>(db, byKey, {"text"}); }, "Query result has wrong type: " + byKey + " [bound: 'text']"},
      {[&] { simpleCheckedQuery<std::string>(db, byKey, {"null"}); },
       "Query result unexpectedly NULL: " + byKey + " [bound: 'null']"},
      {[&] { simpleCheckedQuery<int>(db, byKey, {"a", 2, 0.5, nullptr}); },
       "Bound values do not match the query's placeholders (1 placeholders, 4 values): " + byKey +
           " [bound: 'a', 2, 0.5, NULL]"},
      {[&] { simpleCheckedQuery<int>(db, byKey, {}); },
       "Bound values do not match the query's placeholders (1 placeholders, 0 values): " + byKey + " [bound: ]"},
      {[&] { simpleCheckedQuery<int>(db, "SELECT ?", {18446744073709551615ULL}); },
       "A value bound to a query is above the signed 64-bit range."},
      {[&] { simpleCheckedQuery<int>(db, "SELECT ?", {static_cast<const char*>(nullptr)}); },
       "A text bound to a query is a null pointer; bind nullptr for NULL."},
  };
  for (const auto& c : cases) {
    try {
      c.run();
      ADD_FAILURE() << "no failure for: " << c.message;
    } catch (const std::exception& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
  EXPECT_THROW(simpleCheckedQuery<int>(db, "SELECT v FROM missing WHERE k = ?", {"count"}), CppSQLite3Exception);
  EXPECT_NO_THROW(db.close());
}

// One kept statement for query after query: each call sees its own binding, a failing call
// (empty, NULL, duplicate row, wrong count) leaves it usable for the next, and no read stays open
// on it between calls (the table can be written and the connection closed).
TEST_F(CheckedQuery, AKeptStatementServesCallAfterCallAlsoAfterFailures) {
  const std::string byKey = "SELECT v FROM t WHERE k = ?";
  {
    // Lives in an inner block so that it is gone before the connection is closed.
    CppSQLite3Statement statement = db.compileStatement(byKey);
    EXPECT_EQ(simpleCheckedQuery<int>(statement, byKey, {"count"}), 3);
    EXPECT_EQ(failure([&] { simpleCheckedQuery<int>(statement, byKey, {"none"}); }),
              "Query result unexpectedly empty: " + byKey + " [bound: 'none']");
    EXPECT_EQ(simpleCheckedQuery<int>(statement, byKey, {"neg"}), -1);
    // This failure leaves the query on its second row, so the next bind works only because the
    // statement is reset.
    EXPECT_EQ(failure([&] { simpleCheckedQuery<int>(statement, byKey, {"dup"}); }),
              "Query resulted in more than one result: " + byKey + " [bound: 'dup']");
    EXPECT_EQ(failure([&] { simpleCheckedQuery<int>(statement, byKey, {"null"}); }),
              "Query result unexpectedly NULL: " + byKey + " [bound: 'null']");
    // The helper failure would not catch this type, so the exception is tested directly.
    EXPECT_THROW(simpleCheckedQuery<int>(statement, byKey, {"a", 2}), std::invalid_argument);
    // The same key is asked before and after the insert: no row first, then 9, so the kept
    // statement runs anew and holds no earlier result.
    EXPECT_FALSE(simpleCheckedOptionalQuery<int>(statement, byKey, {"later"}));
    db.execDML("INSERT INTO t VALUES ('later', 9)");
    EXPECT_EQ(simpleCheckedQuery<int>(statement, byKey, {"later"}), 9);
    EXPECT_EQ(simpleCheckedQuery<int>(statement, byKey, {"plus"}), 7);
  }
  EXPECT_NO_THROW(db.close());
}

}  // namespace
}  // namespace qarn::cppsqlite
