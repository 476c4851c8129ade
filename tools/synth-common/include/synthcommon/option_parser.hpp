#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace synthcommon {

/// The options a generator's command line knows, by name without the leading "--".
struct OptionTable {
  /// Presets replace all options, so they must come first.
  std::map<std::string, std::function<void()>> presets;
  /// Switches without a value.
  std::map<std::string, std::function<void()>> flags;
  /// Options with a value, given as "--name value" or "--name=value"; called with the name and the value.
  std::map<std::string, std::function<void(const std::string&, const std::string&)>> valued;
};

/// Runs `table` over `arguments` (those after the program name); the one argument that is not an
/// option is the output directory. Returns true when "--help" was given, after which nothing more
/// is checked. Otherwise an output directory or a seeds folder (`seeds`, as the table set it) is
/// required. Throws std::invalid_argument naming the option for an unknown option, a preset that
/// is not first, a value given to a switch, a missing value, or a second output directory.
bool parseArguments(const std::vector<std::string>& arguments, const OptionTable& table,
                    std::filesystem::path& output, const std::filesystem::path& seeds);

/// The "General:" block of a generator's --help text: seed, threads, the preset lines, overwrite,
/// the seeds line and help. Each line given ends with a newline.
std::string generalUsage(const std::string& presetLines, const std::string& seedsLine);

}  // namespace synthcommon
