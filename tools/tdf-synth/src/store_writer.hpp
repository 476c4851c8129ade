#pragma once

#include "plan.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace tdfsynth::detail {

/// Writes the SQLite side of the store (analysis.tdf or analysis.tsf) for frames already written
/// to the binary file, then applies the missing-table damage. `numPeaks` is each frame's NumPeaks
/// (empty: NULL).
void writeStoreDatabase(const Plan& plan, const std::vector<synthcommon::FrameTruth>& frames,
                        const std::vector<std::optional<std::int64_t>>& numPeaks, std::uint64_t maxPeaksPerScan,
                        const std::filesystem::path& file);

/// The NumPeaks that Options::numPeaksColumn gives a frame of `pairs` peaks in its block, of
/// which `nonZero` have a non-zero intensity (empty: NULL).
std::optional<std::int64_t> storedNumPeaks(const Options& options, std::uint32_t frameId, std::uint64_t pairs,
                                           std::uint64_t nonZero);

/// Writes calibration.sqlite with the planned states.
void writeCalibrationDatabase(const Plan& plan, const std::filesystem::path& file);

/// A list of doubles as the calibration tables store it: 8-byte little-endian values.
std::vector<unsigned char> doubleBlob(const std::vector<double>& values);
/// A list of texts as the calibration tables store it: each followed by one zero byte.
std::vector<unsigned char> textBlob(const std::vector<std::string>& values);

}  // namespace tdfsynth::detail
