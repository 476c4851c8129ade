/*
 * Tests the capture of stack traces, their later symbolisation through addr2line child processes,
 * and the text of frame lines. Capturing and symbolising are separate steps, so a test chooses the
 * addr2line path with ScopedAddr2line and must read the trace's text while that choice is in
 * force. A fake script or a missing path makes answers predictable, while one test uses the real
 * tool and is skipped if the tool or the line tables are absent. Notices are checked by capturing
 * standard error, and leftover children by asking waitpid.
 */
#include <qarn/diag/stack_trace.hpp>
#include <qarn/diag/trace_notices.hpp>

#include "addr2line_path.hpp"
#include "executable_path.hpp"
#include "frame_walker.hpp"
#include "test_support.hpp"

#include <gtest/gtest.h>

#include <elf.h>
#include <execinfo.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace qarn::diag {
namespace {

using test::count_of;
using test::FakeAddr2line;
using test::no_children_left;

// Kept out of line so that the trace has a frame named captureHere right after the constructor's
// own, which the naming test looks for.
[[gnu::noinline]] StackTrace captureHere() {
  StackTrace trace;
  asm volatile("" ::: "memory");  // keeps the constructor call out of tail position
  return trace;
}

// Each level adds one stack frame: a depth of 1100 makes 1101 nested calls, enough to pass the
// limit of 1024 whatever lies below them.
[[gnu::noinline]] std::size_t captureAtDepth(int depth) {
  if (depth == 0) return StackTrace().size();
  std::size_t const n = captureAtDepth(depth - 1);
  // Work after the recursive call keeps it from becoming a tail call or a loop, which would leave
  // the stack shallow.
  asm volatile("" ::: "memory");
  return n;
}

// Index of the constructor's own frame: 0, or 1 under AddressSanitizer, whose interceptor of
// backtrace is then the innermost frame.
std::size_t ownFrame(StackTrace const& trace) {
  bool const intercepted = trace.trace_string(0).find("__interceptor_backtrace") != std::string::npos;
  return intercepted ? 1 : 0;
}

// The module text is what follows the last " in " of a frame line.
std::string moduleOf(std::string const& line) { return line.substr(line.rfind(" in ") + 4); }

// Points the symbolisation at another program for the scope.
class ScopedAddr2line {
public:
  // The setter hands back the path it replaces, and the destructor puts that one in force again,
  // so nested scopes unwind correctly.
  explicit ScopedAddr2line(std::string path) : previous_(details::set_addr2line_path(std::move(path))) {}
  ~ScopedAddr2line() { details::set_addr2line_path(previous_); }

private:
  std::string previous_;
};

/// Whether the 64-bit ELF file at `path` has a ".debug_line" section, the line table that
/// addr2line needs for file names and line numbers (a build without -g has none).
bool hasLineTable(std::string const& path) {
  std::ifstream in(path, std::ios::binary);
  Elf64_Ehdr header{};
  // The entry size must equal the structure's size because the offsets below are computed from it,
  // and the index of the name table must lie inside the section table. A short or foreign file
  // gives false.
  if (!in.read(reinterpret_cast<char*>(&header), sizeof header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
      header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_shentsize != sizeof(Elf64_Shdr) || header.e_shstrndx >= header.e_shnum) {
    return false;
  }
  // Section headers lie one after another from e_shoff, 64 bytes each, so index 3 is read at
  // e_shoff + 192. A failed read leaves the stream in error, which the callers' later checks pick
  // up.
  auto const sectionHeader = [&in, &header](std::size_t index) {
    Elf64_Shdr section{};
    in.seekg(static_cast<std::streamoff>(header.e_shoff + index * sizeof(Elf64_Shdr)));
    in.read(reinterpret_cast<char*>(&section), sizeof section);
    return section;
  };
  // Sections carry no names themselves: sh_name is an offset into the text of this one section,
  // where names end with a zero byte.
  Elf64_Shdr const names = sectionHeader(header.e_shstrndx);
  std::string table(names.sh_size, '\0');
  in.seekg(static_cast<std::streamoff>(names.sh_offset));
  if (!in.read(table.data(), static_cast<std::streamsize>(table.size()))) return false;
  for (std::size_t i = 0; i < header.e_shnum; ++i) {
    Elf64_Shdr const section = sectionHeader(i);
    // The offset is checked before it is used. The terminator that std::string adds after the
    // table also stops strcmp at a last name without its own zero byte.
    if (!in || section.sh_name >= table.size()) return false;
    if (std::strcmp(table.c_str() + section.sh_name, ".debug_line") == 0) return true;
  }
  return false;
}

TEST(StackTrace, RealAddr2lineNamesConstructorThenCaller) {
  if (details::addr2line_path().empty()) GTEST_SKIP() << "no addr2line at the configured path";
  if (!hasLineTable("/proc/self/exe")) GTEST_SKIP() << "built without line tables: addr2line cannot name files and lines";
  ::testing::internal::CaptureStderr();
  StackTrace const trace = captureHere();
  // The names below are read from at most index 2 (own frame 1 plus its caller), so the size is
  // asserted before any is used.
  ASSERT_GE(trace.size(), 4u);
  std::size_t const own = ownFrame(trace);
  std::string const first = trace.trace_string(own);
  std::string const second = trace.trace_string(own + 1);
  std::string const err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(first.find("qarn::diag::StackTrace::StackTrace()"), std::string::npos) << first;
  EXPECT_NE(first.find("stack_trace_capture.cpp"), std::string::npos) << first;
  EXPECT_NE(second.find("captureHere()"), std::string::npos) << second;
  EXPECT_NE(second.find("stack_trace_test.cpp"), std::string::npos) << second;
  EXPECT_EQ(second.find("at line ???"), std::string::npos) << second;
  // An ordinary stack must not trigger the truncation notice that the deep-stack test expects.
  EXPECT_EQ(err.find("presumably truncated"), std::string::npos);
  EXPECT_EQ(trace.lines().size(), trace.size());
  EXPECT_TRUE(no_children_left());
}

TEST(StackTrace, TextAccessorsAgree) {
  // Declared before the scope that uses it, so the old path is restored before the script and its
  // directory are removed.
  FakeAddr2line fake;
  ScopedAddr2line use(fake.script().string());
  StackTrace const trace = captureHere();
  std::ostringstream streamed;
  streamed << trace;
  std::string joined;
  for (std::size_t i = 0; i < trace.size(); ++i) joined += trace.trace_string(i) + "\n";
  EXPECT_EQ(to_string(trace), joined);
  EXPECT_EQ(streamed.str(), joined);
  // An index one past the last frame gives empty text instead of an error.
  EXPECT_EQ(trace.trace_string(trace.size()), "");
}

TEST(StackTrace, OneChildPerModuleSharedByConcurrentCopies) {
  FakeAddr2line fake;
  ScopedAddr2line use(fake.script().string());
  StackTrace const trace = captureHere();
  EXPECT_TRUE(fake.starts().empty()) << "capturing must not symbolise";

  // The copies are made before any text exists, so the four threads race for the first
  // symbolisation. Each writes only its own element of texts, which needs no lock.
  std::vector<StackTrace> copies(4, trace);
  std::vector<std::string> texts(copies.size());
  std::vector<std::thread> readers;
  for (std::size_t i = 0; i < copies.size(); ++i)
    readers.emplace_back([&, i] { texts[i] = to_string(copies[i]); });
  for (auto& t : readers) t.join();
  for (auto const& text : texts) EXPECT_EQ(text, to_string(trace));

  std::set<std::string> modules;
  for (auto const& line : trace.lines()) {
    modules.insert(moduleOf(line));
    // Every frame of a known module was answered by the fake (function kept from the loader when
    // it had one, file and line from the fake).
    if (moduleOf(line) != "???") {
      EXPECT_NE(line.find(" at line 42 in /fake/"), std::string::npos) << line;
    }
  }
  // Frames without a known module have no file to ask addr2line about, so no start is expected for
  // them.
  modules.erase("???");
  auto const starts = fake.starts();
  // Equal sets show that every module was asked. Equal sizes show that none was asked twice: a
  // second start for one module would leave the set unchanged but make starts longer.
  EXPECT_EQ(std::set<std::string>(starts.begin(), starts.end()), modules);
  EXPECT_EQ(starts.size(), modules.size());
  EXPECT_TRUE(no_children_left());
}

TEST(StackTrace, DeepStackKeeps1024FramesAndWarnsOnce) {
  ::testing::internal::CaptureStderr();
  std::size_t const frames = captureAtDepth(1100);
  std::string const err = ::testing::internal::GetCapturedStderr();
  // Capturing stops at the limit, so the count is exactly the maximum and not the real depth.
  EXPECT_EQ(frames, StackTrace::kMaxFrames);
  EXPECT_EQ(count_of(err, "backtrace stack-trace presumably truncated (depth >= 1024)\n"), 1u) << err;
}

TEST(StackTrace, MissingAddr2lineReportedOnceAcrossThreadsLoaderNamesKept) {
  ScopedAddr2line use("/nonexistent/addr2line");
  // Eight threads read two traces each and the main thread reads one more: 17 texts in all, for
  // which a single notice is expected.
  std::vector<std::string> texts(8);
  ::testing::internal::CaptureStderr();
  {
    std::vector<std::thread> threads;
    for (auto& text : texts)
      threads.emplace_back([&text] { text = to_string(captureHere()) + to_string(captureHere()); });
    for (auto& t : threads) t.join();
  }
  std::string const mainText = to_string(captureHere());
  std::string const err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(count_of(err, "addr2line path not found (This is reported only once during program execution)\n"), 1u)
      << err;
  for (auto const& line : test::split_lines(mainText)) EXPECT_NE(line.find(" at line ??? in ??? in "), std::string::npos) << line;
  // The test's own functions are not exported: "???"; the C library's entry point is.
  EXPECT_NE(mainText.find(": ??? + 0x"), std::string::npos) << mainText;
  // This name can only come from the loader, since there is no addr2line to ask; it shows that the
  // fallback still names exported functions.
  EXPECT_NE(mainText.find("__libc_start_"), std::string::npos) << mainText;
  EXPECT_TRUE(no_children_left());
}

TEST(Addr2linePath, OnlyAbsoluteExecutablePathsAreUsed) {
  FakeAddr2line fake;
  test::TempDir dir;
  // Exists under an absolute path but lacks execute permission, so it tells that check apart from
  // the one for a missing file.
  test::write_file(dir.path() / "plain", "not a program\n", false);
  struct Case {
    std::string configured;
    bool usable;
  };
  for (Case const& c : {Case{fake.script().string(), true}, Case{"", false}, Case{"addr2line", false},
                        Case{"bin/addr2line", false}, Case{"/nonexistent/addr2line", false},
                        Case{(dir.path() / "plain").string(), false}}) {
    // Each unusable case expects its own notice, so setting a path must make the report possible
    // again.
    ScopedAddr2line use(c.configured);
    ::testing::internal::CaptureStderr();
    // Asking twice checks that the second lookup gives the same answer and adds no second notice.
    std::string const first = details::addr2line_path();
    std::string const second = details::addr2line_path();
    std::string const err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(first, c.usable ? c.configured : "") << c.configured;
    EXPECT_EQ(second, first);
    EXPECT_EQ(count_of(err, "addr2line path not found"), c.usable ? 0u : 1u) << c.configured;
  }
}

TEST(FrameWalker, ExecutablePathFailureIsReportedNotThrown) {
  void* frames[64];
  int const n = ::backtrace(frames, 64);
  // The lookup of the executable's path is passed in as a function, which lets the test make it
  // fail. The walk must turn the exception into a notice and still return one line per frame.
  details::FrameWalker walker("", [] () -> std::string { throw std::runtime_error("no /proc here"); });
  ::testing::internal::CaptureStderr();
  std::vector<std::string> lines;
  EXPECT_NO_THROW(lines = walker.walk(frames, static_cast<std::size_t>(n)));
  std::string const err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(lines.size(), static_cast<std::size_t>(n));
  EXPECT_EQ(count_of(err, "Executable path lookup failed: no /proc here\n"), 1u) << err;
}

// An addr2line that never answers (a large executable takes seconds to load) does not hold up a
// walk with a time limit: every frame gets its line, from the loader's answers, and one line on
// standard error tells why; one more per module gives the addr2line command that symbolises the
// frames left later, with the module-relative addresses. An installed notice handler gets the same
// notices, and standard error none.
TEST(FrameWalker, ATimeLimitBoundsTheWaitForAnswers) {
  test::TempDir dir;
  boost::filesystem::path const silent = dir.path() / "addr2line";
  // The script takes every address without answering and ends when its input closes, so only the
  // time limit can get the walk past it.
  test::write_file(silent, "#!/bin/sh\nwhile read -r address; do :; done\n", true);
  void* frames[64];
  int const n = ::backtrace(frames, 64);
  details::FrameWalker walker(silent.string(), &details::executable_path, std::chrono::milliseconds(200));
  ::testing::internal::CaptureStderr();
  std::vector<std::string> const lines = walker.walk(frames, static_cast<std::size_t>(n));
  std::string const err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(lines.size(), static_cast<std::size_t>(n));
  // The limit is reported once for the walk, even though the frames usually come from several
  // modules.
  EXPECT_EQ(count_of(err, "addr2line: no answer within the time limit for module "), 1u) << err;
  EXPECT_GE(count_of(err, "frames left without source information; to symbolise them: addr2line -Cfe /"), 1u) << err;
  EXPECT_TRUE(no_children_left());

  std::vector<std::string> notices;
  // The handler refers to the local vector, so the previous handler has to be put back before the
  // test returns.
  auto const previous = setTraceNoticeHandler([&notices](std::string const& notice) { notices.push_back(notice); });
  ::testing::internal::CaptureStderr();
  std::vector<std::string> const again = walker.walk(frames, static_cast<std::size_t>(n));
  std::string const quiet = ::testing::internal::GetCapturedStderr();
  setTraceNoticeHandler(previous);
  EXPECT_EQ(again.size(), static_cast<std::size_t>(n));
  EXPECT_EQ(quiet, "");
  ASSERT_GE(notices.size(), 2u);
  // rfind with position 0 matches only at the start, so this is a prefix test.
  EXPECT_EQ(notices[0].rfind("addr2line: no answer within the time limit for module ", 0), 0u) << notices[0];
  // A handler gets the bare text, without the newline that ends a notice on standard error.
  EXPECT_EQ(notices[0].find('\n'), std::string::npos);
  EXPECT_EQ(notices[1].rfind("frames left without source information; to symbolise them: addr2line -Cfe ", 0), 0u)
      << notices[1];
  EXPECT_TRUE(no_children_left());
}

TEST(StackTrace, TheSymbolisationTimeLimitIsProcessWide) {
  EXPECT_EQ(StackTrace::symbolisationTimeLimit(), std::chrono::milliseconds::zero()) << "no limit unless a program sets one";
  StackTrace::setSymbolisationTimeLimit(std::chrono::milliseconds(250));
  EXPECT_EQ(StackTrace::symbolisationTimeLimit(), std::chrono::milliseconds(250));
  // A negative limit is stored as zero, which means no limit. This also leaves the process-wide
  // setting at its default for the tests that follow.
  StackTrace::setSymbolisationTimeLimit(std::chrono::milliseconds(-5));
  EXPECT_EQ(StackTrace::symbolisationTimeLimit(), std::chrono::milliseconds::zero());
}

TEST(FrameWalker, FrameLineFormat) {
  struct Case {
    std::string function;
    std::uint64_t offset;
    std::uint32_t line;
    std::string file;
    std::string module;
    std::string expected;
  };
  void const* address = reinterpret_cast<void const*>(std::uintptr_t{0x7f00ab12});
  for (Case const& c : {
           Case{"", 0, 0, "", "", "0x7f00ab12: ??? + 0x ??? at line ??? in ??? in ???"},
           Case{"ns::f(int)", 0x1a, 57, "/src/a.cpp", "/lib/x.so",
                "0x7f00ab12: ns::f(int) + 0x1a at line 57 in /src/a.cpp in /lib/x.so"},
           Case{"g", 0x7f00ab12, 1234567, "", "./prog", "0x7f00ab12: g + 0x7f00ab12 at line 1234567 in ??? in ./prog"},
       })
    EXPECT_EQ(details::format_frame(address, c.function, c.offset, c.line, c.file, c.module), c.expected);
}

}  // namespace
}  // namespace qarn::diag
