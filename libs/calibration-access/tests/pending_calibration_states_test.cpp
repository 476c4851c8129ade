// Calibration states of a run that has not completed: a state marked pending before its commit
// goes again with everything it added (the sequence back to its value before it, a file made for
// it), unless the run completed and its markers were dropped.
#include "writer_test_support.hpp"

#include <calibration-writer/pending_calibration_states.hpp>

#include <sqlite/cppsqlite3_db.hpp>

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>

namespace calibration_writer_test {
namespace {

using qarn::io::calibration::discardPendingCalibrationStates;
using qarn::io::calibration::keepPendingCalibrationStates;
using qarn::io::calibration::markCalibrationStatePending;

class PendingStatesTest : public WriterTest {
protected:
  /// Writes and commits a state of two frames, marked pending first when `pending`; returns its key.
  std::string writeState(bool pending) {
    auto writer = make();
    writer->addFrameTransformator(1, *tof1(100.0, 31000.0, 0.0), true);
    writer->addFrameTransformator(2, *tof1(100.5, 31000.0, 0.0), true);
    if (pending) markCalibrationStatePending(file, writer->getCalibrationStateId(), writer->createdTheFile());
    writer->commitTransaction();
    return writer->getCalibrationStateId();
  }
  std::vector<std::string> markers() const {
    std::vector<std::string> names;
    for (auto const& entry : boost::filesystem::directory_iterator(directory)) {
      std::string const name = entry.path().filename().string();
      if (name.size() > 8 && name.compare(name.size() - 8, 8, ".pending") == 0) names.push_back(name);
    }
    return names;
  }
};

TEST_F(PendingStatesTest, ADiscardedStateLeavesTheDatabaseAsItWas) {
  writeCommittedState();
  std::string const before = dump(file);
  std::string const key = writeState(true);
  EXPECT_EQ(markers(), std::vector<std::string>{"calibration.sqlite." + key + ".pending"});
  EXPECT_NE(dump(file), before);
  std::string const log = capturedLog([&] { EXPECT_EQ(discardPendingCalibrationStates(directory), 1u); });
  EXPECT_NE(log.find("Removed the calibration state " + key + " from " + file + ": it was written by a run that did not complete"),
            std::string::npos)
      << log;
  // Every row of the state and the sequence's step are gone.
  EXPECT_EQ(dump(file), before);
  EXPECT_EQ(inspect().value("PRAGMA integrity_check"), "ok");
  EXPECT_TRUE(markers().empty());
  // Nothing is left to do a second time.
  EXPECT_EQ(discardPendingCalibrationStates(directory), 0u);
}

TEST_F(PendingStatesTest, AFileMadeForTheStateGoesWithIt) {
  writeState(true);
  ASSERT_TRUE(boost::filesystem::exists(file));
  capturedLog([&] { EXPECT_EQ(discardPendingCalibrationStates(directory), 1u); });
  for (char const* suffix : {"", "-wal", "-shm", "-journal"}) EXPECT_FALSE(boost::filesystem::exists(file + suffix)) << suffix;
  EXPECT_TRUE(markers().empty());
}

TEST_F(PendingStatesTest, ALaterStateStaysAndKeepsTheSequence) {
  writeState(true);
  std::string const later = writeState(false);
  capturedLog([&] { EXPECT_EQ(discardPendingCalibrationStates(directory), 1u); });
  Inspector db = inspect();
  EXPECT_EQ(db.value("SELECT group_concat(Key) FROM CalibrationState"), later);
  EXPECT_EQ(db.value("SELECT seq FROM sqlite_sequence WHERE name = 'CalibrationState'"), "2");
  EXPECT_EQ(db.count("FrameMzCalibrationMapping WHERE CalibrationState NOT IN (SELECT Id FROM CalibrationState)"), 0);
  // The file was made for the discarded state, but holds another one now: it stays.
  EXPECT_TRUE(boost::filesystem::exists(file));
}

TEST_F(PendingStatesTest, AKeptStateStaysAndLosesItsMarker) {
  writeState(true);
  std::string const with = dump(file);
  EXPECT_EQ(keepPendingCalibrationStates(directory), 1u);
  EXPECT_TRUE(markers().empty());
  EXPECT_EQ(discardPendingCalibrationStates(directory), 0u);
  EXPECT_EQ(dump(file), with);
}

TEST_F(PendingStatesTest, AMarkerOfAStateNeverCommittedOrAMalformedOneIsOnlyRemoved) {
  writeCommittedState();
  std::string const before = dump(file);
  {
    auto writer = make();
    markCalibrationStatePending(file, writer->getCalibrationStateId(), false);
  }  // destroyed without a commit
  qarn::test_support::writeFile(directory + "/calibration.sqlite.0000.pending", "not a marker");
  qarn::test_support::writeFile(directory + "/calibration.sqlite.00000000-0000-4000-8000-000000000000.pending",
                                "pending calibration state 1\nsomething else\n0\nnone\n");
  std::string const log = capturedLog([&] { EXPECT_EQ(discardPendingCalibrationStates(directory), 0u); });
  EXPECT_NE(log.find("Removed the malformed marker"), std::string::npos) << log;
  EXPECT_TRUE(markers().empty());
  EXPECT_EQ(dump(file), before);
}

}  // namespace
}  // namespace calibration_writer_test

namespace calibration_writer_test {
namespace {

std::string readText(std::string const& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// An empty write-ahead log and its shared memory that a failed connection left go, and only
// while no connection uses them (one of this process keeps them); a marker keeps its four lines
// with the room it holds on the disk.
TEST_F(PendingStatesTest, TheCompanionsOfAFailedConnectionGoUnlessAConnectionUsesThem) {
  writeCommittedState();
  std::string const before = dump(file);
  std::string const key = writeState(true);
  std::string const marker = directory + "/calibration.sqlite." + key + ".pending";
  std::string const text = readText(marker);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4) << text;

  for (bool const held : {true, false}) {
    SCOPED_TRACE(held ? "a connection open" : "no connection");
    std::ofstream(file + "-wal").flush();
    std::ofstream(file + "-shm").flush();
    std::unique_ptr<CppSQLite3DB> connection;
    if (held) {
      connection = std::make_unique<CppSQLite3DB>();
      connection->open(file, CppSQLite3DB::OpenMode::ReadOnly);
      connection->execScalar("SELECT count(*) FROM CalibrationState");
    }
    qarn::io::calibration::closeCalibrationDatabase(directory);
    EXPECT_EQ(boost::filesystem::exists(file + "-wal"), held);
    EXPECT_EQ(boost::filesystem::exists(file + "-shm"), held);
  }
  capturedLog([&] { EXPECT_EQ(discardPendingCalibrationStates(directory), 1u); });
  EXPECT_EQ(dump(file), before);
}

}  // namespace
}  // namespace calibration_writer_test

namespace calibration_writer_test {
namespace {

// A marker that notes the commit of its run's result files: its state follows that commit's
// journal. Standing, the commit was not final and the state goes; gone, the state stays; a note
// cut short by a kill (no line break) counts as none, and the state goes.
TEST_F(PendingStatesTest, AStateFollowsTheJournalOfTheCommitItsMarkerNotes) {
  struct Case {
    char const* name;
    bool journalStands;
    bool cutShort;
    bool kept;
  };
  for (Case const c : {Case{"journal standing", true, false, false}, Case{"journal gone", false, false, true},
                       Case{"note cut short", false, true, false}}) {
    SCOPED_TRACE(c.name);
    std::string const before = boost::filesystem::exists(file) ? dump(file) : "none";
    std::string const key = writeState(true);
    std::string const journal = directory + "/run.d.features.0a1b-2c3d-4e5f.commit";
    std::ofstream(journal) << "zvx output commit 1\n";
    std::string const marker = directory + "/calibration.sqlite." + key + ".pending";
    if (c.cutShort) {
      std::ofstream(marker, std::ios::app) << "outputs committed unless " << journal;
    } else {
      qarn::io::calibration::notePendingCalibrationStatesCommitting(directory, journal);
    }
    if (!c.journalStands) boost::filesystem::remove(journal);
    capturedLog([&] { EXPECT_EQ(discardPendingCalibrationStates(directory), c.kept ? 0u : 1u); });
    EXPECT_TRUE(markers().empty());
    if (c.kept) {
      EXPECT_NE(dump(file), before);
    } else {
      EXPECT_EQ(boost::filesystem::exists(file) ? dump(file) : "none", before);
    }
    boost::filesystem::remove(journal);
  }
}

}  // namespace
}  // namespace calibration_writer_test
