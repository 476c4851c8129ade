#include <zvx-cmdline2/log_directory.hpp>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace qarn::zvx {

namespace {

constexpr char const* directoryKey = "analysisDirectory";
constexpr std::uintmax_t maxConfigurationBytes = 16u << 20;

/// The value after the last `option` word, if any.
std::optional<std::string> lastValueOf(int argc, char const* const* argv, char const* option) {
  std::optional<std::string> value;
  for (int k = 1; k + 1 < argc; ++k) {
    if (argv[k] != nullptr && argv[k + 1] != nullptr && std::strcmp(argv[k], option) == 0) value = argv[k + 1];
  }
  return value;
}

/// The value of the last "analysisDirectory=" line of a configuration file (comment lines start
/// with "#"; a carriage return ending a line is dropped), read only when it is a regular file
/// of a bounded size: a FIFO or device is never opened here.
std::optional<std::string> directoryInConfiguration(std::string const& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec) || ec) return std::nullopt;
  std::uintmax_t const size = std::filesystem::file_size(path, ec);
  if (ec || size > maxConfigurationBytes) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  std::optional<std::string> value;
  std::string const prefix = std::string(directoryKey) + "=";
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.compare(0, prefix.size(), prefix) == 0) value = line.substr(prefix.size());
  }
  return value;
}

bool isWritableFolder(std::string const& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_directory(path, ec) && !ec && ::access(path.c_str(), W_OK | X_OK) == 0;
}

/// Whether `folder` holds the main file of an acquisition of a kind the program reads (a frame
/// store, a spectra store or an older-format acquisition): a run on any other folder finds no
/// acquisition there, and its log does not belong in it.
bool holdsAcquisition(std::string const& folder) {
  for (char const* name : {"analysis.tdf", "analysis.tsf", "analysis.qdx"}) {
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::path(folder) / name, ec) && !ec) return true;
  }
  return false;
}

std::string stateFolder() {
  char const* state = std::getenv("XDG_STATE_HOME");
  if (state != nullptr && state[0] == '/') return std::string(state) + "/zvx-cmdline2";
  char const* home = std::getenv("HOME");
  if (home != nullptr && home[0] != '\0') return std::string(home) + "/.local/state/zvx-cmdline2";
  std::error_code ec;
  std::filesystem::path const temp = std::filesystem::temp_directory_path(ec);
  return (ec ? std::filesystem::path("/tmp") : temp).string() + "/zvx-cmdline2";
}

}  // namespace

std::string logDirectoryFor(int argc, char const* const* argv) {
  std::optional<std::string> directory = lastValueOf(argc, argv, "--analysisDirectory");
  if (auto const config = lastValueOf(argc, argv, "--readconfig")) {
    if (auto fromFile = directoryInConfiguration(*config)) directory = std::move(fromFile);
  }
  if (directory && isWritableFolder(*directory) && holdsAcquisition(*directory)) {
    std::error_code ec;
    std::filesystem::path folder = std::filesystem::absolute(*directory, ec).lexically_normal();
    if (ec) return *directory;
    if (!folder.has_filename()) folder = folder.parent_path();  // "run.d/" names "run.d"
    return folder.string();
  }
  return stateFolder();
}

void exportLogDirectory(int argc, char const* const* argv) {
  char const* set = std::getenv(logDirectoryVariable);
  if (set != nullptr && set[0] != '\0') return;
  ::setenv(logDirectoryVariable, logDirectoryFor(argc, argv).c_str(), 1);
}

}  // namespace qarn::zvx
