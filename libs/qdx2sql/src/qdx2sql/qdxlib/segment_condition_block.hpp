#pragma once

#include "qdx2sql/qdxlib/condition_pools.hpp"
#include "qdx2sql/resource_header.hpp"

#include <cstdint>

namespace QARN::io::QDX {

/// A segment condition (type 0x2001): the segment's number and a pool of the variable tables in
/// force during the segment.
class SegmentConditionBlock {
 public:
  static constexpr std::uint16_t kResourceType = ResourceType::kSegmentCondition;
  static constexpr std::uint32_t kFixedBytes = 20;

  ResourceHeader header = ResourceHeader::preset(kResourceType);
  std::uint32_t poolOffset = 0;
  /// 1, 2, 3, ... in file order.
  std::uint32_t segmentNumber = 0;
  SegmentPoolChain pool;

  /// Reads the block and its pool at the reader's stream position.
  void Read(qarn::io::QDXBlockedReader& reader);
};

}  // namespace QARN::io::QDX
