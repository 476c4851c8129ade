// The shipped program with the 3D finder on acquisitions reached through links, with a cache that
// must be temporary, beside a run that holds the acquisition, and after a run killed while it
// built the cache.

#include "child_run.hpp"
#include "example_run.hpp"

#include <qdxsynth/generator.hpp>
#include <qdxsynth/options.hpp>
#include <sqlite/cppsqlite3.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace zvx_test {
namespace {

namespace fs = boost::filesystem;
using testing::HasSubstr;

std::string writeConfig3d(TempDir const& dir, std::string const& directory) {
  return writeConfigFrom(ZVX_EXAMPLE_3D_CONFIG, dir, directory);
}

std::string generateAcquisition(TempDir const& dir, std::string const& folder, qdxsynth::Options options = {}) {
  options.threads = 1;
  fs::create_directories(dir.path() / folder);
  return qdxsynth::generate(options, (dir.path() / folder / "run.d").string()).dDirectory.string();
}

/// Every row of every table of a result file, as text, sorted within its table.
std::vector<std::string> rowsOf(std::string const& file) {
  CppSQLite3DB db;
  db.open(file, CppSQLite3DB::OpenMode::ReadOnly);
  std::vector<std::string> tables;
  {
    CppSQLite3Query q = db.execQuery("SELECT name FROM sqlite_master WHERE type='table' ORDER BY name");
    for (; !q.eof(); q.nextRow()) tables.emplace_back(q.getStringField(0));
  }
  std::vector<std::string> all;
  for (std::string const& table : tables) {
    std::vector<std::string> rows;
    CppSQLite3Query q = db.execQuery(("SELECT * FROM " + table).c_str());
    for (; !q.eof(); q.nextRow()) {
      std::string row = table + ":";
      for (int i = 0; i < q.numFields(); ++i) row += std::string(q.fieldIsNull(i) ? "NULL" : q.getStringField(i)) + "|";
      rows.push_back(row);
    }
    std::sort(rows.begin(), rows.end());
    all.insert(all.end(), rows.begin(), rows.end());
  }
  return all;
}

std::size_t count(std::vector<LogRecord> const& log, std::string const& text) {
  return static_cast<std::size_t>(
      std::count_if(log.begin(), log.end(), [&](LogRecord const& r) { return r.message.find(text) != std::string::npos; }));
}

std::vector<std::string> entriesOf(std::string const& directory) {
  std::vector<std::string> names;
  for (auto const& e : fs::directory_iterator(directory)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A link among the folders above the acquisition, a linked acquisition folder and a link at the
// cache's name (the cache is then temporary, built once for every reader of the run): the same
// ".features" rows and MGF text as the run on the real path.
TEST(EndToEnd3dPaths, RunsThroughLinksAndWithATemporaryCacheGiveTheResultsOfTheRealPath) {
  TempDir dir;
  std::string const real = generateAcquisition(dir, "data");
  fs::create_directory_symlink(dir.path() / "data", dir.path() / "linked-parent");
  fs::create_directory_symlink(real, dir.path() / "linked.d");
  TempDir temporary;  // the temporary folder of the runs, empty at the end
  std::vector<std::pair<std::string, std::string>> const env = {{"TMPDIR", temporary.path().string()}};

  auto const reference = runChild(ZVX_PROGRAM, dir, {"--ff", "3d", "--readconfig", writeConfig3d(dir, real)}, env);
  ASSERT_EQ(reference.status, 0) << reference.out << reference.err;
  std::vector<std::string> const features = rowsOf(real + "/run.d.features");
  std::string const mgf = readFile(real + "/run.mgf");
  ASSERT_FALSE(features.empty());
  ASSERT_THAT(mgf, HasSubstr("BEGIN IONS"));
  EXPECT_EQ(count(reference.log, "unknown fragmentation mode"), 0u);

  struct Case {
    std::string name;
    std::string directory;
    bool linkAtCacheName;
  };
  for (Case const& c : {Case{"linked parent folder", (dir.path() / "linked-parent" / "run.d").string(), false},
                        Case{"linked acquisition folder", (dir.path() / "linked.d").string(), false},
                        Case{"link at the cache name", real, true},
                        Case{"linked folder and link at the cache name", (dir.path() / "linked.d").string(), true}}) {
    SCOPED_TRACE(c.name);
    fs::remove(real + "/run.d.features");
    fs::remove(real + "/run.mgf");
    fs::remove(real + "/analysis.sqlite");
    if (c.linkAtCacheName) fs::create_symlink(dir.path() / "nowhere.sqlite", real + "/analysis.sqlite");
    auto const r = runChild(ZVX_PROGRAM, dir, {"--ff", "3d", "--readconfig", writeConfig3d(dir, c.directory)}, env);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(rowsOf(real + "/run.d.features"), features);
    EXPECT_EQ(readFile(real + "/run.mgf"), mgf);
    EXPECT_EQ(count(r.log, "unknown fragmentation mode"), 0u);
    EXPECT_EQ(count(r.log, "Generating new SQLite cache"), 1u) << "one cache for every reader of the run";
    EXPECT_EQ(count(r.log, "Generating new SQLite cache in tmpdir"), c.linkAtCacheName ? 1u : 0u);
    EXPECT_EQ(entriesOf(temporary.path().string()), std::vector<std::string>{}) << "the temporary cache is deleted";
    if (c.linkAtCacheName) {
      EXPECT_EQ(fs::symlink_status(real + "/analysis.sqlite").type(), fs::symlink_file);
      EXPECT_FALSE(fs::exists(dir.path() / "nowhere.sqlite"));
    }
  }
}

// A second run on an acquisition that another run holds is refused before it builds a cache.
// A folder whose name does not end in ".d" gives its whole name to the MGF: "<name>.mgf".
TEST(EndToEnd3dPaths, AFolderWithoutTheDEndingNamesItsMgfWithTheExtension) {
  TempDir dir;
  qdxsynth::Options options;
  options.threads = 1;
  std::string const plain = qdxsynth::generate(options, (dir.path() / "plain").string()).dDirectory.string();
  auto const r = runChild(ZVX_PROGRAM, dir, {"--ff", "3d", "--readconfig", writeConfig3d(dir, plain)});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_THAT(readFile(plain + "/plain.mgf"), HasSubstr("BEGIN IONS"));
  EXPECT_FALSE(fs::exists(plain + "/plainmgf"));
}

TEST(EndToEnd3dPaths, ASecondRunIsRefusedBeforeItBuildsACache) {
  TempDir dir;
  std::string const real = generateAcquisition(dir, "data");
  auto const before = entriesOf(real);
  int const fd = ::open(real.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  auto const refused = runChild(ZVX_PROGRAM, dir, {"--ff", "3d", "--readconfig", writeConfig3d(dir, real)});
  ::close(fd);
  EXPECT_EQ(refused.status, 1);
  std::string errors;
  for (auto const& record : refused.entryRecords("ERROR")) errors += record + "\n";
  EXPECT_THAT(errors, HasSubstr("Another run is using the acquisition directory '" + real + "'"));
  EXPECT_EQ(count(refused.log, "Generating new SQLite cache"), 0u);
  EXPECT_EQ(entriesOf(real), before);
}

// A run killed while it builds the cache leaves its build file (and journal); the next run
// removes them, saying so, and completes.
TEST(EndToEnd3dPaths, ARunKilledWhileBuildingTheCacheLeavesNothingAfterTheNextRun) {
  TempDir dir;
  qdxsynth::Options options;
  options.spectra = 6000;  // a cache build that takes long enough to be caught
  std::string const real = generateAcquisition(dir, "data", options);
  auto const buildFiles = [&] {
    std::vector<std::string> names;
    for (std::string const& name : entriesOf(real)) {
      if (name.find(".building") != std::string::npos) names.push_back(name);
    }
    return names;
  };
  bool caught = false;
  for (int attempt = 0; attempt < 5 && !caught; ++attempt) {
    ChildProcess child(ZVX_PROGRAM, dir, {"--ff", "3d", "--readconfig", writeConfig3d(dir, real)});
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (buildFiles().empty() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    child.signal(SIGKILL);
    child.finish();
    caught = !buildFiles().empty();
    if (!caught) fs::remove(real + "/analysis.sqlite");
  }
  ASSERT_TRUE(caught) << "no run was caught building its cache";
  EXPECT_FALSE(fs::exists(real + "/analysis.sqlite"));
  std::size_t const left = buildFiles().size();

  auto const r = runChild(ZVX_PROGRAM, dir, {"--ff", "3d", "--readconfig", writeConfig3d(dir, real)});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(buildFiles(), std::vector<std::string>{});
  EXPECT_EQ(count(r.log, "left by a cache build that was stopped."), left);
  EXPECT_EQ(entriesOf(real), (std::vector<std::string>{"analysis.qdx", "analysis.qdx_idx", "analysis.qdx_xtr",
                                                       "analysis.sqlite", "run.d.features", "run.mgf"}));
}

}  // namespace
}  // namespace zvx_test
