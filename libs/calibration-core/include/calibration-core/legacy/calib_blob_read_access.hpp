#pragma once

#include <cstdint>

namespace qarn::vxqlegacy::CALIBRATION {

/// Read cursor over the bytes [begin, end) of a legacy calibration blob. It holds positions only:
/// the bytes must outlive the cursor. Offsets count from begin; a seek is not checked, but Read
/// copies only a range that lies wholly inside [begin, end), so an offset taken from a damaged blob
/// (negative, past the end, or huge) never reads outside it.
class CalibBlobReadAccess {
public:
  using Position = unsigned char const*;

  /// The cursor over [begin, end), starting at `current`. Unless begin <= current <= end, throws
  /// std::invalid_argument.
  CalibBlobReadAccess(Position begin, Position current, Position end);

  /// Bytes from begin to the current position; negative after a seek before begin.
  std::int64_t GetOffsetBeg() const { return offset_; }
  /// Moves the current position to begin + offset, taking the low 32 bits of `offset` as a signed
  /// value. Any position is accepted; reads from one outside [begin, end] fail.
  void SeekFromBeg(std::int64_t offset);
  /// Copies `length` bytes from the current position into `destination` and advances by `length`,
  /// when the current position lies in [begin, end] and `length` bytes remain before end; else
  /// returns false and changes nothing (the destination included). A negative length fails; a
  /// length of 0 succeeds inside [begin, end] without touching `destination`.
  bool Read(void* destination, std::int64_t length);
  /// The current position, or nullptr when it lies outside [begin, end].
  Position Current() const;

private:
  Position begin_;
  std::int64_t size_;
  std::int64_t offset_;
};

/// Read through the cursor; fewer bytes left than `bytes` throw std::runtime_error "ReadAndThrow:
/// fileAccess.Read(pBuffer, Bytes) is false: CVXQBaseException::READ_NUMBER_OF_BYTES" with a stack
/// trace and change nothing.
void ReadAndThrow(CalibBlobReadAccess& access, void* buffer, std::int64_t bytes);

}  // namespace qarn::vxqlegacy::CALIBRATION
