#pragma once

#include <qdxsynth/options.hpp>

#include <cstdint>
#include <filesystem>

namespace qdxsynth {

/// Writes seed corpora for fuzz targets into folders of `directory`: "blocks" (single blocks of the
/// three files: header, description, compression and instrument blocks, conditions, line and scan
/// blocks of every layout and codec, index and quick-info containers), "variable-tables" (every
/// table kind with normal and extended header, the description table), "vlc", "vli2" and "zlib"
/// (compressed arrays, with the formats' worked examples and empty arrays) and "calibration-blobs"
/// (every block type the generator writes, plain and reference). The blocks come from a small
/// acquisition of the given options. Returns the number of files written.
std::uint64_t writeSeeds(const Options& options, const std::filesystem::path& directory);

}  // namespace qdxsynth
