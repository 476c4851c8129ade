// Commits, rollbacks and destruction: what reaches the file, which marks return with a rollback,
// and a writer that lost its transaction.
#include "writer_test_support.hpp"

#include "calibration-writer/calibration_writer_sqlite_impl.hpp"

#include <boost/filesystem/operations.hpp>

namespace calibration_writer_test {
namespace {

std::vector<std::string> directoryEntries(std::string const& directory) {
  std::vector<std::string> names;
  for (auto const& entry : boost::filesystem::directory_iterator(directory)) names.push_back(entry.path().filename().string());
  // Directory iteration has no guaranteed order. Since all entries are listed, files that SQLite
  // places beside the database would show up too.
  std::sort(names.begin(), names.end());
  return names;
}

/// Writes something of every kind into the open transaction (columns added too).
void writeEverything(CalibrationWriterSqlite& writer) {
  writer.setEssentialCalibrationInformation(false, EssentialCalibrationInformation{});
  writer.addCalibrationInformation(true, "Comment", "x");
  writer.addLockMassDiagnostics({622.0, 50.0F, {1.0}, {0.001}});
  writer.addReferenceTransformator(false, *tof1(100.0, 31000.0, 0.0));
  writer.addReferenceTransformator(true, *trap(0.5, 2.0, 0.0, 50.0, 10.0));
  // The 40 HPC coefficients follow eight other values, so this row needs columns C0 to C47 and
  // makes the writer extend the table inside the transaction.
  writer.addFrameTransformators(1, *hpc(tof1(100.0, 31000.0, 0.0), 40), *mobility(0.2), true);
  // Frame 2 is skipped on purpose: the writer fills the gap from frame 1. Together with the clones
  // to 4 through 50, this gives 50 mapping rows.
  writer.addFrameTransformators(3, *tof1(101.0, 31000.0, 0.0), *mobility(0.3), true);
  writer.cloneFrameMzTransformator(3, 4, 50);
  writer.cloneMobilityTransformator(3, 4, 50);
}

// The writer created the file and committed nothing, so its destructor removes it.
TEST_F(WriterTest, ANewFileDestroyedWithoutCommitLeavesNothingBehind) {
  {
    auto writer = make();
    writeEverything(*writer);
    // Shows that the file was really there, so the empty directory below is the result of a
    // removal.
    EXPECT_TRUE(boost::filesystem::exists(file));
  }
  EXPECT_EQ(directoryEntries(directory), std::vector<std::string>{});
}

// One commit is enough to keep the file. What was written after it disappears with the writer,
// added columns included.
TEST_F(WriterTest, ANewFileWithOneCommitKeepsExactlyThatState) {
  std::string key;
  {
    auto writer = make();
    key = writer->getCalibrationStateId();
    writer->addCalibrationInformation(false, "Committed", "yes");
    writer->commitTransaction();
    writeEverything(*writer);  // never committed
  }
  EXPECT_EQ(directoryEntries(directory), std::vector<std::string>{"calibration.sqlite"});
  Inspector file = inspect();
  EXPECT_EQ(file.rows("SELECT Id, Key FROM CalibrationState"), (Rows{{"1", key}}));
  EXPECT_EQ(file.rows("SELECT KeyName FROM CalibrationInfo"), (Rows{{"Committed"}}));
  // Counts cannot be negative, so a sum of 0 means that all three tables are empty.
  EXPECT_EQ(file.count("FrameMzCalibrationMapping") + file.count("RefMzCalibration") + file.count("TimsCalibration"), 0);
  // Three fixed columns and C0 remain: SQLite rolls back ALTER TABLE with the transaction, so the
  // columns up to C47 are gone again.
  EXPECT_EQ(columnsOf(this->file, "FrameMzCalibration").size(), 3U + 1U);
}

// Unlike a file made by this writer, an existing one must survive with exactly the content it had.
TEST_F(WriterTest, AnExistingFileDestroyedWithoutCommitKeepsItsContent) {
  writeCommittedState();
  std::string const before = dump(file);
  {
    auto writer = make();
    writeEverything(*writer);
    // Readers meanwhile see the committed states only.
    EXPECT_EQ(dump(file), before);
  }
  EXPECT_EQ(dump(file), before);
  EXPECT_EQ(inspect().value("PRAGMA integrity_check"), "ok");
}

TEST_F(WriterTest, ARollbackBeforeTheFirstCommitWritesTheStateRowInsideTheNextTransaction) {
  writeCommittedState();
  std::string const before = dump(file);
  {
    auto writer = make();
    writeEverything(*writer);
    writer->rollbackTransaction();
    // Nothing of this writer may be in the file yet, the state row included.
    EXPECT_EQ(dump(file), before);
    // A rollback opens a new transaction at once, so a second one with nothing written in between
    // is valid.
    writer->rollbackTransaction();
  }
  EXPECT_EQ(dump(file), before);

  std::string key;
  {
    auto writer = make();
    // The key is taken before the rollback and found in the file after the commit, so a rollback
    // does not give the writer a new identity.
    key = writer->getCalibrationStateId();
    writer->rollbackTransaction();
    writer->addFrameTransformator(1, *tof1(100.0, 31000.0, 0.0), true);
    writer->commitTransaction();
  }
  Inspector file = inspect();
  // State 1 comes from writeCommittedState, so the condition leaves just the rows of this writer.
  EXPECT_EQ(file.rows("SELECT Key, HasFrameCalibrators FROM CalibrationState WHERE Id > 1"), (Rows{{key, "1"}}));
  EXPECT_EQ(file.count("FrameMzCalibrationMapping WHERE CalibrationState > 1"), 1);
}

// If the tables went away with the rollback, the second round of writes would fail. One state and
// 50 mappings also show that nothing of the first round was kept.
TEST_F(WriterTest, ARollbackOnANewFileBeforeItsFirstCommitKeepsTheSchema) {
  {
    auto writer = make();
    writeEverything(*writer);
    writer->rollbackTransaction();
    writeEverything(*writer);
    writer->commitTransaction();
  }
  Inspector file = inspect();
  EXPECT_EQ(file.count("CalibrationState"), 1);
  EXPECT_EQ(file.count("FrameMzCalibrationMapping"), 50);
  EXPECT_EQ(file.value("PRAGMA integrity_check"), "ok");
}

// The writer remembers in memory what it has written. These marks must follow the file: work
// undone by a rollback has to be possible again, while committed work stays marked. The rows read
// at the end would show a mark that was reset too far or not far enough.
TEST_F(WriterTest, ARollbackReturnsEveryMarkToItsCommittedValue) {
  auto writer = make();
  // Essential information: written again after a rollback, never after a commit.
  writer->setEssentialCalibrationInformation(false, EssentialCalibrationInformation{});
  writer->rollbackTransaction();
  writer->setEssentialCalibrationInformation(false, EssentialCalibrationInformation{});
  // Lock-mass numbers restart at the committed count.
  writer->addLockMassDiagnostics({600.0, 1.0F, {}, {}});
  writer->addLockMassDiagnostics({601.0, 1.0F, {}, {}});
  writer->rollbackTransaction();
  writer->setEssentialCalibrationInformation(false, EssentialCalibrationInformation{});
  writer->addLockMassDiagnostics({602.0, 1.0F, {}, {}});
  // A mobility calibration written in a rolled-back transaction is written again.
  writer->addFrameTransformators(1, *tof1(100.0, 31000.0, 0.0, 0.5, 1000.0), *mobility(0.2), true);
  writer->rollbackTransaction();
  writer->setEssentialCalibrationInformation(false, EssentialCalibrationInformation{});
  // Lock masses 600 and 601 had taken the first two numbers and 602 was itself undone once, yet
  // this one is stored with Id 1.
  writer->addLockMassDiagnostics({602.0, 1.0F, {}, {}});
  // Other digitizer constants are fine once the first ones were rolled back.
  writer->addFrameTransformators(1, *tof1(100.0, 31000.0, 0.0), *mobility(0.2), true);
  writer->commitTransaction();

  EXPECT_EQ(failure([&] { writer->setEssentialCalibrationInformation(false, EssentialCalibrationInformation{}); }),
            "runtime: Can't set essential calibration information more than once.");
  // This rollback follows a commit, so the essential information is in the file and its mark must
  // stay set.
  writer->rollbackTransaction();
  EXPECT_EQ(failure([&] { writer->setEssentialCalibrationInformation(false, EssentialCalibrationInformation{}); }),
            "runtime: Can't set essential calibration information more than once.");
  // Frame marks fall back: the gap behind frame 4 is filled from frame 1, not from the rolled-back 2.
  writer->addFrameTransformators(2, *tof1(102.0, 31000.0, 0.0), *mobility(0.3), true);
  writer->rollbackTransaction();
  writer->addLockMassDiagnostics({603.0, 1.0F, {}, {}});
  writer->addFrameTransformators(4, *tof1(104.0, 31000.0, 0.0), *mobility(0.4), true);
  writer->commitTransaction();
  // Destroys the writer before the file is inspected.
  writer.reset();

  Inspector file = inspect();
  EXPECT_EQ(file.rows("SELECT Id, LockMass FROM LcMsLockMassCalibrationDiagnostic ORDER BY Id"),
            (Rows{{"1", "602.0"}, {"2", "603.0"}}));
  // An m/z calibration takes the number of the frame it was given for, so frame 4 refers to row 4.
  // Mobility calibrations are numbered one after another, so the same frame refers to row 2 there.
  EXPECT_EQ(file.rows("SELECT FrameId, FrameMzCalibrationId FROM FrameMzCalibrationMapping ORDER BY FrameId"),
            (Rows{{"1", "1"}, {"2", "1"}, {"3", "1"}, {"4", "4"}}));
  // Mobility Ids go on from the committed count: no gap, no mapping without its row.
  EXPECT_EQ(file.rows("SELECT Id, C6 FROM TimsCalibration ORDER BY Id"), (Rows{{"1", "0.2"}, {"2", "0.4"}}));
  EXPECT_EQ(file.rows("SELECT FrameId, TimsCalibrationId FROM TimsCalibrationMapping ORDER BY FrameId"),
            (Rows{{"1", "1"}, {"2", "1"}, {"3", "1"}, {"4", "2"}}));
  // The join has no condition, so a second row in either table would give more than the one row
  // expected.
  EXPECT_EQ(file.rows("SELECT DigitizerTimebase, HasFrameCalibrators FROM DigitizerConstants, CalibrationState"),
            (Rows{{"0.25", "1"}}));
  // All rows come from the essential information, which was set several times but committed once;
  // a second committed set would raise the count.
  EXPECT_EQ(file.count("CalibrationInfo"), 25);
}

// The rollback also removes the flag from the state row. A writer that still believed it set would
// leave 0 in the file beside a mapped frame.
TEST_F(WriterTest, AfterARollbackTheFlagOfFrameCalibrationsIsSetAgain) {
  {
    auto writer = make();
    writer->addFrameTransformator(1, *tof1(100.0, 31000.0, 0.0), true);
    writer->rollbackTransaction();
    writer->addFrameTransformator(1, *tof1(100.0, 31000.0, 0.0), true);
    writer->commitTransaction();
  }
  EXPECT_EQ(inspect().value("SELECT HasFrameCalibrators FROM CalibrationState"), "1");
}

// The writer must notice that its added columns vanished with the rollback. A remembered column
// count or insert statement from before would name columns that the table no longer has.
TEST_F(WriterTest, ColumnsAddedInARolledBackTransactionAreAddedAgainWhenNeeded) {
  writeCommittedState();
  {
    auto writer = make();
    writer->addFrameTransformator(1, *hpc(tof1(100.0, 31000.0, 0.0), 40), true);
    writer->rollbackTransaction();
    // Fewer columns than the rolled-back statement named, then all of them again.
    writer->addReferenceTransformator(false, *trap(0.5, 2.0, 0.0, 50.0, 10.0));
    // This row needs just five coefficients, so the wide columns are missing until frame 2 asks
    // for them.
    writer->addFrameTransformator(1, *tof1(100.0, 31000.0, 0.0), true);
    writer->addFrameTransformator(2, *hpc(tof1(100.0, 31000.0, 0.0), 40), true);
    writer->commitTransaction();
  }
  Inspector file = inspect();
  EXPECT_EQ(columnsOf(this->file, "FrameMzCalibration").size(), 3U + 48U);
  // C8 holds the first HPC coefficient and C47 the last of the 40. Frame 1 has no HPC part, so
  // both are NULL in its row.
  EXPECT_EQ(file.rows("SELECT Id, ModelType, C8, C47 IS NOT NULL FROM FrameMzCalibration WHERE CalibrationState = 2 ORDER BY Id"),
            (Rows{{"1", "1", "NULL", "0"}, {"2", "2", "0.001", "1"}}));
}

/// Every write operation of the public class.
std::vector<std::pair<char const*, std::function<void(CalibrationWriterSqlite&)>>> everyWrite() {
  // The test below covers just the operations listed here, so a new write method needs an entry of
  // its own.
  return {
      {"essential information", [](auto& w) { w.setEssentialCalibrationInformation(true, EssentialCalibrationInformation{}); }},
      {"information", [](auto& w) { w.addCalibrationInformation(true, "Key", "value"); }},
      {"lock mass", [](auto& w) { w.addLockMassDiagnostics({600.0, 1.0F, {}, {}}); }},
      {"frame", [](auto& w) { w.addFrameTransformator(7, *tof1(100.0, 31000.0, 0.0), false); }},
      {"frames", [](auto& w) { w.addFrameTransformators(8, *tof1(100.0, 31000.0, 0.0), *mobility(), false); }},
      {"mobility", [](auto& w) { w.addMobilityTransformatorForFrame(9, *mobility(), false); }},
      {"mobility for all", [](auto& w) { w.addMobilityTransformatorForAllFrames(*mobility(0.25), 3); }},
      {"reference", [](auto& w) { w.addReferenceTransformator(true, *tof1(100.0, 31000.0, 0.0)); }},
      {"clone m/z", [](auto& w) { w.cloneFrameMzTransformator(1, 2, 3); }},
      {"clone mobility", [](auto& w) { w.cloneMobilityTransformator(1, 2, 3); }},
  };
}

// A commit ends one transaction and begins the next. If that begin fails, SQLite would commit any
// later statement by itself, so the writer has to refuse all writes from then on.
TEST_F(WriterTest, AfterARenewedBeginFailedEveryWriteFailsAndNothingIsWrittenAlone) {
  auto writer = make();
  writer->addFrameTransformators(1, *tof1(100.0, 31000.0, 0.0), *mobility(), true);
  CppSQLite3DB& connection = CalibrationWriterSqliteTestPeer::connection(*writer);
  // The connection refuses write transactions: the commit goes through, the new BEGIN fails.
  connection.execDML("PRAGMA query_only = 1");
  // The exception comes after the data was committed, so a caller must not take it as a sign of
  // lost work; the mapping counted below is in the file.
  EXPECT_EQ(failure([&] { writer->commitTransaction(); }), "sqlite: SQLITE_READONLY[8]: attempt to write a readonly database");
  connection.execDML("PRAGMA query_only = 0");
  std::string const committed = dump(file);
  EXPECT_EQ(inspect().count("FrameMzCalibrationMapping"), 1);

  for (auto const& [label, write] : everyWrite()) {
    SCOPED_TRACE(label);
    // The init-capture gives the lambda a plain reference, since some compilers do not capture a
    // structured binding by default.
    EXPECT_EQ(failure([&, &write = write] { write(*writer); }),
              "runtime: Not inside transaction: the calibration writer of " + file + " writes nothing more");
  }
  EXPECT_EQ(failure([&] { writer->commitTransaction(); }), "runtime: Not inside transaction");
  EXPECT_EQ(failure([&] { writer->rollbackTransaction(); }), "runtime: Not inside transaction");
  // A single statement that slipped past the check would have been committed on its own and would
  // show up here.
  EXPECT_EQ(dump(file), committed);
  // Nothing left to roll back: the destructor has nothing to report.
  std::string const log = capturedLog([&] { writer.reset(); });
  EXPECT_EQ(log.find("[ERROR]"), std::string::npos) << log;
  EXPECT_EQ(dump(file), committed);
}

// Here the writer was not told that its transaction ended, so its destructor still tries to roll
// back. SQLite's refusal is written to the log, because an exception leaving a destructor would
// end the program.
TEST_F(WriterTest, ATransactionEndedBehindTheWritersBackStopsItsWritesAndItsFinalRollbackIsOnlyLogged) {
  writeCommittedState();
  auto writer = make();
  writer->addLockMassDiagnostics({600.0, 1.0F, {}, {}});
  // SQLite ends a transaction on its own after some I/O errors; a COMMIT from another hand has the
  // same effect on the writer.
  CalibrationWriterSqliteTestPeer::connection(*writer).execDML("COMMIT");
  // The dump is taken after the foreign COMMIT, so lock mass 600 belongs to the expected content
  // while 601 must not appear.
  std::string const afterCommit = dump(file);
  EXPECT_EQ(failure([&] { writer->addLockMassDiagnostics({601.0, 1.0F, {}, {}}); }),
            "runtime: Not inside transaction: the calibration writer of " + file + " writes nothing more");
  std::string const log = capturedLog([&] { writer.reset(); });
  EXPECT_NE(log.find("[ERROR] qarn.io.calibration.CalibrationWriterSqlite: Final rollback of calibration file \"" + file +
                     "\" failed: SQLITE_ERROR[1]: cannot rollback - no transaction is active"),
            std::string::npos)
      << log;
  EXPECT_EQ(dump(file), afterCommit);
}

// Having created the file and committed nothing would normally lead to its removal. A state under
// another key stops that, and a warning says why the file stays.
TEST_F(WriterTest, ACreatedFileThatHoldsAnotherWritersStateIsKept) {
  auto writer = make();
  CalibrationWriterSqliteTestPeer::connection(*writer).execDML(
      "INSERT INTO CalibrationState (Key, DateTime, Source, HasFrameCalibrators) VALUES ('other', 'now', 'x', 0)");
  std::string const log = capturedLog([&] { writer.reset(); });
  EXPECT_NE(log.find("[WARN ] qarn.io.calibration.CalibrationWriterSqlite: Calibration file \"" + file +
                     "\" was created by this writer but holds states of other writers; it is kept"),
            std::string::npos)
      << log;
  EXPECT_TRUE(boost::filesystem::exists(file));
}

TEST_F(WriterTest, AFailedRemovalOfTheCreatedFileIsLoggedAndNotThrown) {
  auto writer = make();
  // Something else now stands at the path, and cannot be removed as a file.
  boost::filesystem::rename(file, file + ".moved");
  // The inner directory matters: an empty directory could still be removed by an ordinary remove
  // call, one with content cannot.
  boost::filesystem::create_directories(file + "/inside");
  std::string const log = capturedLog([&] { writer.reset(); });
  // The match ends at "Reason " because the text that follows depends on the system.
  EXPECT_NE(log.find("[ERROR] qarn.io.calibration.CalibrationWriterSqlite: Unable to delete calibration file \"" + file +
                     "\", but no data has been written. Reason "),
            std::string::npos)
      << log;
  EXPECT_TRUE(boost::filesystem::exists(file + "/inside"));
}

// The implementation's commit does not begin a new transaction, unlike the public one, so the
// calls right after it find none open.
TEST_F(WriterTest, TheTransactionOperationsOfTheImplementationRefuseTheWrongState) {
  auto writer = make();
  CalibrationWriterSqliteImpl& impl = CalibrationWriterSqliteTestPeer::impl(*writer);
  EXPECT_EQ(failure([&] { impl.beginTransaction(); }), "runtime: Already inside transaction");
  impl.commitTransaction();
  EXPECT_EQ(failure([&] { impl.commitTransaction(); }), "runtime: Not inside transaction");
  EXPECT_EQ(failure([&] { impl.rollbackTransaction(false); }), "runtime: Not inside transaction");
  // Restores the open transaction that the writer's destructor expects to roll back.
  impl.beginTransaction();
}

}  // namespace
}  // namespace calibration_writer_test
