#pragma once

#include <tdfsynth/options.hpp>

#include <synthcommon/output_directory.hpp>
#include <synthcommon/truth.hpp>

#include <cstdint>
#include <filesystem>

namespace tdfsynth {

/// What one generation wrote and how long it took.
struct Statistics {
  std::uint64_t frames = 0;
  std::uint64_t peaks = 0;        ///< peaks of all frames (line peaks of a spectra store)
  std::uint64_t binaryBytes = 0;  ///< size of the binary file as written (before damage)
  double seconds = 0.0;           ///< wall time of the frame building, encoding and writing
  unsigned threads = 1;

  double peaksPerSecond() const { return seconds > 0.0 ? static_cast<double>(peaks) / seconds : 0.0; }
};

struct GenerationResult {
  std::filesystem::path dDirectory;
  std::filesystem::path truthFile;
  synthcommon::Truth truth;
  Statistics statistics;
};

/// Writes a complete acquisition into `dDirectory` (created; it must not hold files other than
/// the generator's own, which are replaced only with `options.overwrite`) and its truth beside
/// it. Same options and seed give byte-identical files with any number of threads.
/// Throws std::invalid_argument for bad options and std::runtime_error for file errors; after a
/// failure the files it created are removed.
GenerationResult generate(const Options& options, const std::filesystem::path& dDirectory);

}  // namespace tdfsynth
