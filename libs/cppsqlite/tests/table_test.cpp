/*
 * Checks CppSQLite3Table, which holds a whole result in memory with a movable current row, and
 * CppSQLite3Buffer, which formats SQL text. The table tests read a three-row fixture whose values
 * probe the conversion from text: leading blanks, trailing letters, NULL and a number too large
 * for int. errorText reduces a failure to its message, so the error tests compare strings.
 */
#include <sqlite/cppsqlite3.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

std::string errorText(const std::function<void()>& action) {
  try {
    action();
  } catch (const CppSQLite3Exception& e) {
    return e.what();
  }
  // Unlike a recorded failure, this text only fails the test when the caller compares it with an
  // expected message.
  return "(no error)";
}

class TableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An in-memory database belongs to its connection, so every test starts with just these three
    // rows.
    db_.open(":memory:");
    db_.execDML("CREATE TABLE c (key TEXT, number TEXT, ratio REAL);"
                "INSERT INTO c VALUES ('a', '  -42abc', 0.25);"
                "INSERT INTO c VALUES (NULL, 'x', NULL);"
                "INSERT INTO c VALUES ('c', '99999999999', 2.5)");
  }
  CppSQLite3DB db_;
};

TEST_F(TableTest, ValuesByRowAndColumn) {
  auto table = db_.getTable("SELECT key, number, ratio FROM c ORDER BY rowid");
  ASSERT_EQ(table.numRows(), 3);
  ASSERT_EQ(table.numFields(), 3);
  EXPECT_STREQ(table.fieldName(2), "ratio");
  EXPECT_STREQ(table.fieldValue("key"), "a");
  EXPECT_EQ(table.getIntField("number", 7), -42);  // atoi rules: sign, blanks, stops at a letter
  EXPECT_DOUBLE_EQ(table.getFloatField(2, -1.0), 0.25);
  table.setRow(1);
  EXPECT_EQ(table.fieldValue(0), nullptr);
  EXPECT_TRUE(table.fieldIsNull("key"));
  EXPECT_STREQ(table.getStringField(0, "none"), "none");
  // NULL gives the caller's default 7, while the text 'x' in the next column is a value without
  // digits and gives 0.
  EXPECT_EQ(table.getIntField(0, 7), 7);
  EXPECT_EQ(table.getIntField(1, 7), 0);  // no digits
  EXPECT_DOUBLE_EQ(table.getFloatField("ratio", -1.0), -1.0);
  table.setRow(2);
  EXPECT_STREQ(table.getStringField("key"), "c");
  // The stored 99999999999 is beyond the int range.
  EXPECT_EQ(table.getIntField(1), 2147483647);  // clamped, not undefined
}

TEST_F(TableTest, Errors) {
  auto table = db_.getTable("SELECT key, number FROM c");
  const struct {
    std::function<void()> action;
    const char* text;
  } cases[] = {
      {[&] { table.setRow(3); }, "CPPSQLITE_ERROR[1000]: Invalid row index requested"},
      {[&] { table.setRow(-1); }, "CPPSQLITE_ERROR[1000]: Invalid row index requested"},
      {[&] { table.fieldValue(2); }, "CPPSQLITE_ERROR[1000]: Invalid field index requested"},
      {[&] { table.fieldName(-1); }, "CPPSQLITE_ERROR[1000]: Invalid field index requested"},
      {[&] { table.fieldValue("KEY"); }, "CPPSQLITE_ERROR[1000]: Invalid field name requested"},
      {[&] { table.fieldIsNull(static_cast<const char*>(nullptr)); },
       "CPPSQLITE_ERROR[1000]: Invalid field name requested"},
      {[&] { db_.getTable("SELECT * FROM missing"); }, "SQLITE_ERROR[1]: no such table: missing"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(errorText(c.action), c.text);
  }
}

TEST_F(TableTest, EmptyResult) {
  auto table = db_.getTable("SELECT key FROM c WHERE 0");
  EXPECT_EQ(table.numRows(), 0);
  // Without rows the table knows no columns either, so even the selected name key is rejected, and
  // index 0 too.
  EXPECT_EQ(errorText([&] { table.fieldValue("key"); }), "CPPSQLITE_ERROR[1000]: Invalid field name requested");
  EXPECT_EQ(errorText([&] { table.fieldValue(0); }), "CPPSQLITE_ERROR[1000]: Invalid field index requested");
  EXPECT_EQ(errorText([&] { table.setRow(0); }), "CPPSQLITE_ERROR[1000]: Invalid row index requested");
}

TEST_F(TableTest, CopyingTransfersTheResults) {
  auto source = db_.getTable("SELECT key FROM c");
  source.setRow(2);
  // Copying takes the results away from the source, so there is a single owner to free them; later
  // calls on the source throw.
  CppSQLite3Table copy(source);
  EXPECT_EQ(errorText([&] { source.numRows(); }), "CPPSQLITE_ERROR[1000]: Null Results pointer");
  EXPECT_STREQ(copy.fieldValue(0), "c");  // the current row travels too
  CppSQLite3Table assigned = db_.getTable("SELECT 1");
  // The results of "SELECT 1" are replaced, and copy is emptied in the same way as source was.
  assigned = copy;
  EXPECT_EQ(assigned.numRows(), 3);
  EXPECT_EQ(errorText([&] { copy.fieldName(0); }), "CPPSQLITE_ERROR[1000]: Null Results pointer");
  assigned.finalize();
  EXPECT_EQ(errorText([&] { assigned.numFields(); }), "CPPSQLITE_ERROR[1000]: Null Results pointer");
}

TEST(CppSQLite3Buffer, FormatsWithSqliteQuoting) {
  CppSQLite3Buffer buffer;
  // %Q adds the surrounding quotes and doubles inner ones, while %q only doubles them, so its
  // quotes must come from the format.
  EXPECT_STREQ(buffer.format("SELECT %Q, %q, %d", "it's", "o'k", 5), "SELECT 'it''s', o''k, 5");
  // A null pointer becomes the bare word NULL, without quotes, and this result replaces the
  // previous one in the buffer.
  EXPECT_STREQ(buffer.format("%Q", static_cast<const char*>(nullptr)), "NULL");
  EXPECT_STREQ(static_cast<const char*>(buffer), "NULL");
  buffer.clear();
  EXPECT_EQ(static_cast<const char*>(buffer), nullptr);
}

}  // namespace
