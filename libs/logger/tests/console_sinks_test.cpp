/*
 * Tests the console sinks and the formatter that puts colour escape sequences around their lines.
 * Output is observed in three ways: captured into a file, where it has to stay plain; on a pseudo
 * terminal, where the colours appear; and through a stream whose writes block until the test
 * releases them. The last tests run several threads over one shared ConsoleOutput. They check that
 * lines arrive whole, once and in order, also when the thread that is writing takes over lines
 * handed in by others.
 */
#include "console_color_formatter.hpp"
#include "console_sink.hpp"
#include "debug_output_sink.hpp"
#include "file_stream_sink.hpp"
#include "recording_sink.hpp"
#include "stderr_sink.hpp"
#include "stdout_sink.hpp"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <iostream>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

namespace qarn::logging::impl {
namespace {

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

// Sinks that are to be coordinated with each other must be given the same object, so a test calls
// this once and passes the result on.
OutputMutex newMutex() { return boost::make_shared<ConsoleOutput>(); }

// The static tree is replaced on each call, so calls must not overlap. The concurrent tests
// therefore build their sinks before they start any thread.
log_conf sinkElement(std::string const& inner) {
  static log_conf holder;
  holder = test::parseXml("<sink name=\"c\" class=\"x\">" + inner + "</sink>");
  return holder.get_child("sink");
}

std::string layoutOf(std::string const& rules) {
  return "<layout class=\"qarn.logging.MultiColorLayout\">" + rules + "</layout>";
}

TEST(ConsoleSink, SplitsByLevelAndWritesPlainWhenNotATerminal) {
  // An absent layout and an empty one must look the same here, because a captured stream is a file
  // and not a terminal. Levels 0 to 2 go to standard output, 3 to 5 to standard error.
  for (std::string layout : {std::string(), layoutOf("")}) {
    ConsoleSink sink(newMutex(), sinkElement(layout));
    CaptureStdout();
    CaptureStderr();
    for (int level = 0; level < 6; ++level) sink.write(Event{"line " + std::to_string(level) + "\n", Level::type(level)});
    EXPECT_EQ(GetCapturedStdout(), "line 0\nline 1\nline 2\n");
    EXPECT_EQ(GetCapturedStderr(), "line 3\nline 4\nline 5\n");
  }
}

TEST(StreamSinks, EachWritesEveryLevelToItsStream) {
  auto mutex = newMutex();
  StdOutSink out(mutex, sinkElement(layoutOf("")));
  StdErrSink err(mutex, sinkElement(""));
  // In this build the debug sink's text comes out on standard error, which is why "d-info" is
  // expected there after "e-trace".
  DebugOutputSink debug(mutex);
  CaptureStdout();
  CaptureStderr();
  out.write(Event{"o-fatal\n", Level::FATAL});
  err.write(Event{"e-trace\n", Level::TRACE});
  debug.write(Event{"d-info\n", Level::INFO});
  EXPECT_EQ(GetCapturedStdout(), "o-fatal\n");
  EXPECT_EQ(GetCapturedStderr(), "e-trace\nd-info\n");
}

TEST(ConsoleColorFormatter, Prefixes) {
  // The prefixes without any rule, indexed by level from TRACE at 0 to FATAL at 5.
  std::string const builtIn[6] = {"\x1b[32m", "\x1b[35m", "\x1b[36m", "\x1b[33m", "\x1b[31m", "\x1b[31;1m"};
  // Each case has at most one rule, for the level given, and the other levels must keep their
  // built-in prefix. The background sequence comes before the foreground one, as in 41 and then
  // 37;1 for bright white on red. A foreground colour of "none" drops the foreground sequence with
  // its style, "default" keeps the built-in colour, and a background style without a background
  // colour has no effect.
  struct Case {
    char const* rules;
    int level;
    char const* prefix;
  } const cases[] = {
      {"", 0, "\x1b[32m"},
      {"<rule level=\"ERROR\" fg-color=\"white\" fg-style=\"bright\" bg-color=\"red\"/>", 4, "\x1b[41m\x1b[37;1m"},
      {"<rule level=\"INFO\" fg-color=\"none\"/>", 2, ""},
      {"<rule level=\"DEBUG\" text-style=\"underline\"/>", 1, "\x1b[35m\x1b[4m"},
      {"<rule level=\"FATAL\" fg-style=\"none\"/>", 5, "\x1b[31m"},
      {"<rule level=\"WARN\" bg-style=\"bright\"/>", 3, "\x1b[33m"},
      {"<rule level=\"TRACE\" fg-color=\"blue\" bg-color=\"yellow\" bg-style=\"bright\"/>", 0, "\x1b[43;1m\x1b[34m"},
      {"<rule level=\"TRACE\" fg-color=\"none\" fg-style=\"bright\" text-style=\"none\"/>", 0, ""},
      {"<rule level=\"INFO\" fg-color=\"default\" fg-style=\"bright\"/>", 2, "\x1b[36;1m"},
      {"<rule level=\"INFO\" fg-color=\"black\" bg-color=\"cyan\"/>", 2, "\x1b[46m\x1b[30m"},
  };
  for (auto const& c : cases) {
    log_conf layout = test::parseXml(layoutOf(c.rules)).get_child("layout");
    ConsoleColorFormatter formatter(layout);
    for (int level = 0; level < 6; ++level) {
      // The rule's level is compared with the case's prefix, the remaining five with the built-in
      // table.
      std::string expected = level == c.level ? c.prefix : builtIn[level];
      EXPECT_EQ(formatter.prefix(level), expected) << c.rules << " level " << level;
    }
  }
}

TEST(ConsoleColorFormatter, LayoutErrors) {
  // Attribute values are matched exactly, so "info" and "Red" are refused, and so is an empty
  // style. The message names the attribute and quotes the value found.
  struct Case {
    char const* layout;
    char const* message;
  } const cases[] = {
      {"<layout/>", "<layout> element with missing attribute 'class'"},
      {"<layout class=\"Other\"/>", "<layout> element with unknown class attribute: 'Other'"},
      {"<layout class=\"qarn.logging.MultiColorLayout\"><rule/></layout>", "<rule> element with missing attribute 'level'"},
      {"<layout class=\"qarn.logging.MultiColorLayout\"><rule level=\"info\"/></layout>",
       "<rule> element with invalid level attribute: 'info'"},
      {"<layout class=\"qarn.logging.MultiColorLayout\"><rule level=\"WARN\"/><rule level=\"WARN\"/></layout>",
       "<rule> element with duplicate level 'WARN' found"},
      {"<layout class=\"qarn.logging.MultiColorLayout\"><rule level=\"WARN\" fg-color=\"Red\"/></layout>",
       "<rule> element with invalid fg-color attribute: 'Red'"},
      {"<layout class=\"qarn.logging.MultiColorLayout\"><rule level=\"WARN\" bg-color=\"pink\"/></layout>",
       "<rule> element with invalid bg-color attribute: 'pink'"},
      {"<layout class=\"qarn.logging.MultiColorLayout\"><rule level=\"WARN\" fg-style=\"bold\"/></layout>",
       "<rule> element with invalid fg-style attribute: 'bold'"},
      {"<layout class=\"qarn.logging.MultiColorLayout\"><rule level=\"WARN\" bg-style=\"\"/></layout>",
       "<rule> element with invalid bg-style attribute: ''"},
      {"<layout class=\"qarn.logging.MultiColorLayout\"><rule level=\"WARN\" text-style=\"blink\"/></layout>",
       "<rule> element with invalid text-style attribute: 'blink'"},
  };
  for (auto const& c : cases) {
    try {
      // The layout is read by the sink's constructor, so a configuration error shows before
      // anything is written.
      ConsoleSink sink(newMutex(), sinkElement(c.layout));
      ADD_FAILURE() << "accepted " << c.layout;
    } catch (std::runtime_error const& e) {
      EXPECT_EQ(e.what(), std::string(c.message));
    }
  }
  // Only the first layout counts; the debug sink never reads its element.
  EXPECT_NO_THROW(ConsoleSink(newMutex(), sinkElement(layoutOf("") + "<layout/>")));
  EXPECT_NO_THROW(DebugOutputSink{newMutex()});
}

TEST(ConsoleColorFormatter, StreamsOtherThanTheConsoleAreNeverColoured) {
  ConsoleColorFormatter formatter(test::parseXml(layoutOf("")).get_child("layout"));
  std::ostringstream out;
  // An ERROR line has a built-in colour, so its absence in the result shows that the target stream
  // decides.
  formatter.format(Event{"text\n", Level::ERROR}, out);
  EXPECT_EQ(out.str(), "text\n");
}

// Runs `body` with `stream` (standard output or standard error) on a pseudo terminal and returns
// what reached the terminal.
template <class Body>
std::string onTerminal(FILE* stream, Body body) {
  // The master side is what the test reads, the slave side stands in for the stream. O_NOCTTY
  // keeps either from becoming the controlling terminal of the test process. Without a pseudo
  // terminal a marker text is returned, on which the callers skip their test.
  int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return "<no pty>";
  int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
  // Raw mode turns output processing off; otherwise the terminal would turn "\n" into "\r\n" and
  // the expected texts would not match.
  termios raw{};
  ::tcgetattr(slave, &raw);
  ::cfmakeraw(&raw);
  ::tcsetattr(slave, TCSANOW, &raw);
  int fd = ::fileno(stream);
  // Text still buffered from before must go to the old target, not to the terminal.
  std::fflush(stream);
  int saved = ::dup(fd);
  ::dup2(slave, fd);
  // Nothing reads the master until the body has returned, so the body may write no more than the
  // terminal can buffer; beyond that it would block for good.
  body();
  // Flushed before the old descriptor comes back, or the last lines would miss the terminal.
  std::fflush(stream);
  ::dup2(saved, fd);
  ::close(saved);
  ::close(slave);
  std::string text;
  char buf[256];
  pollfd pfd{master, POLLIN, 0};
  // Reading ends after 100 ms without data, or when the closed slave side leaves nothing more to
  // read.
  while (::poll(&pfd, 1, 100) > 0 && (pfd.revents & POLLIN)) {
    ssize_t n = ::read(master, buf, sizeof buf);
    if (n <= 0) break;
    text.append(buf, static_cast<std::size_t>(n));
  }
  ::close(master);
  return text;
}

TEST(ConsoleSink, ColoursOnlyOnATerminalAndOnlyWithALayout) {
  auto mutex = newMutex();
  ConsoleSink coloured(mutex, sinkElement(layoutOf("<rule level=\"DEBUG\" fg-color=\"none\"/>")));
  ConsoleSink plain(mutex, sinkElement(""));
  StdOutSink stdoutColoured(mutex, sinkElement(layoutOf("")));
  std::string text = onTerminal(stdout, [&] {
    coloured.write(Event{"info\n", Level::INFO});
    coloured.write(Event{"debug\n", Level::DEBUG});
    plain.write(Event{"plain\n", Level::INFO});
    stdoutColoured.write(Event{"trace\n", Level::TRACE});
  });
  if (text == "<no pty>") GTEST_SKIP() << "no pseudo terminal available";
  // The reset sequence follows the newline of each coloured line. The debug line has its colour
  // set to "none" and so gets neither prefix nor reset, just like the line of the sink without a
  // layout.
  EXPECT_EQ(text, "\x1b[36minfo\n\x1b[mdebug\nplain\n\x1b[32mtrace\n\x1b[m");
}

TEST(ConsoleSink, WarningsOnATerminalStayColouredWhileStandardOutputIsRedirected) {
  ConsoleSink sink(newMutex(), sinkElement(layoutOf("")));
  std::string redirected;
  std::string text = onTerminal(stderr, [&] {
    // Capturing inside the body leaves standard error on the terminal while standard output goes
    // to a file, so the two streams differ in the same sink.
    CaptureStdout();
    sink.write(Event{"info\n", Level::INFO});
    sink.write(Event{"warn\n", Level::WARN});
    sink.write(Event{"fatal\n", Level::FATAL});
    // The capture has to end before the body returns, so that standard output is restored in the
    // reverse order of the redirections.
    redirected = GetCapturedStdout();
  });
  if (text == "<no pty>") GTEST_SKIP() << "no pseudo terminal available";
  EXPECT_EQ(redirected, "info\n");
  EXPECT_EQ(text, "\x1b[33mwarn\n\x1b[m\x1b[31;1mfatal\n\x1b[m");
}

/// The fill of line `i` of thread `t` in the concurrent tests: a run of its thread's letter.
using FillOf = std::string (*)(int t, int i);

/// Checks lines "<thread> <number> <fill>" written by `threads` threads of `lines` lines each:
/// every line arrives once, whole (its fill as `fillOf` made it), and in its thread's order.
void expectEveryThreadsLinesOnceWholeInOrder(std::string const& written, int threads, int lines, FillOf fillOf) {
  std::istringstream out(written);
  // Holds for each thread the line number that should come next.
  std::vector<int> next(static_cast<std::size_t>(threads), 0);
  std::string line;
  int count = 0;
  while (std::getline(out, line)) {
    ++count;
    std::istringstream fields(line);
    int t = -1;
    int i = -1;
    std::string fill;
    fields >> t >> i >> fill;
    // Checked first because t is used as an index right after.
    ASSERT_TRUE(t >= 0 && t < threads) << line.substr(0, 40);
    EXPECT_EQ(i, next[static_cast<std::size_t>(t)]) << "thread " << t;
    // Going on from the number just seen keeps one lost line from failing all later lines of that
    // thread.
    next[static_cast<std::size_t>(t)] = i + 1;
    EXPECT_EQ(fill, fillOf(t, i)) << "line " << t << " " << i << " broken";
  }
  // Lines missing at the end of a thread leave no gap in the numbers; the total is what reveals
  // them.
  EXPECT_EQ(count, threads * lines);
}

/// Lengths that vary, some lines longer than a stdio buffer.
std::string longFill(int t, int i) { return std::string(static_cast<std::size_t>(1 + (i * 37 + t * 11) % 5000), char('a' + t)); }
/// Shorter lengths, for lines that alternate between the streams.
std::string mixedFill(int t, int i) { return std::string(static_cast<std::size_t>(1 + (i * 53 + t * 7) % 700), char('a' + t)); }

// Many threads at once, each through its own sink of one shared output mutex (as the sinks of
// one configuration are): every line arrives once, whole, and in its thread's order, on the
// stream its sink chose.
TEST(ConsoleSinks, ConcurrentLinesArriveWholeOnceAndInOrder) {
  // The toStderr flag tells which stream to capture, and for the two single-stream sinks also
  // which class to build.
  struct Case {
    char const* name;
    Level::type level;
    bool toStderr;
  } const cases[] = {
      {"ConsoleSink INFO", Level::INFO, false},
      {"ConsoleSink WARN", Level::WARN, true},
      {"StdOutSink", Level::TRACE, false},
      {"StdErrSink", Level::TRACE, true},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    constexpr int kThreads = 12;
    constexpr int kLines = 400;
    // A new ConsoleOutput for each case, shared by the twelve sinks of that case: it is what the
    // threads have in common besides the stream.
    OutputMutex const mutex = newMutex();
    std::vector<std::unique_ptr<ISink>> sinks;
    for (int t = 0; t < kThreads; ++t) {
      // Searching backwards from position 0 can match at the start only, so this tests for a
      // prefix.
      if (std::string(c.name).rfind("ConsoleSink", 0) == 0) sinks.push_back(std::make_unique<ConsoleSink>(mutex, sinkElement("")));
      else if (c.toStderr) sinks.push_back(std::make_unique<StdErrSink>(mutex, sinkElement("")));
      else sinks.push_back(std::make_unique<StdOutSink>(mutex, sinkElement("")));
    }
    if (c.toStderr) CaptureStderr();
    else CaptureStdout();
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back([&sink = *sinks[static_cast<std::size_t>(t)], &c, t] {
        for (int i = 0; i < kLines; ++i) {
          std::string const fill = longFill(t, i);
          // The line goes in as one event with its newline, so keeping it whole is the sink's
          // task. In all 12 threads write 400 lines each, 4800 in a case.
          sink.write(Event{std::to_string(t) + " " + std::to_string(i) + " " + fill + "\n", c.level});
        }
      });
    for (auto& th : threads) th.join();
    expectEveryThreadsLinesOnceWholeInOrder(c.toStderr ? GetCapturedStderr() : GetCapturedStdout(), kThreads, kLines,
                                            &longFill);
  }
}

// Lines of several levels from many threads, with standard output and standard error going to one
// file (as "2>&1" makes them): every line arrives once, whole, and in its thread's order, also
// across the two streams, while lines handed in by waiting threads are written in batches.
TEST(ConsoleSinks, LinesOfBothStreamsInOneFileKeepEveryThreadsOrder) {
  constexpr int kThreads = 12;
  constexpr int kLines = 300;
  OutputMutex const mutex = newMutex();
  std::vector<std::unique_ptr<ISink>> sinks;
  for (int t = 0; t < kThreads; ++t) sinks.push_back(std::make_unique<ConsoleSink>(mutex, sinkElement("")));
  char path[] = "/tmp/console-sinks-XXXXXX";
  int const file = mkstemp(path);
  ASSERT_GE(file, 0);
  // Output buffered earlier would otherwise land in the test's file.
  std::fflush(stdout);
  std::fflush(stderr);
  int const savedOut = dup(1);
  int const savedErr = dup(2);
  // Both descriptors refer to one open file and share its position, so the two streams append
  // after each other instead of overwriting.
  dup2(file, 1);
  dup2(file, 2);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&sink = *sinks[static_cast<std::size_t>(t)], t] {
      for (int i = 0; i < kLines; ++i) {
        // Runs of three levels (TRACE lines may be left to the thread writing), of varying lengths.
        Level::type const levels[] = {Level::INFO, Level::WARN, Level::TRACE};
        Level::type const level = levels[(i / (1 + t % 3)) % 3];
        std::string const fill = mixedFill(t, i);
        sink.write(Event{std::to_string(t) + " " + std::to_string(i) + " " + fill + "\n", level});
      }
    });
  for (auto& th : threads) th.join();
  std::cout.flush();
  // What is still buffered has to reach the file before the old descriptors return.
  std::fflush(stdout);
  std::fflush(stderr);
  dup2(savedOut, 1);
  dup2(savedErr, 2);
  close(savedOut);
  close(savedErr);
  std::string written;
  char buffer[65536];
  // The writes left the shared position at the end of the file.
  lseek(file, 0, SEEK_SET);
  for (ssize_t n; (n = read(file, buffer, sizeof buffer)) > 0;) written.append(buffer, static_cast<std::size_t>(n));
  close(file);
  unlink(path);

  expectEveryThreadsLinesOnceWholeInOrder(written, kThreads, kLines, &mixedFill);
}

/// A C stream whose first write blocks until released, keeping what is written.
class GatedStream {
public:
  // The object itself is the cookie that the C library hands back to the write function, so it
  // must stay at one address while the stream is open.
  GatedStream() {
    cookie_io_functions_t functions{};
    functions.write = [](void* self, char const* data, std::size_t size) -> ssize_t {
      return static_cast<GatedStream*>(self)->write(data, size);
    };
    file_ = fopencookie(this, "w", functions);
    // Without a buffer a line reaches write() as soon as it is written, not at some later flush.
    setvbuf(file_, nullptr, _IONBF, 0);
  }
  ~GatedStream() { std::fclose(file_); }
  FILE* file() const { return file_; }

  /// Waits until the first write has begun (it then blocks until release()).
  void waitUntilBlocked() {
    // The blocked flag is never cleared, so this returns at once when the write began before the
    // call.
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return blocked_; });
  }
  void release() {
    std::lock_guard<std::mutex> const lock(mutex_);
    // The gate stays open from here on, and later writes pass straight through.
    released_ = true;
    changed_.notify_all();
  }
  std::string text() {
    std::lock_guard<std::mutex> const lock(mutex_);
    return text_;
  }

private:
  ssize_t write(char const* data, std::size_t size) {
    std::unique_lock<std::mutex> lock(mutex_);
    // Announced before waiting. The wait gives up the mutex, which lets waitUntilBlocked(),
    // release() and text() get in meanwhile.
    blocked_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return released_; });
    text_.append(data, size);
    // Reporting the full size matters, since a smaller count would be taken as a write error.
    return static_cast<ssize_t>(size);
  }

  FILE* file_ = nullptr;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool blocked_ = false;
  bool released_ = false;
  std::string text_;
};

// Puts the gated stream behind the common stream sink, so the tests exercise the real hand-over
// between threads.
class GatedSink final : public FileStreamSink {
public:
  GatedSink(OutputMutex output, FILE* stream) : FileStreamSink(std::move(output), sinkElement(""), stream) {}
};

/// Writes one line on a thread of its own and tells when the statement returned.
struct LineOnThread {
  // The thread starts while the object is being constructed. It refers to the sink and to this
  // object, so both must outlive it, and the owner has to join it before the object goes away.
  LineOnThread(ISink& sink, std::string text, Level::type level)
      : thread([this, &sink, text = std::move(text), level] {
          sink.write(Event{text, level});
          returned = true;
        }) {}
  // Declared before the thread, because members are initialised in this order and the thread sets
  // this flag.
  std::atomic<bool> returned{false};
  std::thread thread;
};

// Looks once a millisecond and stops as soon as the flag is set, so a long limit costs time only
// when the flag stays unset.
bool returnsWithin(std::atomic<bool> const& returned, std::chrono::milliseconds limit) {
  auto const end = std::chrono::steady_clock::now() + limit;
  while (!returned && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return returned;
}

// While one thread writes (its stream blocked), a TRACE or DEBUG line of another thread is left
// to the writer and its statement returns; the writer writes it before it returns itself. An
// INFO or WARN line waits until it is out. Lines keep the order they were handed in.
TEST(ConsoleSinks, DetailLinesAreLeftToTheThreadWritingOthersWaitUntilWritten) {
  struct Case {
    Level::type level;
    bool returnsWhileBlocked;
  } const cases[] = {{Level::TRACE, true}, {Level::DEBUG, true}, {Level::INFO, false}, {Level::WARN, false}};
  for (auto const& c : cases) {
    SCOPED_TRACE(c.level);
    GatedStream stream;
    OutputMutex const mutex = newMutex();
    GatedSink sink(mutex, stream.file());
    LineOnThread writer(sink, "first\n", Level::INFO);
    // Makes sure that the first thread is really in the middle of writing when the second line is
    // handed in.
    stream.waitUntilBlocked();
    LineOnThread second(sink, "second\n", c.level);
    // A line that may return gets a generous ten seconds, ending early when it does. One that must
    // wait is watched for 50 ms, which each such case spends in full.
    auto const limit = c.returnsWhileBlocked ? std::chrono::milliseconds(10000) : std::chrono::milliseconds(50);
    EXPECT_EQ(returnsWithin(second.returned, limit), c.returnsWhileBlocked);
    EXPECT_FALSE(writer.returned);
    stream.release();
    writer.thread.join();
    // A line left behind must be out once the writer has returned, so it is checked before the
    // second thread is joined. A waiting line is promised only when its own statement returns,
    // hence the check after that join.
    if (c.returnsWhileBlocked) {
      EXPECT_EQ(stream.text(), "first\nsecond\n") << "the writer left a line behind";
    }
    second.thread.join();
    EXPECT_EQ(stream.text(), "first\nsecond\n");
  }
}

}  // namespace
}  // namespace qarn::logging::impl
