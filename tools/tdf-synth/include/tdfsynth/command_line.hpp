#pragma once

#include <tdfsynth/options.hpp>

#include <synthcommon/command_line.hpp>

#include <string>
#include <vector>

namespace tdfsynth {

/// What the tdf-synth program was asked to do.
using CommandLine = synthcommon::CommandLine<Options>;

/// Parses the arguments after the program name. Throws std::invalid_argument with a message
/// naming the option for an unknown option, a missing or malformed value, or a bad combination.
CommandLine parseCommandLine(const std::vector<std::string>& arguments);

/// The text printed by --help.
std::string usage();

}  // namespace tdfsynth
