// The shipped program stopped right after the recalibration wrote its new calibration state: the
// stop never crashes the program, and a run that does not complete leaves the calibration
// database as it was (SIGINT and SIGTERM at once, SIGKILL once the next run has recovered), for
// both finders: a frame store with older states, and an older-format acquisition whose database
// the run creates (then none is left).

#include "child_run.hpp"
#include "example_run.hpp"

#include <sqlite/cppsqlite3_db.hpp>
#include <sqlite/cppsqlite3_query.hpp>
#include <qdxsynth/generator.hpp>
#include <tdfsynth/generator.hpp>

#include <boost/filesystem/operations.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace zvx_test {
namespace {

using testing::HasSubstr;

/// The integrity check and every table's schema and rows (each value quoted as SQL writes it,
/// the rows of a table sorted), sequence table included.
std::string databaseContent(std::string const& file) {
  CppSQLite3DB db;
  db.open(file, CppSQLite3DB::OpenMode::ReadOnly);
  std::string content = "integrity: ";
  {
    CppSQLite3Query check = db.execQuery("PRAGMA integrity_check");
    content += check.getStringField(0);
  }
  content += "\n";
  std::vector<std::pair<std::string, std::string>> tables;
  {
    CppSQLite3Query query = db.execQuery("SELECT name, sql FROM sqlite_master WHERE type = 'table' ORDER BY name");
    for (; !query.eof(); query.nextRow()) tables.emplace_back(query.getStringField(0), query.getStringField(1));
  }
  for (auto const& [table, sql] : tables) {
    content += sql + "\n";
    std::string columns;
    {
      CppSQLite3Query info = db.execQuery("PRAGMA table_info(\"" + table + "\")");
      for (; !info.eof(); info.nextRow()) {
        columns += (columns.empty() ? "" : " || '|' || ") + std::string("quote(\"") + info.getStringField(1) + "\")";
      }
    }
    std::vector<std::string> rows;
    CppSQLite3Query query = db.execQuery("SELECT " + columns + " FROM \"" + table + "\"");
    for (; !query.eof(); query.nextRow()) rows.emplace_back(query.getStringField(0));
    std::sort(rows.begin(), rows.end());
    for (auto const& row : rows) content += "  " + row + "\n";
  }
  return content;
}

/// The names in the acquisition, apart from the database's own companions (the tests' read-only
/// connections leave its write-ahead log).
std::set<std::string> namesIn(std::string const& directory) {
  std::set<std::string> names = filesIn(directory);
  names.erase("calibration.sqlite-wal");
  names.erase("calibration.sqlite-shm");
  return names;
}

int stateCount(std::string const& file) {
  CppSQLite3DB db;
  db.open(file, CppSQLite3DB::OpenMode::ReadOnly);
  return db.execScalar("SELECT count(*) FROM CalibrationState");
}

/// A store whose calibration segment recalibrates (the example's keys) and whose calibration
/// database holds older states; large enough that the run goes on for a while after the new state.
struct CalibratedAcquisition {
  explicit CalibratedAcquisition(TempDir const& dir) {
    tdfsynth::Options options = recalibratingStore(600);
    options.calibrationDatabase = true;
    directory = tdfsynth::generate(options, dir.path().string() + "/cal.d").dDirectory.string();
    database = directory + "/calibration.sqlite";
    config = writeConfig(dir, directory);
    older = databaseContent(database);
    olderStates = stateCount(database);
  }
  /// An older-format acquisition with a calibration segment and no calibration database.
  struct OlderFormat {};
  CalibratedAcquisition(TempDir const& dir, OlderFormat) : finder("3d") {
    qdxsynth::Options const options = recalibratingAcquisition(400);
    directory = qdxsynth::generate(options, dir.path().string() + "/cal.d").dDirectory.string();
    database = directory + "/calibration.sqlite";
    config = writeConfigFrom(ZVX_EXAMPLE_3D_CONFIG, dir, directory);
  }
  std::vector<std::string> arguments() const { return {"--ff", finder, "--readconfig", config}; }
  /// The database's content now, "none" without a file.
  std::string content() const { return boost::filesystem::exists(database) ? databaseContent(database) : "none"; }

  std::string finder = "4d";
  std::string directory;
  std::string database;
  std::string config;
  std::string older = "none";
  int olderStates = 0;
};

/// Waits until the child's log holds `text` (by default: the new calibration state is written).
bool waitForTheNewState(TempDir const& dir, std::string const& text = "CalibrationWriter done") {
  auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    if (readFile(dir.file("log.txt")).find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return false;
}

/// Runs the program, sends `signal` `delay` after the new state is written and returns the end.
RunResult stopAfterTheNewState(TempDir const& dir, CalibratedAcquisition const& acquisition, int signal,
                               std::chrono::milliseconds delay) {
  ChildProcess child(ZVX_PROGRAM, dir, acquisition.arguments());
  EXPECT_TRUE(waitForTheNewState(dir));
  std::this_thread::sleep_for(delay);
  child.signal(signal);
  return child.finish();
}

// A stop in the moments after the new state (the clustering of the frames starts then, its
// planning tasks skipped by the cancelled pool) ends the run by the signal, never by a crash, and
// takes the new state back with the run's other outputs. A stop that comes once the commit has
// begun lets the run complete with its new state.
TEST(CalibrationStop, AStopJustAfterTheNewStateEndsTheRunCleanlyAndTakesTheStateBack) {
  TempDir dir;
  CalibratedAcquisition const acquisition(dir);
  int const delays[] = {0, 3, 6, 10, 15, 20, 30, 40};
  for (int i = 0; i < 8; ++i) {
    int const signal = i % 2 == 0 ? SIGTERM : SIGINT;
    SCOPED_TRACE("stop " + std::to_string(i) + " after " + std::to_string(delays[i]) + " ms");
    RunResult const r = stopAfterTheNewState(dir, acquisition, signal, std::chrono::milliseconds(delays[i]));
    ASSERT_TRUE(r.status == 128 + signal || r.status == 0) << r.status << "\n" << r.out << r.err;
    if (r.status == 0) {
      // Too late to stop: the run completed, its state stays (and the next stop starts from it).
      EXPECT_EQ(stateCount(acquisition.database), acquisition.olderStates + 1);
      return;
    }
    EXPECT_THAT(r.entryRecords("ERROR").back(), HasSubstr("stopped by"));
    EXPECT_EQ(databaseContent(acquisition.database), acquisition.older);
    EXPECT_EQ(namesIn(acquisition.directory), (std::set<std::string>{"analysis.tdf", "analysis.tdf_bin", "calibration.sqlite"}));
  }
}

// Killed after the new state was committed, the run leaves it behind with its marker; the next run
// removes it before any node runs (here a run without recalibration, which adds no state).
TEST(CalibrationStop, AfterAKillTheNextRunRemovesTheLeftState) {
  TempDir dir;
  CalibratedAcquisition const acquisition(dir);
  RunResult const killed = stopAfterTheNewState(dir, acquisition, SIGKILL, std::chrono::milliseconds(0));
  ASSERT_EQ(killed.status, 128 + SIGKILL);
  EXPECT_EQ(stateCount(acquisition.database), acquisition.olderStates + 1);

  std::vector<std::string> args = acquisition.arguments();
  args.insert(args.end(), {"--recalibMode", "off"});
  RunResult const next = runChild(ZVX_PROGRAM, dir, args);
  ASSERT_EQ(next.status, 0) << next.out << next.err;
  EXPECT_THAT(next.records("qarn.io.calibration.PendingCalibrationStates", "WARN "),
              testing::ElementsAre(testing::MatchesRegex("Removed the calibration state [0-9a-f-]{36} from " +
                                                         acquisition.database + ": it was written by a run that did not complete")));
  EXPECT_EQ(databaseContent(acquisition.database), acquisition.older);
}

/// Whether the acquisition holds the run's result files.
bool hasResults(CalibratedAcquisition const& acquisition) {
  std::set<std::string> const names = namesIn(acquisition.directory);
  return names.count("cal.d.features") == 1 && names.count("cal.mgf") == 1;
}

// Killed during the commit of its result files, the run leaves its new state with its marker;
// one record decides both for the next run, the commit's journal: while it stood (after the
// renames), the results go and so does the state; once it was gone (the commit final, the marker
// not yet removed, or the backups not yet), the results stay and so does the state.
TEST(CalibrationStop, AKillDuringTheCommitKeepsOrDiscardsTheResultsAndTheStateTogether) {
  struct Case {
    char const* point;
    bool committed;
  };
  // Without older results: 1 the journal, 2 and 3 the renames, 4 the journal removed (final),
  // 5 the end of the commit (the markers are removed after it).
  for (Case const c : {Case{"commit:1", false}, Case{"commit:3", false}, Case{"commit:4", true}, Case{"commit:5", true}}) {
    SCOPED_TRACE(c.point);
    TempDir dir;
    CalibratedAcquisition const acquisition(dir);
    ChildProcess killed(ZVX_STOP_PROGRAM, dir, acquisition.arguments(), {{"ZVX_TEST_PAUSE_AT", c.point}});
    ASSERT_TRUE(killed.waitUntilStopped());
    killed.signal(SIGKILL);
    ASSERT_EQ(killed.finish().status, 128 + SIGKILL);
    EXPECT_EQ(stateCount(acquisition.database), acquisition.olderStates + 1);

    // The next run recovers before any node runs; stopped while reading, it changes nothing else.
    ChildProcess next(ZVX_STOP_PROGRAM, dir, acquisition.arguments(), {{"ZVX_TEST_PAUSE_AT", "reading"}});
    ASSERT_TRUE(next.waitUntilStopped());
    next.signal(SIGTERM);
    next.signal(SIGCONT);
    RunResult const r = next.finish();
    ASSERT_EQ(r.status, 128 + SIGTERM) << r.out << r.err;
    EXPECT_EQ(hasResults(acquisition), c.committed);
    EXPECT_EQ(stateCount(acquisition.database), acquisition.olderStates + (c.committed ? 1 : 0));
    if (!c.committed) {
      EXPECT_EQ(databaseContent(acquisition.database), acquisition.older);
    }
    for (auto const& name : namesIn(acquisition.directory)) {
      EXPECT_THAT(name, testing::Not(testing::AnyOf(HasSubstr(".pending"), HasSubstr(".commit"), HasSubstr(".tmp"))));
    }
  }
}

// A complete run keeps its new state, and nothing of the marker is left.
TEST(CalibrationStop, ACompleteRunKeepsItsNewState) {
  TempDir dir;
  CalibratedAcquisition const acquisition(dir);
  RunResult const r = runChild(ZVX_PROGRAM, dir, acquisition.arguments());
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(stateCount(acquisition.database), acquisition.olderStates + 1);
  EXPECT_EQ(namesIn(acquisition.directory), (std::set<std::string>{"analysis.tdf", "analysis.tdf_bin", "calibration.sqlite",
                                                                   "cal.d.features", "cal.mgf"}));
}

// Another connection holds the database's write lock: the run says at once that it waits for
// it, naming the file, and a stop ends the wait (and the run) at once instead of after the minute
// of the busy time-out; the database stays as it was.
TEST(CalibrationStop, AWaitForABusyDatabaseIsAnnouncedAndAStopEndsIt) {
  TempDir dir;
  CalibratedAcquisition const acquisition(dir);
  CppSQLite3DB holder;
  holder.open(acquisition.database, CppSQLite3DB::OpenMode::ReadWrite);
  holder.execDML("BEGIN IMMEDIATE TRANSACTION");
  ChildProcess child(ZVX_PROGRAM, dir, acquisition.arguments());
  ASSERT_TRUE(waitForTheNewState(dir, "Another connection holds the lock on the calibration file " + acquisition.database +
                                          ": waiting for it"));
  auto const sent = std::chrono::steady_clock::now();
  child.signal(SIGTERM);
  RunResult const r = child.finish();
  EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::seconds(10));
  EXPECT_EQ(r.status, 128 + SIGTERM) << r.out << r.err;
  EXPECT_THAT(r.records("qarn.io.calibration.CalibrationWriterSqlite.CalibrationWriterSqliteImpl", "WARN "),
              testing::ElementsAre("Another connection holds the lock on the calibration file " + acquisition.database +
                                   ": waiting for it (at most 60 s)"));
  holder.execDML("ROLLBACK TRANSACTION");
  holder.close();
  EXPECT_EQ(databaseContent(acquisition.database), acquisition.older);
}

// The older-format finder: the database that the run created for its state goes with the state.
TEST(CalibrationStop, AnOlderFormatRunThatDoesNotCompleteLeavesNoCalibrationDatabase) {
  for (int signal : {SIGTERM, SIGKILL}) {
    SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGKILL");
    TempDir dir;
    CalibratedAcquisition const acquisition(dir, CalibratedAcquisition::OlderFormat{});
    ASSERT_EQ(acquisition.content(), "none");
    RunResult const r = stopAfterTheNewState(dir, acquisition, signal, std::chrono::milliseconds(0));
    if (r.status == 0) {
      // The run was done before the signal came: nothing to take back.
      EXPECT_EQ(stateCount(acquisition.database), 1);
      continue;
    }
    ASSERT_EQ(r.status, 128 + signal) << r.out << r.err;
    if (signal == SIGKILL) {
      // Left behind with its marker; the next run removes both, and the file made for them.
      EXPECT_EQ(stateCount(acquisition.database), 1);
      std::vector<std::string> args = acquisition.arguments();
      args.insert(args.end(), {"--recalibMode", "off"});
      RunResult const next = runChild(ZVX_PROGRAM, dir, args);
      ASSERT_EQ(next.status, 0) << next.out << next.err;
    }
    EXPECT_EQ(acquisition.content(), "none");
    for (auto const& name : namesIn(acquisition.directory)) EXPECT_EQ(name.find("calibration.sqlite"), std::string::npos) << name;
  }
}

}  // namespace
}  // namespace zvx_test
