#pragma once

#include <qdxsynth/options.hpp>

#include <synthcommon/truth.hpp>

#include <cstdint>
#include <filesystem>

namespace qdxsynth {

/// What one generation wrote and how long it took.
struct Statistics {
  std::uint64_t spectra = 0;
  std::uint64_t linePeaks = 0;      ///< lines of all line spectra
  std::uint64_t profileBlocks = 0;
  std::uint64_t mainBytes = 0;      ///< analysis.qdx as written (before damage)
  std::uint64_t indexBytes = 0;
  std::uint64_t extraBytes = 0;
  double seconds = 0.0;             ///< wall time of building, encoding and writing the files
  unsigned threads = 1;

  double spectraPerSecond() const { return seconds > 0.0 ? static_cast<double>(spectra) / seconds : 0.0; }
};

struct GenerationResult {
  std::filesystem::path dDirectory;
  std::filesystem::path truthFile;
  synthcommon::Truth truth;  ///< spectra in the truth's Frames, no mobility values
  Statistics statistics;
};

/// The three files of an acquisition directory.
inline constexpr const char* kMainFileName = "analysis.qdx";
inline constexpr const char* kIndexFileName = "analysis.qdx_idx";
inline constexpr const char* kExtraFileName = "analysis.qdx_xtr";

/// Writes a complete acquisition into `dDirectory` (created; it must not hold files other than
/// the generator's own, which are replaced only with `options.overwrite`) and its truth beside it
/// (`synthcommon::truthPathFor`). Same options and seed give byte-identical files with any number of
/// threads. Throws std::invalid_argument for bad options and std::runtime_error for file errors;
/// after a failure the files it created are removed.
GenerationResult generate(const Options& options, const std::filesystem::path& dDirectory);

}  // namespace qdxsynth
