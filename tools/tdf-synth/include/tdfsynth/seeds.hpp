#pragma once

#include <tdfsynth/options.hpp>

#include <cstdint>
#include <filesystem>

namespace tdfsynth {

/// Writes single blocks as seed corpora for fuzz targets, in four folders of `directory`:
/// "type1-scan" (one LZF-compressed scan payload per file), "type1-block" (whole scan-wise
/// compressed frame blocks), "type2-block" (whole frame-wise compressed blocks) and
/// "type3-block" (whole spectrum blocks). The blocks come from small acquisitions of the given
/// options (at most 12 frames; compression type, store and MS/MS mode set per folder) plus the
/// format's worked examples and empty blocks. Returns the number of files written.
std::uint64_t writeSeeds(const Options& options, const std::filesystem::path& directory);

}  // namespace tdfsynth
