#pragma once

#include <cstdint>
#include <vector>

namespace qarn::vxqlegacy::CALIBRATION {

/// Appending writer into a growing byte vector that the caller owns (the writer keeps a reference).
class CalibBlobWriteAccess {
public:
  explicit CalibBlobWriteAccess(std::vector<unsigned char>& blob) : blob_(blob) {}

  /// Appends `length` bytes from `source` at the end of the vector and returns true; a length of 0
  /// leaves it untouched. A negative length, or one the vector cannot hold, appends nothing and
  /// returns false.
  bool Write(void const* source, std::int64_t length);

private:
  std::vector<unsigned char>& blob_;
};

/// Write through the cursor; false throws std::runtime_error "WriteAndThrow: fileAccess.Write(pBuffer,
/// Bytes) is false: CVXQBaseException::WRITE_NUMBER_OF_BYTES" with a stack trace.
void WriteAndThrow(CalibBlobWriteAccess& access, void const* buffer, std::int64_t bytes);
/// One field of a legacy block, little-endian whatever the host's byte order, through WriteAndThrow.
void WriteLittleEndian(CalibBlobWriteAccess& access, double value);
void WriteLittleEndian(CalibBlobWriteAccess& access, std::int32_t value);

}  // namespace qarn::vxqlegacy::CALIBRATION
