#pragma once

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

/// How long a child may run before it is killed (its status then reads 128 + SIGKILL).
inline constexpr std::chrono::seconds childTimeLimit{120};

struct RunResult {
  int status = -1;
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
