// The shipped program stopped at chosen points of a run on a generated acquisition that holds
// older results: SIGINT and SIGTERM end the run with the older files as they were and nothing new
// beside them (once the commit has begun they come too late: the run completes with its new set);
// after SIGKILL the older files are still under their names (a kill during the
// commit may leave a mix until the next run mends it), and the next run cleans up. A second run
// on an acquisition that another run holds is refused.

#include "child_run.hpp"

#include "example_run.hpp"

#include <qdxsynth/generator.hpp>
#include <sqlite/cppsqlite3_db.hpp>
#include <tdfsynth/generator.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace zvx_test {
namespace {

using testing::HasSubstr;

/// File names with their contents; a failed comparison shows the names and sizes only.
struct Results : std::map<std::string, std::string> {
  using std::map<std::string, std::string>::map;
};

void PrintTo(Results const& results, std::ostream* out) {
  for (auto const& [name, content] : results) *out << name << " (" << content.size() << " bytes) ";
}

/// The older results that every stopped run must leave intact.
Results const kOlderResults = {
    {"run.d.features", std::string("older features\0\1\2", 17)},
    {"run.d.features-wal", "older write-ahead log"},
    {"run.mgf", "BEGIN IONS\nolder record\nEND IONS\n"},
};

/// A generated acquisition "run.d" in `dir` with the older results beside its own files.
struct Acquisition {
  explicit Acquisition(TempDir const& dir, std::uint32_t frames = 40, std::uint32_t features = 20) {
    tdfsynth::Options options;
    options.seed = 11;
    options.frames = frames;
    options.features = features;
    directory = tdfsynth::generate(options, dir.path().string() + "/run.d").dDirectory.string();
    for (auto const& [name, content] : kOlderResults) writeFile(directory + "/" + name, content);
    std::ifstream in(ZVX_EXAMPLE_CONFIG);
    std::ostringstream out;
    std::string line;
    while (std::getline(in, line)) out << (line.rfind("analysisDirectory=", 0) == 0 ? "analysisDirectory=" + directory : line) << "\n";
    config = dir.file("run.config");
    writeFile(config, out.str());
  }

  /// Every name in the acquisition with its content, apart from the acquisition's own files.
  Results results() const {
    Results found;
    for (auto const& entry : boost::filesystem::directory_iterator(directory)) {
      std::string const name = entry.path().filename().string();
      if (name != "analysis.tdf" && name != "analysis.tdf_bin") found[name] = readFile(entry.path().string());
    }
    return found;
  }
  std::vector<std::string> arguments() const { return {"--ff", "4d", "--readconfig", config}; }

  std::string directory;
  std::string config;
};

/// Runs the program until it stops itself at `point`, sends `signal` (and lets a stopped process
/// go on, so that it can take the signal) and returns the end of the run.
RunResult stopAt(TempDir const& dir, Acquisition const& acquisition, std::string const& point, int signal) {
  ChildProcess child(ZVX_STOP_PROGRAM, dir, acquisition.arguments(), {{"ZVX_TEST_PAUSE_AT", point}});
  bool const paused = child.waitUntilStopped();
  EXPECT_TRUE(paused) << "the run did not reach " << point;
  child.signal(signal);
  if (signal != SIGKILL) child.signal(SIGCONT);
  return child.finish();
}

struct KillPoint {
  std::string name;
  std::string point;
  int signal;
  /// Whether the commit had begun when the signal came: SIGINT and SIGTERM then let the run
  /// complete (exit 0, the new set kept). For SIGKILL: whether the commit was final, so that the
  /// next run keeps the new set.
  bool committed = false;
  /// Whether the commit had removed its backups too: a run killed then leaves nothing to mend.
  bool finished = false;
};

/// The new set of results of a complete run: a ".features" file and an MGF file, nothing else.
void expectTheNewSet(Results const& results) {
  EXPECT_EQ(results.size(), 2u);
  EXPECT_EQ(results.count("run.d.features"), 1u);
  ASSERT_EQ(results.count("run.mgf"), 1u);
  EXPECT_NE(results.at("run.mgf"), kOlderResults.at("run.mgf"));
}

std::ostream& operator<<(std::ostream& out, KillPoint const& p) { return out << p.name; }

class EndToEndStop : public testing::TestWithParam<KillPoint> {};

TEST_P(EndToEndStop, OlderResultsSurviveAndTheNextRunCleansUp) {
  KillPoint const& p = GetParam();
  TempDir dir;
  Acquisition const acquisition(dir);

  RunResult const stopped = stopAt(dir, acquisition, p.point, p.signal);
  bool const completes = p.committed && p.signal != SIGKILL;
  EXPECT_EQ(stopped.status, completes ? 0 : 128 + p.signal) << stopped.out << stopped.err;
  // The stop came where it was meant to: before the feature writer while reading, after it later.
  // SIGINT and SIGTERM while reading are the exception: once the process goes on, the pool's
  // threads run on for a moment until the watcher thread has cancelled the run, and on a busy
  // machine a small acquisition can reach the feature writer in that moment.
  if (p.point != "reading" || p.signal == SIGKILL) {
    EXPECT_EQ(stopped.records("qarn.zvx.FeatureWriter", "INFO ").empty(), p.point == "reading");
  }
  auto const left = acquisition.results();
  // A killed run that had written files leaves them beside the older ones for the next run.
  if (p.signal == SIGKILL && p.point != "reading" && !p.finished) {
    EXPECT_GT(left.size(), kOlderResults.size());
  }
  if (completes) {
    // The stop came too late to take anything back: the run kept its results and says so.
    expectTheNewSet(left);
    std::string const name = p.signal == SIGINT ? "SIGINT" : "SIGTERM";
    EXPECT_THAT(stopped.entryRecords("WARN "),
                testing::ElementsAre(name + " received after the commit of the results had begun: the commit completes "
                                            "and the run keeps its new outputs",
                                     name + " came after the commit had begun: the results were committed"));
    for (auto const& level : {"WARN ", "ERROR"}) {
      for (auto const& record : stopped.entryRecords(level)) EXPECT_THAT(record, testing::Not(HasSubstr("discarded")));
    }
  } else if (p.signal != SIGKILL) {
    // The run discarded everything it wrote.
    EXPECT_EQ(left, kOlderResults);
    auto const errors = stopped.entryRecords("ERROR");
    ASSERT_FALSE(errors.empty()) << stopped.out << stopped.err;
    EXPECT_THAT(errors.back(), HasSubstr("stopped by"));
  } else if (p.point.rfind("commit:", 0) != 0) {
    // Killed: the older files stand under their names, with what the run was writing beside them.
    for (auto const& [name, content] : kOlderResults) EXPECT_EQ(left.at(name), content) << name;
    for (auto const& [name, content] : left) {
      if (kOlderResults.count(name) == 0) {
        EXPECT_THAT(name, testing::MatchesRegex(R"((run\.d\.features|run\.mgf)\.[0-9a-f-]{14}\.tmp(-wal|-shm)?)"));
      }
    }
  }

  if (p.signal == SIGKILL) {
    // The next run mends what the killed one left before it runs; stopped itself, it leaves the
    // older files, or the complete new set when the killed commit had become final.
    auto const mended = stopAt(dir, acquisition, "reading", SIGTERM);
    EXPECT_EQ(mended.status, 143) << mended.out << mended.err;
    EXPECT_EQ(mended.records("qarn.zvx.OutputCommit", "WARN ").empty(), p.point == "reading" || p.finished);
    if (p.committed) {
      expectTheNewSet(acquisition.results());
    } else {
      EXPECT_EQ(acquisition.results(), kOlderResults);
    }
  }

  // A complete run afterwards succeeds and leaves exactly its results.
  auto const complete = runChild(ZVX_PROGRAM, dir, acquisition.arguments());
  ASSERT_EQ(complete.status, 0) << complete.out << complete.err;
  auto const results = acquisition.results();
  EXPECT_EQ(results.size(), 2u);
  ASSERT_EQ(results.count("run.d.features"), 1u);
  EXPECT_EQ(results.count("run.mgf"), 1u);
  CppSQLite3DB db;
  db.open(acquisition.directory + "/run.d.features", CppSQLite3DB::OpenMode::ReadOnly);
  EXPECT_GT(db.execScalar("SELECT count(*) FROM LcTimsMsFeature"), 0);
  EXPECT_GT(db.execScalar("SELECT count(*) FROM MsmsPeaklist"), 0);
}

// Commit steps with older files: 1 journal, 2 and 3 the backups, 4 and 5 the renames of the
// ".features" and MGF files, 6 the journal removed (final), 7 the backups removed.
INSTANTIATE_TEST_SUITE_P(
    KillPoints, EndToEndStop,
    testing::Values(KillPoint{"SigintWhileReading", "reading", SIGINT}, KillPoint{"SigtermWhileReading", "reading", SIGTERM},
                    KillPoint{"SigkillWhileReading", "reading", SIGKILL}, KillPoint{"SigintInMsms", "msms", SIGINT},
                    KillPoint{"SigtermInMsms", "msms", SIGTERM}, KillPoint{"SigkillInMsms", "msms", SIGKILL},
                    KillPoint{"SigintBeforeTheCommit", "beforeCommit", SIGINT},
                    KillPoint{"SigtermBeforeTheCommit", "beforeCommit", SIGTERM},
                    KillPoint{"SigintAfterTheJournal", "commit:1", SIGINT, true},
                    KillPoint{"SigintBetweenTheRenames", "commit:4", SIGINT, true},
                    KillPoint{"SigtermBetweenTheRenames", "commit:4", SIGTERM, true},
                    KillPoint{"SigintOnceFinal", "commit:6", SIGINT, true},
                    KillPoint{"SigtermOnceFinal", "commit:6", SIGTERM, true},
                    KillPoint{"SigtermAfterTheBackupsRemoved", "commit:7", SIGTERM, true, true},
                    KillPoint{"SigkillAfterTheJournal", "commit:1", SIGKILL},
                    KillPoint{"SigkillBetweenTheBackups", "commit:2", SIGKILL},
                    KillPoint{"SigkillAfterTheBackups", "commit:3", SIGKILL},
                    KillPoint{"SigkillBetweenTheRenames", "commit:4", SIGKILL},
                    KillPoint{"SigkillAfterTheRenames", "commit:5", SIGKILL},
                    KillPoint{"SigkillOnceFinal", "commit:6", SIGKILL, true},
                    KillPoint{"SigkillAfterTheBackupsRemoved", "commit:7", SIGKILL, true, true}),
    [](testing::TestParamInfo<KillPoint> const& info) { return info.param.name; });

// A stop in the last moments of a complete run, once its results are committed (the graph is
// being taken down): the run keeps them and exits 0, its log says that the stop came after the
// results were committed, and its last line says that the run completed.
TEST(EndToEndStopLate, AStopAfterTheCommitIsToldBeforeTheLogSaysTheRunCompleted) {
  for (int const signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGINT");
    TempDir dir;
    Acquisition const acquisition(dir);
    RunResult const r = stopAt(dir, acquisition, "teardown", signal);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    expectTheNewSet(acquisition.results());
    std::string const name = signal == SIGINT ? "SIGINT" : "SIGTERM";
    EXPECT_THAT(r.entryRecords("WARN "),
                testing::ElementsAre(name + " received after the commit of the results had begun: the commit completes "
                                            "and the run keeps its new outputs",
                                     name + " came after the commit had begun: the results were committed"));
    ASSERT_FALSE(r.log.empty());
    EXPECT_EQ(r.log.back().message, "The run completed: its results are committed");
  }
  // A complete run's log ends with that line too; a run that is stopped has none.
  TempDir dir;
  Acquisition const acquisition(dir);
  RunResult const complete = runChild(ZVX_PROGRAM, dir, acquisition.arguments());
  ASSERT_EQ(complete.status, 0) << complete.out << complete.err;
  ASSERT_FALSE(complete.log.empty());
  EXPECT_EQ(complete.log.back().message, "The run completed: its results are committed");
  RunResult const stopped = stopAt(dir, acquisition, "reading", SIGTERM);
  EXPECT_EQ(stopped.status, 128 + SIGTERM);
  for (auto const& record : stopped.log) EXPECT_NE(record.message, "The run completed: its results are committed");
}

// A stop in any phase of a run of a few seconds ends it at once: SIGTERM sent at several moments
// after the run has started (reading, clustering, deisotoping, MS/MS, by the run's own pace) ends
// the program with 143 within a second of the signal, the older results as they were. The
// program takes tens of milliseconds for it; a run that went on to its end would take seconds.
TEST(EndToEndStopLatency, ASigtermInAnyPhaseEndsTheRunWithinASecond) {
  TempDir dir;
  Acquisition const acquisition(dir, 600, 3000);
  int stoppedRuns = 0;
  for (int const delayMs : {50, 400, 900, 1500}) {
    SCOPED_TRACE("SIGTERM " + std::to_string(delayMs) + " ms after the run started");
    ChildProcess child(ZVX_PROGRAM, dir, acquisition.arguments());
    ASSERT_TRUE(child.waitForOutput("Running workflow..."));
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    auto const sent = std::chrono::steady_clock::now();
    child.signal(SIGTERM);
    RunResult const stopped = child.finish();
    double const seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
    if (stopped.status == 0) continue;  // the run had completed before the signal came
    ++stoppedRuns;
    EXPECT_EQ(stopped.status, 128 + SIGTERM) << stopped.out << stopped.err;
    EXPECT_LT(seconds, 1.0 * sanitizerSlowdown);
    EXPECT_EQ(acquisition.results(), kOlderResults);
  }
  EXPECT_GT(stoppedRuns, 0) << "every run completed before its signal: the acquisition is too small";
}

// SIGINT or SIGTERM while the older-format cache is built (before any node runs): the build
// stops between two blocks and removes its build file and that file's journal before the program
// ends; no cache and nothing of the build is left for the next run. The build takes a few tenths
// of a second: on a busy machine the signal can come after it has put its cache in place (or the
// build file can come and go between two looks), and the run is then tried again, up to a few
// times; every run ends at once with nothing of a build left.
TEST(EndToEndStop3d, AStopDuringTheCacheBuildRemovesItsFiles) {
  for (int const signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGINT");
    TempDir dir;
    qdxsynth::Options options;
    options.seed = 5;
    options.threads = 1;
    options.spectra = 30000;
    std::string const directory = qdxsynth::generate(options, dir.path().string() + "/big.d").dDirectory.string();
    std::string const config = writeConfigFrom(ZVX_EXAMPLE_3D_CONFIG, dir, directory);
    std::string const cache = directory + "/analysis.sqlite";
    auto const buildFiles = [&directory] {
      std::vector<std::string> found;
      for (auto const& entry : boost::filesystem::directory_iterator(directory)) {
        std::string const name = entry.path().filename().string();
        if (name.find(".building") != std::string::npos) found.push_back(name);
      }
      return found;
    };
    bool stoppedTheBuild = false;
    for (int attempt = 1; attempt <= 5 && !stoppedTheBuild; ++attempt) {
      SCOPED_TRACE("attempt " + std::to_string(attempt));
      boost::filesystem::remove(cache);
      ChildProcess child(ZVX_PROGRAM, dir, {"--ff", "3d", "--readconfig", config});
      auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (buildFiles().empty() && !boost::filesystem::exists(cache) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::microseconds(100));
      }
      auto const sent = std::chrono::steady_clock::now();
      child.signal(signal);
      RunResult const r = child.finish();
      double const seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
      EXPECT_LT(seconds, 5.0 * sanitizerSlowdown);
      EXPECT_THAT(buildFiles(), testing::IsEmpty());
      stoppedTheBuild = !boost::filesystem::exists(cache);
      // A run whose cache was in place may even have completed before the signal came.
      if (stoppedTheBuild || r.status != 0) {
        EXPECT_EQ(r.status, 128 + signal) << r.out << r.err;
      }
    }
    EXPECT_TRUE(stoppedTheBuild) << "every signal came after the cache was in place";
  }
}

// One run per acquisition: while another holder has the directory's lock, a run exits 1 saying so
// before any node runs, and changes nothing.
TEST(EndToEndConcurrentRun, ASecondRunOnTheSameAcquisitionIsRefused) {
  TempDir dir;
  Acquisition const acquisition(dir);
  writeFile(acquisition.directory + "/run.mgf.0a1b-2c3d-4e5f.tmp", "left by a killed run");
  auto const before = acquisition.results();
  int const fd = ::open(acquisition.directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  auto const refused = runChild(ZVX_PROGRAM, dir, acquisition.arguments());
  EXPECT_EQ(refused.status, 1);
  std::string everything;
  for (auto const& record : refused.entryRecords("ERROR")) everything += record + "\n";
  EXPECT_THAT(everything, HasSubstr("Another run is using the acquisition directory '" + acquisition.directory + "'"));
  EXPECT_EQ(acquisition.results(), before) << "not even the leftovers are touched without the lock";
  ::close(fd);

  auto const alone = runChild(ZVX_PROGRAM, dir, acquisition.arguments());
  EXPECT_EQ(alone.status, 0) << alone.out << alone.err;
  EXPECT_EQ(acquisition.results().size(), 2u);
}

}  // namespace
}  // namespace zvx_test
