/*
 * Starts a program as a child process in a given directory, sends its output and its log to files
 * there, and turns these files and the exit status into one RunResult. The constructor of
 * ChildProcess writes the logger configuration and spawns the child; a test may then wait for text
 * or a stop and send signals, until finish reaps the child, reads the files and parses the log.
 * The waits poll through reaped, which sets ended_. From then on neither signal nor the destructor
 * uses the process ID, which the system may have given to another process. File names are fixed,
 * so one directory serves one child at a time.
 */
#include "child_run.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace zvx_test {

// A line that matches the head pattern starts a record; any other line joins the message of the
// record before it, and lines before the first record are dropped. The logger name ends at its
// first colon, the message may hold more: "[WARN ] a.b: x: y" gives level "WARN ", logger "a.b"
// and message "x: y".
std::vector<LogRecord> parseLog(std::string const& text) {
  // "YYYY-MM-DD hh:mm:ss.ffffff [tid=0x...] [LEVEL] name: message", messages may span lines.
  static std::regex const head(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{6} \[tid=0x[0-9a-fA-F]+\] \[(.{5})\] ([^:]+): (.*)$)");
  std::vector<LogRecord> records;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::smatch m;
    if (std::regex_match(line, m, head)) {
      records.push_back({m[1].str(), m[2].str(), m[3].str()});
    } else if (!records.empty()) {
      records.back().message += "\n" + line;
    }
  }
  return records;
}

// Both names are compared exactly, so a level of four letters needs its padding blank: "INFO"
// finds nothing, "INFO " does.
std::vector<std::string> RunResult::records(std::string const& logger, std::string const& level) const {
  std::vector<std::string> messages;
  for (auto const& record : log)
    if (record.logger == logger && record.level == level) messages.push_back(record.message);
  return messages;
}

ChildProcess::ChildProcess(std::string const& program, TempDir const& dir, std::vector<std::string> const& args,
                           std::vector<std::pair<std::string, std::string>> const& env, std::string const& workDir)
    : dir_(dir), outPath_(dir.file("child.out")), errPath_(dir.file("child.err")) {
  std::string const logPath = dir.file("log.txt");
  std::string const confPath = dir.file("logconf.xml");
  writeFile(confPath,
            "<qarn-logconf><sink name=\"file\" class=\"qarn.logging.RollingFileSink\"><file-path>" + logPath +
                "</file-path></sink><root level=\"INFO\"><sink ref=\"file\"/></root></qarn-logconf>");
  boost::system::error_code ec;
  // Records of an earlier run in the same directory must not be parsed as records of this one.
  boost::filesystem::remove(logPath, ec);

  std::vector<std::string> envStrings = {"TZ=UTC", "LC_ALL=C", "HOME=" + dir.path().string()};
  // The caller may name another configuration, or none (an empty value: the program's own).
  bool const ownConfiguration =
      std::any_of(env.begin(), env.end(), [](auto const& entry) { return entry.first == "QARN_LOGGING_LOGCONF_PATH"; });
  if (!ownConfiguration) envStrings.push_back("QARN_LOGGING_LOGCONF_PATH=" + confPath);
  for (char const* passed : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
    if (char const* value = std::getenv(passed)) envStrings.push_back(std::string(passed) + "=" + value);
  // The entry consoleMergeVariable is not passed on: it makes standard error the same file as
  // standard output, as on a terminal, so that the order of their lines shows.
  bool const merged =
      std::any_of(env.begin(), env.end(), [](auto const& entry) { return entry.first == consoleMergeVariable; });
  for (auto const& [name, value] : env)
    if (name != consoleMergeVariable) envStrings.push_back(name + "=" + value);

  // posix_spawn takes arrays of non-const char pointers, hence the copies. The pointers refer into
  // the strings, so each vector of strings must be complete before its pointers are taken: growing
  // it later could move the strings.
  std::string programCopy = program;
  std::vector<std::string> argCopies = args;
  std::vector<char*> argv{programCopy.data()};
  for (auto& a : argCopies) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (auto& e : envStrings) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (merged) {
    writeFile(errPath_, "");
    // Descriptor 1 must be open by now, as the actions run in the order they were added. The
    // duplicate shares its file offset, so the two streams follow each other in the file instead
    // of overwriting each other.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
  } else {
    posix_spawn_file_actions_addopen(&actions, 2, errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  }
  std::string const childDir = workDir.empty() ? dir.path().string() : workDir;
  // Added after the files are opened, so that a relative output path is resolved from the parent's
  // working directory, where finish reads it, and not from childDir.
  posix_spawn_file_actions_addchdir_np(&actions, childDir.c_str());
  pid_t pid = 0;
  int const rc = posix_spawn(&pid, programCopy.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns its error number. When a constructor throws, the destructor does not run,
  // so no signal goes to the initial pid_ of -1, which kill would take as every process it may
  // reach.
  if (rc != 0) throw std::runtime_error("could not start " + program);
  pid_ = pid;
}

ChildProcess::~ChildProcess() {
  if (ended_) return;
  kill(pid_, SIGKILL);
  // SIGKILL cannot be caught, so this blocking wait ends soon; without it the child would stay a
  // zombie. It is repeated when a signal interrupts it.
  while (wait4(pid_, &wstatus_, 0, &usage_) < 0 && errno == EINTR) {
  }
}

bool ChildProcess::reaped(bool stoppedToo) {
  if (ended_) return true;
  int status = 0;
  // With WNOHANG the call returns 0 while there is nothing to report. The status goes to a local
  // first, so that a mere stop does not reach wstatus_, which finish decodes as an end.
  pid_t const done = wait4(pid_, &status, WNOHANG | (stoppedToo ? WUNTRACED : 0), &usage_);
  if (done != pid_) return done < 0 && errno != EINTR;
  if (WIFSTOPPED(status)) {
    stopped_ = true;
    return false;
  }
  wstatus_ = status;
  ended_ = true;
  return true;
}

bool ChildProcess::waitForOutput(std::string const& text, std::chrono::milliseconds limit) {
  auto const deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (readFile(outPath_).find(text) != std::string::npos) return true;
    // The child may have written the text between the read above and its end, so the file is read
    // once more before the answer is no.
    if (reaped(false)) return readFile(outPath_).find(text) != std::string::npos;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

bool ChildProcess::waitUntilStopped(std::chrono::milliseconds limit) {
  auto const deadline = std::chrono::steady_clock::now() + limit;
  // A stop seen by an earlier call must not count for this one; wait4 reports each stop once.
  stopped_ = false;
  while (std::chrono::steady_clock::now() < deadline) {
    if (reaped(true)) return false;
    if (stopped_) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

void ChildProcess::signal(int signal) {
  if (!ended_) kill(pid_, signal);
}

// Polls with pauses of 1, 2, 4, 8, 16 and then 20 ms, so that short runs return quickly and long
// ones cost little. The output files are removed after they are read, so their text can be
// collected once only.
RunResult ChildProcess::finish() {
  // A child that hangs is killed after a generous bound, so that the test fails instead of hanging.
  auto const deadline = std::chrono::steady_clock::now() + childTimeLimit;
  auto pause = std::chrono::milliseconds(1);
  while (!reaped(false)) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid_, SIGKILL);
      while (wait4(pid_, &wstatus_, 0, &usage_) < 0 && errno == EINTR) {
      }
      ended_ = true;
      break;
    }
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::milliseconds(20));
  }
  RunResult result;
  // An exit code of 3 reads 3; an end by SIGKILL (9) reads 128 + 9 = 137.
  result.status = WIFEXITED(wstatus_) ? WEXITSTATUS(wstatus_) : 128 + WTERMSIG(wstatus_);
  result.peakMemoryKb = usage_.ru_maxrss;
  result.out = readFile(outPath_);
  result.err = readFile(errPath_);
  boost::system::error_code ec;
  boost::filesystem::remove(outPath_, ec);
  boost::filesystem::remove(errPath_, ec);
  result.log = parseLog(readFile(dir_.file("log.txt")));
  return result;
}

RunResult runChild(std::string const& program, TempDir const& dir, std::vector<std::string> const& args,
                   std::vector<std::pair<std::string, std::string>> const& env, std::string const& workDir) {
  // finish has reaped the child before the temporary object goes, so its destructor has nothing
  // left to kill.
  return ChildProcess(program, dir, args, env, workDir).finish();
}

RunResult runEntry(TempDir const& dir, std::vector<std::string> const& args,
                   std::vector<std::pair<std::string, std::string>> const& env, std::string const& workDir) {
  return runChild(ZVX_TEST_PROGRAM, dir, args, env, workDir);
}

std::string maskTimes(std::string const& text) {
  // Stops at the first closing bracket, so two stamps on one line are masked one by one: "[@1.5] a
  // [@2]" becomes "[@T] a [@T]".
  static std::regex const stamp(R"(\[@[^\]]*\])");
  // The unit's prefix is masked with the number, as it can change between runs too: both "= 0.5
  // ms]" and "= 2 s]" become "= Ts]".
  static std::regex const average(R"(AVG WALLTIME PER ITEM = [^s\]]*s\])");
  return std::regex_replace(std::regex_replace(text, stamp, "[@T]"), average, "AVG WALLTIME PER ITEM = Ts]");
}

}  // namespace zvx_test
