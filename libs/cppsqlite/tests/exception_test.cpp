/*
 * Pins how CppSQLite3Exception turns a code and a message into its text, "NAME[code]: message".
 * The first test covers the lookup of names, the second the finished text, its copies and access
 * through the base class, and the third a message that SQLite allocated.
 */
#include <sqlite/cppsqlite3_exception.hpp>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstring>
#include <string>

namespace {

TEST(CppSQLite3Exception, CodeNames) {
  struct Case {
    int code;
    const char* name;
  };
  // The unknown codes sit at the edges of the known ranges: 26 after 25, 99 and 102 around 100 and
  // 101, 1001 after 1000. 2067 is 8 * 256 + 19, but the lookup does not reduce it to its low byte
  // 19.
  const Case cases[] = {{0, "SQLITE_OK"},         {1, "SQLITE_ERROR"},     {5, "SQLITE_BUSY"},
                        {8, "SQLITE_READONLY"},   {14, "SQLITE_CANTOPEN"}, {19, "SQLITE_CONSTRAINT"},
                        {21, "SQLITE_MISUSE"},    {25, "SQLITE_RANGE"},    {26, "UNKNOWN_ERROR"},
                        {99, "UNKNOWN_ERROR"},    {100, "SQLITE_ROW"},     {101, "SQLITE_DONE"},
                        {102, "UNKNOWN_ERROR"},   {1000, "CPPSQLITE_ERROR"}, {1001, "UNKNOWN_ERROR"},
                        {-1, "UNKNOWN_ERROR"},    {2067, "UNKNOWN_ERROR"}};
  for (const auto& c : cases) {
    EXPECT_STREQ(CppSQLite3Exception::errorCodeAsString(c.code), c.name) << c.code;
  }
  const char* primary[] = {"SQLITE_OK",       "SQLITE_ERROR",    "SQLITE_INTERNAL",  "SQLITE_PERM",
                           "SQLITE_ABORT",    "SQLITE_BUSY",     "SQLITE_LOCKED",    "SQLITE_NOMEM",
                           "SQLITE_READONLY", "SQLITE_INTERRUPT", "SQLITE_IOERR",    "SQLITE_CORRUPT",
                           "SQLITE_NOTFOUND", "SQLITE_FULL",     "SQLITE_CANTOPEN",  "SQLITE_PROTOCOL",
                           "SQLITE_EMPTY",    "SQLITE_SCHEMA",   "SQLITE_TOOBIG",    "SQLITE_CONSTRAINT",
                           "SQLITE_MISMATCH", "SQLITE_MISUSE",   "SQLITE_NOLFS",     "SQLITE_AUTH",
                           "SQLITE_FORMAT",   "SQLITE_RANGE"};
  // The array index is the code, so the order of the 26 names matters.
  for (int code = 0; code <= 25; ++code) {
    EXPECT_STREQ(CppSQLite3Exception::errorCodeAsString(code), primary[code]) << code;
  }
}

TEST(CppSQLite3Exception, MessageFormatCodeAndCopy) {
  const CppSQLite3Exception e(CPPSQLITE_ERROR, "Database not open");
  EXPECT_STREQ(e.what(), "CPPSQLITE_ERROR[1000]: Database not open");
  EXPECT_EQ(e.errorCode(), 1000);
  const CppSQLite3Exception copy(e);
  EXPECT_STREQ(copy.what(), e.what());
  EXPECT_EQ(copy.errorCode(), 1000);
  // A null message counts as empty; the prefix is still written.
  EXPECT_STREQ(CppSQLite3Exception(19, nullptr).what(), "SQLITE_CONSTRAINT[19]: ");
  const std::runtime_error& base = e;
  EXPECT_STREQ(base.what(), "CPPSQLITE_ERROR[1000]: Database not open");
}

TEST(CppSQLite3Exception, ReleasesSqliteAllocatedMessage) {
  // Leak checkers catch a message that is not released.
  char* message = sqlite3_mprintf("%s", "allocated by sqlite");
  // The true flag gives the message to the exception to release, so the test must not free it as
  // well. what() stays valid because the formatted text is a string of its own.
  const CppSQLite3Exception e(1, message, true);
  EXPECT_STREQ(e.what(), "SQLITE_ERROR[1]: allocated by sqlite");
}

}  // namespace
