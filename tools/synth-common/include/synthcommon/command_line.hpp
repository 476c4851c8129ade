#pragma once

#include <synthcommon/option_parser.hpp>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace synthcommon {

/// What a generator's command line asked for: its options, where to write and whether only the
/// help text was asked for.
template <typename Options>
struct CommandLine {
  Options options;
  std::filesystem::path output;  ///< the ".d" directory to write (may be empty with --seeds)
  std::filesystem::path seeds;   ///< folder for fuzz seed corpora (empty: none)
  bool help = false;
};

/// The fields of a generator's options that every generator has.
struct GeneralOptions {
  std::uint64_t& seed;
  unsigned& threads;
  bool& overwrite;
};

/// Adds the options every generator knows to `table`: --seed N, --threads N, --overwrite and
/// --seeds FOLDER (--help is the parser's own). A preset of the table may replace the options
/// the fields belong to; the fields stay the ones written.
void addGeneralOptions(OptionTable& table, GeneralOptions general, std::filesystem::path& seeds);

/// Parses the arguments after a generator's program name: `ownOptions` returns the generator's
/// own presets, switches and valued options, writing into the options it is given; the general
/// options are added to them. Unless --help was given, `validate` checks the options. Throws
/// std::invalid_argument naming the option (see parseArguments and the generator's validate).
template <typename Options>
CommandLine<Options> parseCommandLine(const std::vector<std::string>& arguments, OptionTable (*ownOptions)(Options&),
                                      void (*validate)(const Options&)) {
  CommandLine<Options> cl;
  Options& o = cl.options;
  OptionTable table = ownOptions(o);
  addGeneralOptions(table, {o.seed, o.threads, o.overwrite}, cl.seeds);
  cl.help = parseArguments(arguments, table, cl.output, cl.seeds);
  if (!cl.help) {
    validate(o);
  }
  return cl;
}

}  // namespace synthcommon
