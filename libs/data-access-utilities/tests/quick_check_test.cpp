#include <sqlite/cppsqlite_quick_check.hpp>

#include <qarn/test_support/temp_dir.hpp>
#include <qarn/test_support/zeroed_page.hpp>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace qarn::cppsqlite {
namespace {

/// A database of a few pages: one table with an index, rows on several pages.
std::string writeDatabase(qarn::test_support::TempDir const& dir) {
  std::string const path = dir.path().string() + "/check.sqlite";
  CppSQLite3DB db;
  db.open(path, CppSQLite3DB::OpenMode::ReadWriteCreate);
  db.execDML(
      "CREATE TABLE t (k INTEGER PRIMARY KEY, v TEXT); CREATE INDEX tv ON t (v);"
      "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 2000) "
      "INSERT INTO t SELECT x, printf('value %08d', x) FROM n;");
  return path;
}

TEST(QuickCheck, AnIntactDatabasePassesAndEveryZeroedPageIsReported) {
  qarn::test_support::TempDir dir("quick-check");
  std::string const path = writeDatabase(dir);
  std::string intact;
  {
    std::ifstream in(path, std::ios::binary);
    intact.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  {
    CppSQLite3DB db;
    db.open(path, CppSQLite3DB::OpenMode::ReadOnly);
    EXPECT_EQ(quickCheckFailure(db), std::nullopt);
  }
  std::uint64_t const pages = qarn::test_support::sqlitePageCount(path);
  ASSERT_GT(pages, 4u);
  for (std::uint64_t k = 1; k < pages; ++k) {
    SCOPED_TRACE("page " + std::to_string(k));
    {
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out << intact;
    }
    qarn::test_support::zeroSqlitePage(path, k);
    CppSQLite3DB db;
    db.open(path, CppSQLite3DB::OpenMode::ReadOnly);
    std::optional<std::string> const report = quickCheckFailure(db);
    ASSERT_TRUE(report.has_value());
    EXPECT_FALSE(report->empty());
    EXPECT_NE(*report, "ok");
  }
}

TEST(QuickCheck, AFileThatIsNoDatabaseIsAnSqliteErrorNotDamage) {
  qarn::test_support::TempDir dir("quick-check");
  std::string const path = dir.path().string() + "/text.sqlite";
  std::ofstream(path) << std::string(4096, 'x');
  CppSQLite3DB db;
  db.open(path, CppSQLite3DB::OpenMode::ReadOnly);
  EXPECT_THROW(quickCheckFailure(db), CppSQLite3Exception);
}

}  // namespace
}  // namespace qarn::cppsqlite
