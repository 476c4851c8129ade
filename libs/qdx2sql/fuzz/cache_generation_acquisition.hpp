#pragma once

// The small acquisition behind the cache-generation and facade fuzz targets and their seeds: all
// make it with the same options, so the seeds are its files byte for byte. The targets keep it
// in a private folder for the whole run.

#include <qdxsynth/options.hpp>

#include <qdxsynth/generator.hpp>

#include <boost/filesystem.hpp>

#include <stdlib.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace cache_fuzz {

inline qdxsynth::Options acquisitionOptions() {
  qdxsynth::Options o;
  o.spectra = 12;
  o.bins = 1000;
  o.msmsPerCycle = 1;
  o.threads = 1;
  o.spectraKind = qdxsynth::SpectraKind::Both;
  o.polarity = qdxsynth::Polarity::Mixed;
  o.segments = 2;
  return o;
}

/// The input's first byte (modulo 3) names the file its other bytes replace.
inline constexpr std::array<const char*, 3> kFileNames = {"analysis.qdx", "analysis.qdx_idx", "analysis.qdx_xtr"};

/// Aborts the run with "broken expectation: <what>" unless `condition` holds.
inline void require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "broken expectation: %s\n", what);
    std::abort();
  }
}

/// Writes `size` bytes to `path`, replacing what it held; aborts as `require` does, with `what`,
/// when the write fails.
inline void writeAll(const boost::filesystem::path& path, const char* data, std::size_t size, const char* what) {
  std::ofstream out(path.string(), std::ios::binary | std::ios::trunc);
  out.write(data, static_cast<std::streamsize>(size));
  require(static_cast<bool>(out), what);
}

/// A private folder (in memory where the system has it: every generation commits, and syncs, a
/// database) named after `prefix`, with the acquisition generated into its "run.d"; removed
/// with the object.
struct AcquisitionFolder {
  boost::filesystem::path root;
  boost::filesystem::path directory;

  explicit AcquisitionFolder(const char* prefix) {
    namespace fs = boost::filesystem;
    boost::system::error_code ec;
    const fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string pattern = (base / (std::string(prefix) + "XXXXXX")).string();
    require(::mkdtemp(pattern.data()) != nullptr, "a private folder is made");
    root = pattern;
    directory = root / "run.d";
    qdxsynth::generate(acquisitionOptions(), directory.string());
  }
  ~AcquisitionFolder() {
    boost::system::error_code ec;
    boost::filesystem::remove_all(root, ec);
  }
  AcquisitionFolder(const AcquisitionFolder&) = delete;
  AcquisitionFolder& operator=(const AcquisitionFolder&) = delete;
};

}  // namespace cache_fuzz
