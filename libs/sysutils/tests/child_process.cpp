/*
 * Runs a program as a child process with a chosen environment and collects its standard output and
 * exit code. A program that contains this code checks the mode variable during static
 * initialisation; when it is set, the process prints the result of one probe and exits before
 * main. Tests can thus see what the library returns under a given environment.
 */
#include "child_process.hpp"

#include <qarn/sys/environment.hpp>
#include <qarn/sys/locations.hpp>

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

namespace qarn::sys::test {

namespace {

// Gives up silently on a write error, as the child has no other channel to report it.
void writeAll(const std::string& text) {
  const char* p = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    const ssize_t n = ::write(STDOUT_FILENO, p, left);
    if (n <= 0) {
      if (n < 0 && errno == EINTR) {
        continue;
      }
      return;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

// Exceptions from here, including the one for an unknown mode, end up as an "ERR" line in the
// child's output.
std::string probe(const std::string& mode) {
  if (mode == "home") {
    return userHome().string();
  }
  if (mode == "datahome") {
    return userDataHome().string();
  }
  if (mode == "appshome") {
    return userAppsHome(ProfileOption::Local).string();
  }
  if (mode == "exe") {
    return executablePath().string();
  }
  if (mode == "args") {
    std::string out;
    for (const auto& argument : utf8::getProgramArguments()) {
      // The length in front keeps arguments with line breaks or empty ones distinguishable: "a b"
      // becomes "3:a b".
      out += std::to_string(argument.size()) + ":" + argument + "\n";
    }
    return out;
  }
  if (mode == "envvars") {
    std::string out;
    for (const auto& [name, value] : getenvvars()) {
      out += name + "|" + value + "\n";
    }
    return out;
  }
  throw std::logic_error("unknown child mode " + mode);
}

/// Runs during static initialisation of the test program, before any test is registered to run.
bool runChildModeIfRequested() {
  const char* mode = std::getenv(childModeVariable);
  if (mode == nullptr) {
    return false;
  }
  std::string result;
  try {
    // The exit code is 0 for "OK" and "ERR" alike, so a caller must look at the first line of the
    // output.
    result = "OK\n" + probe(mode);
  } catch (const std::exception& e) {
    result = std::string("ERR ") + e.what();
  }
  writeAll(result);
  ::_exit(0);
}

// Exists for its initialiser, which does the work of the child mode.
const bool childModeRan = runChildModeIfRequested();

}  // namespace

std::string selfPath() {
  std::vector<char> buffer(1 << 16);
  const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
  if (n <= 0) {
    throw std::runtime_error("cannot read /proc/self/exe");
  }
  // readlink writes no terminator, so the length has to be passed on.
  return std::string(buffer.data(), static_cast<std::size_t>(n));
}

ChildResult runChild(const std::string& program, const std::vector<std::string>& arguments,
                     std::vector<std::string> environment, const std::string& mode) {
  static_cast<void>(childModeRan);
  // All additions to environment come before the pointers below are taken; a later push_back could
  // move the strings and leave envp dangling.
  environment.push_back(std::string(childModeVariable) + "=" + mode);
  environment.emplace_back("TZ=UTC");
  environment.emplace_back("LC_ALL=C");
  std::vector<char*> argv;
  for (const auto& a : arguments) {
    argv.push_back(const_cast<char*>(a.c_str()));
  }
  // execve finds the end of both arrays by a null pointer.
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const auto& e : environment) {
    envp.push_back(const_cast<char*>(e.c_str()));
  }
  envp.push_back(nullptr);

  int fds[2];
  if (::pipe(fds) != 0) {
    throw std::runtime_error("pipe failed");
  }
  // The arrays are ready before the fork, so the child has only system calls left to make before
  // the new program starts.
  const pid_t pid = ::fork();
  if (pid < 0) {
    throw std::runtime_error("fork failed");
  }
  if (pid == 0) {
    ::dup2(fds[1], STDOUT_FILENO);
    ::close(fds[0]);
    ::close(fds[1]);
    ::execve(program.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(fds[1]);
  ChildResult result;
  char chunk[4096];
  // Reads until end of file, which comes once no write end is open; the parent therefore had to
  // close its own first.
  for (;;) {
    const ssize_t n = ::read(fds[0], chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      break;
    }
    result.output.append(chunk, static_cast<std::size_t>(n));
  }
  ::close(fds[0]);
  // Waiting comes after reading: a child that fills the pipe would block for ever if nobody
  // emptied it.
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A failed execve shows up as 127, and a child ended by a signal as -1.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

}  // namespace qarn::sys::test
