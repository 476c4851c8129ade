#pragma once

#include "qdx2sql/resource_header.hpp"

#include <cstdint>
#include <vector>

namespace QARN::io::QDX {

/// A calibration (type 0x0006): the bytes of a legacy calibration blob behind a 12-byte fixed
/// part. Found in the analysis header's pool (reference calibrations) and in spectrum condition
/// pools.
class CalibrationBlock {
 public:
  static constexpr std::uint16_t kResourceType = ResourceType::kCalibration;
  static constexpr std::uint32_t kFixedBytes = 12;

  ResourceHeader header = ResourceHeader::preset(kResourceType);
  std::uint16_t reserved = 16;
  /// The calibration blob (empty for a block of 12 bytes).
  std::vector<std::uint8_t> data;

  /// Reads the block at the reader's stream position and leaves the stream at its end.
  void Read(qarn::io::QDXBlockedReader& reader);
};

}  // namespace QARN::io::QDX
