/*
 * Appends bytes to the end of a growing blob. The number overloads take a value's bit pattern,
 * split it into bytes and send them through WriteAndThrow, so a refused append surfaces as an
 * exception.
 */
#include <calibration-core/legacy/calib_blob_write_access.hpp>

#include <qarn/diag/throw.hpp>

#include <bit>
#include <stdexcept>

namespace qarn::vxqlegacy::CALIBRATION {

bool CalibBlobWriteAccess::Write(void const* source, std::int64_t length) {
  if (length < 0) return false;
  if (length == 0) return true;
  // Compares with the room left, because size() + length could exceed what the vector can hold.
  if (static_cast<std::uint64_t>(length) > blob_.max_size() - blob_.size()) return false;
  auto const* bytes = static_cast<unsigned char const*>(source);
  blob_.insert(blob_.end(), bytes, bytes + length);
  return true;
}

void WriteAndThrow(CalibBlobWriteAccess& access, void const* buffer, std::int64_t bytes) {
  if (!access.Write(buffer, bytes)) {
    QARN_THROW(std::runtime_error("WriteAndThrow: fileAccess.Write(pBuffer, Bytes) is false: CVXQBaseException::WRITE_NUMBER_OF_BYTES"));
  }
}

namespace {

template <class U>
void writeBits(CalibBlobWriteAccess& access, U bits) {
  unsigned char bytes[sizeof(U)];
  // Shifting puts the low byte first whatever the host's byte order: 0x01020304 is stored as 04 03
  // 02 01.
  for (std::size_t i = 0; i < sizeof(U); ++i) bytes[i] = static_cast<unsigned char>(bits >> (8 * i));
  WriteAndThrow(access, bytes, sizeof(U));
}

}  // namespace

void WriteLittleEndian(CalibBlobWriteAccess& access, double value) { writeBits(access, std::bit_cast<std::uint64_t>(value)); }

void WriteLittleEndian(CalibBlobWriteAccess& access, std::int32_t value) { writeBits(access, std::bit_cast<std::uint32_t>(value)); }

}  // namespace qarn::vxqlegacy::CALIBRATION
