#pragma once

#include <sys/resource.h>

#include "temp_dir.hpp"

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace zvx_test {

/// One log record of the child: level word (padded, as "INFO "), logger name and message.
struct LogRecord {
  std::string level;
  std::string logger;
  std::string message;
};

/// An entry of this name in the environment of a child (any value) makes its standard error the
/// same file as its standard output (`out`; `err` stays empty), as both are on a terminal.
inline constexpr char const* consoleMergeVariable = "ZVX_TEST_CONSOLE_MERGED";

/// How many times longer a child takes under the address sanitizer: bounds on how soon a child
/// answers (a stop, an error) are scaled by it, so that they stay checks of promptness there.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr double sanitizerSlowdown = 10.0;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr double sanitizerSlowdown = 10.0;
#else
inline constexpr double sanitizerSlowdown = 1.0;
#endif
#else
inline constexpr double sanitizerSlowdown = 1.0;
#endif

/// How long a child may run before it is killed (its status then reads 128 + SIGKILL).
inline constexpr std::chrono::seconds childTimeLimit{120};

struct RunResult {
  int status = -1;
  /// The child's peak resident memory (maximum resident set size) in KiB.
  long peakMemoryKb = 0;
  std::string out;
  std::string err;
  std::vector<LogRecord> log;

  /// The messages of the records of that level on that logger, in order.
  std::vector<std::string> records(std::string const& logger, std::string const& level) const;
  /// The messages of the records of that level on "qarn.zvx.cmdline", in order.
  std::vector<std::string> entryRecords(std::string const& level) const { return records("qarn.zvx.cmdline", level); }
};

/// The records of a log text ("<time> [tid=0x...] [LEVEL] logger: message", messages may span
/// lines), in order.
std::vector<LogRecord> parseLog(std::string const& text);
/// A child program started in `dir` (see runChild) that the test watches and signals while it
/// runs. finish() waits for its end and collects what runChild returns; a child still running
/// when the object goes is killed.
class ChildProcess {
public:
  ChildProcess(std::string const& program, TempDir const& dir, std::vector<std::string> const& args,
               std::vector<std::pair<std::string, std::string>> const& env = {}, std::string const& workDir = {});
  ~ChildProcess();
  ChildProcess(ChildProcess const&) = delete;
  ChildProcess& operator=(ChildProcess const&) = delete;

  /// Waits until the child's standard output contains `text`; false when the child ended first or
  /// after `limit`.
  bool waitForOutput(std::string const& text, std::chrono::milliseconds limit = childTimeLimit);
  /// Waits until the child has stopped itself (SIGSTOP); false when it ended first or after `limit`.
  bool waitUntilStopped(std::chrono::milliseconds limit = childTimeLimit);
  /// Sends `signal` to the child (also to a stopped one).
  void signal(int signal);
  /// Waits for the end (killing the child after childTimeLimit) and collects its result.
  RunResult finish();

private:
  /// Reaps the child when it has ended; true then.
  bool reaped(bool stoppedToo);

  TempDir const& dir_;
  std::string outPath_;
  std::string errPath_;
  int pid_ = -1;
  int wstatus_ = 0;
  struct rusage usage_ {};
  bool ended_ = false;
  bool stopped_ = false;
};

/// Runs `program` with `args` in `dir` as working directory, with a clean environment (TZ=UTC,
/// LC_ALL=C, HOME=`dir`, the sanitizer options, a logger configuration that writes every record
/// of INFO and above to "log.txt" in `dir`) plus `env`. An entry QARN_LOGGING_LOGCONF_PATH in
/// `env` replaces that configuration (an empty value leaves the program its own). Returns its
/// exit status, its standard output and standard error, and its log records (of "log.txt"). A
/// child still running after childTimeLimit is killed. `workDir` replaces `dir` as working
/// directory when not empty.
RunResult runChild(std::string const& program, TempDir const& dir, std::vector<std::string> const& args,
                   std::vector<std::pair<std::string, std::string>> const& env = {}, std::string const& workDir = {});

/// The test program: the program entry with the test workflow.
RunResult runEntry(TempDir const& dir, std::vector<std::string> const& args,
                   std::vector<std::pair<std::string, std::string>> const& env = {}, std::string const& workDir = {});

/// Replaces the event time stamps ("[@...]") by "[@T]" and the average times of the timing
/// table by "Ts".
std::string maskTimes(std::string const& text);

}  // namespace zvx_test
