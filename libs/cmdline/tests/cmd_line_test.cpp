#include <cmdline/arg_exception.hpp>
#include <cmdline/cmd_line.hpp>
#include <cmdline/multi_switch_arg.hpp>
#include <cmdline/switch_arg.hpp>
#include <cmdline/value_arg.hpp>

#include "capture.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace TCLAPS;

std::vector<std::string> namesOf(const CmdLine& cmd) {
  std::vector<std::string> names;
  for (const auto& arg : cmd.getArgList()) names.push_back(arg->getName());
  return names;
}

// Parses and returns "" on success, otherwise identity + " -- " + message.
std::string parseError(CmdLine& cmd, std::vector<std::string> args) {
  try {
    cmd.parse(args);
  } catch (const ArgException& e) {
    return e.what();
  }
  return "";
}

std::shared_ptr<SwitchArg> makeSwitch(const std::string& flag, const std::string& name) {
  return std::make_shared<SwitchArg>(flag, name, "switch " + name);
}

std::shared_ptr<ValueArg<int>> makeInt(const std::string& name, bool required) {
  return std::make_shared<ValueArg<int>>("", name, "int " + name, required, 0, "int");
}

TEST(CmdLine, BuiltInSwitchesAndOrder) {
  CmdLine cmd("msg", ' ', "1.0", true);
  EXPECT_EQ(namesOf(cmd), (std::vector<std::string>{"ignore_rest", "version", "help"}));
  cmd.add(makeSwitch("a", "alpha"));
  EXPECT_EQ(namesOf(cmd), (std::vector<std::string>{"alpha", "ignore_rest", "version", "help"}));
  CmdLine bare("msg", ' ', "1.0", false);
  EXPECT_EQ(namesOf(bare), (std::vector<std::string>{"ignore_rest"}));
}

TEST(CmdLine, AddFailures) {
  CmdLine cmd("msg", ' ', "1.0", true);
  struct Case {
    std::shared_ptr<Arg> arg;
    std::string what;
  };
  const Case cases[] = {
      {makeSwitch("", "help"), "--help -- Argument with same flag/name already exists!"},
      {makeSwitch("h", "other"), "-h,  --other -- Argument with same flag/name already exists!"},
      {makeInt("version", false), "--version <int> -- Argument with same flag/name already exists!"},
      {nullptr, "undefined -- NullPtrException"},
  };
  for (const auto& c : cases) {
    try {
      cmd.add(c.arg);
      ADD_FAILURE() << c.what;
    } catch (const ArgException& e) {
      EXPECT_EQ(std::string(e.what()), c.what);
    }
  }
  EXPECT_EQ(cmd.getArgList().size(), 3u);
}

TEST(CmdLine, DelimiterCopiedToOptions) {
  CmdLine cmd("msg", '=', "1.0", false);
  auto x = makeInt("x", false);
  cmd.add(x);
  EXPECT_EQ(x->getDelimiter(), '=');
  EXPECT_EQ(x->longID(), "--x=<int>");
}

TEST(CmdLine, WordsThatMatchNothing) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  const std::string marker(1, Arg::blankChar());
  const Case cases[] = {
      {{"prog", "--nosuch"}, "--nosuch -- Couldn't find match for argument"},
      {{"prog", "", "-"}, ""},
      {{"prog", "-a"}, ""},
      {{"prog", "-ax"}, "-" + marker + "x -- Couldn't find match for argument"},
      {{"prog", "--", "--nosuch", "-a", "whatever"}, ""},
      {{"prog", "--ignore_rest", "--nosuch"}, ""},
      {{"prog", "---"}, "--- -- Couldn't find match for argument"},
  };
  for (const auto& c : cases) {
    CmdLine cmd("msg", ' ', "1.0", true);
    auto a = makeSwitch("a", "alpha");
    cmd.add(a);
    EXPECT_EQ(parseError(cmd, c.args), c.error) << c.args.back();
  }
}

TEST(CmdLine, CombinedSwitchWords) {
  CmdLine cmd("msg", ' ', "1.0", true);
  auto a = makeSwitch("a", "alpha");
  auto b = makeSwitch("b", "beta");
  auto v = std::make_shared<MultiSwitchArg>("v", "verbose", "counts");
  cmd.add(a);
  cmd.add(b);
  cmd.add(v);
  std::vector<std::string> args{"prog", "-avbv", "-v"};
  cmd.parse(args);
  EXPECT_TRUE(a->getValue());
  EXPECT_TRUE(b->getValue());
  EXPECT_EQ(v->getValue(), 3);

  CmdLine again("msg", ' ', "1.0", true);
  auto c = makeSwitch("a", "alpha");
  again.add(c);
  EXPECT_EQ(parseError(again, {"prog", "-a", "-a"}), "-a (--alpha) -- Argument already set!");
}

TEST(CmdLine, IgnoreRestStopsOptionsAndDoesNotLeak) {
  CmdLine cmd("msg", ' ', "1.0", true);
  auto a = makeSwitch("a", "alpha");
  auto x = makeInt("x", false);
  cmd.add(a);
  cmd.add(x);
  std::vector<std::string> first{"prog", "--x", "3", "--", "-a", "--x", "4"};
  cmd.parse(first);
  EXPECT_FALSE(a->getValue());
  EXPECT_EQ(x->getValue(), 3);
  EXPECT_FALSE(Arg::ignoreRestRef());

  // A second parse, with the same and with a new parser, reads every word again.
  cmd.reset();
  std::vector<std::string> second{"prog", "-a", "--x", "5"};
  cmd.parse(second);
  EXPECT_TRUE(a->getValue());
  EXPECT_EQ(x->getValue(), 5);

  auto b = makeSwitch("b", "beta");
  b->reset();
  std::vector<std::string> direct{"-b"};
  int i = 0;
  EXPECT_TRUE(b->processArg(&i, direct));  // nothing left over from the parses
}

TEST(CmdLine, IgnoreRestIsClearedAfterAFailedParse) {
  CmdLine cmd("msg", ' ', "1.0", true);
  cmd.add(makeInt("x", true));
  EXPECT_EQ(parseError(cmd, {"prog", "--"}), "undefined -- Required argument missing: x");
  EXPECT_FALSE(Arg::ignoreRestRef());
}

TEST(CmdLine, RequiredArguments) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  const Case cases[] = {
      {{"prog"}, "undefined -- Required arguments missing: b, a"},
      {{"prog", "--a", "1"}, "undefined -- Required argument missing: b"},
      {{"prog", "--a", "1", "--b", "2"}, ""},
      {{"prog", "--a", "1", "--b", "2", "--a", "3"}, "undefined -- Too many arguments!"},
      {{"prog", "--a"}, "(--a) -- Missing a value for this argument!"},
  };
  for (const auto& c : cases) {
    CmdLine cmd("msg", ' ', "1.0", true);
    cmd.add(makeInt("a", true));
    cmd.add(makeInt("b", true));
    cmdline_test::Capture out(std::cout);
    EXPECT_EQ(parseError(cmd, c.args), c.error) << c.args.size();
  }
}

TEST(CmdLine, FailuresReachTheCallerAsBaseException) {
  CmdLine cmd("msg", ' ', "1.0", true);
  cmd.add(makeInt("x", false));
  std::vector<std::string> args{"prog", "--x", "abc"};
  try {
    cmd.parse(args);
    FAIL();
  } catch (const ArgParseException&) {
    FAIL() << "subclass kept";
  } catch (const ArgException& e) {
    EXPECT_EQ(e.error(), "Couldn't read argument value from string 'abc'");
    EXPECT_EQ(e.argId(), "(--x)");
    EXPECT_EQ(e.typeDescription(), "Exception found while parsing the value the Arg has been passed.");
  }
}

TEST(CmdLine, ExclusiveOrGroups) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  const Case cases[] = {
      {{"prog", "-a"}, ""},
      {{"prog", "--b", "4"}, ""},
      {{"prog", "-a", "--b", "4"}, "(--b) -- Mutually exclusive argument already set!"},
      {{"prog", "--b", "4", "-a"}, "-a (--alpha) -- Mutually exclusive argument already set!"},
      {{"prog"}, "undefined -- Required arguments missing: b, alpha"},
  };
  for (const auto& c : cases) {
    CmdLine cmd("msg", ' ', "1.0", true);
    auto a = makeSwitch("a", "alpha");
    auto b = makeInt("b", false);
    cmd.xorAdd(a, b);
    EXPECT_TRUE(a->isRequired());
    EXPECT_EQ(b->getRequireLabel(), "OR required");
    EXPECT_EQ(parseError(cmd, c.args), c.error) << c.args.back();
    if (c.args.size() == 2 && c.args[1] == "-a") {
      EXPECT_TRUE(b->isSet());
      EXPECT_TRUE(b->isExclusiveSet());
    }
  }
}

TEST(CmdLine, ResetReturnsEverythingToUnset) {
  CmdLine cmd("msg", ' ', "1.0", true);
  auto a = makeSwitch("a", "alpha");
  auto x = makeInt("x", true);
  cmd.add(a);
  cmd.add(x);
  std::vector<std::string> args{"prog", "-a", "--x", "7"};
  cmd.parse(args);
  EXPECT_EQ(cmd.getProgramName(), "prog");
  cmd.reset();
  EXPECT_EQ(cmd.getProgramName(), "");
  EXPECT_FALSE(a->isSet());
  EXPECT_FALSE(a->getValue());
  EXPECT_FALSE(x->isSet());
  EXPECT_EQ(x->getValue(), 0);
  // The same parser parses again without "already set" failures.
  std::vector<std::string> again{"prog", "-a", "--x", "8"};
  EXPECT_NO_THROW(cmd.parse(again));
  EXPECT_EQ(x->getValue(), 8);
}

TEST(CmdLine, VersionEndsTheParse) {
  CmdLine cmd("msg", ' ', "none", true);
  cmd.add(makeInt("x", true));
  auto a = makeSwitch("a", "alpha");
  cmd.add(a);
  std::vector<std::string> args{"prog", "--version", "-a", "--nosuch"};
  cmdline_test::Capture out(std::cout);
  EXPECT_NO_THROW(cmd.parse(args));
  EXPECT_EQ(out.text(), "\nprog  version: none\n\n");
  EXPECT_FALSE(a->getValue());
}

TEST(CmdLine, ParseFromArgv) {
  CmdLine cmd("msg", ' ', "1.0", true);
  auto x = std::make_shared<ValueArg<double>>("", "tol", "tolerance", false, 0.5, "double");
  cmd.add(x);
  const char* argv[] = {"prog", "--tol", "-5"};
  cmd.parse(3, argv);
  EXPECT_EQ(x->getValue(), -5.0);
  EXPECT_EQ(cmd.getProgramName(), "prog");
}

void parseHelp() {
  std::cout.rdbuf(std::cerr.rdbuf());
  CmdLine cmd("the message", ' ', "1.0", true);
  std::vector<std::string> args{"prog", "--help", "--nosuch"};
  cmd.parse(args);
  std::exit(3);
}

void parseWithHandledFailure() {
  CmdLine cmd("msg", ' ', "1.0", true);
  cmd.setExceptionHandling(true);
  std::vector<std::string> args{"prog", "--nosuch"};
  cmd.parse(args);
  std::exit(3);
}

TEST(CmdLineDeathTest, HelpWritesUsageAndExitsWithZero) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(parseHelp(), ::testing::ExitedWithCode(0), "USAGE: .*-h,  --help.*the message");
}

TEST(CmdLineDeathTest, HandledFailureReportsAndExitsWithOne) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(parseWithHandledFailure(), ::testing::ExitedWithCode(1),
              "PARSE ERROR: Argument: --nosuch\n +Couldn't find match for argument\n\nBrief USAGE: ");
}

}  // namespace
