/*
 * Tests child process launching, the stream buffer over a descriptor and the search for programs
 * in a path list, with real processes and pipes. The test program doubles as its own probe:
 * startProbe launches the running executable again with a variable set, and a static initialiser
 * sees it, reports the open descriptors, echoes one line and exits. Other launch tests run small
 * system programs whose output and exit status are known. Tests that change standard descriptors,
 * the signal mask, a signal handler or PATH put them back, because later tests share the same
 * process.
 */
#include <qarn-boost/process.hpp>
#include <qarn-boost/process/systembuf.hpp>

#include <qarn/sys/locations.hpp>
#include "test_support.hpp"

#include <boost/filesystem/exception.hpp>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace bp = qarn_boost::process;

namespace {

// When started with QARN_DIAG_TEST_CHILD=fds, this test program acts as a probe child before any test
// runs: it writes the numbers of its open descriptors as one line, then echoes one line of its input.
[[maybe_unused]] bool const probeChild = [] {
  // Without the variable, or with another value, the initialiser returns false and the program
  // goes on to its tests.
  char const* mode = std::getenv("QARN_DIAG_TEST_CHILD");
  if (mode == nullptr || std::strcmp(mode, "fds") != 0) return false;
  std::string open;
  // F_GETFD fails for a number that is not open, so this finds descriptors without changing them.
  // The probe opens none itself before the scan.
  for (int fd = 0; fd < 4096; ++fd)
    if (::fcntl(fd, F_GETFD) != -1) open += (open.empty() ? "" : " ") + std::to_string(fd);
  open += "\n";
  (void)!::write(1, open.data(), open.size());
  // Reading starts only after the descriptor list has been sent, and ends at a newline or at end
  // of input, so a parent that closes its end does not leave the probe hanging.
  std::string echoed = "echo:";
  char c = 0;
  while (::read(0, &c, 1) == 1 && c != '\n') echoed += c;
  echoed += "\n";
  (void)!::write(1, echoed.data(), echoed.size());
  ::_exit(0);
}();

// A fixed environment of two variables, so that what a child prints does not depend on the
// environment the tests were started in.
bp::context baseContext() {
  bp::context ctx;
  ctx.environment = {{"LC_ALL", "C"}, {"TZ", "UTC"}};
  return ctx;
}

bp::child startProbe() {
  bp::context ctx = baseContext();
  // Set only in the child's context; the parent's own environment stays without it.
  ctx.environment["QARN_DIAG_TEST_CHILD"] = "fds";
  ctx.stdin_setting = bp::stream_setting::piped;
  ctx.stdout_setting = bp::stream_setting::piped;
  // With standard error closed, descriptor 2 is missing in the probe, which is why the tests
  // expect the list "0 1".
  ctx.stderr_setting = bp::stream_setting::closed;
  std::string const self = qarn::sys::executablePath().string();
  return bp::launch(self, std::vector<std::string>{self}, ctx);
}

// Sends "hello" to a probe and returns its two answer lines.
std::pair<std::string, std::string> talkToProbe(bp::child& probe) {
  // Without the flush the line could stay in the parent's buffer, and the probe's read and the
  // parent's second getline would wait for each other.
  probe.get_stdin() << "hello\n" << std::flush;
  std::pair<std::string, std::string> answer;
  std::getline(probe.get_stdout(), answer.first);
  std::getline(probe.get_stdout(), answer.second);
  return answer;
}

TEST(Launch, ChildKeepsOnlyItsMappedDescriptors) {
  int leak[2];
  ASSERT_EQ(::pipe(leak), 0);  // not close-on-exec: only the close pass keeps it from the child
  bp::child probe = startProbe();
  auto const [fds, echoed] = talkToProbe(probe);
  EXPECT_EQ(fds, "0 1");
  EXPECT_EQ(echoed, "echo:hello");
  EXPECT_EQ(probe.wait().exit_status(), 0);
  ::close(leak[0]);
  ::close(leak[1]);
}

TEST(Launch, ParentWithStandardDescriptorsClosed) {
  // New pipes then get the numbers 0 and 1; placing one end must not overwrite another.
  int const saved0 = ::fcntl(0, F_DUPFD_CLOEXEC, 10);
  // The copies get numbers from 10 up, clear of 0 and 1, and close on exec, so they do not show up
  // in the probe's list.
  int const saved1 = ::fcntl(1, F_DUPFD_CLOEXEC, 10);
  ASSERT_NE(saved0, -1);
  ASSERT_NE(saved1, -1);
  ::close(0);
  ::close(1);
  // Results are kept here and compared only after the restore, since a failure message needs the
  // real standard output.
  std::string fds, echoed;
  int exitStatus = -1;
  {
    // The probe object must be gone before dup2 takes back 0 and 1, because its pipe ends may hold
    // just these numbers.
    bp::child probe = startProbe();
    std::tie(fds, echoed) = talkToProbe(probe);
    exitStatus = probe.wait().exit_status();
  }
  ::dup2(saved0, 0);
  ::dup2(saved1, 1);
  ::close(saved0);
  ::close(saved1);
  EXPECT_EQ(fds, "0 1");
  EXPECT_EQ(echoed, "echo:hello");
  EXPECT_EQ(exitStatus, 0);
}

TEST(Launch, EnvironmentAndWorkingDirectoryAreExactlyTheContexts) {
  qarn::diag::test::TempDir dir;
  bp::context ctx = baseContext();
  ctx.environment["ONLY"] = "this";
  ctx.working_directory = dir.path().string();
  ctx.stdout_setting = bp::stream_setting::piped;
  bp::child env = bp::launch("/usr/bin/env", std::vector<std::string>{"env"}, ctx);
  std::string all, line;
  while (std::getline(env.get_stdout(), line)) all += line + "\n";
  // The expected order is by name, not by insertion: ONLY was added last but comes before TZ.
  EXPECT_EQ(all, "LC_ALL=C\nONLY=this\nTZ=UTC\n");
  EXPECT_EQ(env.wait().exit_status(), 0);

  // With -P the program prints the path without symbolic links, which matches canonical() even
  // when the temporary directory is reached through a link.
  bp::child pwd = bp::launch("/bin/pwd", std::vector<std::string>{"pwd", "-P"}, ctx);
  std::getline(pwd.get_stdout(), line);
  EXPECT_EQ(boost::filesystem::path(line), boost::filesystem::canonical(dir.path()));
  EXPECT_EQ(pwd.wait().exit_status(), 0);
}

TEST(Launch, SetupFailuresEndChildWithStatusOne) {
  struct Case {
    std::string executable;
    std::string directory;
    std::string report;
  };
  // In both cases launch still returns a child; the failure shows up as text on its standard error
  // and as exit status 1. The first case fails at execve, the second earlier at chdir although its
  // program exists. Error code 2 is ENOENT.
  for (Case const& c : {Case{"/nonexistent/program", "", "boost::process::detail::posix_start: execve(2) failed\nerror code: 2\n"},
                        Case{"/bin/true", "/nonexistent/dir", "boost::process::detail::posix_setup: chdir(2) failed\nerror code: 2\n"}}) {
    bp::context ctx = baseContext();
    ctx.working_directory = c.directory;
    ctx.stderr_setting = bp::stream_setting::piped;
    bp::child child = bp::launch(c.executable, std::vector<std::string>{"x"}, ctx);
    std::string report, line;
    while (std::getline(child.get_stderr(), line)) report += line + "\n";
    bp::status const st = child.wait();
    EXPECT_TRUE(st.exited());
    EXPECT_EQ(st.exit_status(), 1);
    EXPECT_EQ(report, c.report);
  }
}

TEST(Launch, FlushedLineArrivesAndClosingInputGivesEndOfFile) {
  bp::context ctx = baseContext();
  ctx.stdin_setting = bp::stream_setting::piped;
  ctx.stdout_setting = bp::stream_setting::piped;
  bp::child cat = bp::launch("/bin/cat", std::vector<std::string>{"cat"}, ctx);
  std::string line;
  cat.get_stdin() << "first line\n" << std::flush;
  ASSERT_TRUE(std::getline(cat.get_stdout(), line));
  EXPECT_EQ(line, "first line");
  // Closing the parent's write end gives cat end of file; it exits, its output closes, and the
  // next getline fails instead of blocking.
  cat.get_stdin().close();
  EXPECT_FALSE(std::getline(cat.get_stdout(), line));
  EXPECT_EQ(cat.wait().exit_status(), 0);
  EXPECT_TRUE(qarn::diag::test::no_children_left());
}

TEST(Launch, WriteToEndedChildFailsWithoutEndingProcess) {
  bp::context ctx = baseContext();
  ctx.stdin_setting = bp::stream_setting::piped;
  bp::child done = bp::launch("/bin/true", std::vector<std::string>{"true"}, ctx);
  // Waiting first makes sure the child no longer holds the read end. Otherwise the write could
  // succeed by landing in the pipe's buffer.
  done.wait();
  done.get_stdin() << "nobody reads this\n" << std::flush;  // SIGPIPE would end the test program here
  EXPECT_TRUE(done.get_stdin().bad());
}

TEST(Launch, TerminateStopsChildEvenWhenParentBlocksSigterm) {
  // A blocked signal stays blocked across fork and execve, so the mask is set only around the
  // launch and the old one restored before the child is signalled.
  sigset_t term, old;
  sigemptyset(&term);
  sigaddset(&term, SIGTERM);
  ::pthread_sigmask(SIG_BLOCK, &term, &old);
  bp::context ctx = baseContext();
  // Both ends piped: cat then waits for input until the signal ends it. With a closed standard
  // output it would end on its own (status 1) whenever it starts before the signal arrives.
  ctx.stdin_setting = bp::stream_setting::piped;
  ctx.stdout_setting = bp::stream_setting::piped;
  bp::child cat = bp::launch("/bin/cat", std::vector<std::string>{"cat"}, ctx);
  ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
  cat.terminate(false);
  // Give it five seconds; a child that inherited the blocked signal would never end.
  int raw = 0;
  pid_t reaped = 0;
  // waitpid with WNOHANG returns 0 while the child runs and its id once it is reaped, so the loop
  // stops early in the normal case: at most 500 polls of 10 ms.
  for (int i = 0; i < 500 && reaped == 0; ++i) {
    reaped = ::waitpid(cat.get_id(), &raw, WNOHANG);
    if (reaped == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Ends and reaps a child that ignored the first signal, so that it does not upset later tests
  // that check for leftover children.
  if (reaped == 0) {
    cat.terminate(true);
    cat.wait();
  }
  ASSERT_EQ(reaped, cat.get_id());
  // The child was reaped by waitpid directly, so the status object is built from the raw value
  // instead of coming from wait().
  bp::status const st(raw);
  EXPECT_TRUE(st.signaled());
  EXPECT_EQ(st.term_signal(), SIGTERM);
}

// SIGUSR1 with a handler installed without SA_RESTART, so blocking calls return EINTR.
class InterruptingSignal {
public:
  InterruptingSignal() {
    struct sigaction sa {};
    // An empty handler is enough, but there must be one: an ignored signal would not interrupt a
    // blocking call.
    sa.sa_handler = [](int) {};
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;
    ::sigaction(SIGUSR1, &sa, &old_);
  }
  ~InterruptingSignal() { ::sigaction(SIGUSR1, &old_, nullptr); }

private:
  struct sigaction old_ {};
};

TEST(Launch, WaitInterruptedBySignalWaitsOn) {
  InterruptingSignal usr1;
  bp::context ctx = baseContext();
  bp::child sleeper = bp::launch("/bin/sleep", std::vector<std::string>{"sleep", "0.3"}, ctx);
  pthread_t const waiter = ::pthread_self();
  // The signal comes after about 50 ms, well inside the 300 ms sleep, and goes to the waiting
  // thread itself, as another thread could otherwise take it.
  std::thread interrupter([waiter] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ::pthread_kill(waiter, SIGUSR1);
  });
  bp::status st(-1);
  EXPECT_NO_THROW(st = sleeper.wait());
  interrupter.join();
  EXPECT_TRUE(st.exited());
  EXPECT_EQ(st.exit_status(), 0);
}

TEST(Systembuf, ReadInterruptedBySignalIsNotEndOfFile) {
  InterruptingSignal usr1;
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  bp::systembuf buffer(ends[0]);
  std::istream in(&buffer);
  pthread_t const reader = ::pthread_self();
  std::thread writer([reader, fd = ends[1]] {
    // The signal arrives at about 50 ms and the data at about 100 ms, so the interrupted read has
    // nothing to return yet and must be tried again.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ::pthread_kill(reader, SIGUSR1);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    (void)!::write(fd, "late\n", 5);
  });
  std::string line;
  EXPECT_TRUE(std::getline(in, line));
  EXPECT_EQ(line, "late");
  writer.join();
  ::close(ends[0]);
  ::close(ends[1]);
}

TEST(Systembuf, ShortWriteKeepsOnlyUnsentBytes) {
  int ends[2];
  // Non-blocking ends make a write to a full pipe come back short, and let drain() stop at an
  // empty pipe instead of waiting.
  ASSERT_EQ(::pipe2(ends, O_NONBLOCK), 0);
  // The call returns the capacity really set, which may be larger than asked. With 4096 the text
  // has 5096 bytes: the first flush sends 4096 and 1000 must stay buffered.
  long const capacity = ::fcntl(ends[1], F_SETPIPE_SZ, 4096);
  ASSERT_GT(capacity, 0);
  std::string sent(static_cast<std::size_t>(capacity) + 1000, '\0');
  // The repeating alphabet exposes lost or repeated bytes. At a capacity of 4096 the rest starts
  // with 'o' (4096 % 26 = 14), while resending from the start would put 'a' there.
  for (std::size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<char>('a' + i % 26);
  ASSERT_LT(sent.size(), bp::systembuf::default_buffer_size);

  bp::systembuf buffer(ends[1]);
  std::ostream out(&buffer);
  out.write(sent.data(), static_cast<std::streamsize>(sent.size()));
  out.flush();
  EXPECT_TRUE(out.bad()) << "the pipe took only part of the bytes";

  std::string received;
  char chunk[4096];
  auto drain = [&] {
    for (ssize_t n; (n = ::read(ends[0], chunk, sizeof chunk)) > 0;) received.append(chunk, static_cast<std::size_t>(n));
  };
  drain();
  // The bad bit from the short write has to be cleared, or good() would stay false even after the
  // rest went out.
  out.clear();
  out.flush();
  EXPECT_TRUE(out.good());
  drain();
  EXPECT_EQ(received.size(), sent.size());
  EXPECT_EQ(received, sent);
  ::close(ends[0]);
  ::close(ends[1]);
}

TEST(FindExecutableInPath, SearchesAbsoluteEntriesOnly) {
  qarn::diag::test::TempDir root;
  auto const a = root.path() / "a";
  auto const b = root.path() / "b";
  auto const plain = root.path() / "plain";
  for (auto const& d : {a, b, plain}) boost::filesystem::create_directories(d);
  qarn::diag::test::write_file(a / "tool", "#!/bin/sh\n", true);
  qarn::diag::test::write_file(b / "tool", "#!/bin/sh\n", true);
  qarn::diag::test::write_file(plain / "tool", "text\n", false);
  struct Case {
    std::string list;
    std::string expected;  // empty: "file not found"
  };
  // In order: the first match wins, a trailing slash is not doubled in the result, a file without
  // execute permission is passed over, and empty or relative entries are skipped. The last two
  // lists have no usable entry and must give the error.
  for (Case const& c : {Case{a.string() + ":" + b.string(), (a / "tool").string()},
                        Case{b.string() + "/:" + a.string(), (b / "tool").string()},
                        Case{plain.string() + ":" + b.string(), (b / "tool").string()},
                        Case{"::relative/dir:" + b.string(), (b / "tool").string()},
                        Case{plain.string(), ""}, Case{":relative", ""}}) {
    if (c.expected.empty()) {
      try {
        bp::find_executable_in_path("tool", c.list);
        ADD_FAILURE() << c.list;
      } catch (boost::filesystem::filesystem_error const& e) {
        EXPECT_NE(std::string(e.what()).find("file not found"), std::string::npos) << e.what();
        EXPECT_EQ(e.path1(), "tool");
        EXPECT_EQ(e.code().value(), ENOENT);
      }
    } else {
      EXPECT_EQ(bp::find_executable_in_path("tool", c.list), c.expected) << c.list;
    }
  }
}

TEST(FindExecutableInPath, UnsetPathIsReported) {
  char const* saved = std::getenv("PATH");
  // A copy is taken because the pointer from getenv need not stay valid once the variable is
  // removed.
  std::string const restore = saved ? saved : "";
  ::unsetenv("PATH");
  try {
    bp::find_executable_in_path("tool");
    ADD_FAILURE() << "no error";
  } catch (boost::filesystem::filesystem_error const& e) {
    EXPECT_NE(std::string(e.what()).find("retrieving PATH failed"), std::string::npos) << e.what();
  }
  if (saved) ::setenv("PATH", restore.c_str(), 1);
}

}  // namespace
