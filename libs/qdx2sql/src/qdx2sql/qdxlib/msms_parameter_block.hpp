#pragma once

#include "qdx2sql/resource_header.hpp"

#include <cstdint>
#include <vector>

namespace QARN::io::QDX {

/// The MS/MS parameters of a spectrum condition (type 0x0005): a list of f32 masses. Its type is
/// known from the pool index and its version is not checked.
class MSMSParameterBlock {
 public:
  static constexpr std::uint16_t kResourceType = ResourceType::kMsMsParameter;
  static constexpr std::uint32_t kFixedBytes = 16;

  ResourceHeader header = ResourceHeader::preset(kResourceType);
  std::uint32_t massOffset = 0;
  std::uint8_t massCount = 0;
  std::vector<float> masses;

  /// Reads the block at the reader's stream position and leaves the stream at its end; the
  /// masses must lie inside the block.
  void Read(qarn::io::QDXBlockedReader& reader);
};

}  // namespace QARN::io::QDX
