/*
 * Tests writing option values as key=value lines and reading such lines back into a parser. Most
 * tests build a fresh Parser, optionally set options through parse, feed file text through read
 * and then inspect the option objects. The round trip test instead derives its options from a
 * parameter tree with TreeOptions, writes them, reads the text into a second set of options and
 * compares the trees. Log records and usage text are checked through captured standard output and
 * standard error.
 */
#include <config-file/config_file.hpp>
#include <config-file/config_ostream_arg_printer.hpp>

#include "config_file_fixture.hpp"

#include <cmdline/arg_exception.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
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
  // The blank separates name and value on the command line, while read passes '=' for the file.
  // The final true adds the help and version switches; the help line test needs the former.
  TCLAPS::CmdLine cmd{"test", ' ', "1.0", true};
  std::shared_ptr<TCLAPS::ValueArg<std::string>> ff =
      std::make_shared<TCLAPS::ValueArg<std::string>>("", "ff", "finder", false, std::string("3d"), "string");
  std::shared_ptr<TCLAPS::SwitchArg> write = std::make_shared<TCLAPS::SwitchArg>("", "write", "write");
  // Tests compare with the defaults 0.5 here and 3 below to show that a line left its option
  // alone, so a changed default must be changed there too.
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
    // The order of these calls matters: the write test expects the options in reverse, from list
    // down to ff.
    cmd.add(ff);
    cmd.add(write);
    cmd.add(tol);
    cmd.add(count);
    cmd.add(dir);
    cmd.add(list);
  }

  void parse(std::vector<std::string> words) {
    // The parser takes the first word as the program name, so without this the first option would
    // be swallowed.
    words.insert(words.begin(), "prog");
    cmd.parse(words);
  }

  // With overwrite false, an option already set on the command line keeps its value; unset options
  // still take the one from the text.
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
  // Only one capture per stream may be active, so calls must not be nested, and `f` must return
  // normally because the captures end after it. The result holds all of standard output first,
  // then standard error, whatever the order of writing was.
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
  // print drops the equals sign for an empty value, which suits a switch, but printValue keeps it,
  // so an empty text is written as "name=" and not as a bare name.
  printer.printValue("name", "");
  printer.printValue("tol", "0.1");
  EXPECT_EQ(out->str(), "write\nff=4d\nname=\ntol=0.1\n");
}

TEST(ConfigWrite, NewestOptionFirstSwitchesOnlyWhenOn) {
  Parser p;
  // The tolerance has nine significant digits, more than the six a stream prints by default, so
  // lost precision would show. count and analysisDirectory are not given here and are expected
  // with their defaults.
  p.parse({"--write", "--A.tol", "0.123456789", "--list", "(1,2,3)", "--ff", "4d"});
  EXPECT_EQ(written(p.cmd),
            "list=(1,2,3)\nanalysisDirectory=cli\ncount=3\nA.tol=0.123456789\nwrite\nff=4d\n");
}

TEST(ConfigWrite, UnusableStreamIsReported) {
  Parser p;
  auto out = std::make_shared<std::ostringstream>();
  // The stream is broken before anything is written, so the call must notice its state up front.
  // result starts as true, so the false checked below can only come from writeConfig.
  out->setstate(std::ios::badbit);
  bool result = true;
  std::string printed = capturedOutput([&] { result = writeConfig(p.cmd, out); });
  EXPECT_FALSE(result);
  EXPECT_EQ(printed, "Could not open output stream for config file.\n");
  EXPECT_FALSE(writeConfig(p.cmd, nullptr));
}

// Equality of two held values of one of the option types; NaNs equal when their signs agree.
template <class E>
bool sameElement(E const& a, E const& b) {
  if constexpr (std::is_floating_point_v<E>) {
    // NaN differs even from itself, so == alone would reject a correct round trip.
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b) && std::signbit(a) == std::signbit(b);
    // 0.0 == -0.0 is true, so the sign bit is compared as well; a lost minus sign would otherwise
    // pass.
    return a == b && std::signbit(a) == std::signbit(b);
  } else {
    return a == b;
  }
}

template <class E>
bool sameFamily(boost::any const& a, boost::any const& b, bool& known) {
  // `known` records that the held type was recognised, which lets the caller tell "values differ"
  // from "no branch handles this type", both of which return false.
  if (auto const* x = boost::any_cast<E>(&a)) {
    known = true;
    // The reference form of any_cast throws on a type mismatch, so both values must hold the same
    // type; sameValue checks that first.
    return sameElement(*x, boost::any_cast<E const&>(b));
  }
  if (auto const* x = boost::any_cast<std::vector<E>>(&a)) {
    known = true;
    auto const& y = boost::any_cast<std::vector<E> const&>(b);
    // With both end iterators given, std::equal also compares the lengths, so {""} and {} differ.
    return std::equal(x->begin(), x->end(), y.begin(), y.end(), [](E const& l, E const& r) { return sameElement(l, r); });
  }
  if (auto const* x = boost::any_cast<std::vector<std::vector<E>>>(&a)) {
    known = true;
    auto const& y = boost::any_cast<std::vector<std::vector<E>> const&>(b);
    return std::equal(x->begin(), x->end(), y.begin(), y.end(), [](auto const& l, auto const& r) {
      return std::equal(l.begin(), l.end(), r.begin(), r.end(), [](E const& u, E const& v) { return sameElement(u, v); });
    });
  }
  return false;
}

bool sameValue(boost::any const& a, boost::any const& b) {
  if (a.type() != b.type()) return false;
  bool known = false;
  // When a family recognises the type but finds a difference, the later families are still tried.
  // They cannot match another type, so the result stays false and known stays true.
  bool same = sameFamily<bool>(a, b, known) || sameFamily<int>(a, b, known) || sameFamily<float>(a, b, known) ||
              sameFamily<double>(a, b, known) || sameFamily<std::string>(a, b, known);
  EXPECT_TRUE(known) << "no comparison for " << a.type().name();
  return same;
}

// Every value of every option type survives writing and reading, including the forms that used
// to be lost (six-digit floating point, empty text, empty lists of lists, one empty string).
// NaN and the infinities survive inside lists; a scalar option refuses them (see below).
TEST(ConfigRoundTrip, WrittenTreeReadsBackToTheSameTree) {
  using Floats = std::vector<float>;
  using Doubles = std::vector<double>;
  using Bools = std::vector<bool>;
  using Ints = std::vector<int>;
  using FloatRows = std::vector<std::vector<float>>;
  using BoolRows = std::vector<std::vector<bool>>;
  using StringRows = std::vector<std::vector<std::string>>;
  double const nan = std::numeric_limits<double>::quiet_NaN();
  double const inf = std::numeric_limits<double>::infinity();
  float const fmax = std::numeric_limits<float>::max();

  auto node = std::make_unique<ParameterSet>("Node");
  // These values have text forms that are easily confused or cut short: 1.0 / 3.0 needs more than
  // six digits, {} must stay apart from {""} and {{}}, and strings contain the characters ";" and
  // "(". The names become keys such as "Node.d" once the node is in the tree.
  std::vector<std::pair<std::string, boost::any>> values = {
      {"f", 0.1f},
      {"fMax", fmax},
      {"d", 0.1},
      {"tiny", 1e-300},
      {"denormal", std::numeric_limits<double>::denorm_min()},
      {"third", 1.0 / 3.0},
      {"big", 123456789.125},
      {"negZero", -0.0},
      {"neg", -2147483647 - 1},
      {"flag", true},
      {"off", false},
      {"empty", std::string()},
      {"blanks", std::string(" a b ")},
      {"ints", Ints{-1, 0, 2147483647}},
      {"noInts", Ints{}},
      {"floats", Floats{0.1f, -fmax, 1e-45f}},
      {"doubles", Doubles{0.1, -1e-5, 1e17, nan, inf}},
      {"bools", Bools{true, false, true}},
      {"oneEmpty", Strings{""}},
      {"noStrings", Strings{}},
      {"strings", Strings{"a", "", "c d", "x;y", "("}},
      {"noRows", DoubleRows{}},
      {"oneEmptyRow", IntRows{{}}},
      {"twoEmptyRows", IntRows{{}, {}}},
      {"rows", IntRows{{1, 2, 3}, {4, 5}, {}, {6}}},
      {"doubleRows", DoubleRows{{0.1}, {}, {1.0 / 3.0, -0.0}}},
      {"floatRows", FloatRows{{0.1f, 2.5f}, {}}},
      {"boolRows", BoolRows{{true}, {false, true}}},
      {"noBoolRows", BoolRows{}},
      {"stringRows", StringRows{{"a", ""}, {}, {"b c", "("}}},
      {"oneEmptyStringRow", StringRows{{}}},
  };
  for (auto const& [name, value] : values) node->addParameter(name, name, value, false);
  ParameterSet tree("");
  tree.addChildParameterSet(std::move(node));
  tree.addParameter("top", "text", boost::any(std::string("x")), false);

  std::string file;
  {
    // The writing parser and its options end with this block, so only the text in `file` reaches
    // the reading side.
    TCLAPS::CmdLine cmd("w", ' ', "1", true);
    configtest::TreeOptions options(tree, cmd);
    file = written(cmd);
  }
  // Read into options whose defaults differ from the written values, then into a fresh tree.
  ParameterSet other(tree);
  // If these started out equal to the written values, a line skipped by the reader would go
  // unnoticed.
  other.setParameterValue("Node.d", boost::any(7.0));
  other.setParameterValue("Node.oneEmpty", boost::any(Strings{"z"}));
  other.setParameterValue("Node.noStrings", boost::any(Strings{"z"}));
  other.setParameterValue("Node.noRows", boost::any(DoubleRows{{1}}));
  other.setParameterValue("Node.oneEmptyRow", boost::any(IntRows{{1}, {2}}));
  other.setParameterValue("Node.empty", boost::any(std::string("not empty")));
  TCLAPS::CmdLine cmd("r", ' ', "1", true);
  configtest::TreeOptions options(other, cmd);
  std::istringstream in(file);
  readConfig(cmd, in, true, '=');
  // Reading changed only the options; `other` keeps its old values until this call.
  options.fill(other);

  // Filling marks every visible parameter set, so compare with the original tree filled the same way.
  ParameterSet expected(tree);
  // This parser reads nothing. It is only there to build options from expected, so that fill
  // stores the tree's own values again.
  TCLAPS::CmdLine cmd2("e", ' ', "1", true);
  configtest::TreeOptions same(expected, cmd2);
  same.fill(expected);
  EXPECT_EQ(other.toString(), expected.toString()) << file;
  // Compares the held values themselves, including their types and the signs of zeros, next to the
  // text comparison above.
  for (auto const& key : tree.getKeys())
    EXPECT_TRUE(sameValue(other.getParameterValueAny(key), tree.getParameterValueAny(key))) << key << "\n" << file;
  EXPECT_EQ(other.getParameterValue<double>("Node.d"), 0.1);
  EXPECT_EQ(other.getParameterValue<float>("Node.f"), 0.1f);
  EXPECT_EQ(other.getParameterValue<double>("Node.third"), 1.0 / 3.0);
  EXPECT_EQ(other.getParameterValue<Strings>("Node.oneEmpty"), Strings{""});
  EXPECT_EQ(other.getParameterValue<DoubleRows>("Node.noRows"), DoubleRows{});
  EXPECT_EQ(other.getParameterValue<IntRows>("Node.oneEmptyRow"), IntRows{{}});
  EXPECT_EQ(other.getParameterValue<std::string>("Node.empty"), "");
  // The newlines on both sides pin a whole line, so nothing may follow the equals sign.
  EXPECT_NE(file.find("\nNode.empty=\n"), std::string::npos) << file;
}

TEST(ConfigRead, OlderSixDigitFilesStillRead) {
  Parser p;
  p.read("A.tol=0.123457\ncount=12\n");
  EXPECT_EQ(p.tol->getValue(), 0.123457);
  // The second read uses the same parser, so it must replace the 0.123457 stored by the first.
  p.read("A.tol=1.23457e-05\n");
  EXPECT_EQ(p.tol->getValue(), 1.23457e-05);
}

TEST(ConfigRead, CommentsAndEmptyLinesChangeNothingAndLeaveIgnoreRestOff) {
  Parser p;
  // The comment holds a well-formed assignment; if "#" were not honoured, the tolerance would
  // become 9.
  std::string printed = capturedOutput([&] { p.read("# A.tol=9\n\n#\n\n"); });
  EXPECT_EQ(printed, "");
  EXPECT_EQ(p.tol->getValue(), 0.5);
  EXPECT_FALSE(p.tol->isSet());
  // The flag is reached through the class and not through `p`, so a value left on would carry over
  // into other parsers and tests.
  EXPECT_FALSE(TCLAPS::Arg::ignoreRestRef());
  // Values after an empty line are still read.
  p.read("count=4\n\nA.tol=0.25");
  EXPECT_EQ(p.count->getValue(), 4);
  EXPECT_EQ(p.tol->getValue(), 0.25);
  EXPECT_FALSE(TCLAPS::Arg::ignoreRestRef());
}

TEST(ConfigRead, IgnoreRestLineDoesNotOutliveTheRead) {
  Parser p;
  // The count line after the switch must still be read as an option.
  p.read("ignore_rest\ncount=5\n");
  EXPECT_EQ(p.count->getValue(), 5);
  EXPECT_FALSE(TCLAPS::Arg::ignoreRestRef());
}

TEST(ConfigRead, UnmatchedLinesAreReportedAndIgnored) {
  Parser p;
  p.parse({"--analysisDirectory", "/from/cli"});
  // A line that starts with "=" names no key; its name part alone would be "--", the written
  // form of the ignore-rest switch.
  std::vector<std::string> unmatched = {"analysisDirectory = /data/run.d", " count=4", "--count=4", "nosuch=1",
                                        "A.tol =1", "=", "=count=4", "=/data/run.d"};
  std::string text;
  for (auto const& line : unmatched) text += line + "\n";
  std::string printed = capturedOutput([&] { p.read(text); });
  for (auto const& line : unmatched) {
    // The record quotes the line behind an added "--", blanks included: " count=4" appears as '--
    // count=4' and "--count=4" as '----count=4'.
    std::string record = "'--" + line + "' in config file does not match any command line parameter key and is ignored.";
    EXPECT_NE(printed.find(record), std::string::npos) << line << "\n" << printed;
  }
  EXPECT_NE(printed.find("qarn.cmdline.readconfig"), std::string::npos) << printed;
  EXPECT_EQ(p.dir->getValue(), "/from/cli");
  // 3 is the default, so none of the lines with count and 4 took effect.
  EXPECT_EQ(p.count->getValue(), 3);
}

TEST(ConfigRead, FileValueReplacesCommandLineValueOnlyWithOverwrite) {
  struct Case {
    bool overwrite;
    std::string expectedDir;
    int expectedCount;
  };
  // The directory is set on the command line, so it follows the overwrite flag: "/file" with true,
  // "/cli" with false. count is unset there and becomes 8 in both cases.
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
  // The later list replaces the earlier one; appending would give {1, 2, 3}.
  EXPECT_EQ(p.list->getValue(), (std::vector<int>{2, 3}));
  EXPECT_EQ(printed.find("Argument already set"), std::string::npos);
}

TEST(ConfigRead, CarriageReturnLineEndsAreAccepted) {
  Parser p;
  // A carriage return that was kept would end up in the directory as "/d\r", and would make the
  // last line look non-empty.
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
  // A key without a value gives the same message with and without "=". A blank after the value
  // counts as part of it, hence the quoted '4 '.
  std::vector<Case> cases = {
      {"count=", "Couldn't find delimiter for this argument!"},
      {"count", "Couldn't find delimiter for this argument!"},
      {"count=4 ", "More than one valid value parsed from string '4 '"},
      {"count=abc", "Couldn't read argument value from string 'abc'"},
      {"A.tol=nan", "Couldn't read argument value from string 'nan'"},
      {"A.tol=-inf", "Couldn't read argument value from string '-inf'"},
      {"list=1,2", "Error while parsing vector input."},
      {"list=(1,x)", "Could not parse \"x\" as a i"},
  };
  for (auto const& c : cases) {
    // Each case needs its own parser, so that a value stored by one case cannot hide the result of
    // the next.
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
    // The flag must be off even when an exception ended the read.
    EXPECT_FALSE(TCLAPS::Arg::ignoreRestRef());
  }
}

TEST(ConfigRead, HelpLineShowsUsageAndReadingGoesOn) {
  Parser p;
  std::string printed = capturedOutput([&] { p.read("help\ncount=6\n"); });
  EXPECT_NE(printed.find("--A.tol"), std::string::npos) << printed;  // the usage lists the options
  // The count line follows help, so 6 shows that printing the usage did not end the read.
  EXPECT_EQ(p.count->getValue(), 6);
}
