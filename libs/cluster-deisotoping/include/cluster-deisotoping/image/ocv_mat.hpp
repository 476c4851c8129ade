#pragma once

#include <cluster-deisotoping/memory/memory_allocator.hpp>

#include <cluster-deisotoping/image/no_pool_buffer.hpp>

#include <opencv2/core/mat.hpp>

#include <cstddef>
#include <memory>
#include <optional>
#include <span>

namespace qarn::algorithm::cluster_deisotoping {

/// An OpenCV matrix header over a buffer from a `MemoryAllocator` (a thread's recycling pool or a
/// container's memory pool) instead of OpenCV's own allocation. Rows are continuous. OpenCV does
/// not count references to the buffer, so no OpenCV operation may reallocate `mat`: results go
/// into matrices of the right size and type. When the buffer is given back while `mat` no longer
/// lies over it, that is reported as "~OcvMat: unexpected data pointer".
///
/// Element types: CV_8U (1 byte), CV_16U (2), CV_32S and CV_32F (4), CV_64F (8), one channel.
/// Movable, not copyable; the buffer always goes back to the allocator it came from, which the
/// matrix keeps alive.
class OcvMat {
public:
  /// The alignment of every buffer (any element type, vector loads).
  static constexpr std::size_t kAlignment = 16;
  /// Whether a destroyed matrix whose header left its buffer ends the process (sanitizer builds)
  /// rather than only logging the ERROR line.
  static bool const kEndsProcessOnBadPointer;

  /// No buffer, no allocator, an empty header.
  OcvMat() = default;
  /// A rows × cols matrix of `type` over a buffer from `allocator`, every element set to
  /// `initial` when given (otherwise the buffer keeps whatever it held). Errors: "numBytes:
  /// unknown image type", "numBytes: negative image size", "numBytes: image too large"
  /// (the byte count does not fit in size_t), "OcvMat::getPool: not set" without allocator, the
  /// allocator's own failures, and OpenCV's "total() == 0 || data != NULL" (as NoPoolBuffer)
  /// when the allocator gives no memory for a non-empty matrix.
  OcvMat(int rows, int cols, int type, std::shared_ptr<MemoryAllocator> allocator,
         std::optional<double> initial = std::nullopt);
  /// A size0 × size1 × size2 matrix, as the 2-D form.
  OcvMat(int size0, int size1, int size2, int type, std::shared_ptr<MemoryAllocator> allocator,
         std::optional<double> initial = std::nullopt);

  /// Takes the source's buffer and header and shares its allocator; the source keeps the
  /// allocator but holds no buffer and an empty header.
  OcvMat(OcvMat&& other) noexcept;
  /// `free`, then as the move constructor (the allocator becomes the source's).
  OcvMat& operator=(OcvMat&& other);
  OcvMat(OcvMat const&) = delete;
  OcvMat& operator=(OcvMat const&) = delete;
  /// As `free`; a header that left its buffer is logged at ERROR on the logger
  /// "qarn.algorithm.cluster_deisotoping.OcvMat" and ends the process in sanitizer builds (a
  /// destructor cannot pass the error on).
  ~OcvMat();

  /// Gives the buffer back to its allocator and leaves an empty header; the allocator stays.
  /// Nothing is given back without a buffer. When `mat` no longer lies over the buffer, the
  /// buffer still goes back and then the logic error "~OcvMat: unexpected data pointer" follows.
  void free();

  /// The allocator; "OcvMat::getPool: not set" when there is none.
  std::shared_ptr<MemoryAllocator> const& getPool() const;
  /// The pool buffer; null when the matrix holds none.
  void* buffer() const { return m_buffer; }

  /// The bytes of one element of `type`; "numBytes: unknown image type" for another type.
  static std::size_t elementSize(int type);
  /// The bytes of a matrix with `sizes` of `type`, checked as the constructors describe.
  static std::size_t numBytes(std::span<int const> sizes, int type);

private:
  void create(std::span<int const> sizes, int type, std::optional<double> initial);

  std::shared_ptr<MemoryAllocator> m_pool;
  void* m_buffer = nullptr;

public:
  /// The header over the buffer, used directly by the image operations.
  cv::Mat mat;
};

}  // namespace qarn::algorithm::cluster_deisotoping
