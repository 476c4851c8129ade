#pragma once

#include "plan.hpp"

#include <qdxsynth/blocks.hpp>

#include <cstdint>
#include <vector>

namespace qdxsynth::detail {

/// The blocks at the head of the main file: ANALYSIS_HEADER (with the description, the reference
/// calibrations and the variable description table in its pool), INSTRUMENT_INFO (unless switched
/// off) and COMPRESSION_INFO (unless a damage switch drops it), in this order.
struct Head {
  Bytes bytes;
  std::int64_t instrumentInfoOffset = -1;  ///< -1 without the block
};
Head mainFileHead(const Plan& plan);

/// The reference calibration blobs: one per polarity of the MS1 spectra (none for a
/// Fourier-transform calibration, whose blobs carry no measurement mode).
std::vector<Bytes> referenceCalibrationBlobs(const Plan& plan);

AnalysisDescription analysisDescription(const Options& o);

/// Texts of INSTRUMENT_INFO; the serial number readers build from them is "8255.10".
inline constexpr const char* kSerialFirst = "8255";
inline constexpr const char* kSerialSecond = "qdx-synth";
inline constexpr const char* kSerialThird = "10";

}  // namespace qdxsynth::detail
