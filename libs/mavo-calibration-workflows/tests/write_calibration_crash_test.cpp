// A calibration state writer killed with SIGKILL, in a child process: inside its transaction
// (after tens of thousands of frames) and right after its commit, with the writer still holding
// the database. The file must pass SQLite's integrity check and hold either nothing of the new
// state or all of it, earlier states must stay as they were and the next run must work.
#include "write_calibration_support.hpp"

#include <mavo-calibration-workflows/write_calibration.hpp>

#include <parameters/parameter_set.hpp>
#include <qarn/test_support/log_capture.hpp>

#include <boost/filesystem/operations.hpp>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qarn::mavo_calibration::test {
namespace {

using qarn::io::DataFormat;
using qarn::io::mavo::MsInputInfo;
using qarn::test_support::capturedLog;

constexpr std::uint64_t frames = 50000;
constexpr std::uint64_t msmsFrames = 10000;
constexpr int childTimeLimitMs = 120000;

/// Rows of any table that belong to no state.
long long orphanRows(SqlFile& file) {
  long long orphans = 0;
  for (char const* table : {"CalibrationInfo", "LcMsLockMassCalibrationDiagnostic", "DigitizerConstants", "RefMzCalibration",
                            "FrameMzCalibration", "TimsCalibration", "FrameMzCalibrationMapping", "TimsCalibrationMapping"}) {
    orphans += file.count(std::string(table) + " WHERE CalibrationState NOT IN (SELECT Id FROM CalibrationState)");
  }
  return orphans;
}

struct Killed {
  bool reached = false;       // the child got to the chosen progress and waited there
  bool bySigkill = false;     // and ended by the kill
  std::uintmax_t walBytes = 0;  // size of the write-ahead log when it was killed
};

class WriteCalibrationCrashTest : public WriteCalibrationTest {
protected:
  /// One committed state written before, and its rows.
  void writeEarlierState() {
    MsInputInfo output;
    capturedLog([&] {
      body().process(description(DataFormat::tdf, 4, 0), metadataFor({1, 2}, true), withLockMass(massDiagnostics(true), true),
                     mobilityCharacteristics(true), output);
    });
    SqlFile file(calibrationFile());
    earlier = stateRows(file, 1);
  }

  static WriteCalibration body() {
    qarn::mavo::ParameterSet set("");
    WriteCalibration::getParameterDefinition(set);
    WriteCalibration b;
    b.setParameters(set);
    return b;
  }

  /// Writes the big state in a child that stops at the first progress report of at least
  /// `pauseAt`, and kills it there.
  Killed writeAndKill(double pauseAt) {
    auto const metadata = metadataFor(idRange(1, frames), true);
    MsInputInfo const input = description(DataFormat::tdf, frames, msmsFrames);
    int ready[2];
    if (pipe(ready) != 0) throw std::runtime_error("pipe");
    pid_t const child = fork();
    if (child < 0) throw std::runtime_error("fork");
    if (child == 0) {
      ::close(ready[0]);
      // The log of tens of thousands of frames is of no use here.
      int const null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, STDOUT_FILENO);
      ::dup2(null, STDERR_FILENO);
      try {
        WriterCallback callback;
        callback.pauseAt = pauseAt;
        callback.onReached = [&] {
          char const reached = 'r';
          if (write(ready[1], &reached, 1) != 1) _exit(3);
          for (;;) pause();
        };
        WriteCalibration writer = body();
        writer.setAlgorithmCallbackInfo(&callback);
        MsInputInfo output;
        writer.process(input, metadata, massDiagnostics(true), mobilityCharacteristics(true), output);
        char const finished = 'f';
        if (write(ready[1], &finished, 1) != 1) _exit(3);
        _exit(0);
      } catch (...) {
        _exit(2);
      }
    }
    ::close(ready[1]);
    Killed result;
    pollfd wait{ready[0], POLLIN, 0};
    char got = 0;
    if (poll(&wait, 1, childTimeLimitMs) == 1 && read(ready[0], &got, 1) == 1) result.reached = got == 'r';
    ::close(ready[0]);
    boost::system::error_code ec;
    result.walBytes = boost::filesystem::file_size(calibrationFile() + "-wal", ec);
    if (ec) result.walBytes = 0;
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    result.bySigkill = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    return result;
  }

  /// The run after the crash works and adds one state.
  void nextRunWorks(long long statesBefore) {
    MsInputInfo output;
    capturedLog([&] {
      body().process(description(DataFormat::tdf, 3, 0), metadataFor({1, 2, 3}, true), massDiagnostics(true), {}, output);
    });
    ASSERT_TRUE(output.calibrationStateSelector);
    SqlFile file(calibrationFile());
    EXPECT_EQ(file.value("PRAGMA integrity_check"), "ok");
    EXPECT_EQ(file.count("CalibrationState"), statesBefore + 1);
    EXPECT_EQ(file.value("SELECT Key FROM CalibrationState ORDER BY Id DESC LIMIT 1"), *output.calibrationStateSelector->stateKey());
    EXPECT_EQ(stateRows(file, 1), earlier);
  }

  std::string earlier;
};

TEST_F(WriteCalibrationCrashTest, KilledInsideTheTransactionLeavesNothingOfTheNewState) {
  writeEarlierState();
  Killed const killed = writeAndKill(0.5);
  ASSERT_TRUE(killed.reached) << "the child did not reach the middle of its frames";
  EXPECT_TRUE(killed.bySigkill);
  // The transaction had spilled into the write-ahead log: the kill left uncommitted pages there.
  EXPECT_GT(killed.walBytes, 1000000u);
  {
    SqlFile file(calibrationFile());
    EXPECT_EQ(file.value("PRAGMA integrity_check"), "ok");
    EXPECT_EQ(file.count("CalibrationState"), 1);
    EXPECT_EQ(stateRows(file, 1), earlier);
    EXPECT_EQ(orphanRows(file), 0);
  }
  nextRunWorks(1);
}

TEST_F(WriteCalibrationCrashTest, KilledRightAfterTheCommitLeavesTheCompleteState) {
  writeEarlierState();
  Killed const killed = writeAndKill(1.0);
  ASSERT_TRUE(killed.reached) << "the child did not reach its commit";
  EXPECT_TRUE(killed.bySigkill);
  // The committed state was still only in the write-ahead log.
  EXPECT_GT(killed.walBytes, 0u);
  {
    SqlFile file(calibrationFile());
    EXPECT_EQ(file.value("PRAGMA integrity_check"), "ok");
    ASSERT_EQ(file.count("CalibrationState"), 2);
    EXPECT_EQ(stateRows(file, 1), earlier);
    EXPECT_EQ(orphanRows(file), 0);
    std::string const state = "CalibrationState=2";
    EXPECT_EQ(file.value("SELECT HasFrameCalibrators FROM CalibrationState WHERE Id=2"), "1");
    EXPECT_EQ(file.count("CalibrationInfo WHERE " + state), 25);
    EXPECT_EQ(file.count("FrameMzCalibration WHERE " + state), static_cast<long long>(frames));
    EXPECT_EQ(file.count("FrameMzCalibrationMapping WHERE " + state), static_cast<long long>(frames + msmsFrames));
    EXPECT_EQ(file.count("TimsCalibrationMapping WHERE " + state), static_cast<long long>(frames + msmsFrames));
    EXPECT_EQ(file.value("SELECT max(FrameId) FROM FrameMzCalibrationMapping WHERE " + state),
              std::to_string(frames + msmsFrames));
    EXPECT_EQ(file.value("SELECT FrameMzCalibrationId FROM FrameMzCalibrationMapping WHERE " + state + " AND FrameId=" +
                         std::to_string(frames + msmsFrames)),
              std::to_string(frames));
  }
  nextRunWorks(2);
}

}  // namespace
}  // namespace qarn::mavo_calibration::test
