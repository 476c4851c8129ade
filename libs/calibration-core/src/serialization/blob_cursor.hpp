#pragma once

// Reading the legacy calibration blob: a read cursor whose positions are formed and checked in 64
// bits, so an offset from a damaged blob can never wrap onto other bytes of it. A range that a
// record locates by an offset (an array, a polynomial block) and that leaves the blob is invalid
// data, not a short read: it throws the data-invalid error of the part being read.

#include <calibration-core/legacy/calib_blob_read_access.hpp>

#include <array>
#include <cstdint>
#include <vector>

namespace qarn::calibration::detail {

/// std::runtime_error "ReadAndThrow: fileAccess.Read(pBuffer, Bytes) is false:
/// CVXQBaseException::READ_NUMBER_OF_BYTES".
[[noreturn]] void throwBlobReadError();

class BlobCursor {
public:
  /// Over the whole blob, at its start. A blob of 2^31 bytes or more (beyond the form's 32-bit
  /// offsets) throws the read error.
  explicit BlobCursor(std::vector<unsigned char> const& blob);

  std::int64_t position() const { return access_.GetOffsetBeg(); }
  std::int64_t size() const { return size_; }
  bool atEnd() const { return position() == size_; }

  /// Moves to record start + offset, where a block of `bytes` bytes is to be read; a block that
  /// leaves the blob throws std::runtime_error `invalid`.
  void seekBlock(std::int64_t recordStart, std::uint32_t offset, std::int64_t bytes, char const* invalid);
  /// The next N bytes.
  template <std::size_t N>
  std::array<unsigned char, N> read() {
    std::array<unsigned char, N> bytes{};
    vxqlegacy::CALIBRATION::ReadAndThrow(access_, bytes.data(), static_cast<std::int64_t>(N));
    return bytes;
  }
  /// The next `count` 64-bit reals; the bytes are checked to be there before anything is allocated
  /// (fewer left throws the read error).
  std::vector<double> doubles(std::uint32_t count);
  /// `count` reals at record start + offset, or none when either is 0 (the form's rule for arrays);
  /// an array that leaves the blob throws std::runtime_error `invalid` before anything is allocated.
  std::vector<double> array(std::int64_t recordStart, std::uint32_t offset, std::uint32_t count, char const* invalid);

private:
  vxqlegacy::CALIBRATION::CalibBlobReadAccess access_;
  std::int64_t size_;
};

}  // namespace qarn::calibration::detail
