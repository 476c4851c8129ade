#pragma once

#include "plan.hpp"

#include <qdxsynth/blocks.hpp>
#include <qdxsynth/variable_tables.hpp>

#include <cstdint>
#include <vector>

namespace qdxsynth::detail {

/// Variable indices of the acquisition's declarations. Documented variables keep fixed ids in
/// readers whatever their index; "Calibration_MarkSegment" sits at index 8, the fixed id of a
/// documented variable, so readers must give it a fresh id.
namespace var {
inline constexpr std::uint16_t kDigitizerSummation = 0;
inline constexpr std::uint16_t kCollisionEnergy = 1;
inline constexpr std::uint16_t kPrecursorCharge = 2;
inline constexpr std::uint16_t kIsolationMass = 3;
inline constexpr std::uint16_t kIsolationWidth = 4;
inline constexpr std::uint16_t kFragmentationMode = 5;
inline constexpr std::uint16_t kTemperature1 = 6;
inline constexpr std::uint16_t kTemperature2 = 7;
inline constexpr std::uint16_t kCalibrationMarkSegment = 8;
inline constexpr std::uint16_t kSwitchTemperatureCompensation = 9;
inline constexpr std::uint16_t kUseOnlyOneTemperature = 10;
inline constexpr std::uint16_t kTemperatureGradient1 = 11;
inline constexpr std::uint16_t kTemperatureGradient2 = 12;
inline constexpr std::uint16_t kReferenceTemperature1 = 13;
inline constexpr std::uint16_t kReferenceTemperature2 = 14;
inline constexpr std::uint16_t kSourceType = 15;
inline constexpr std::uint16_t kLensVoltages = 16;
inline constexpr std::uint16_t kDetectorGainSteps = 17;
inline constexpr std::uint16_t kMethodStepNames = 18;
inline constexpr std::uint16_t kSpectrumComment = 19;
inline constexpr std::uint16_t kPeakCounts = 20;
inline constexpr std::uint16_t kMassWindow = 21;
inline constexpr std::uint16_t kScanLabels = 22;
inline constexpr std::uint16_t kFunnelRf = 23;
inline constexpr std::uint16_t kLegacyFlags = 24;  ///< declared with the unsupported type code 7
inline constexpr std::uint16_t kFtmsDetectionMethod = 25;
inline constexpr std::uint16_t kFtmsLowMass = 26;
inline constexpr std::uint16_t kFtmsDataSize = 27;
inline constexpr std::uint16_t kFtmsAmpStatus = 28;
inline constexpr std::uint16_t kFtmsQpdEnabled = 29;
}  // namespace var

/// The variable description table of an acquisition of these options.
std::vector<VariableDeclaration> variableDeclarations(const Options& o);

/// The acquisition keys of the spectra of a segment, in order of first appearance.
std::vector<TableKey> segmentKeys(const Plan& plan, std::uint32_t segment);

/// The pool of a segment condition: a normal value table (settings for all keys), then for every
/// key of the segment an extended value, string, integer-array, double-array and text-array table.
std::vector<Bytes> segmentPool(const Plan& plan, std::uint32_t segment);

/// The pool of a spectrum condition: value and string tables, the spectrum's calibration block,
/// the MS/MS parameter block of an MS/MS spectrum and the three typed tables.
std::vector<Bytes> spectrumPool(const Plan& plan, const SpectrumPlan& spectrum);

}  // namespace qdxsynth::detail
