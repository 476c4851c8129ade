// Moving the result files of a run into place together, and mending what a stopped run left: at
// every point where a process can die, recovery gives back the older files or, once the commit
// was final, the new ones, and nothing else stays beside them.
#include <zorvex/output_commit.hpp>
#include <zorvex/temporary_output_file.hpp>

#include <qarn/test_support/temp_dir.hpp>

#include <boost/filesystem.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using qarn::test_support::readFile;
using qarn::test_support::TempDir;
using qarn::test_support::writeFile;
using qarn::zvx::commitOutputFiles;
using qarn::zvx::OutputCommitStep;
using qarn::zvx::recoverOutputFiles;
using qarn::zvx::TemporaryOutputFile;
namespace fs = boost::filesystem;

using Contents = std::map<std::string, std::string>;

/// Every name in the folder with its content ("<dir>" for a folder).
Contents contentsOf(TempDir const& dir) {
  Contents contents;
  for (auto const& entry : fs::directory_iterator(dir.path())) {
    std::string const name = entry.path().filename().string();
    contents[name] = fs::is_directory(entry.symlink_status()) ? "<dir>" : readFile(entry.path().string());
  }
  return contents;
}

/// The two outputs of a run: a ".features" database (with SQLite's companions) and an MGF file.
struct Outputs {
  explicit Outputs(TempDir const& dir) : features(dir.file("run.d.features")), mgf(dir.file("run.mgf")) {}

  /// Older files under both names, the database with a write-ahead log.
  void writeOlder() const {
    writeFile(features, std::string("older features\0", 15));
    writeFile(features + "-wal", "older log");
    writeFile(mgf, "older mgf\n");
  }
  Contents older() const { return {{"run.d.features", std::string("older features\0", 15)}, {"run.d.features-wal", "older log"}, {"run.mgf", "older mgf\n"}}; }
  Contents newer() const { return {{"run.d.features", "new features"}, {"run.mgf", "new mgf\n"}}; }

  /// The finished new files under temporary names.
  void stage() {
    featuresFile = std::make_unique<TemporaryOutputFile>(features, std::vector<std::string>{"-wal", "-shm"});
    write(*featuresFile, "new features");
    mgfFile = std::make_unique<TemporaryOutputFile>(mgf);
    write(*mgfFile, "new mgf\n");
  }
  std::vector<TemporaryOutputFile*> files() const { return {featuresFile.get(), mgfFile.get()}; }
  std::vector<std::string> names() const { return {features, mgf}; }

  static void write(TemporaryOutputFile& file, std::string const& text) {
    int const fd = file.createExclusively();
    ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::close(fd);
  }

  std::string features;
  std::string mgf;
  std::unique_ptr<TemporaryOutputFile> featuresFile;
  std::unique_ptr<TemporaryOutputFile> mgfFile;
};

TEST(OutputCommit, MovesEveryFileIntoPlaceAndLeavesNothingBeside) {
  for (bool const older : {true, false}) {
    SCOPED_TRACE(older ? "older files" : "no older files");
    TempDir dir("zorvex-commit");
    Outputs outputs(dir);
    if (older) outputs.writeOlder();
    outputs.stage();
    std::vector<std::pair<OutputCommitStep, std::string>> steps;
    commitOutputFiles(outputs.files(), [] { return false; },
                      [&steps](OutputCommitStep step, std::string const& output) { steps.emplace_back(step, output); });
    EXPECT_EQ(contentsOf(dir), outputs.newer());
    EXPECT_TRUE(outputs.featuresFile->committed());
    EXPECT_TRUE(outputs.mgfFile->committed());

    // The journal step names the journal: "<first output>.<token>.commit".
    ASSERT_FALSE(steps.empty());
    EXPECT_THAT(steps.front().second, testing::MatchesRegex(outputs.features + R"(\.[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}\.commit)"));
    std::vector<std::pair<OutputCommitStep, std::string>> expected = {{OutputCommitStep::JournalWritten, steps.front().second}};
    if (older) {
      expected.emplace_back(OutputCommitStep::BackupMade, outputs.features);
      expected.emplace_back(OutputCommitStep::BackupMade, outputs.mgf);
    }
    expected.emplace_back(OutputCommitStep::Renamed, outputs.features);
    expected.emplace_back(OutputCommitStep::Renamed, outputs.mgf);
    expected.emplace_back(OutputCommitStep::Committed, "");
    expected.emplace_back(OutputCommitStep::Finished, "");
    EXPECT_EQ(steps, expected);
  }
}

// A stop that comes before the commit is final undoes it: the older files, byte for byte.
TEST(OutputCommit, AStopBeforeTheCommitIsFinalKeepsTheOlderFiles) {
  for (int const askedBeforeStop : {0, 1}) {
    SCOPED_TRACE(askedBeforeStop == 0 ? "stop before the first step" : "stop after the renames");
    TempDir dir("zorvex-commit");
    Outputs outputs(dir);
    outputs.writeOlder();
    outputs.stage();
    int asked = 0;
    // An undone commit is announced while its journal still stands (so that what belongs to the
    // commit can go first); a stop before the journal undoes nothing.
    std::vector<OutputCommitStep> undone;
    try {
      commitOutputFiles(outputs.files(), [&asked, askedBeforeStop] { return asked++ >= askedBeforeStop; },
                        [&undone](OutputCommitStep step, std::string const& journal) {
                          if (step != OutputCommitStep::Undone) return;
                          undone.push_back(step);
                          EXPECT_TRUE(fs::exists(journal)) << journal;
                        });
      ADD_FAILURE() << "committed";
    } catch (std::runtime_error const& e) {
      EXPECT_THAT(e.what(), testing::HasSubstr("stopped before its outputs were committed"));
    }
    EXPECT_EQ(undone.size(), askedBeforeStop == 0 ? 0u : 1u);
    outputs.featuresFile.reset();
    outputs.mgfFile.reset();
    EXPECT_EQ(contentsOf(dir), outputs.older());
  }
}

// A rename that fails (a folder stands under the MGF name) fails the commit with the names, and
// the ".features" file that was moved already is put back.
TEST(OutputCommit, AFailedStepUndoesTheOthersAndNamesTheFile) {
  for (bool const olderFeatures : {true, false}) {
    SCOPED_TRACE(olderFeatures ? "older features file" : "no older features file");
    TempDir dir("zorvex-commit");
    Outputs outputs(dir);
    if (olderFeatures) writeFile(outputs.features, "older features");
    fs::create_directory(outputs.mgf);
    writeFile(outputs.mgf + "/inside", "x");
    outputs.stage();
    try {
      commitOutputFiles(outputs.files(), {});
      ADD_FAILURE() << "committed";
    } catch (std::runtime_error const& e) {
      EXPECT_THAT(e.what(), testing::HasSubstr(outputs.mgf));
    }
    outputs.featuresFile.reset();
    outputs.mgfFile.reset();
    Contents expected = {{"run.mgf", "<dir>"}};
    if (olderFeatures) expected["run.d.features"] = "older features";
    EXPECT_EQ(contentsOf(dir), expected);
  }
}

/// Thrown by the observer: the commit stops where it is, as a killed process would.
struct Killed {};

// Killed after each step (and with leftovers of an earlier writer beside the outputs), the next
// recovery restores the older files exactly, or keeps the new set once the commit was final; no
// journal, backup or temporary file stays. Names that are not leftovers of these outputs stay.
TEST(OutputCommit, RecoveryAfterAKillAtEveryStepLeavesNoMix) {
  struct Point {
    OutputCommitStep step;
    int occurrence;  // of that step
    bool final;
  };
  std::vector<Point> const points = {
      {OutputCommitStep::JournalWritten, 1, false}, {OutputCommitStep::BackupMade, 1, false},
      {OutputCommitStep::BackupMade, 2, false},     {OutputCommitStep::Renamed, 1, false},
      {OutputCommitStep::Renamed, 2, false},        {OutputCommitStep::Committed, 1, true},
  };
  for (bool const older : {true, false}) {
    for (auto const& point : points) {
      if (!older && point.step == OutputCommitStep::BackupMade) continue;
      SCOPED_TRACE(std::string(older ? "older files, " : "no older files, ") + toString(point.step) + " #" +
                   std::to_string(point.occurrence));
      TempDir dir("zorvex-commit");
      Outputs outputs(dir);
      if (older) outputs.writeOlder();
      Contents const before = contentsOf(dir);
      // Leftovers of a writer killed earlier, and names that only look alike.
      writeFile(outputs.features + ".0a1b-2c3d-4e5f.tmp", "partial");
      writeFile(outputs.features + ".0a1b-2c3d-4e5f.tmp-wal", "partial log");
      writeFile(outputs.mgf + ".ffff-0000-9999.tmp", "partial mgf");
      Contents foreign = {{"run.d.features.old", "mine"},
                          {"run.mgf.0A1B-2C3D-4E5F.tmp", "mine"},
                          {"other.mgf.0a1b-2c3d-4e5f.tmp", "mine"},
                          {"run.mgf.0a1b-2c3d-4e5.tmp", "mine"}};
      for (auto const& [name, text] : foreign) writeFile(dir.file(name), text);

      outputs.stage();
      int seen = 0;
      try {
        commitOutputFiles(outputs.files(), {}, [&](OutputCommitStep step, std::string const&) {
          if (step == point.step && ++seen == point.occurrence) throw Killed();
        });
        ADD_FAILURE() << "not killed";
      } catch (Killed const&) {
      }
      // A killed process removes nothing; these objects would remove the temporary files that
      // were not moved, which recovery removes as well.
      outputs.featuresFile.reset();
      outputs.mgfFile.reset();

      EXPECT_GT(recoverOutputFiles(outputs.names()), 0u);
      Contents expected = point.final ? outputs.newer() : before;
      expected.insert(foreign.begin(), foreign.end());
      EXPECT_EQ(contentsOf(dir), expected);
      EXPECT_EQ(recoverOutputFiles(outputs.names()), 0u) << "a second recovery finds nothing";
    }
  }
}

// States the observer cannot reach: a journal cut short while it was written, a kill between
// the removal of a stale write-ahead log and the rename, a journal naming an output that this
// run does not write.
TEST(OutputCommit, RecoveryOfCraftedStates) {
  std::string const token = "1234-5678-9abc";
  {
    SCOPED_TRACE("incomplete journal");
    TempDir dir("zorvex-commit");
    Outputs outputs(dir);
    outputs.writeOlder();
    writeFile(outputs.features + "." + token + ".commit", "zvx output commit 1\nolder\trun.d.features\n");
    recoverOutputFiles(outputs.names());
    EXPECT_EQ(contentsOf(dir), outputs.older());
  }
  {
    SCOPED_TRACE("older log removed, file not yet renamed");
    TempDir dir("zorvex-commit");
    Outputs outputs(dir);
    outputs.writeOlder();
    Contents const older = contentsOf(dir);
    writeFile(outputs.features + "." + token + ".commit",
              "zvx output commit 1\nolder\trun.d.features\nolder\trun.mgf\nend\n");
    ASSERT_EQ(::link(outputs.features.c_str(), (outputs.features + "." + token + ".bak").c_str()), 0);
    ASSERT_EQ(::link((outputs.features + "-wal").c_str(), (outputs.features + "." + token + ".bak-wal").c_str()), 0);
    ASSERT_EQ(::link(outputs.mgf.c_str(), (outputs.mgf + "." + token + ".bak").c_str()), 0);
    fs::remove(outputs.features + "-wal");
    recoverOutputFiles(outputs.names());
    EXPECT_EQ(contentsOf(dir), older);
  }
  {
    SCOPED_TRACE("journal naming another output");
    TempDir dir("zorvex-commit");
    Outputs outputs(dir);
    writeFile(outputs.features, "new features");
    writeFile(dir.file("notes.txt"), "mine");
    writeFile(outputs.features + "." + token + ".commit",
              "zvx output commit 1\nnone\tnotes.txt\nnone\trun.d.features\nend\n");
    recoverOutputFiles(outputs.names());
    EXPECT_EQ(contentsOf(dir), (Contents{{"notes.txt", "mine"}}));
  }
}

// Acquisition names are the user's: a line break or a backslash in them must not confuse the
// journal.
TEST(OutputCommit, NamesWithLineBreaksAndBackslashesSurviveTheJournal) {
  TempDir dir("zorvex-commit");
  std::string const features = dir.file("odd\n\\name.features");
  std::string const mgf = dir.file("odd\nname.mgf");
  writeFile(features, "older features");
  TemporaryOutputFile a(features, {"-wal", "-shm"});
  TemporaryOutputFile b(mgf);
  Outputs::write(a, "new features");
  Outputs::write(b, "new mgf");
  try {
    commitOutputFiles({&a, &b}, {}, [](OutputCommitStep step, std::string const&) {
      if (step == OutputCommitStep::Renamed) throw Killed();
    });
  } catch (Killed const&) {
  }
  EXPECT_EQ(readFile(features), "new features");
  recoverOutputFiles({features, mgf});
  EXPECT_EQ(contentsOf(dir), (Contents{{"odd\n\\name.features", "older features"}}));
}

TEST(OutputCommit, OutputsOfOneCommitShareOneDirectory) {
  TempDir dir("zorvex-commit");
  fs::create_directory(dir.file("sub"));
  TemporaryOutputFile a(dir.file("a.mgf"));
  TemporaryOutputFile b(dir.file("sub/b.mgf"));
  Outputs::write(a, "a");
  Outputs::write(b, "b");
  EXPECT_THROW(commitOutputFiles({&a, &b}, {}), std::logic_error);
  EXPECT_FALSE(fs::exists(dir.file("a.mgf")));
}

}  // namespace
