#include "windows/dbghelp_dll.hpp"
#include "windows/debug_output.hpp"

#include <qarn/diag/throw.hpp>
#include <qarn/sys/windows/system_library.hpp>

#include <boost/exception/get_error_info.hpp>
#include <gtest/gtest.h>

#include <windows.h>

#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using qarn::diag::StackTrace;
namespace details = qarn::diag::details;

[[gnu::noinline]] void qarnTraceMarker(int item) {
  QARN_THROW(std::invalid_argument("need non-null 'from' and 'to' arguments"));
  (void)item;
}

/// The trace of the exception that qarnTraceMarker throws, which must arrive as itself.
StackTrace throwAndCatch() {
  try {
    qarnTraceMarker(1);
  } catch (std::invalid_argument const& e) {
    EXPECT_STREQ(e.what(), "need non-null 'from' and 'to' arguments");
    auto const* trace = boost::get_error_info<qarn::diag::StackTraceInfo>(e);
    if (trace == nullptr) {
      ADD_FAILURE() << "no trace attached";
      return StackTrace();
    }
    return *trace;
  }
  ADD_FAILURE() << "nothing thrown";
  return StackTrace();
}

/// Points the captures at another debug-help library for one test.
class ScopedDebugHelpLibrary {
public:
  explicit ScopedDebugHelpLibrary(char const* name) : previous_(details::debug_help_library_name()) {
    details::set_debug_help_library_name(name);
  }
  ~ScopedDebugHelpLibrary() { details::set_debug_help_library_name(previous_); }

private:
  char const* previous_;
};

bool anyLineContains(std::vector<std::string> const& lines, std::string const& text) {
  for (auto const& line : lines) {
    if (line.find(text) != std::string::npos) return true;
  }
  return false;
}

std::string executableName() {
  char path[MAX_PATH] = {};
  ::GetModuleFileNameA(nullptr, path, MAX_PATH);
  return path;
}

TEST(WindowsStackTrace, FrameLinesOfTheThrowingStack) {
  StackTrace const trace = throwAndCatch();
  auto const& lines = trace.lines();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(trace.size(), lines.size());
  // "<address>: <name> at line <n|???> in <file|???> in <module|???>"; under Wine the names stay
  // mangled, which the form allows.
  std::regex const form(R"(^(0x)?[0-9A-Fa-f]+: .* at line ([0-9]+|\?\?\?) in .+ in .+$)");
  for (auto const& line : lines) {
    EXPECT_TRUE(std::regex_match(line, form)) << line;
  }
  EXPECT_TRUE(anyLineContains(lines, "qarnTraceMarker")) << qarn::diag::to_string(trace);
  EXPECT_TRUE(anyLineContains(lines, " in " + executableName())) << qarn::diag::to_string(trace);
  EXPECT_TRUE(anyLineContains(lines, "stack_trace_windows_test.cpp")) << qarn::diag::to_string(trace);
  EXPECT_EQ(trace.trace_string(lines.size()), "");
  EXPECT_EQ(trace.trace_string(0), lines[0]);
}

TEST(WindowsStackTrace, FailedCaptureKeepsTheOriginalException) {
  struct Case {
    char const* library;
    std::string line;  // start of the trace's one line
  };
  Case const cases[] = {
      {"qarn-missing-dbghelp.dll", "Failed to load dll 'qarn-missing-dbghelp.dll'"},
      {"kernel32.dll", "Failed to load function 'SymInitialize'"},  // a system DLL without the procedures
      {"..\\dbghelp.dll", "Failed to load dll '..\\dbghelp.dll'"},   // outside the system directory
  };
  for (auto const& c : cases) {
    ScopedDebugHelpLibrary const library(c.library);
    StackTrace const trace = throwAndCatch();
    ASSERT_EQ(trace.size(), 1u) << c.library;
    EXPECT_EQ(trace.trace_string(0).rfind(c.line, 0), 0u) << trace.trace_string(0);
    EXPECT_EQ(qarn::diag::to_string(trace), trace.trace_string(0) + "\n");
  }
}

TEST(WindowsStackTrace, FailedFirstReadSaysWhyInItsLine) {
  StackTrace trace;
  ASSERT_GE(trace.size(), 2u);
  {
    ScopedDebugHelpLibrary const library("qarn-missing-dbghelp.dll");
    ASSERT_EQ(trace.lines().size(), 1u);
  }
  EXPECT_EQ(trace.trace_string(0).rfind("Failed to load dll 'qarn-missing-dbghelp.dll'", 0), 0u);
  EXPECT_EQ(trace.lines().size(), 1u) << "the lines are made once";
}

TEST(WindowsStackTrace, AlreadyInitialisedSymbolHandlerStillGivesTraces) {
  qarn::sys::windows::SystemLibrary const dbghelp("dbghelp.dll");
  ASSERT_TRUE(dbghelp.loaded());
  BOOL(WINAPI * symInitialize)(HANDLE, PCSTR, BOOL) = dbghelp.procedure("SymInitialize");
  BOOL(WINAPI * symCleanup)(HANDLE) = dbghelp.procedure("SymCleanup");
  ASSERT_TRUE(symInitialize != nullptr && symCleanup != nullptr);
  ASSERT_TRUE(symInitialize(::GetCurrentProcess(), nullptr, TRUE));
  StackTrace const trace = throwAndCatch();
  EXPECT_TRUE(anyLineContains(trace.lines(), "qarnTraceMarker")) << qarn::diag::to_string(trace);
  // Windows reports the second initialisation as ERROR_INVALID_PARAMETER, and the captures then
  // leave the handler to its owner; Wine accepts it, so its end is not checked here.
  symCleanup(::GetCurrentProcess());
}

TEST(WindowsStackTrace, ConcurrentThrowsEachGetTheirOwnTrace) {
  std::vector<std::thread> threads;
  std::vector<int> found(4, 0);
  for (std::size_t t = 0; t < found.size(); ++t) {
    threads.emplace_back([&found, t] {
      for (int i = 0; i < 3; ++i) {
        if (anyLineContains(throwAndCatch().lines(), "qarnTraceMarker")) ++found[t];
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (int n : found) EXPECT_EQ(n, 3);
}

[[gnu::noinline]] std::size_t deepTraceSize(int depth) {
  if (depth == 0) return StackTrace().size();
  std::size_t const size = deepTraceSize(depth - 1);
  asm volatile("" ::: "memory");  // keeps the recursion a recursion
  return size;
}

// A recursive call returns to its own call site: the walk goes on through it (the frame is not
// taken for an endless stack), and stops only at the frame limit.
TEST(WindowsStackTrace, RecursionIsWalkedUpToTheFrameLimit) {
  EXPECT_GT(deepTraceSize(20), 21u);
  EXPECT_EQ(deepTraceSize(static_cast<int>(StackTrace::kMaxFrames) + 50), StackTrace::kMaxFrames);
}

std::string captured;
void capture(char const* text) { captured = text; }

// What reaches the debugger is the formatted text, cut to its first 4095 characters.
TEST(WindowsDebugOutput, LongTextIsCutNotOverrun) {
  details::DebugSink const previous = details::set_debug_sink(&capture);
  std::string const longText(20000, 'x');
  captured.clear();
  details::debug_printf("%s|%s\n", longText.c_str(), longText.c_str());
  EXPECT_EQ(captured.size(), 4095u);
  EXPECT_EQ(captured, std::string(4095, 'x'));
  // A short text arrives whole, its end included.
  details::debug_printf("frame %d: %s\n", 7, "main");
  EXPECT_EQ(captured, "frame 7: main\n");
  // The cut falls exactly after character 4095, wherever the long part is.
  std::string const tail = std::string(4090, 'a') + "0123456789";
  details::debug_printf("%s", tail.c_str());
  EXPECT_EQ(captured.size(), 4095u);
  EXPECT_EQ(captured.substr(4088), "aa01234");
  details::set_debug_sink(previous);
  // The debugger sink again: a call still returns normally.
  details::debug_printf("%s\n", longText.c_str());
}

}  // namespace
