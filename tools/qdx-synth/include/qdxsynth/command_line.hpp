#pragma once

#include <qdxsynth/options.hpp>

#include <filesystem>
#include <string>
#include <vector>

namespace qdxsynth {

/// What the qdx-synth program was asked to do.
struct CommandLine {
  Options options;
  std::filesystem::path output;  ///< the ".d" directory to write (may be empty with --seeds)
  std::filesystem::path seeds;   ///< folder for fuzz seed corpora (empty: none)
  bool help = false;
};

/// Parses the arguments after the program name. Throws std::invalid_argument with a message
/// naming the option for an unknown option, a missing or malformed value, or a bad combination.
CommandLine parseCommandLine(const std::vector<std::string>& arguments);

/// The text printed by --help.
std::string usage();

}  // namespace qdxsynth
