#include <synthcommon/option_parser.hpp>

#include <qarn/test_support/refusal.hpp>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct Parsed {
  std::string preset;
  bool verbose = false;
  std::string size;
  std::filesystem::path output;
  std::filesystem::path seeds;
  bool help = false;
};

Parsed parse(const std::vector<std::string>& arguments) {
  Parsed p;
  const synthcommon::OptionTable table{
      {{"small", [&] { p.preset = "small"; }}},
      {{"verbose", [&] { p.verbose = true; }}},
      {{"size", [&](const std::string&, const std::string& v) { p.size = v; }},
       {"seeds", [&](const std::string&, const std::string& v) { p.seeds = v; }}}};
  p.help = synthcommon::parseArguments(arguments, table, p.output, p.seeds);
  return p;
}

TEST(SynthCommonOptionParser, ReadsPresetsSwitchesValuesAndTheOutput) {
  const Parsed p = parse({"--small", "--verbose", "--size", "3", "run.d"});
  EXPECT_EQ(p.preset, "small");
  EXPECT_TRUE(p.verbose);
  EXPECT_EQ(p.size, "3");
  EXPECT_EQ(p.output, "run.d");
  EXPECT_FALSE(p.help);
  EXPECT_EQ(parse({"--size=4", "out.d"}).size, "4");
  EXPECT_EQ(parse({"--seeds", "corpus"}).seeds, "corpus");  // seeds alone need no output
  EXPECT_TRUE(parse({"--help"}).help);                      // help needs no output
}

TEST(SynthCommonOptionParser, RefusesMalformedCommandLinesNamingTheProblem) {
  const struct {
    std::vector<std::string> arguments;
    std::string message;
  } cases[] = {
      {{"run.d", "--small"}, "option --small: must come first"},
      {{"--verbose=1", "run.d"}, "option --verbose: takes no value"},
      {{"--help=1"}, "option --help: takes no value"},
      {{"run.d", "--size"}, "option --size: needs a value"},
      {{"--nope", "run.d"}, "unknown option --nope"},
      {{"a.d", "b.d"}, "more than one output directory: a.d and b.d"},
      {{"--verbose"}, "no output directory given"},
  };
  for (const auto& c : cases) {
    qarn::test_support::expectRefused(parse, c.arguments, c.message);
  }
}

}  // namespace
