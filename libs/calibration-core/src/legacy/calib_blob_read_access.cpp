/*
 * Keeps a bounds-checked read position over memory it does not own, so that memory must outlive
 * the object. SeekFromBeg stores an offset unchecked; Read and Current test it at each use, and
 * ReadAndThrow turns a refused read into an exception.
 */
#include <calibration-core/legacy/calib_blob_read_access.hpp>

#include <qarn/diag/throw.hpp>

#include <cstring>
#include <functional>
#include <stdexcept>

namespace qarn::vxqlegacy::CALIBRATION {

CalibBlobReadAccess::CalibBlobReadAccess(Position begin, Position current, Position end) : begin_(begin), size_(0), offset_(0) {
  // std::less_equal orders pointers into different arrays too, where the built-in <= gives an
  // unspecified result.
  std::less_equal<Position> const notAfter;
  if (!notAfter(begin, current) || !notAfter(current, end)) {
    QARN_THROW(std::invalid_argument("CalibBlobReadAccess: the current position must lie between the blob's begin and end"));
  }
  size_ = end - begin;
  offset_ = current - begin;
}

void CalibBlobReadAccess::SeekFromBeg(std::int64_t offset) {
  // Keeps the low 32 bits as a signed number: 2^32 + 5 becomes 5, and 2^31 becomes -2^31, which
  // Read refuses.
  offset_ = static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(offset) & 0xFFFFFFFFu));
}

bool CalibBlobReadAccess::Read(void* destination, std::int64_t length) {
  // Every comparison stays inside [0, size_], so nothing can overflow.
  if (length < 0 || offset_ < 0 || offset_ > size_) return false;
  // A refused read leaves the offset where it was.
  if (length > size_ - offset_) return false;
  if (length > 0) std::memcpy(destination, begin_ + offset_, static_cast<std::size_t>(length));
  offset_ += length;
  return true;
}

CalibBlobReadAccess::Position CalibBlobReadAccess::Current() const {
  if (offset_ < 0 || offset_ > size_) return nullptr;
  return begin_ + offset_;
}

void ReadAndThrow(CalibBlobReadAccess& access, void* buffer, std::int64_t bytes) {
  if (!access.Read(buffer, bytes)) {
    QARN_THROW(std::runtime_error("ReadAndThrow: fileAccess.Read(pBuffer, Bytes) is false: CVXQBaseException::READ_NUMBER_OF_BYTES"));
  }
}

}  // namespace qarn::vxqlegacy::CALIBRATION
