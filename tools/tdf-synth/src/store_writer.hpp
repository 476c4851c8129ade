#pragma once

#include "plan.hpp"

#include <filesystem>
#include <vector>

namespace tdfsynth::detail {

/// Writes the SQLite side of the store (analysis.tdf or analysis.tsf) for frames already written
/// to the binary file, then applies the missing-table damage.
void writeStoreDatabase(const Plan& plan, const std::vector<synthcommon::FrameTruth>& frames,
                        std::uint64_t maxPeaksPerScan, const std::filesystem::path& file);

/// Writes calibration.sqlite with the planned states.
void writeCalibrationDatabase(const Plan& plan, const std::filesystem::path& file);

/// A list of doubles as the calibration tables store it: 8-byte little-endian values.
std::vector<unsigned char> doubleBlob(const std::vector<double>& values);
/// A list of texts as the calibration tables store it: each followed by one zero byte.
std::vector<unsigned char> textBlob(const std::vector<std::string>& values);

}  // namespace tdfsynth::detail
