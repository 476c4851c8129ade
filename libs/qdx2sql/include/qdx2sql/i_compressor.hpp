#pragma once

#include <qdx2sql/po_data_type_flag.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qarn::compression {

/// Most values one array may decode to: decoders fail beyond it whatever the array declares, so
/// a damaged or hostile array costs bounded memory (256 MiB of 32-bit values).
inline constexpr std::uint32_t kMaxDecodedValues = 1u << 26;

/// The codec of the arrays of an older-format acquisition. An object is used by one thread at a
/// time: its calls reuse scratch buffers, and `Compress` results point into them.
class ICompressor {
 public:
  virtual ~ICompressor() = default;

  /// The codec's uuid text.
  virtual void GetGuid(std::string& guid) const = 0;
  /// The codec's description text.
  virtual void GetDescription(std::string& description) const = 0;
  /// True when the codec compresses and decompresses arrays of the element type.
  virtual bool HasRoutineFor(QARN::PODataTypeFlag type) const = 0;

  /// Compresses `count` values; `data` and `length` receive the codec's own output buffer, valid
  /// until the next compression on this object. A null values pointer is rejected.
  virtual void Compress(const std::int32_t* values, std::uint32_t count, const std::uint8_t*& data,
                        std::uint32_t& length) = 0;
  virtual void Compress(const std::uint32_t* values, std::uint32_t count, const std::uint8_t*& data,
                        std::uint32_t& length) = 0;
  virtual void Compress(const std::int64_t* values, std::uint32_t count, const std::uint8_t*& data,
                        std::uint32_t& length) = 0;
  virtual void Compress(const float* values, std::uint32_t count, const std::uint8_t*& data,
                        std::uint32_t& length) = 0;
  virtual void Compress(const double* values, std::uint32_t count, const std::uint8_t*& data,
                        std::uint32_t& length) = 0;

  /// Replaces `out` by the values the bytes decode to; on failure `out` is left as it was.
  virtual void Decompress(const std::vector<std::uint8_t>& compressed, std::vector<std::int32_t>& out) = 0;
  virtual void Decompress(const std::vector<std::uint8_t>& compressed, std::vector<std::uint32_t>& out) = 0;
  virtual void Decompress(const std::vector<std::uint8_t>& compressed, std::vector<std::int64_t>& out) = 0;
  virtual void Decompress(const std::vector<std::uint8_t>& compressed, std::vector<float>& out) = 0;
  virtual void Decompress(const std::vector<std::uint8_t>& compressed, std::vector<double>& out) = 0;
};

using ICompressorPtr = std::shared_ptr<ICompressor>;

}  // namespace qarn::compression
