// Writers in other threads and processes: the busy time-out, a writer killed inside its
// transaction, and a writer waiting for the lock of one that removes its file.
#include "writer_test_support.hpp"

#include <boost/filesystem/operations.hpp>

#include <chrono>
#include <csignal>
#include <future>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace calibration_writer_test {
namespace {

TEST_F(WriterTest, ASecondWriterFailsAfterItsBusyTimeoutAndLeavesNoTrace) {
  struct Case {
    char const* label;
    bool committedBefore;  // the file holds a state; else the first writer creates it
  } const cases[] = {{"existing file", true}, {"file created by the first writer", false}};
  for (auto const& c : cases) {
    SCOPED_TRACE(c.label);
    boost::filesystem::remove(file);
    if (c.committedBefore) writeCommittedState();
    auto first = make();
    first->addFrameTransformator(1, *tof1(100.0, 31000.0, 0.0), true);

    auto const start = std::chrono::steady_clock::now();
    std::string const log = capturedLog([&] {
      EXPECT_EQ(failure([&] { open(CalibrationWriterOptions{200}); }),
                "runtime: Someone else acquired a lock on the database; needed to busy-wait.");
    });
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(190));
    // The wait is announced when it begins, naming the file.
    EXPECT_NE(log.find("Another connection holds the lock on the calibration file " + file + ": waiting for it (at most 0.2 s)"),
              std::string::npos)
        << log;

    first->addFrameTransformator(2, *tof1(100.0, 31000.0, 0.0), true);
    first->commitTransaction();
    std::string const key = first->getCalibrationStateId();
    first.reset();
    Inspector file = inspect();
    EXPECT_EQ(file.value("PRAGMA integrity_check"), "ok");
    EXPECT_EQ(file.count("CalibrationState"), c.committedBefore ? 2 : 1);
    EXPECT_EQ(file.value("SELECT Key FROM CalibrationState ORDER BY Id DESC LIMIT 1"), key);
  }
}

// A writer that waits for another connection's lock gives up as soon as it is asked to stop,
// long before its busy time-out, and leaves the file as it was.
TEST_F(WriterTest, AStopEndsTheWaitForTheLock) {
  writeCommittedState();
  auto first = make();
  std::string const before = dump(file);
  auto const start = std::chrono::steady_clock::now();
  CalibrationWriterOptions options;
  options.busyTimeoutMs = 60000;
  options.stopRequested = [&start] { return std::chrono::steady_clock::now() - start > std::chrono::milliseconds(300); };
  std::string const log = capturedLog([&] {
    EXPECT_EQ(failure([&] { open(options); }), "runtime: Stopped while waiting for the lock on the calibration file " + file);
  });
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_NE(log.find("Another connection holds the lock on the calibration file " + file + ": waiting for it (at most 60 s)"),
            std::string::npos)
      << log;
  first.reset();
  EXPECT_EQ(dump(file), before);
}

/// Rows of any table that belong to no state of CalibrationState.
long long orphanRows(Inspector& file) {
  long long orphans = 0;
  for (char const* table : {"CalibrationInfo", "LcMsLockMassCalibrationDiagnostic", "DigitizerConstants", "RefMzCalibration",
                            "FrameMzCalibration", "TimsCalibration", "FrameMzCalibrationMapping", "TimsCalibrationMapping"}) {
    orphans += file.count(std::string(table) + " WHERE CalibrationState NOT IN (SELECT Id FROM CalibrationState)");
  }
  return orphans;
}

TEST_F(WriterTest, AWriterKilledInsideItsTransactionLeavesAnIntactFileWithoutItsState) {
  struct Case {
    char const* label;
    bool existing;
  } const cases[] = {{"existing file", true}, {"new file", false}};
  for (auto const& c : cases) {
    SCOPED_TRACE(c.label);
    boost::filesystem::remove(file);
    if (c.existing) writeCommittedState();
    std::string const before = c.existing ? dump(file) : "";

    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t const child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(ready[0]);
      try {
        // Enough frames that the transaction spills into the write-ahead log before the kill.
        CalibrationWriterSqlite writer(directory, "mavo", options);
        writer.setEssentialCalibrationInformation(false, EssentialCalibrationInformation{});
        writer.addReferenceTransformator(false, *tof1(100.0, 31000.0, 0.0));
        for (int frame = 1; frame <= 60000; ++frame) {
          writer.addFrameTransformators(frame, *tof1(100.0 + frame * 1e-3, 31000.0, 0.0), *mobility(0.2 + (frame % 50) * 1e-3),
                                        true);
        }
        char const done = 'x';
        if (write(ready[1], &done, 1) != 1) _exit(3);
        for (;;) pause();
      } catch (...) {
        _exit(2);
      }
    }
    ::close(ready[1]);
    char done = 0;
    ssize_t const got = read(ready[0], &done, 1);
    ::close(ready[0]);
    bool const reachedTheLog = boost::filesystem::file_size(file + "-wal") > 1000000;
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_EQ(got, 1) << "the child did not finish its writes";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_TRUE(reachedTheLog);

    {
      Inspector file = inspect();
      EXPECT_EQ(file.value("PRAGMA integrity_check"), "ok");
      EXPECT_EQ(file.count("CalibrationState"), c.existing ? 1 : 0);
      EXPECT_EQ(orphanRows(file), 0);
    }
    if (c.existing) {
      EXPECT_EQ(dump(file), before);
    }
    // The lock went with the child: the file takes a new writer at once.
    {
      CalibrationWriterSqlite next = open(CalibrationWriterOptions{0});
      next.addFrameTransformator(1, *tof1(100.0, 31000.0, 0.0), true);
      next.commitTransaction();
    }
    EXPECT_EQ(inspect().count("CalibrationState"), c.existing ? 2 : 1);
  }
}

TEST_F(WriterTest, AWriterWaitingForTheLockNeverWritesIntoTheFileItsCreatorRemoves) {
  auto creator = make();
  auto waiting = std::async(std::launch::async, [&]() -> std::string {
    try {
      CalibrationWriterSqlite writer = open(CalibrationWriterOptions{20000});
      writer.addFrameTransformator(1, *tof1(100.0, 31000.0, 0.0), true);
      writer.commitTransaction();
      return writer.getCalibrationStateId();
    } catch (std::exception const& e) {
      return std::string("failed: ") + e.what();
    }
  });
  // Give the second writer time to open the file and wait for its lock; if it comes later, it
  // finds no file and creates its own, which is fine as well.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  creator.reset();
  std::string const outcome = waiting.get();
  if (outcome.rfind("failed: ", 0) == 0) {
    EXPECT_EQ(outcome, "failed: Calibration file " + file + " was removed or replaced while this writer waited for its lock");
    // Neither writer leaves anything behind.
    EXPECT_TRUE(boost::filesystem::is_empty(directory));
  } else {
    // Whatever it wrote is in the file at the path.
    EXPECT_EQ(inspect().value("SELECT Key FROM CalibrationState"), outcome);
  }
}

}  // namespace
}  // namespace calibration_writer_test
