#include <synthcommon/command_line.hpp>
#include <synthcommon/option_values.hpp>

#include <qarn/test_support/refusal.hpp>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

/// A generator's options in miniature: the general fields, one option of its own, a preset that
/// replaces them all and a check that fails on a bad combination.
struct ToyOptions {
  std::uint64_t seed = 1;
  unsigned threads = 0;
  bool overwrite = false;
  std::uint32_t size = 10;

  static ToyOptions big() {
    ToyOptions o;
    o.size = 1000;
    o.threads = 8;
    return o;
  }
};

synthcommon::OptionTable toyOptions(ToyOptions& o) {
  return {{{"big", [&] { o = ToyOptions::big(); }}},
          {},
          {{"size", [&](auto& k, auto& v) { o.size = synthcommon::parseCount(k, v); }}}};
}

void validateToy(const ToyOptions& o) {
  if (o.size == 0) {
    synthcommon::badOption("size", "must be positive");
  }
}

synthcommon::CommandLine<ToyOptions> parse(const std::vector<std::string>& arguments) {
  return synthcommon::parseCommandLine<ToyOptions>(arguments, toyOptions, validateToy);
}

TEST(SynthCommonCommandLine, GeneralOptionsReachTheirFieldsBesideTheGeneratorsOwn) {
  const auto cl = parse({"--seed", "18446744073709551615", "--threads=3", "--overwrite", "--size", "7", "--seeds",
                         "corpus", "out.d"});
  EXPECT_EQ(cl.options.seed, 18446744073709551615u);
  EXPECT_EQ(cl.options.threads, 3u);
  EXPECT_TRUE(cl.options.overwrite);
  EXPECT_EQ(cl.options.size, 7u);
  EXPECT_EQ(cl.seeds, "corpus");
  EXPECT_EQ(cl.output, "out.d");
  EXPECT_FALSE(cl.help);

  // A preset replaces every option; the general options after it still land in the result.
  const auto big = parse({"--big", "--seed", "5", "--threads", "2", "--overwrite", "big.d"});
  EXPECT_EQ(big.options.size, 1000u);
  EXPECT_EQ(big.options.seed, 5u);
  EXPECT_EQ(big.options.threads, 2u);
  EXPECT_TRUE(big.options.overwrite);

  const auto defaults = parse({"plain.d"});
  EXPECT_EQ(defaults.options.seed, 1u);
  EXPECT_EQ(defaults.options.threads, 0u);
  EXPECT_FALSE(defaults.options.overwrite);
  EXPECT_TRUE(defaults.seeds.empty());

  // Seeds alone need no output directory; help needs neither and skips the check.
  EXPECT_TRUE(parse({"--seeds", "corpus"}).output.empty());
  EXPECT_TRUE(parse({"--size", "0", "--help"}).help);
}

TEST(SynthCommonCommandLine, BadGeneralOptionsAndBadCombinationsNameTheProblem) {
  const struct {
    std::vector<std::string> arguments;
    std::string message;
  } cases[] = {
      {{"--frobnicate", "x.d"}, "unknown option --frobnicate"},
      {{"--seed", "x.d"}, "option --seed: \"x.d\" is not a whole number"},
      {{"--seed", "-1", "x.d"}, "option --seed"},
      {{"--seed", "18446744073709551616", "x.d"}, "option --seed"},
      {{"--threads", "4294967296", "x.d"}, "option --threads"},
      {{"--threads", "two", "x.d"}, "option --threads"},
      {{"--seeds"}, "option --seeds: needs a value"},
      {{"--overwrite=yes", "x.d"}, "option --overwrite: takes no value"},
      {{"--seed", "5", "--big", "x.d"}, "option --big: must come first"},
      {{"--size", "0", "x.d"}, "option --size: must be positive"},
      {{"a.d", "b.d"}, "more than one output directory: a.d and b.d"},
      {{"--seed", "3"}, "no output directory given"},
  };
  for (const auto& c : cases) {
    qarn::test_support::expectRefused(parse, c.arguments, c.message);
  }
}

}  // namespace
