#pragma once

#include <qdxsynth/codec.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace qdxsynth {

/// The version word of every block of the format.
inline constexpr std::uint16_t kBlockVersion = 0xBFA0;

/// Resource types the generator writes.
namespace restype {
inline constexpr std::uint16_t kValueTable = 0x0001;
inline constexpr std::uint16_t kStringTable = 0x0002;
inline constexpr std::uint16_t kMsMsParameters = 0x0005;
inline constexpr std::uint16_t kCalibration = 0x0006;
inline constexpr std::uint16_t kDataStart = 0x0008;
inline constexpr std::uint16_t kValueTableExtended = 0x000D;
inline constexpr std::uint16_t kStringTableExtended = 0x000E;
inline constexpr std::uint16_t kTypedIntTable = 0x0011;
inline constexpr std::uint16_t kTypedDoubleTable = 0x0012;
inline constexpr std::uint16_t kTypedStringTable = 0x0013;
inline constexpr std::uint16_t kTypedIntTableExtended = 0x0021;
inline constexpr std::uint16_t kTypedDoubleTableExtended = 0x0022;
inline constexpr std::uint16_t kTypedStringTableExtended = 0x0023;
inline constexpr std::uint16_t kInstrumentInfo = 0x0024;
inline constexpr std::uint16_t kScanSpectrum = 0x1001;
inline constexpr std::uint16_t kLineSpectrum = 0x1002;
inline constexpr std::uint16_t kSegmentCondition = 0x2001;
inline constexpr std::uint16_t kSpectrumCondition = 0x2002;
inline constexpr std::uint16_t kAnalysisHeader = 0x3001;
inline constexpr std::uint16_t kVariableDescriptions = 0x3002;
inline constexpr std::uint16_t kAnalysisDescription = 0x3003;
inline constexpr std::uint16_t kSkipped = 0x4001;
inline constexpr std::uint16_t kCompressionInfo = 0x4003;
inline constexpr std::uint16_t kIgnoredIndexEntry = 0x4004;
inline constexpr std::uint16_t kContainer = 0x5001;
inline constexpr std::uint16_t kEnd = 0x5003;
inline constexpr std::uint16_t kIndexSkipped = 0x7001;
inline constexpr std::uint16_t kIndexStart = 0x7002;
inline constexpr std::uint16_t kExtraSkipped = 0x7003;
inline constexpr std::uint16_t kExtraStart = 0x7004;
}  // namespace restype

using Bytes = std::vector<std::uint8_t>;

/// Appends a block header (size patched by `endBlock`) and returns the block's start.
std::size_t beginBlock(Bytes& out, std::uint16_t type);
/// Patches the size of the block that starts at `start` to the bytes written since.
void endBlock(Bytes& out, std::size_t start);
/// A block of a type and its payload (zero bytes), e.g. markers and blocks walks skip.
Bytes plainBlock(std::uint16_t type, std::size_t payloadBytes = 0);

/// A text stored in a block: its bytes (Windows-1252, not converted) and a closing NUL byte,
/// which readers strip.
std::string storedText(const std::string& text);

/// Acquisition start as the analysis header keeps it: UTC date and time and the offset of local
/// time from UTC in minutes.
struct AcquisitionTime {
  std::uint16_t year = 2014;
  std::uint8_t month = 3;
  std::uint8_t day = 5;
  std::uint8_t hour = 8;
  std::uint8_t minute = 7;
  std::uint8_t second = 6;
  std::uint16_t millisecond = 500;
  std::int16_t timeZoneMinutes = 60;
};

/// ANALYSIS_HEADER with its text and its pool (the sub-blocks, laid out one after another).
Bytes analysisHeaderBlock(const std::string& text, std::uint32_t timeBaseMicroseconds, const AcquisitionTime& time,
                          std::span<const Bytes> pool);

/// The analysis description: ten texts (empty = absent; in order 0 not used, 1 instrument name,
/// 2 operator, 3 acquisition software, 4 its version, 5 method, 6 and 7 not used, 8 sample name,
/// 9 description) and the instrument numbers.
struct AnalysisDescription {
  std::array<std::string, 10> texts;
  std::uint8_t instrumentSourceType = 1;
  std::uint16_t instrumentFamily = 9;
  float serialNumber = 0.0f;
  std::uint8_t instrumentRevision = 1;
};
Bytes analysisDescriptionBlock(const AnalysisDescription& d);

/// A calibration block holding a whole calibration blob.
Bytes calibrationBlock(std::span<const std::uint8_t> blob);

/// COMPRESSION_INFO naming one codec, or none (no entry) for Codec::None.
Bytes compressionInfoBlock(Codec codec);

/// INSTRUMENT_INFO with its three texts and `extensionEntries` extension entries of 24 bytes.
Bytes instrumentInfoBlock(const std::string& first, const std::string& second, const std::string& third,
                          std::uint16_t extensionEntries);

/// SEGMENT_CONDITION number `segment` with its pool of variable tables.
Bytes segmentConditionBlock(std::uint32_t segment, std::span<const Bytes> pool);
/// SPECTRUM_CONDITION of a spectrum with its pool (variable tables, calibration, MS/MS parameters).
Bytes spectrumConditionBlock(std::uint32_t segment, std::uint32_t conditionNumber, std::span<const Bytes> pool);
/// The MS/MS parameter block with its parent masses.
Bytes msmsParameterBlock(std::span<const float> masses);

/// A container wrapping `payload`: the 12-byte prefix (size, type 0x5001, version, contained data
/// size), the payload and 12 closing zero bytes; the contained data size is the container's whole
/// length, so a walk steps over it and presents the payload.
Bytes container(std::span<const std::uint8_t> payload);
/// One index-file entry (entry type, spectrum-condition index, absolute offset in the main file),
/// wrapped in its container.
Bytes indexEntry(std::uint16_t entryType, std::uint32_t entryIndex, std::uint64_t offset);

}  // namespace qdxsynth
