#include <cmdline/arg_exception.hpp>
#include <cmdline/cmd_line.hpp>
#include <cmdline/exit_exception.hpp>
#include <cmdline/std_output.hpp>
#include <cmdline/switch_arg.hpp>
#include <cmdline/value_arg.hpp>
#include <cmdline/values_constraint.hpp>

#include "capture.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace TCLAPS;

std::string spaced(const std::string& text, int indent, int offset) {
  std::ostringstream os;
  StdOutput().spacePrint(os, text, 75, indent, offset);
  return os.str();
}

// A parser that has parsed "prog".
void parseProgramName(CmdLine& cmd, const std::string& program = "prog") {
  std::vector<std::string> args{program};
  cmd.parse(args);
}

TEST(StdOutput, SpacePrintWrapping) {
  const std::string w10 = "aaaaaaaaa ";  // nine letters and a blank
  struct Case {
    std::string text;
    int indent, offset;
    std::string expected;
  };
  const Case cases[] = {
      // Length plus indent of exactly 75 stays on one line; one more wraps.
      {std::string(72, 'x'), 3, 0, "   " + std::string(72, 'x') + "\n"},
      {std::string(70, 'x') + " yy", 3, 0, "   " + std::string(70, 'x') + "\n   yy\n"},
      // A word longer than a line is never cut: the line runs on to its end.
      {std::string(80, 'x'), 5, 0, "     " + std::string(80, 'x') + "\n"},
      {"--" + std::string(78, 'k') + " <list of double>", 3, 3, "   --" + std::string(78, 'k') + "\n      <list of double>\n"},
      {"[--a] [--" + std::string(70, 'k') + "] [--b]", 3, 10,
       "   [--a]\n             [--" + std::string(70, 'k') + "]\n             [--b]\n"},
      // Break at the last blank within 70 columns, blanks dropped; continuation at the offset.
      {w10 + w10 + w10 + w10 + w10 + w10 + w10 + "tail", 5, 0,
       "     " + w10 + w10 + w10 + w10 + w10 + w10 + "aaaaaaaaa\n     tail\n"},
      {w10 + w10 + w10 + w10 + w10 + w10 + w10 + "tail", 3, 3,
       "   " + w10 + w10 + w10 + w10 + w10 + w10 + w10.substr(0, 9) + "\n      tail\n"},
      // A comma or "|" at a break starts the next line.
      {std::string(60, 'a') + "|" + std::string(20, 'b'), 5, 0,
       "     " + std::string(60, 'a') + "\n     |" + std::string(20, 'b') + "\n"},
      {std::string(60, 'a') + "," + std::string(20, 'b'), 5, 0,
       "     " + std::string(60, 'a') + "\n     ," + std::string(20, 'b') + "\n"},
      // A newline inside a long text ends its line, so an empty line follows.
      {"abc\n" + std::string(80, 'z'), 0, 0, "abc\n\n" + std::string(80, 'z') + "\n"},
      // A short text is written unchanged, inner newline included.
      {"ab\ncd", 3, 0, "   ab\ncd\n"},
      {"", 3, 0, "   \n"},
  };
  for (const auto& c : cases) EXPECT_EQ(spaced(c.text, c.indent, c.offset), c.expected) << c.text;
}

TEST(StdOutput, UsageGolden) {
  CmdLine cmd("msg", ' ', "none", true);
  parseProgramName(cmd);
  cmdline_test::Capture out(std::cout);
  cmd.getOutput()->usage(cmd);
  EXPECT_EQ(out.text(),
            "\n"
            "USAGE: \n"
            "\n"
            "   prog  [--] [--version] [-h]\n"
            "\n"
            "\n"
            "Where: \n"
            "\n"
            "   --,  --ignore_rest\n"
            "     Ignores the rest of the labeled arguments following this flag.\n"
            "\n"
            "   --version\n"
            "     Displays version information and exits.\n"
            "\n"
            "   -h,  --help\n"
            "     Displays usage information and exits.\n"
            "\n"
            "\n"
            "   msg\n"
            "\n");
}

// An option asked to show its default has it after its description, in the text it reads (an
// empty text as ""); a required option shows none.
TEST(StdOutput, UsageShowsTheDefaultsAskedFor) {
  CmdLine cmd("msg", ' ', "none", true);
  auto ratio = std::make_shared<ValueArg<double>>("", "ratio", "a share", false, 0.25, "double");
  ratio->showDefault();
  auto name = std::make_shared<ValueArg<std::string>>("", "name", "a name", false, "", "string");
  name->showDefault();
  auto list = std::make_shared<ValueArg<std::vector<int>>>("", "list", "numbers", false, std::vector<int>{1, 2},
                                                           "list of integer");
  list->showDefault();
  auto hidden = std::make_shared<ValueArg<int>>("", "plain", "not shown", false, 3, "integer");
  auto needed = std::make_shared<ValueArg<int>>("", "needed", "must be given", false, 4, "integer");
  needed->markRequired();
  needed->showDefault();
  for (const auto& arg : {std::static_pointer_cast<Arg>(ratio), std::static_pointer_cast<Arg>(name),
                          std::static_pointer_cast<Arg>(list), std::static_pointer_cast<Arg>(hidden),
                          std::static_pointer_cast<Arg>(needed)})
    cmd.add(arg);
  parseProgramName(cmd);
  cmdline_test::Capture out(std::cout);
  cmd.getOutput()->usage(cmd);
  const std::string text = out.text();
  EXPECT_NE(text.find("   --ratio <double>\n     a share (default: 0.25)\n"), std::string::npos) << text;
  EXPECT_NE(text.find("   --name <string>\n     a name (default: \"\")\n"), std::string::npos) << text;
  EXPECT_NE(text.find("   --list <list of integer>\n     numbers (default: (1,2))\n"), std::string::npos) << text;
  EXPECT_NE(text.find("   --plain <integer>\n     not shown\n"), std::string::npos) << text;
  EXPECT_NE(text.find("   --needed <integer>\n     (required)  must be given\n"), std::string::npos) << text;
}

TEST(StdOutput, VersionGolden) {
  CmdLine cmd("msg", ' ', "none", true);
  parseProgramName(cmd);
  cmdline_test::Capture out(std::cout);
  cmd.getOutput()->version(cmd);
  EXPECT_EQ(out.text(), "\nprog  version: none\n\n");
}

TEST(StdOutput, RequiredOptionsGroupsAndWrappedShortUsage) {
  CmdLine cmd("msg", ' ', "none", true);
  auto ff = std::make_shared<ValueArg<std::string>>(
      "", "ff", "Feature finder to run.", true, "",
      std::make_shared<ValuesConstraint<std::string>>(std::vector<std::string>{"3d", "4d"}));
  cmd.add(ff);
  auto a = std::make_shared<SwitchArg>("a", "alpha", "First choice.");
  auto b = std::make_shared<ValueArg<double>>("", "beta", "Second choice.", false, 0.5, "double");
  cmd.xorAdd(a, b);
  for (int k = 0; k < 4; ++k)
    cmd.add(std::make_shared<ValueArg<int>>("", "some.long.option.name" + std::to_string(k), "d", false, 1, "int"));
  const std::string program(40, 'p');
  // The continuation offset is capped at 37: lines continue at column 40, not 45.
  std::vector<std::string> args{program, "--ff", "4d", "-a"};
  cmd.parse(args);

  std::ostringstream shortUsage;
  static_cast<StdOutput&>(*cmd.getOutput())._shortUsage(cmd, shortUsage);
  EXPECT_EQ(shortUsage.str(),
            "   " + program + "  {-a|--beta <double>}\n"
            "                                        "
            "[--some.long.option.name3 <int>]\n"
            "                                        [--some.long.option.name2 <int>]\n"
            "                                        [--some.long.option.name1 <int>]\n"
            "                                        [--some.long.option.name0 <int>]\n"
            "                                        --ff <3d|4d> [--] [--version] [-h]\n");

  std::ostringstream longUsage;
  static_cast<StdOutput&>(*cmd.getOutput())._longUsage(cmd, longUsage);
  const std::string text = longUsage.str();
  EXPECT_EQ(text.substr(0, text.find("   --some")),
            "   -a,  --alpha\n"
            "     (OR required)  First choice.\n"
            "         -- OR --\n"
            "   --beta <double>\n"
            "     (OR required)  Second choice.\n"
            "\n"
            "\n");
  EXPECT_NE(text.find("   --ff <3d|4d>\n     (required)  Feature finder to run.\n\n"), std::string::npos);
}

// An option that a run needs but that may come from a configuration file: marked required in the
// long usage, optional ("[...]") in the short one, and the parser does not demand it.
TEST(StdOutput, MarkedRequiredOptionsAreShownRequired) {
  CmdLine cmd("msg", ' ', "none", true);
  auto key = std::make_shared<ValueArg<std::string>>("", "analysisDirectory", "The directory.", false, "", "string");
  key->markRequired();
  cmd.add(key);
  parseProgramName(cmd);
  std::ostringstream shortUsage;
  static_cast<StdOutput&>(*cmd.getOutput())._shortUsage(cmd, shortUsage);
  EXPECT_NE(shortUsage.str().find("[--analysisDirectory <string>]"), std::string::npos) << shortUsage.str();
  std::ostringstream longUsage;
  static_cast<StdOutput&>(*cmd.getOutput())._longUsage(cmd, longUsage);
  EXPECT_NE(longUsage.str().find("   --analysisDirectory <string>\n     (required)  The directory.\n"), std::string::npos)
      << longUsage.str();
}

TEST(StdOutput, FailureGolden) {
  CmdLine cmd("msg", ' ', "none", true);
  parseProgramName(cmd);
  cmdline_test::Capture err(std::cerr);
  EXPECT_THROW(cmd.getOutput()->failure(cmd, CmdLineParseException("Too many arguments!", "undefined")),
               ExitException);
  EXPECT_EQ(err.text(),
            "PARSE ERROR:  \n"
            "             Too many arguments!\n"
            "\n"
            "Brief USAGE: \n"
            "   prog  [--] [--version] [-h]\n"
            "\n"
            "For complete USAGE and HELP type: \n"
            "   prog --help\n"
            "\n");
}

TEST(StdOutput, FailureWithoutHelpShowsFullUsage) {
  CmdLine cmd("msg", ' ', "none", false);
  parseProgramName(cmd);
  cmdline_test::Capture err(std::cerr);
  cmdline_test::Capture out(std::cout);
  try {
    cmd.getOutput()->failure(cmd, ArgParseException("Missing a value for this argument!", "(--x)"));
    FAIL();
  } catch (const ExitException& e) {
    EXPECT_EQ(e.getExitStatus(), 1);
  }
  EXPECT_EQ(err.text(), "PARSE ERROR: Argument: (--x)\n             Missing a value for this argument!\n\n");
  EXPECT_EQ(out.text().rfind("\nUSAGE: \n\n   prog  [--]\n", 0), 0u);
}

}  // namespace
