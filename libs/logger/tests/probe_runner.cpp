/*
 * Runs the probe program as a child process and returns its exit status and both output streams.
 * The program is first copied into the bin folder of the TempDir, because the configuration search
 * looks beside the executable and uses its name. Runs that share a TempDir reuse that copy and
 * overwrite each other's output files.
 */
#include "probe_runner.hpp"

#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>
#include <stdexcept>

namespace qarn::logging::test {

namespace fs = boost::filesystem;

std::string probeBinDir(TempDir const& dir) { return dir.file("bin"); }

ProbeResult runProbe(TempDir const& dir, std::vector<std::string> const& args,
                     std::vector<std::pair<std::string, std::string>> const& env) {
  fs::create_directories(probeBinDir(dir));
  std::string tool = probeBinDir(dir) + "/tool";
  if (!fs::exists(tool)) fs::copy_file(QARN_LOGGER_PROBE, tool);

  // The environment is built from nothing, so a logging variable set in the developer's shell
  // cannot change a result.
  std::vector<std::string> envStrings = {"TZ=UTC", "LC_ALL=C", "HOME=" + dir.path().string()};
  for (char const* passed : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
    if (char const* value = std::getenv(passed)) envStrings.push_back(std::string(passed) + "=" + value);
  for (auto const& [name, value] : env) envStrings.push_back(name + "=" + value);

  std::vector<char*> argv{tool.data()};
  // The pointers in argv and envp refer into these strings, so neither vector may change until the
  // spawn is done.
  std::vector<std::string> argCopies = args;
  for (auto& a : argCopies) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (auto& e : envStrings) envp.push_back(e.data());
  envp.push_back(nullptr);

  std::string outPath = dir.file("probe.out"), errPath = dir.file("probe.err");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // With files instead of pipes, a probe that prints a lot cannot block on a full pipe while this
  // process waits.
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::string workDir = dir.path().string();
  posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());
  pid_t pid = 0;
  int rc = posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw std::runtime_error("could not start the logger probe");
  // A probe that does not end in time is killed, so that a start-up that blocks fails its test
  // instead of holding up the suite.
  int wstatus = 0;
  auto const deadline = std::chrono::steady_clock::now() + kProbeTimeLimit;
  bool killed = false;
  while (waitpid(pid, &wstatus, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      // This reaps the killed child, so it does not stay behind as a zombie.
      waitpid(pid, &wstatus, 0);
      killed = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ProbeResult result;
  // A death by signal becomes 128 plus its number, for example 139 for SIGSEGV (11).
  result.status = killed ? kProbeKilled : WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  result.out = readFile(outPath);
  result.err = readFile(errPath);
  return result;
}

}  // namespace qarn::logging::test
