#pragma once

#include <array>
#include <cstdint>

namespace qarn::io {
class QDXBlockedReader;
}

namespace QARN::io::QDX {

/// The version word every block of the format carries.
inline constexpr std::uint16_t kFormatVersion = 0xBFA0;

/// Resource types of the blocks this system reads or recognises.
namespace ResourceType {
inline constexpr std::uint16_t kVarTabValue = 0x0001;
inline constexpr std::uint16_t kVarTabString = 0x0002;
inline constexpr std::uint16_t kMsMsParameter = 0x0005;
inline constexpr std::uint16_t kCalibration = 0x0006;
inline constexpr std::uint16_t kFirstDataA = 0x0008;
inline constexpr std::uint16_t kFirstDataB = 0x000A;
inline constexpr std::uint16_t kVarTabValueExtended = 0x000D;
inline constexpr std::uint16_t kVarTabStringExtended = 0x000E;
inline constexpr std::uint16_t kTypedVarTabInt = 0x0011;
inline constexpr std::uint16_t kTypedVarTabDouble = 0x0012;
inline constexpr std::uint16_t kTypedVarTabString = 0x0013;
inline constexpr std::uint16_t kTypedVarTabIntExtended = 0x0021;
inline constexpr std::uint16_t kTypedVarTabDoubleExtended = 0x0022;
inline constexpr std::uint16_t kTypedVarTabStringExtended = 0x0023;
inline constexpr std::uint16_t kInstrumentInfo = 0x0024;
inline constexpr std::uint16_t kScanSpectrum = 0x1001;
inline constexpr std::uint16_t kLineSpectrum = 0x1002;
inline constexpr std::uint16_t kSegmentCondition = 0x2001;
inline constexpr std::uint16_t kSpectrumCondition = 0x2002;
inline constexpr std::uint16_t kIgnoredIndexEntry2003 = 0x2003;
inline constexpr std::uint16_t kAnalysisHeader = 0x3001;
inline constexpr std::uint16_t kVarTabDescription = 0x3002;
inline constexpr std::uint16_t kAnalysisDescription = 0x3003;
inline constexpr std::uint16_t kSkipped4001 = 0x4001;
inline constexpr std::uint16_t kCompressionInfo = 0x4003;
inline constexpr std::uint16_t kIgnoredIndexEntry4004 = 0x4004;
inline constexpr std::uint16_t kContainer = 0x5001;
inline constexpr std::uint16_t kEndOfSequence = 0x5003;
inline constexpr std::uint16_t kIndexSkipped7001 = 0x7001;
inline constexpr std::uint16_t kIndexEntriesStart = 0x7002;
inline constexpr std::uint16_t kExtraSkipped7003 = 0x7003;
inline constexpr std::uint16_t kQuickInfoEntriesStart = 0x7004;
}  // namespace ResourceType

/// The 8-byte header at the start of every block: total size (header included), resource type
/// and version word.
struct ResourceHeader {
  static constexpr std::uint32_t kBytes = 8;

  std::uint32_t size = 0;
  std::uint16_t type = 0;
  std::uint16_t version = kFormatVersion;

  /// The header preset for a block of `type` before it is read.
  static ResourceHeader preset(std::uint16_t type) { return ResourceHeader{0, type, kFormatVersion}; }
  /// Decodes the header from its 8 stored bytes.
  static ResourceHeader decode(const std::uint8_t* bytes);
  /// Reads the header at the reader's stream position (one read of 8 bytes).
  static ResourceHeader read(qarn::io::QDXBlockedReader& reader);
};

}  // namespace QARN::io::QDX
