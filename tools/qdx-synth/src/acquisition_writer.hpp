#pragma once

#include "plan.hpp"
#include "spectrum_builder.hpp"

#include <qdxsynth/generator.hpp>

#include <synthcommon/truth.hpp>

#include <filesystem>

namespace qdxsynth::detail {

/// Writes the three files of the planned acquisition into `directory`, plants the damage the
/// options ask for, and completes the truth: spectrum rows (the truth's Frames), observed feature
/// intensities and the damage rows.
void writeAcquisition(const Plan& plan, const std::filesystem::path& directory, unsigned threads,
                      synthcommon::Truth& truth, Statistics& statistics);

/// The line and scan blocks of a built spectrum (each left empty when the spectrum has none).
void encodeSpectrumBlocks(const Plan& plan, const SpectrumPlan& s, const BuiltSpectrum& b, Bytes& line, Bytes& scan,
                          std::vector<std::uint8_t>& raw);

/// The raw bytes of a profile as elements of the acquisition's profile value type.
void profileBytes(const std::vector<double>& profile, ValueType type, std::vector<std::uint8_t>& out);

}  // namespace qdxsynth::detail
