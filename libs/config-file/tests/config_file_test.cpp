#include <config-file/config_file.hpp>
#include <config-file/config_ostream_arg_printer.hpp>

#include "config_file_fixture.hpp"

#include <cmdline/arg_exception.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

using qarn::cmdline::readConfig;
using qarn::cmdline::writeConfig;
using qarn::mavo::ParameterSet;

namespace {

using IntRows = std::vector<std::vector<int>>;
using DoubleRows = std::vector<std::vector<double>>;
using Strings = std::vector<std::string>;

// A parser with a few options of different kinds, as the program builds it.
struct Parser {
  TCLAPS::CmdLine cmd{"test", ' ', "1.0", true};
  std::shared_ptr<TCLAPS::ValueArg<std::string>> ff =
      std::make_shared<TCLAPS::ValueArg<std::string>>("", "ff", "finder", false, std::string("3d"), "string");
  std::shared_ptr<TCLAPS::SwitchArg> write = std::make_shared<TCLAPS::SwitchArg>("", "write", "write");
  std::shared_ptr<TCLAPS::ValueArg<double>> tol =
      std::make_shared<TCLAPS::ValueArg<double>>("", "A.tol", "tolerance", false, 0.5, "double");
  std::shared_ptr<TCLAPS::ValueArg<int>> count =
      std::make_shared<TCLAPS::ValueArg<int>>("", "count", "count", false, 3, "int");
  std::shared_ptr<TCLAPS::ValueArg<std::string>> dir =
      std::make_shared<TCLAPS::ValueArg<std::string>>("", "analysisDirectory", "dir", false, std::string("cli"),
                                                      "string");
  std::shared_ptr<TCLAPS::ValueArg<std::vector<int>>> list =
      std::make_shared<TCLAPS::ValueArg<std::vector<int>>>("", "list", "list", false, std::vector<int>{}, "list");

  Parser() {
    cmd.add(ff);
    cmd.add(write);
    cmd.add(tol);
    cmd.add(count);
    cmd.add(dir);
    cmd.add(list);
  }

  void parse(std::vector<std::string> words) {
    words.insert(words.begin(), "prog");
    cmd.parse(words);
  }

  void read(std::string const& text, bool overwrite = true) {
    std::istringstream in(text);
    readConfig(cmd, in, overwrite, '=');
  }
};

std::string written(TCLAPS::CmdLine& cmd) {
  auto out = std::make_shared<std::ostringstream>();
  EXPECT_TRUE(writeConfig(cmd, out));
  return out->str();
}

// Runs `f` and returns what it wrote to standard output and standard error (log records).
template <class F>
std::string capturedOutput(F f) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  f();
  std::string out = testing::internal::GetCapturedStdout();
  return out + testing::internal::GetCapturedStderr();
}

}  // namespace

TEST(ConfigPrinter, ValueOptionsAlwaysGetTheirEquals) {
  auto out = std::make_shared<std::ostringstream>();
  TCLAPS::ConfigOstreamArgPrinter printer(out);
  printer.print("write", "");
  printer.print("ff", "4d");
  printer.printValue("name", "");
  printer.printValue("tol", "0.1");
  EXPECT_EQ(out->str(), "write\nff=4d\nname=\ntol=0.1\n");
}

TEST(ConfigWrite, NewestOptionFirstSwitchesOnlyWhenOn) {
  Parser p;
  p.parse({"--write", "--A.tol", "0.123456789", "--list", "(1,2,3)", "--ff", "4d"});
  EXPECT_EQ(written(p.cmd),
            "list=(1,2,3)\nanalysisDirectory=cli\ncount=3\nA.tol=0.123456789\nwrite\nff=4d\n");
}

TEST(ConfigWrite, UnusableStreamIsReported) {
  Parser p;
  auto out = std::make_shared<std::ostringstream>();
  out->setstate(std::ios::badbit);
  bool result = true;
  std::string printed = capturedOutput([&] { result = writeConfig(p.cmd, out); });
  EXPECT_FALSE(result);
  EXPECT_EQ(printed, "Could not open output stream for config file.\n");
  EXPECT_FALSE(writeConfig(p.cmd, nullptr));
}

// Every value survives writing and reading, including the forms that used to be lost.
TEST(ConfigRoundTrip, WrittenTreeReadsBackToTheSameTree) {
  auto node = std::make_unique<ParameterSet>("Node");
  node->addParameter("f", "float", boost::any(0.1f), false);
  node->addParameter("d", "double", boost::any(0.1), false);
  node->addParameter("tiny", "double", boost::any(1e-300), false);
  node->addParameter("third", "double", boost::any(1.0 / 3.0), false);
  node->addParameter("big", "double", boost::any(123456789.125), false);
  node->addParameter("neg", "int", boost::any(-2147483647 - 1), false);
  node->addParameter("flag", "bool", boost::any(true), false);
  node->addParameter("empty", "text", boost::any(std::string()), false);
  node->addParameter("blanks", "text", boost::any(std::string(" a b ")), false);
  node->addParameter("oneEmpty", "strings", boost::any(Strings{""}), false);
  node->addParameter("strings", "strings", boost::any(Strings{"a", "", "c d"}), false);
  node->addParameter("noRows", "rows", boost::any(DoubleRows{}), false);
  node->addParameter("oneEmptyRow", "rows", boost::any(IntRows{{}}), false);
  node->addParameter("rows", "rows", boost::any(IntRows{{1, 2, 3}, {4, 5}, {}, {6}}), false);
  node->addParameter("doubles", "list", boost::any(std::vector<double>{0.1, -1e-5, 1e17}), false);
  ParameterSet tree("");
  tree.addChildParameterSet(std::move(node));
  tree.addParameter("top", "text", boost::any(std::string("x")), false);

  std::string file;
  {
    TCLAPS::CmdLine cmd("w", ' ', "1", true);
    configtest::TreeOptions options(tree, cmd);
    file = written(cmd);
  }
  // Read into options whose defaults differ from the written values, then into a fresh tree.
  ParameterSet other(tree);
  other.setParameterValue("Node.d", boost::any(7.0));
  other.setParameterValue("Node.oneEmpty", boost::any(Strings{"z"}));
  other.setParameterValue("Node.noRows", boost::any(DoubleRows{{1}}));
  other.setParameterValue("Node.empty", boost::any(std::string("not empty")));
  TCLAPS::CmdLine cmd("r", ' ', "1", true);
  configtest::TreeOptions options(other, cmd);
  std::istringstream in(file);
  readConfig(cmd, in, true, '=');
  options.fill(other);

  // Filling marks every visible parameter set, so compare with the original tree filled the same way.
  ParameterSet expected(tree);
  TCLAPS::CmdLine cmd2("e", ' ', "1", true);
  configtest::TreeOptions same(expected, cmd2);
  same.fill(expected);
  EXPECT_EQ(other.toString(), expected.toString()) << file;
  EXPECT_EQ(other.getParameterValue<double>("Node.d"), 0.1);
  EXPECT_EQ(other.getParameterValue<float>("Node.f"), 0.1f);
  EXPECT_EQ(other.getParameterValue<double>("Node.third"), 1.0 / 3.0);
  EXPECT_EQ(other.getParameterValue<Strings>("Node.oneEmpty"), Strings{""});
  EXPECT_EQ(other.getParameterValue<DoubleRows>("Node.noRows"), DoubleRows{});
  EXPECT_EQ(other.getParameterValue<IntRows>("Node.oneEmptyRow"), IntRows{{}});
  EXPECT_EQ(other.getParameterValue<std::string>("Node.empty"), "");
}

TEST(ConfigRead, OlderSixDigitFilesStillRead) {
  Parser p;
  p.read("A.tol=0.123457\ncount=12\n");
  EXPECT_EQ(p.tol->getValue(), 0.123457);
  p.read("A.tol=1.23457e-05\n");
  EXPECT_EQ(p.tol->getValue(), 1.23457e-05);
}

TEST(ConfigRead, CommentsAndEmptyLinesChangeNothingAndLeaveIgnoreRestOff) {
  Parser p;
  std::string printed = capturedOutput([&] { p.read("# A.tol=9\n\n#\n\n"); });
  EXPECT_EQ(printed, "");
  EXPECT_EQ(p.tol->getValue(), 0.5);
  EXPECT_FALSE(p.tol->isSet());
  EXPECT_FALSE(TCLAPS::Arg::ignoreRestRef());
  // Values after an empty line are still read.
  p.read("count=4\n\nA.tol=0.25");
  EXPECT_EQ(p.count->getValue(), 4);
  EXPECT_EQ(p.tol->getValue(), 0.25);
  EXPECT_FALSE(TCLAPS::Arg::ignoreRestRef());
}

TEST(ConfigRead, IgnoreRestLineDoesNotOutliveTheRead) {
  Parser p;
  p.read("ignore_rest\ncount=5\n");
  EXPECT_EQ(p.count->getValue(), 5);
  EXPECT_FALSE(TCLAPS::Arg::ignoreRestRef());
}

TEST(ConfigRead, UnmatchedLinesAreReportedAndIgnored) {
  Parser p;
  p.parse({"--analysisDirectory", "/from/cli"});
  std::vector<std::string> unmatched = {"analysisDirectory = /data/run.d", " count=4", "--count=4", "nosuch=1",
                                        "A.tol =1"};
  std::string text;
  for (auto const& line : unmatched) text += line + "\n";
  std::string printed = capturedOutput([&] { p.read(text); });
  for (auto const& line : unmatched) {
    std::string record = "'--" + line + "' in config file does not match any command line parameter key and is ignored.";
    EXPECT_NE(printed.find(record), std::string::npos) << line << "\n" << printed;
  }
  EXPECT_NE(printed.find("qarn.cmdline.readconfig"), std::string::npos) << printed;
  EXPECT_EQ(p.dir->getValue(), "/from/cli");
  EXPECT_EQ(p.count->getValue(), 3);
}

TEST(ConfigRead, FileValueReplacesCommandLineValueOnlyWithOverwrite) {
  struct Case {
    bool overwrite;
    std::string expectedDir;
    int expectedCount;
  };
  for (auto const& c : {Case{true, "/file", 8}, Case{false, "/cli", 8}}) {
    Parser p;
    p.parse({"--analysisDirectory", "/cli"});
    std::string printed = capturedOutput([&] { p.read("analysisDirectory=/file\ncount=8\n", c.overwrite); });
    EXPECT_EQ(p.dir->getValue(), c.expectedDir);
    EXPECT_EQ(p.count->getValue(), c.expectedCount);
    EXPECT_EQ(printed, "");  // no overwrite notice, no warning for lines of set options
  }
}

TEST(ConfigRead, LaterLineOfTheSameKeyWins) {
  Parser p;
  std::string printed = capturedOutput([&] { p.read("count=1\nlist=(1)\ncount=2\nlist=(2,3)\n"); });
  EXPECT_EQ(p.count->getValue(), 2);
  EXPECT_EQ(p.list->getValue(), (std::vector<int>{2, 3}));
  EXPECT_EQ(printed.find("Argument already set"), std::string::npos);
}

TEST(ConfigRead, CarriageReturnLineEndsAreAccepted) {
  Parser p;
  p.read("count=7\r\nanalysisDirectory=/d\r\nlist=(4,5)\r\n# note\r\n\r\n");
  EXPECT_EQ(p.count->getValue(), 7);
  EXPECT_EQ(p.dir->getValue(), "/d");
  EXPECT_EQ(p.list->getValue(), (std::vector<int>{4, 5}));
  EXPECT_FALSE(TCLAPS::Arg::ignoreRestRef());
}

TEST(ConfigRead, UnreadableValuesThrowAndStopTheRead) {
  struct Case {
    std::string line;
    std::string message;  // part of what()
  };
  std::vector<Case> cases = {
      {"count=", "Couldn't find delimiter for this argument!"},
      {"count", "Couldn't find delimiter for this argument!"},
      {"count=4 ", "More than one valid value parsed from string '4 '"},
      {"count=abc", "Couldn't read argument value from string 'abc'"},
      {"list=1,2", "Error while parsing vector input."},
      {"list=(1,x)", "Could not parse \"x\" as a i"},
  };
  for (auto const& c : cases) {
    Parser p;
    try {
      p.read(c.line + "\nA.tol=0.75\n");
      ADD_FAILURE() << "accepted " << c.line;
    } catch (std::exception const& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.line << ": " << e.what();
    }
    // Options come newest first, so "A.tol" would be read after "list" and "count" only if
    // the read went on; it must not.
    EXPECT_EQ(p.tol->getValue(), 0.5) << c.line;
    EXPECT_FALSE(TCLAPS::Arg::ignoreRestRef());
  }
}

TEST(ConfigRead, HelpLineShowsUsageAndReadingGoesOn) {
  Parser p;
  std::string printed = capturedOutput([&] { p.read("help\ncount=6\n"); });
  EXPECT_NE(printed.find("--A.tol"), std::string::npos) << printed;  // the usage lists the options
  EXPECT_EQ(p.count->getValue(), 6);
}
