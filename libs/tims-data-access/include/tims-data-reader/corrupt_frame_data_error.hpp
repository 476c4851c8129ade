#pragma once

#include <qarn/io/calibration/corrupt_data_error.hpp>

#include <cstdint>
#include <string>

namespace qarn::io::tims {

/// A frame (or spectrum) whose stored data cannot be read. The message is
/// "CorruptFrameDataError for FrameId=<id>: <text>"; the id is kept in the message only.
class CorruptFrameDataError : public calibration::CorruptDataError {
 public:
  CorruptFrameDataError(std::int64_t frameId, const std::string& text);
};

/// A scan of a frame whose stored data cannot be read. The message is
/// "CorruptScanDataError for FrameId=<id>, Scan=<scan>: <text>".
class CorruptScanDataError : public calibration::CorruptDataError {
 public:
  CorruptScanDataError(std::int64_t frameId, std::uint32_t scan, const std::string& text);
};

}  // namespace qarn::io::tims
