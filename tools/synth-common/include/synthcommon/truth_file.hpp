#pragma once

#include <synthcommon/truth.hpp>

#include <filesystem>

namespace synthcommon {

/// Writes the truth as an SQLite file (tables and columns: tools/synth-common/README.md),
/// replacing an existing file.
void writeTruth(const Truth& truth, const std::filesystem::path& file);

/// Reads a truth file back; throws std::runtime_error when it is missing or not a truth file.
Truth loadTruth(const std::filesystem::path& file);

}  // namespace synthcommon
