#pragma once

#include "qdx2sql/qdx_constants.hpp"
#include "qdx2sql/qdxlib/condition_pools.hpp"
#include "qdx2sql/resource_header.hpp"

#include <cstdint>

namespace QARN::io::QDX {

/// A spectrum condition (type 0x2002): the spectrum's condition and segment numbers and a pool of
/// its variable tables, calibration and MS/MS parameters.
class SpectrumConditionBlock {
 public:
  static constexpr std::uint16_t kResourceType = ResourceType::kSpectrumCondition;
  static constexpr std::uint32_t kFixedBytes = 40;

  ResourceHeader header = ResourceHeader::preset(kResourceType);
  std::uint32_t poolOffset = 0;
  std::uint32_t segmentNumber = 0;
  std::uint32_t conditionNumber = 0;
  float highResolution = QARN::io::QDXConstants::s_fSpectrumHighResolution;
  SpectrumPoolChain pool;

  /// Reads the block and its pool at the reader's stream position.
  void Read(qarn::io::QDXBlockedReader& reader);
};

}  // namespace QARN::io::QDX
