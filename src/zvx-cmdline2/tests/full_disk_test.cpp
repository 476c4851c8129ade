// Both finders on a disk that fills up during the run: the run fails with status 1, its console
// headline names the full disk and the file that met it, and it keeps nothing of its work: the
// older results stay byte for byte, the calibration database holds no new state and nothing new
// stands beside it. The acquisition lies on a small tmpfs of the test's own (skipped where none
// can be mounted).

#include "child_run.hpp"
#include "example_run.hpp"
#include "small_file_system.hpp"

#include <sqlite/cppsqlite3_db.hpp>
#include <sqlite/cppsqlite3_query.hpp>
#include <qdxsynth/generator.hpp>
#include <tdfsynth/generator.hpp>

#include <boost/filesystem.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <dirent.h>

#include <csignal>
#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace zvx_test {
namespace {

namespace fs = boost::filesystem;
using testing::HasSubstr;

/// Every name in `directory` with its content, apart from the run's log and the older-format
/// cache (neither is a result: a run may write both).
std::map<std::string, std::string> contentsOf(std::string const& directory) {
  std::map<std::string, std::string> found;
  for (auto const& entry : fs::directory_iterator(directory)) {
    std::string const name = entry.path().filename().string();
    if (name != "zvx-cmdline2.log" && name != "analysis.sqlite") found[name] = readFile(entry.path().string());
  }
  return found;
}

std::vector<std::string> namesOf(std::map<std::string, std::string> const& contents) {
  std::vector<std::string> names;
  for (auto const& [name, content] : contents) names.push_back(name);
  return names;
}

/// The calibration states of `file` by key, as the readers see them: read from a copy in
/// `scratch` (with its write-ahead log), so that no connection of the test leaves companions
/// beside the file.
std::vector<std::string> stateKeys(std::string const& file, std::string const& scratch) {
  std::string const copy = scratch + "/states.sqlite";
  for (char const* suffix : {"", "-wal"}) {
    fs::remove(copy + suffix);
    if (fs::exists(file + suffix)) writeFile(copy + suffix, readFile(file + suffix));
  }
  CppSQLite3DB db;
  db.open(copy, CppSQLite3DB::OpenMode::ReadOnly);
  std::vector<std::string> keys;
  CppSQLite3Query query = db.execQuery("SELECT Key FROM CalibrationState ORDER BY Id");
  for (; !query.eof(); query.nextRow()) keys.emplace_back(query.getStringField(0));
  return keys;
}

/// Whether this process runs no thread but its main one: only such a process can enter a mount
/// namespace of its own.
bool singleThreaded() {
  DIR* tasks = ::opendir("/proc/self/task");
  if (tasks == nullptr) return false;
  int count = 0;
  while (dirent* entry = ::readdir(tasks)) {
    if (entry->d_name[0] != '.') ++count;
  }
  ::closedir(tasks);
  return count == 1;
}

struct FullDiskCase {
  std::string name;
  std::string finder;
  /// The bytes left free on the disk when the run starts.
  std::uint64_t freeBytes;
  /// The older-format cache goes before the run, which builds it again on the full disk.
  bool rebuildCache = false;
};

std::ostream& operator<<(std::ostream& out, FullDiskCase const& c) { return out << c.name; }

class FullDisk : public testing::TestWithParam<FullDiskCase> {};

TEST_P(FullDisk, TheRunFailsNamingTheFullDiskAndKeepsNothing) {
  FullDiskCase const& c = GetParam();
  if (!singleThreaded()) GTEST_SKIP() << "the test process has threads already: no mount namespace can be made";
  TempDir dir;
  std::string const disk = dir.file("disk");
  fs::create_directory(disk);
  SmallFileSystem const small(disk, 96u << 20);
  if (!small.mounted()) GTEST_SKIP() << "no small file system for the test: " << small.whyNot();

  // A small acquisition with a calibration segment, generated on the small disk.
  std::string directory;
  std::string config;
  if (c.finder == "4d") {
    tdfsynth::Options options = recalibratingStore(200);
    options.calibrationDatabase = true;
    directory = tdfsynth::generate(options, disk + "/cal.d").dDirectory.string();
    config = writeConfig(dir, directory);
  } else {
    qdxsynth::Options const options = recalibratingAcquisition(200);
    directory = qdxsynth::generate(options, disk + "/cal.d").dDirectory.string();
    config = writeConfigFrom(ZVX_EXAMPLE_3D_CONFIG, dir, directory);
  }
  std::vector<std::string> const args = {"--ff", c.finder, "--readconfig", config};
  std::string const database = directory + "/calibration.sqlite";

  // The older results: a complete run while there is room.
  RunResult const first = runChild(ZVX_PROGRAM, dir, args);
  ASSERT_EQ(first.status, 0) << first.out << first.err;
  if (c.rebuildCache) fs::remove(directory + "/analysis.sqlite");
  auto const before = contentsOf(directory);
  auto const olderStates = stateKeys(database, dir.path().string());
  ASSERT_FALSE(olderStates.empty());

  small.fillLeaving("filler", c.freeBytes);
  // The program's own logging configuration: its log file in the acquisition, on the full disk.
  RunResult const r = runChild(ZVX_PROGRAM, dir, args, {{"QARN_LOGGING_LOGCONF_PATH", ""}});
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  // The headline, the program's first error line on the console, names the full disk and the
  // file that met it; the console does not point to a log file that could not be written.
  std::string const console = r.out + r.err;
  std::string headline;
  std::istringstream lines(console);
  for (std::string line; headline.empty() && std::getline(lines, line);) {
    if (line.find("[ERROR] qarn.zvx.cmdline: ") != std::string::npos) headline = line;
  }
  EXPECT_THAT(headline, testing::AnyOf(HasSubstr("database or disk is full"), HasSubstr("No space left on device"))) << console;
  EXPECT_THAT(headline, HasSubstr(directory));
  for (char const* misleading : {"this run has not written it", "Invalid sqlite format"}) {
    EXPECT_THAT(console, testing::Not(HasSubstr(misleading)));
  }
  // The console points to the log file when that holds the headline, and says that it could not
  // be written when it lost records.
  std::string const log = fs::exists(directory + "/zvx-cmdline2.log") ? readFile(directory + "/zvx-cmdline2.log") : "";
  bool const logged = !headline.empty() && log.find(headline.substr(headline.find("qarn.zvx.cmdline: "))) != std::string::npos;
  EXPECT_THAT(console, HasSubstr(logged ? "details: see the log file" : "the log file could not be written")) << console;

  // Nothing of the run is left: the same names with the same bytes, the same states.
  auto const after = contentsOf(directory);
  EXPECT_EQ(namesOf(after), namesOf(before));
  for (auto const& [name, content] : before) {
    if (name == "calibration.sqlite") continue;  // compared by its states: SQLite may rewrite its header
    auto const found = after.find(name);
    if (found != after.end()) {
      EXPECT_TRUE(found->second == content) << name << " changed";
    }
  }
  EXPECT_EQ(stateKeys(database, dir.path().string()), olderStates);
}

// The disk fills up while the run reads its frames through the new calibration state it has
// committed, before the result files are written: the run fails, and it still takes the state back (its marker kept
// room for that), leaving the database as it was and nothing beside it.
TEST(FullDiskAfterTheNewState, TheRunStillTakesItsStateBack) {
  if (!singleThreaded()) GTEST_SKIP() << "the test process has threads already: no mount namespace can be made";
  TempDir dir;
  std::string const disk = dir.file("disk");
  fs::create_directory(disk);
  SmallFileSystem const small(disk, 96u << 20);
  if (!small.mounted()) GTEST_SKIP() << "no small file system for the test: " << small.whyNot();
  tdfsynth::Options options = recalibratingStore(600);
  options.calibrationDatabase = true;
  std::string const directory = tdfsynth::generate(options, disk + "/cal.d").dDirectory.string();
  std::string const database = directory + "/calibration.sqlite";
  std::vector<std::string> const args = {"--ff", "4d", "--readconfig", writeConfig(dir, directory)};
  auto const before = contentsOf(directory);
  auto const olderStates = stateKeys(database, dir.path().string());

  // Held while it reads the frames, through the new state.
  ChildProcess child(ZVX_STOP_PROGRAM, dir, args, {{"ZVX_TEST_PAUSE_AT", "reading"}});
  ASSERT_TRUE(child.waitUntilStopped());
  small.fillLeaving("filler", 0);
  child.signal(SIGCONT);
  RunResult const r = child.finish();
  ASSERT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_THAT(r.records("qarn.io.calibration.PendingCalibrationStates", "WARN "),
              testing::ElementsAre(testing::HasSubstr("Removed the calibration state")));
  EXPECT_EQ(namesOf(contentsOf(directory)), namesOf(before));
  EXPECT_EQ(stateKeys(database, dir.path().string()), olderStates);
}

INSTANTIATE_TEST_SUITE_P(Finders, FullDisk,
                         // From the first writes of the run (the calibration state, the cache)
                         // to the result files.
                         testing::Values(FullDiskCase{"FourDNoRoom", "4d", 0}, FullDiskCase{"FourD50kB", "4d", 50u << 10}, FullDiskCase{"FourD200kB", "4d", 200u << 10},
                                         FullDiskCase{"FourD400kB", "4d", 400u << 10},
                                         FullDiskCase{"ThreeDCache100kB", "3d", 100u << 10, true},
                                         FullDiskCase{"ThreeDCache200kB", "3d", 200u << 10, true},
                                         FullDiskCase{"ThreeDNoRoom", "3d", 0}, FullDiskCase{"ThreeD100kB", "3d", 100u << 10},
                                         FullDiskCase{"ThreeD300kB", "3d", 300u << 10}),
                         [](testing::TestParamInfo<FullDiskCase> const& info) { return info.param.name; });

}  // namespace
}  // namespace zvx_test
