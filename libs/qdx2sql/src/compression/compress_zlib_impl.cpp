/*
 * Compresses arrays of 4-byte elements as plain zlib streams and restores them. Unlike a format
 * with its own header, the stream stores no element count, so inflateInto finds it by inflating to
 * the end and dividing the byte count by 4. The typed compression routines share deflateBytes,
 * which sees only bytes; the decompression routines share inflateInto, each with a buffer of its
 * type. Compressed bytes stay in output_ and decoded values in the typed buffers, so pointers
 * handed out last only until that storage is next reused or cleared.
 */
#include "compression/compress_zlib_impl.hpp"

#include "compression/codec_buffers.hpp"

#include <qarn/binaryio/idecompress_binary.hpp>
#include <qarn/binaryio/iheap_binary.hpp>
#include <qarn/binaryio/ocompress_binary.hpp>
#include <qarn/diag/throw.hpp>

#include <algorithm>
#include <stdexcept>

namespace qarn::compression {

namespace {

constexpr std::size_t kStreamBuffer = 65536;
// The two step sizes belong together: 10000 values of 4 bytes are the 40000 bytes that one read
// may deliver. A larger kStepBytes alone would let a read run past the buffer.
constexpr std::size_t kStepValues = 10000;
constexpr std::size_t kStepBytes = 40000;

}  // namespace

void CompressZLibImpl::GetGuid(std::string& guid) const { guid = "6BB2E64A-27A0-4575-A66A-4E312C8B9AD7"; }

void CompressZLibImpl::GetDescription(std::string& description) const { description = "ZLib based compressor"; }

// Float is supported here along with the integers, because the bytes are deflated without regard
// to their meaning.
bool CompressZLibImpl::HasRoutineFor(QARN::PODataTypeFlag type) const {
  return type == QARN::PODT_INT32 || type == QARN::PODT_UINT32 || type == QARN::PODT_REAL32;
}

// Replaces the contents of output_ with the deflated array and hands out a pointer into it, or
// null if nothing was produced. The pointer must not be used after the next compression or
// FreeCompressMemory().
void CompressZLibImpl::deflateBytes(const void* values, std::uint32_t count, const std::uint8_t** data,
                                    std::uint32_t* length) {
  if (values == nullptr || data == nullptr || length == nullptr) {
    QARN_THROW(std::invalid_argument("ZLib compressor - invalid compression input"));
  }
  output_.clear();
  {
    // The inner block ends the deflater's life before output_ is read below.
    binaryio::OCompressBinary deflater(output_, kLevel, kStreamBuffer);
    // The byte count is formed in 64 bits, since 2^30 values already make 2^32 bytes.
    deflater.doWrite(static_cast<const std::uint8_t*>(values), std::uint64_t{count} * 4);
    // Closing completes the stream; the size taken before this could miss data that the deflater
    // still holds.
    deflater.close();
  }
  *length = static_cast<std::uint32_t>(output_.size());
  *data = output_.size() == 0 ? nullptr : output_.contents().data();
}

void CompressZLibImpl::CompressInt32(const std::int32_t* values, std::uint32_t count, const std::uint8_t** data,
                                     std::uint32_t* length) {
  deflateBytes(values, count, data, length);
}

void CompressZLibImpl::CompressUInt32(const std::uint32_t* values, std::uint32_t count, const std::uint8_t** data,
                                      std::uint32_t* length) {
  deflateBytes(values, count, data, length);
}

void CompressZLibImpl::CompressReal32(const float* values, std::uint32_t count, const std::uint8_t** data,
                                      std::uint32_t* length) {
  deflateBytes(values, count, data, length);
}

void CompressZLibImpl::Compress(const std::int32_t* values, std::uint32_t count, const std::uint8_t*& data,
                                std::uint32_t& length) {
  deflateBytes(values, count, &data, &length);
}

void CompressZLibImpl::Compress(const std::uint32_t* values, std::uint32_t count, const std::uint8_t*& data,
                                std::uint32_t& length) {
  deflateBytes(values, count, &data, &length);
}

void CompressZLibImpl::Compress(const float* values, std::uint32_t count, const std::uint8_t*& data,
                                std::uint32_t& length) {
  deflateBytes(values, count, &data, &length);
}

void CompressZLibImpl::Compress(const std::int64_t*, std::uint32_t, const std::uint8_t*&, std::uint32_t&) {
  throw std::runtime_error("ZLib compressor: int64_t compression not supported");
}

void CompressZLibImpl::Compress(const double*, std::uint32_t, const std::uint8_t*&, std::uint32_t&) {
  throw std::runtime_error("ZLib compressor: double compression not supported");
}

// Inflates in steps because the final size is unknown, growing the buffer just ahead of each read.
// The total is capped by both the compressed length and maxValues_, so a small input cannot demand
// unlimited memory.
template <class T>
void CompressZLibImpl::inflateInto(const std::uint8_t* source, std::uint32_t length, std::vector<T>& buffer) {
  static_assert(sizeof(T) == 4);
  // Deflate data expand at most 1032:1; the zlib framing adds no content.
  const std::uint64_t limitBytes =
      std::min<std::uint64_t>(kMaxInflateRatio * length, std::uint64_t{maxValues_} * sizeof(T));
  buffer.clear();
  std::uint64_t bytes = 0;
  try {
    binaryio::IHeapBinary in(source, length);
    binaryio::IDecompressBinary inflater(in, kStreamBuffer);
    for (;;) {
      // Another pass happens only after a full step of 40000 bytes, so `bytes` is a multiple of 4
      // here and the read below starts exactly at element `values`.
      const std::size_t values = static_cast<std::size_t>(bytes / sizeof(T));
      buffer.resize(values + kStepValues);
      // Ask for one byte beyond the limit so that exceeding it is seen.
      const std::uint64_t ask = std::min<std::uint64_t>(kStepBytes, limitBytes + 1 - bytes);
      const std::uint64_t got =
          inflater.doTryRead(reinterpret_cast<std::uint8_t*>(buffer.data()) + bytes, ask);
      bytes += got;
      if (bytes > limitBytes) {
        QARN_THROW(std::runtime_error("ZLib compressor: inflated data exceed " + std::to_string(limitBytes) +
                                      " bytes (" + std::to_string(length) + " compressed bytes)"));
      }
      // A read that delivers less than asked is taken as the end of the data.
      if (got < ask) break;
    }
  } catch (...) {
    // Gives back large storage before passing the same exception on, so a failed array does not
    // keep its memory tied up.
    trimBuffer(buffer, 0);
    throw;
  }
  // Counts whole elements only: 10 inflated bytes give 2 values.
  const auto count = static_cast<std::size_t>(bytes / sizeof(T));
  // Cuts off the unused part of the last step, as the callers report the buffer's size as the
  // number of values.
  buffer.resize(count);
  // May move the elements to smaller storage, which is why the callers ask for data() only after
  // this method returns.
  trimBuffer(buffer, count);
}

void CompressZLibImpl::DecompressInt32(const std::uint8_t* source, std::uint32_t length, const std::int32_t** values,
                                       std::uint32_t* count) {
  if (source == nullptr || values == nullptr || count == nullptr) {
    QARN_THROW(std::invalid_argument("ZLib compressor - invalid decompression input"));
  }
  inflateInto(source, length, int32Buffer_);
  *values = int32Buffer_.data();
  *count = static_cast<std::uint32_t>(int32Buffer_.size());
}

void CompressZLibImpl::DecompressUInt32(const std::uint8_t* source, std::uint32_t length,
                                        const std::uint32_t** values, std::uint32_t* count) {
  if (source == nullptr || values == nullptr || count == nullptr) {
    QARN_THROW(std::invalid_argument("ZLib compressor - invalid decompression input"));
  }
  inflateInto(source, length, uint32Buffer_);
  *values = uint32Buffer_.data();
  *count = static_cast<std::uint32_t>(uint32Buffer_.size());
}

// The floats are the stored bit patterns unchanged, with no conversion or rounding. They stay in
// floatBuffer_, separate from the integer buffers, so decoding integers does not disturb them.
void CompressZLibImpl::DecompressReal32(const std::uint8_t* source, std::uint32_t length, const float** values,
                                        std::uint32_t* count) {
  if (source == nullptr || values == nullptr || count == nullptr) {
    QARN_THROW(std::invalid_argument("ZLib compressor - invalid decompression input"));
  }
  inflateInto(source, length, floatBuffer_);
  *values = floatBuffer_.data();
  *count = static_cast<std::uint32_t>(floatBuffer_.size());
}

// An empty input is rejected up front instead of being passed to the inflater as a stream.
void CompressZLibImpl::Decompress(const std::vector<std::uint8_t>& compressed, std::vector<std::int32_t>& out) {
  if (compressed.empty()) throw std::invalid_argument("ZLib compressor: int32_t decompression invalid source data");
  inflateInto(compressed.data(), static_cast<std::uint32_t>(compressed.size()), int32Buffer_);
  out.assign(int32Buffer_.begin(), int32Buffer_.end());
}

void CompressZLibImpl::Decompress(const std::vector<std::uint8_t>& compressed, std::vector<std::uint32_t>& out) {
  if (compressed.empty()) throw std::invalid_argument("ZLib compressor: uint32_t decompression invalid source data");
  inflateInto(compressed.data(), static_cast<std::uint32_t>(compressed.size()), uint32Buffer_);
  out.assign(uint32Buffer_.begin(), uint32Buffer_.end());
}

void CompressZLibImpl::Decompress(const std::vector<std::uint8_t>& compressed, std::vector<float>& out) {
  if (compressed.empty()) throw std::invalid_argument("ZLib compressor: float decompression invalid source data");
  inflateInto(compressed.data(), static_cast<std::uint32_t>(compressed.size()), floatBuffer_);
  out.assign(floatBuffer_.begin(), floatBuffer_.end());
}

void CompressZLibImpl::Decompress(const std::vector<std::uint8_t>&, std::vector<std::int64_t>&) {
  throw std::runtime_error("ZLib compressor: int64_t decompression not supported");
}

void CompressZLibImpl::Decompress(const std::vector<std::uint8_t>&, std::vector<double>&) {
  throw std::runtime_error("ZLib compressor: double decompression not supported");
}

void CompressZLibImpl::FreeCompressMemory() { output_.clear(); }

// Drops the decoded values of the three types, which ends the validity of pointers handed out, but
// keeps the vectors' capacity.
void CompressZLibImpl::FreeDecompressMemory() {
  int32Buffer_.clear();
  uint32Buffer_.clear();
  floatBuffer_.clear();
}

// Covers the codec's own output and value buffers; the stream objects exist only during a call and
// are not counted.
std::size_t CompressZLibImpl::retainedBytes() const {
  return output_.contents().capacity() + int32Buffer_.capacity() * 4 + uint32Buffer_.capacity() * 4 +
         floatBuffer_.capacity() * 4;
}

}  // namespace qarn::compression
