#include <synthcommon/generator_program.hpp>
#include <synthcommon/option_values.hpp>

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct ToyOptions {
  std::uint64_t seed = 1;
  unsigned threads = 0;
  bool overwrite = false;
};

/// What the toy generator was asked to write, in call order.
std::vector<std::string> calls;

synthcommon::CommandLine<ToyOptions> parseToy(const std::vector<std::string>& arguments) {
  return synthcommon::parseCommandLine<ToyOptions>(
      arguments, [](ToyOptions&) { return synthcommon::OptionTable{}; }, [](const ToyOptions&) {});
}

std::string toyUsage() { return "usage: toy\n"; }

std::uint64_t toySeeds(const ToyOptions& o, const std::filesystem::path& folder) {
  calls.push_back("seeds " + folder.string() + " " + std::to_string(o.seed));
  return 3;
}

std::string toyGenerate(const ToyOptions& o, const std::filesystem::path& d) {
  calls.push_back("generate " + d.string() + " " + std::to_string(o.seed));
  if (d == "fail.d") {
    throw std::runtime_error("fail.d holds other files");
  }
  return "toy: wrote " + d.string() + "\n";
}

TEST(SynthCommonGeneratorProgram, WritesSeedsThenTheAcquisitionAndReportsFailuresWithExitOne) {
  const synthcommon::GeneratorProgram<ToyOptions> toy{"toy", toyUsage, parseToy, toySeeds, toyGenerate};
  const struct {
    std::vector<std::string> arguments;
    int exitCode;
    std::vector<std::string> calls;
    std::string out;
    std::string err;
  } cases[] = {
      {{"--seed", "4", "run.d"}, 0, {"generate run.d 4"}, "toy: wrote run.d\n", ""},
      {{"--seeds", "corpus", "run.d"},
       0,
       {"seeds corpus 1", "generate run.d 1"},
       "toy: wrote 3 seed files to corpus\ntoy: wrote run.d\n",
       ""},
      {{"--seeds", "corpus"}, 0, {"seeds corpus 1"}, "toy: wrote 3 seed files to corpus\n", ""},
      {{"--help", "run.d"}, 0, {}, "usage: toy\n", ""},
      {{"--seed", "x", "run.d"}, 1, {}, "", "toy: option --seed: \"x\" is not a whole number in range\n"},
      {{"fail.d"}, 1, {"generate fail.d 1"}, "", "toy: fail.d holds other files\n"},
  };
  for (const auto& c : cases) {
    calls.clear();
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(synthcommon::runGenerator(toy, c.arguments, out, err), c.exitCode)
        << ::testing::PrintToString(c.arguments);
    EXPECT_EQ(calls, c.calls) << ::testing::PrintToString(c.arguments);
    EXPECT_EQ(out.str(), c.out) << ::testing::PrintToString(c.arguments);
    EXPECT_EQ(err.str(), c.err) << ::testing::PrintToString(c.arguments);
  }
}

}  // namespace
