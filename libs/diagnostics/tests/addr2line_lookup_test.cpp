/*
 * Drives addr2line_lookup() with a fake addr2line script whose replies depend on the address asked
 * for, and checks the results, the exact notices and the child processes. The parameterised suite
 * covers single lookups; the tests after it cover what an addr2line_cache keeps between lookups:
 * children, deadline and failures. Standard error is captured around the lookups because notices
 * end up there. Where a test checks for leftover children, the cache sits in an inner scope, since
 * its destruction is what stops them.
 */
#include "addr2line_lookup.hpp"
#include "test_support.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace qarn::diag::details {
namespace {

using test::FakeAddr2line;
using test::no_children_left;

// One lookup and its expected outcome. Fields the lookup should leave alone expect the starting
// values set in the test body: "before", "before.cpp" and 7.
struct LookupCase {
  char const* name;
  addr_offsets offsets;
  bool answered;
  char const* function;
  char const* file;
  std::uint32_t line;
  char const* message;  // expected on standard error, "" for none
};

class Addr2lineLookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(Addr2lineLookup, AnswersAndReports) {
  LookupCase const& c = GetParam();
  FakeAddr2line fake;
  std::string function = "before";
  std::string file = "before.cpp";
  std::uint32_t line = 7;
  bool answered = false;
  ::testing::internal::CaptureStderr();
  {
    // The cache ends before standard error is collected, so a notice from stopping the child would
    // be seen as well.
    addr2line_cache cache(fake.script().string());
    answered = addr2line_lookup("/some/module.so", c.offsets, function, file, line, cache);
  }
  std::string const err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(answered, c.answered);
  EXPECT_EQ(function, c.function);
  EXPECT_EQ(file, c.file);
  EXPECT_EQ(line, c.line);
  if (*c.message == '\0')
    EXPECT_EQ(err, "");
  else
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
  EXPECT_TRUE(no_children_left());
}

INSTANTIATE_TEST_SUITE_P(
    Protocol, Addr2lineLookup,
    ::testing::Values(
        LookupCase{"OneAddress", {0x20, 0x20}, true, "realFunction", "/src/real.cpp", 57, ""},
        LookupCase{"LongerSecondAnswerWins", {0x10, 0x20}, true, "realFunction", "/src/real.cpp", 57, ""},
        LookupCase{"LongerFirstAnswerWins", {0x20, 0x10}, true, "realFunction", "/src/real.cpp", 57, ""},
        LookupCase{"TieGoesToSecond", {0x20, 0x22}, true, "secondAnswer", "/src/real.cpp", 99, ""},
        LookupCase{"RemarkAfterLineIgnored", {0x30, 0x30}, true, "remarked", "/src/a.cpp", 120, ""},
        LookupCase{"LineZeroKeepsLineButCutsFile", {0x50, 0x50}, true, "zero", "/src/zero.cpp", 7, ""},
        LookupCase{"NoSeparator", {0x40, 0x40}, true, "noSeparator", "no separator here", 7,
                   "addr2line: Output separator ':' not found for source information no separator here\n"},
        LookupCase{"ChildGoneBeforeAnswer", {0x60, 0x60}, false, "before", "before.cpp", 7,
                   "addr2line: Reading source function failed for module /some/module.so\n"},
        LookupCase{"ChildGoneAfterFunctionLine", {0x70, 0x70}, false, "before", "before.cpp", 7,
                   "addr2line: Reading source file information failed for module /some/module.so\n"},
        LookupCase{"SecondAnswerMissing", {0x20, 0x60}, false, "before", "before.cpp", 7,
                   "addr2line: Reading second source function failed for module /some/module.so\n"},
        LookupCase{"SecondLocationMissing", {0x20, 0x70}, false, "before", "before.cpp", 7,
                   "addr2line: Reading second source file information failed for module /some/module.so\n"}),
    [](auto const& info) { return std::string(info.param.name); });

TEST(Addr2lineLookupCache, OneChildPerModuleAndNoneLeftAfterwards) {
  FakeAddr2line fake;
  {
    addr2line_cache cache(fake.script().string());
    std::string function, file;
    std::uint32_t line = 0;
    // Six lookups name four distinct modules; the repeats of a.so and b.so must reuse their child,
    // which gives four children and four starts in order of first use.
    for (char const* module : {"/m/a.so", "/m/b.so", "/m/a.so", "/m/c.so", "/m/b.so", "/m/d.so"})
      EXPECT_TRUE(addr2line_lookup(module, {0x1234, 0x1234}, function, file, line, cache));
    EXPECT_EQ(function, "fn_1234");
    EXPECT_EQ(file, "/fake/1234.cpp");
    EXPECT_EQ(line, 42u);
    EXPECT_EQ(cache.children.size(), 4u);
  }
  EXPECT_EQ(fake.starts(), (std::vector<std::string>{"/m/a.so", "/m/b.so", "/m/c.so", "/m/d.so"}));
  EXPECT_TRUE(no_children_left());
}

TEST(Addr2lineLookupCache, ExitedChildIsReportedNotFatal) {
  // The child ends at address 0x60; later writes meet a closed pipe and must fail, not raise SIGPIPE.
  FakeAddr2line fake;
  addr2line_cache cache(fake.script().string());
  std::string function = "f", file = "x";
  std::uint32_t line = 1;
  ::testing::internal::CaptureStderr();
  // This lookup still gets its address written and fails on reading; the ones below are meant to
  // fail on writing.
  EXPECT_FALSE(addr2line_lookup("/m/a.so", {0x60, 0x60}, function, file, line, cache));
  ::usleep(100000);  // let the child end so the next writes hit a closed pipe
  bool later = true;
  // The lookup stands left of &&, so it runs in every round even after a failure. One failed round
  // makes later false, and function still being "f" shows that no round stored an answer.
  for (int i = 0; i < 3; ++i) later = addr2line_lookup("/m/a.so", {0x20, 0x20}, function, file, line, cache) && later;
  std::string const err = ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(later);
  EXPECT_EQ(function, "f");
  EXPECT_NE(err.find("addr2line: Writing address value failed for module /m/a.so\n"), std::string::npos) << err;
  EXPECT_EQ(fake.starts().size(), 1u) << "a failed child stays in the cache";
}

// A walk with a deadline never waits past it: the answer that does not come (the child at 0x80
// keeps silent) is reported once; every later lookup of the walk, of any module, fails at once
// and silently; the silent child is stopped with the walk.
TEST(Addr2lineLookupCache, NoAnswerIsWaitedForPastTheDeadline) {
  FakeAddr2line fake;
  std::string function = "f", file = "x";
  std::uint32_t line = 1;
  ::testing::internal::CaptureStderr();
  {
    addr2line_cache cache(fake.script().string());
    // The limit covers the whole walk, including the start of the child, so the first lookup has
    // to be answered within these 300 ms as well.
    cache.deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    EXPECT_TRUE(addr2line_lookup("/m/a.so", {0x20, 0x20}, function, file, line, cache)) << "answers in time are read";
    EXPECT_EQ(function, "realFunction");
    // This lookup uses up the remaining time; on giving up it sets cache.expired, which makes the
    // next two return without asking.
    EXPECT_FALSE(addr2line_lookup("/m/a.so", {0x80, 0x80}, function, file, line, cache));
    EXPECT_TRUE(cache.expired);
    // A module not seen before must not even get a child now, which the check of starts() below
    // confirms.
    EXPECT_FALSE(addr2line_lookup("/m/b.so", {0x20, 0x20}, function, file, line, cache));
    EXPECT_FALSE(addr2line_lookup("/m/a.so", {0x22, 0x22}, function, file, line, cache));
  }
  std::string const err = ::testing::internal::GetCapturedStderr();
  // Comparing the whole text, not searching in it, proves that the two later lookups add no
  // notice.
  EXPECT_EQ(err, "addr2line: no answer within the time limit for module /m/a.so; the frames left are not symbolised\n");
  // The outputs still hold the answer to 0x20, so the three failed lookups did not touch them.
  EXPECT_EQ(function, "realFunction");
  EXPECT_EQ(file, "/src/real.cpp");
  EXPECT_EQ(fake.starts(), std::vector<std::string>{"/m/a.so"});
  EXPECT_TRUE(no_children_left());
}

TEST(Addr2lineLookupCache, EmptyProgramAnswersNothingSilently) {
  addr2line_cache cache("");
  std::string function = "f", file = "x";
  std::uint32_t line = 1;
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(addr2line_lookup("/m/a.so", {1, 2}, function, file, line, cache));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(function, "f");
}

TEST(Addr2lineLookupCache, StartFailureIsReportedAndRetried) {
  // With the current directory gone, the child's working directory cannot be determined.
  FakeAddr2line fake;
  // The open descriptor is the way back: fchdir() works with it whatever has happened to the
  // current directory.
  int const home = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_NE(home, -1);
  {
    // The directory is removed when this scope ends, while it is still the current directory of
    // the process.
    test::TempDir gone;
    ASSERT_EQ(::chdir(gone.path().c_str()), 0);
  }
  addr2line_cache cache(fake.script().string());
  std::string function = "f", file = "x";
  std::uint32_t line = 1;
  ::testing::internal::CaptureStderr();
  bool const first = addr2line_lookup("/m/a.so", {1, 1}, function, file, line, cache);
  bool const second = addr2line_lookup("/m/a.so", {1, 1}, function, file, line, cache);
  std::string const err = ::testing::internal::GetCapturedStderr();
  // The working directory is restored before the results are checked, so that a failing
  // expectation cannot leave later tests in a removed directory.
  ASSERT_EQ(::fchdir(home), 0);
  ::close(home);
  EXPECT_FALSE(first);
  EXPECT_FALSE(second);
  std::string const expected = "Process " + fake.script().string() +
                               " could not be started\naddr2line: Process could not be started for module /m/a.so\n";
  // Each try gives the same two notices, one about the process and one about the module. Seeing
  // them twice shows that a failed start is tried again, unlike a child that started and then
  // ended, which stays in the cache.
  EXPECT_EQ(err, expected + expected);
  EXPECT_TRUE(cache.children.empty());
}

}  // namespace
}  // namespace qarn::diag::details
