#include "console_color_formatter.hpp"
#include "console_sink.hpp"
#include "debug_output_sink.hpp"
#include "recording_sink.hpp"
#include "stderr_sink.hpp"
#include "stdout_sink.hpp"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <thread>

namespace qarn::logging::impl {
namespace {

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

OutputMutex newMutex() { return boost::make_shared<boost::mutex>(); }

log_conf sinkElement(std::string const& inner) {
  static log_conf holder;
  holder = test::parseXml("<sink name=\"c\" class=\"x\">" + inner + "</sink>");
  return holder.get_child("sink");
}

std::string layoutOf(std::string const& rules) {
  return "<layout class=\"qarn.logging.MultiColorLayout\">" + rules + "</layout>";
}

TEST(ConsoleSink, SplitsByLevelAndWritesPlainWhenNotATerminal) {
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
  std::string const builtIn[6] = {"\x1b[32m", "\x1b[35m", "\x1b[36m", "\x1b[33m", "\x1b[31m", "\x1b[31;1m"};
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
      std::string expected = level == c.level ? c.prefix : builtIn[level];
      EXPECT_EQ(formatter.prefix(level), expected) << c.rules << " level " << level;
    }
  }
}

TEST(ConsoleColorFormatter, LayoutErrors) {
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
  formatter.format(Event{"text\n", Level::ERROR}, out);
  EXPECT_EQ(out.str(), "text\n");
}

// Runs `body` with `stream` (standard output or standard error) on a pseudo terminal and returns
// what reached the terminal.
template <class Body>
std::string onTerminal(FILE* stream, Body body) {
  int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return "<no pty>";
  int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
  termios raw{};
  ::tcgetattr(slave, &raw);
  ::cfmakeraw(&raw);
  ::tcsetattr(slave, TCSANOW, &raw);
  int fd = ::fileno(stream);
  std::fflush(stream);
  int saved = ::dup(fd);
  ::dup2(slave, fd);
  body();
  std::fflush(stream);
  ::dup2(saved, fd);
  ::close(saved);
  ::close(slave);
  std::string text;
  char buf[256];
  pollfd pfd{master, POLLIN, 0};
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
  EXPECT_EQ(text, "\x1b[36minfo\n\x1b[mdebug\nplain\n\x1b[32mtrace\n\x1b[m");
}

TEST(ConsoleSink, WarningsOnATerminalStayColouredWhileStandardOutputIsRedirected) {
  ConsoleSink sink(newMutex(), sinkElement(layoutOf("")));
  std::string redirected;
  std::string text = onTerminal(stderr, [&] {
    CaptureStdout();
    sink.write(Event{"info\n", Level::INFO});
    sink.write(Event{"warn\n", Level::WARN});
    sink.write(Event{"fatal\n", Level::FATAL});
    redirected = GetCapturedStdout();
  });
  if (text == "<no pty>") GTEST_SKIP() << "no pseudo terminal available";
  EXPECT_EQ(redirected, "info\n");
  EXPECT_EQ(text, "\x1b[33mwarn\n\x1b[m\x1b[31;1mfatal\n\x1b[m");
}

TEST(ConsoleSink, ConcurrentLinesStayWhole) {
  ConsoleSink sink(newMutex(), sinkElement(""));
  CaptureStdout();
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&sink, t] {
      std::string line = "thread " + std::to_string(t) + " " + std::string(200, char('a' + t)) + "\n";
      for (int i = 0; i < 200; ++i) sink.write(Event{line, Level::INFO});
    });
  for (auto& th : threads) th.join();
  std::istringstream out(GetCapturedStdout());
  std::string line;
  int count = 0;
  while (std::getline(out, line)) {
    ++count;
    ASSERT_EQ(line.size(), 209u) << line;
    EXPECT_EQ(line.find_first_not_of(line.back(), 9), std::string::npos) << line;
  }
  EXPECT_EQ(count, 1600);
}

}  // namespace
}  // namespace qarn::logging::impl
