#pragma once

#include "qdx2sql/resource_header.hpp"

#include <array>
#include <cstdint>
#include <string>

namespace QARN::io::QDX {

/// The acquisition's description (type 0x3003) in the analysis header's pool: instrument
/// identification and ten texts whose lengths follow from their offsets.
class AnalysisDescriptionBlock {
 public:
  static constexpr std::uint16_t kResourceType = ResourceType::kAnalysisDescription;
  static constexpr std::uint32_t kFixedBytes = 64;
  static constexpr std::size_t kTextCount = 10;

  ResourceHeader header = ResourceHeader::preset(kResourceType);
  std::array<std::uint32_t, kTextCount> textOffsets{};
  std::uint8_t instrumentSourceType = 0;
  std::uint16_t instrumentFamily = 0;
  /// The stored serial number (a float; used truncated toward zero).
  float serialNumber = 0.0f;
  std::uint8_t instrumentRevision = 0;
  std::array<std::string, kTextCount> texts;

  /// Reads the block at the reader's stream position. Each text must lie inside the block.
  void Read(qarn::io::QDXBlockedReader& reader);

  const std::string& InstrumentName() const { return texts[1]; }
  const std::string& OperatorName() const { return texts[2]; }
  const std::string& AcquisitionSoftware() const { return texts[3]; }
  const std::string& AcquisitionSoftwareVersion() const { return texts[4]; }
  const std::string& AcquisitionMethod() const { return texts[5]; }
  const std::string& SampleName() const { return texts[8]; }
  const std::string& Description() const { return texts[9]; }
};

}  // namespace QARN::io::QDX
