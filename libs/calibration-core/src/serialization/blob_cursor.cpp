/*
 * Moves through a blob and decodes runs of 64-bit reals from it. Offsets are checked here in 64
 * bits before the 32-bit access object gets them, and array combines the checked seek with the
 * read. The cursor refers to the caller's vector, which must stay alive and unchanged in size
 * meanwhile.
 */
#include "serialization/blob_cursor.hpp"

#include "serialization/blob_fields.hpp"

#include <qarn/diag/throw.hpp>

#include <limits>
#include <stdexcept>

namespace qarn::calibration::detail {

void throwBlobReadError() {
  QARN_THROW(std::runtime_error("ReadAndThrow: fileAccess.Read(pBuffer, Bytes) is false: CVXQBaseException::READ_NUMBER_OF_BYTES"));
}

BlobCursor::BlobCursor(std::vector<unsigned char> const& blob)
    : access_(blob.data(), blob.data(), blob.data() + blob.size()), size_(static_cast<std::int64_t>(blob.size())) {
  if (size_ > std::numeric_limits<std::int32_t>::max()) throwBlobReadError();
}

void BlobCursor::seekBlock(std::int64_t recordStart, std::uint32_t offset, std::int64_t bytes, char const* invalid) {
  // All terms are below 2^33 (start and size below 2^31, offset below 2^32, bytes below 2^35), so
  // the sums cannot overflow.
  std::int64_t const position = recordStart + static_cast<std::int64_t>(offset);
  // A block may end exactly at the end of the blob: with size 100 and position 60, 40 bytes pass
  // and 41 throw.
  if (recordStart < 0 || bytes < 0 || position > size_ || bytes > size_ - position) QARN_THROW(std::runtime_error(invalid));
  access_.SeekFromBeg(position);  // within [0, 2^31 - 1]: the cursor's 32 bits hold it exactly
}

std::vector<double> BlobCursor::doubles(std::uint32_t count) {
  std::int64_t const bytes = static_cast<std::int64_t>(count) * 8;
  if (bytes > size_ - position()) throwBlobReadError();
  std::vector<unsigned char> raw(static_cast<std::size_t>(bytes));
  vxqlegacy::CALIBRATION::ReadAndThrow(access_, raw.data(), bytes);
  std::vector<double> values(count);
  for (std::uint32_t i = 0; i < count; ++i) values[i] = f64At(raw.data(), 8 * static_cast<std::size_t>(i));
  return values;
}

std::vector<double> BlobCursor::array(std::int64_t recordStart, std::uint32_t offset, std::uint32_t count, char const* invalid) {
  // An absent array leaves the cursor where it was; otherwise it ends behind the array's last
  // real. Callers that read on from the cursor depend on this.
  if (offset == 0 || count == 0) return {};
  seekBlock(recordStart, offset, static_cast<std::int64_t>(count) * 8, invalid);
  return doubles(count);
}

}  // namespace qarn::calibration::detail
