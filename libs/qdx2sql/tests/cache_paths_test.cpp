// The cache of an acquisition reached through links, the temporary cache that every opening of
// one acquisition shares, and the build files a stopped build leaves.

#include "facade_fixture.hpp"

#include <qdx2sql/cache_leftovers.hpp>
#include <qdx2sql/temporary_cache_scope.hpp>
#include <qarn/test_support/log_capture.hpp>
#include <qarn/test_support/temp_dir.hpp>

#include <sqlite/cppsqlite3.hpp>

#include <boost/filesystem/operations.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = boost::filesystem;
using cache_test::Acquisition;
using facade_test::DirectoryRefusingCreation;
using facade_test::facadeLines;
using facade_test::minimalPrefs;
using qarn::io::Qdx2Sql;
using qarn::test_support::capturedLog;

// Opens small acquisitions by several paths and checks which SQLite cache file serves each
// opening. The tests read the outcome from three places: the file name the facade reports, the
// rows of the cache and the text captured from the log. A helper turns a cache into sorted text
// rows, so that two separately built caches can be compared by content. How long facades and a
// TemporaryCacheScope live decides when a temporary cache disappears, so the blocks and lambdas in
// the tests are part of what is tested.
std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  // The search resumes one character after the last hit, so overlapping hits count too: "aa"
  // occurs twice in "aaa".
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

/// Every row of the cache's tables but Info (which records the build), as text, table by table.
std::vector<std::string> rowsOf(CppSQLite3DB& db) {
  std::vector<std::string> tables;
  {
    CppSQLite3Query q = db.execQuery("SELECT name FROM sqlite_master WHERE type='table' AND name <> 'Info' ORDER BY name");
    for (; !q.eof(); q.nextRow()) tables.emplace_back(q.getStringField(0));
  }
  std::vector<std::string> rows;
  for (const std::string& table : tables) {
    // The name goes into the SQL unquoted, so this works for table names that are plain
    // identifiers.
    CppSQLite3Query q = db.execQuery(("SELECT * FROM " + table).c_str());
    for (; !q.eof(); q.nextRow()) {
      std::string row = table + ":";
      // A row of table T holding 1 and a null becomes "T:1|NULL|".
      for (int i = 0; i < q.numFields(); ++i) row += std::string(q.fieldIsNull(i) ? "NULL" : q.getStringField(i)) + "|";
      rows.push_back(row);
    }
  }
  // The SELECT has no ORDER BY, so SQLite promises no row order; sorting makes equal contents
  // compare equal.
  std::sort(rows.begin(), rows.end());
  return rows;
}

TEST(CachePaths, LinksAboveTheAcquisitionAreFollowedAndTheCacheLiesInTheRealFolder) {
  Acquisition a(Acquisition::small());
  const qarn::test_support::TempDir links("qdx-links");
  const fs::path linkedParent = links.path() / "parent";
  const fs::path linkedAcquisition = links.path() / "acquisition.d";
  fs::create_symlink(fs::path(a.directory()).parent_path(), linkedParent);
  fs::create_symlink(a.directory(), linkedAcquisition);
  // The expected path is made canonical as well, because the folder that holds the acquisition may
  // itself be reached through a link.
  const fs::path realCache = fs::canonical(a.directory()) / "analysis.sqlite";
  // The three forms are a link above the acquisition folder, a link to the folder itself, and the
  // main file named through that link.
  for (const fs::path& path : {linkedParent / "run.d", linkedAcquisition, linkedAcquisition / "analysis.qdx"}) {
    SCOPED_TRACE(path.string());
    // Each pass must start without a cache; otherwise the second and third would reuse the one
    // from the first pass and log no build.
    fs::remove(a.cacheFile());
    const std::string log = capturedLog([&] {
      Qdx2Sql facade = facade_test::open(path.string());
      EXPECT_EQ(facade.getSQLiteDBFileName(), realCache);
      EXPECT_EQ(facade.getAnalysisFileName(), fs::canonical(a.mainFile()));
    });
    EXPECT_NE(log.find("Generating new SQLite cache in analysis directory"), std::string::npos) << facadeLines(log);
    // The cache is reused through the link as through the real path.
    const std::string again = capturedLog([&] { facade_test::open(path.string()); });
    EXPECT_NE(again.find("Existing SQLite cache seems to be okay; re-using."), std::string::npos) << facadeLines(again);
    // symlink_status looks at the entry itself, so this shows a real file at the cache name and
    // not a link to one.
    EXPECT_EQ(fs::symlink_status(realCache).type(), fs::regular_file);
  }
}

TEST(CachePaths, ALinkAtTheCacheNameIsNeverFollowedAndTheTemporaryCacheHoldsTheSameRows) {
  Acquisition a(Acquisition::small());
  const Qdx2Sql::VariablesPrefs prefs = minimalPrefs({"MSMS_FragmentationMode_Act"});
  std::vector<std::string> inFolder;
  {
    Qdx2Sql facade = facade_test::open(a.directory(), prefs);
    inFolder = rowsOf(*facade.getSQLiteDB());
  }
  // Two empty lists would compare equal below and prove nothing.
  ASSERT_FALSE(inFolder.empty());
  // The name must be free, since create_symlink fails on an existing entry.
  fs::remove(a.cacheFile());
  const fs::path target = fs::path(a.directory()).parent_path() / "elsewhere.sqlite";
  std::ofstream(target.string()) << "keep me";
  fs::create_symlink(target, a.cacheFile());
  // Declared outside the block so that the path can be checked once the facade, and with it the
  // last connection, is gone.
  fs::path used;
  {
    Qdx2Sql facade = facade_test::open(a.directory(), prefs);
    used = facade.getSQLiteDBFileName();
    EXPECT_EQ(rowsOf(*facade.getSQLiteDB()), inFolder);
  }
  EXPECT_NE(used, fs::path(a.cacheFile()));
  EXPECT_FALSE(fs::exists(used));
  // The link must survive as a link: neither replaced by a cache nor resolved and written through,
  // which the content of its target confirms.
  EXPECT_EQ(fs::symlink_status(a.cacheFile()).type(), fs::symlink_file);
  std::ifstream in(target.string());
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep me");
}

TEST(CachePaths, OneTemporaryCacheServesEveryOpeningItSuitsWhileAScopeLives) {
  Acquisition a(Acquisition::small());
  const DirectoryRefusingCreation refusing(a.directory());
  fs::path first;
  std::string log = capturedLog([&] {
    // The scope ends inside the captured lambda, so the deletions it triggers are in the log that
    // is counted afterwards.
    qarn::io::qdx2sql::TemporaryCacheScope scope;
    // The first reader asks for more variables than the later ones: they share its cache.
    first = facade_test::open(a.directory(), minimalPrefs({"MSMS_FragmentationMode_Act"}), refusing).getSQLiteDBFileName();
    EXPECT_TRUE(fs::exists(first)) << "kept by the scope after its last connection";
    Qdx2Sql second = facade_test::open(a.directory(), minimalPrefs(), refusing);
    EXPECT_EQ(second.getSQLiteDBFileName(), first);
    // The second reader asked for no variable, so the one row comes from the first reader's
    // request.
    EXPECT_EQ(second.getSQLiteDB()->execScalar("SELECT COUNT(*) FROM RequestedVariables"), 1);
    // A reader that asks for a variable the cache lacks gets a new one that holds both.
    Qdx2Sql third = facade_test::open(a.directory(), minimalPrefs({"Calibration_MarkSegment"}), refusing);
    EXPECT_NE(third.getSQLiteDBFileName(), first);
    // Two rows: the variable of the first cache and the newly requested one.
    EXPECT_EQ(third.getSQLiteDB()->execScalar("SELECT COUNT(*) FROM RequestedVariables"), 2);
    // The first cache holds this variable too, yet the newer one is expected: once built, it takes
    // over for later openings.
    EXPECT_EQ(facade_test::open(a.directory(), minimalPrefs({"MSMS_FragmentationMode_Act"}), refusing).getSQLiteDBFileName(),
              third.getSQLiteDBFileName());
  });
  // Four openings led to two builds, the first and the third, and each built file is deleted once.
  EXPECT_EQ(count(log, "Generating new SQLite cache in tmpdir"), 2u) << facadeLines(log);
  EXPECT_FALSE(fs::exists(first));
  EXPECT_EQ(count(log, "after last user finished."), 2u) << facadeLines(log);

  // Without a scope a temporary cache lives as long as a connection to it.
  log = capturedLog([&] {
    // The facade is destroyed at the semicolon and its cache with it, so the next line has nothing
    // to share and builds again.
    facade_test::open(a.directory(), minimalPrefs(), refusing);
    facade_test::open(a.directory(), minimalPrefs(), refusing);
  });
  EXPECT_EQ(count(log, "Generating new SQLite cache in tmpdir"), 2u) << facadeLines(log);
}

TEST(CachePaths, AChangedAcquisitionDoesNotShareTheTemporaryCacheOfItsOlderFiles) {
  Acquisition a(Acquisition::small());
  const DirectoryRefusingCreation refusing(a.directory());
  // Keeps the first cache alive, so that a different name below is due to the changed files and
  // not to the first cache being gone.
  qarn::io::qdx2sql::TemporaryCacheScope scope;
  const fs::path first = facade_test::open(a.directory(), minimalPrefs(), refusing).getSQLiteDBFileName();
  // One more byte changes the size of the file, which is enough to make the older cache
  // unsuitable.
  std::ofstream(a.extraFile(), std::ios::app) << 'x';
  EXPECT_NE(facade_test::open(a.directory(), minimalPrefs(), refusing).getSQLiteDBFileName(), first);
}

TEST(CachePaths, BuildFilesLeftByAStoppedBuildAreRemovedWithAWarningEach) {
  Acquisition a(Acquisition::small());
  // The matching form is a leading dot, the cache name, four groups of four hex digits and
  // ".building".
  const std::string left = a.directory() + "/.analysis.sqlite.0a1b-2c3d-4e5f-6a7b.building";
  // Each name misses the form in one point: two groups instead of four, another cache name, no
  // leading dot.
  const std::vector<std::string> kept = {a.directory() + "/.analysis.sqlite.0a1b-2c3d.building",
                                         a.directory() + "/.other.sqlite.0a1b-2c3d-4e5f-6a7b.building",
                                         a.directory() + "/analysis.sqlite.0a1b-2c3d-4e5f-6a7b.building"};
  for (const std::string& name : kept) std::ofstream(name) << "not a build file";
  std::ofstream(left) << "half a cache";
  std::ofstream(left + "-journal") << "its journal";
  // A link of that form is not a build file either: it is left, and so is its target.
  const std::string target = fs::path(a.directory()).parent_path().string() + "/target";
  std::ofstream(target) << "keep me";
  fs::create_symlink(target, a.directory() + "/.analysis.sqlite.ffff-ffff-ffff-ffff.building");
  std::size_t removed = 0;
  const std::string log = capturedLog([&] { removed = qarn::io::qdx2sql::removeLeftoverCacheBuilds(a.mainFile()); });
  // The build file and its journal count separately; the link and the three near misses do not
  // count.
  EXPECT_EQ(removed, 2u);
  EXPECT_FALSE(fs::exists(left));
  EXPECT_FALSE(fs::exists(left + "-journal"));
  for (const std::string& name : kept) EXPECT_TRUE(fs::exists(name)) << name;
  EXPECT_TRUE(fs::exists(target));
  EXPECT_EQ(count(qarn::test_support::linesOf(log, "WARN ", "qarn.io.qdx2sql"), "left by a cache build that was stopped."), 2u)
      << facadeLines(log);
}

}  // namespace
