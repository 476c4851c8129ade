#pragma once

#include <qdx2sql/i_compressor.hpp>

#include <qarn/binaryio/oheap_binary.hpp>

#include <cstdint>
#include <vector>

namespace qarn::compression {

/// The ZLib codec: the raw little-endian bytes of an array of 4-byte elements as one zlib stream
/// (written at level 0, stored blocks), no header of its own. int32, uint32 and float.
///
/// Inflation is bounded by what the compressed bytes can hold (deflate expands at most 1032:1)
/// and by kMaxDecodedValues, and fails beyond; a stream that ends before its end marker is a data
/// error. Its buffers give back storage far above the last array.
class CompressZLibImpl : public ICompressor {
 public:
  /// Largest expansion of deflate data, output bytes per input byte.
  static constexpr std::uint64_t kMaxInflateRatio = 1032;

  /// `maxValues`: most values one array may decode to.
  explicit CompressZLibImpl(std::uint32_t maxValues = kMaxDecodedValues) : maxValues_(maxValues) {}

  void GetGuid(std::string& guid) const override;
  void GetDescription(std::string& description) const override;
  bool HasRoutineFor(QARN::PODataTypeFlag type) const override;

  void Compress(const std::int32_t* values, std::uint32_t count, const std::uint8_t*& data,
                std::uint32_t& length) override;
  void Compress(const std::uint32_t* values, std::uint32_t count, const std::uint8_t*& data,
                std::uint32_t& length) override;
  void Compress(const std::int64_t* values, std::uint32_t count, const std::uint8_t*& data,
                std::uint32_t& length) override;
  void Compress(const float* values, std::uint32_t count, const std::uint8_t*& data, std::uint32_t& length) override;
  void Compress(const double* values, std::uint32_t count, const std::uint8_t*& data, std::uint32_t& length) override;

  void Decompress(const std::vector<std::uint8_t>& compressed, std::vector<std::int32_t>& out) override;
  void Decompress(const std::vector<std::uint8_t>& compressed, std::vector<std::uint32_t>& out) override;
  void Decompress(const std::vector<std::uint8_t>& compressed, std::vector<std::int64_t>& out) override;
  void Decompress(const std::vector<std::uint8_t>& compressed, std::vector<float>& out) override;
  void Decompress(const std::vector<std::uint8_t>& compressed, std::vector<double>& out) override;

  /// Pointer-style routines of the same format; a null pointer among the arguments is rejected.
  void CompressInt32(const std::int32_t* values, std::uint32_t count, const std::uint8_t** data,
                     std::uint32_t* length);
  void CompressUInt32(const std::uint32_t* values, std::uint32_t count, const std::uint8_t** data,
                      std::uint32_t* length);
  void CompressReal32(const float* values, std::uint32_t count, const std::uint8_t** data, std::uint32_t* length);
  /// The values point into the codec's decoding buffer until the next decompression of the type.
  void DecompressInt32(const std::uint8_t* source, std::uint32_t length, const std::int32_t** values,
                       std::uint32_t* count);
  void DecompressUInt32(const std::uint8_t* source, std::uint32_t length, const std::uint32_t** values,
                        std::uint32_t* count);
  void DecompressReal32(const std::uint8_t* source, std::uint32_t length, const float** values,
                        std::uint32_t* count);

  void FreeCompressMemory();
  void FreeDecompressMemory();
  /// Bytes the codec's scratch buffers hold on to between calls.
  std::size_t retainedBytes() const;

 private:
  std::uint32_t maxValues_;
  void deflateBytes(const void* values, std::uint32_t count, const std::uint8_t** data, std::uint32_t* length);
  template <class T>
  void inflateInto(const std::uint8_t* source, std::uint32_t length, std::vector<T>& buffer);

  static constexpr int kLevel = 0;
  binaryio::OHeapBinary output_;
  std::vector<std::int32_t> int32Buffer_;
  std::vector<std::uint32_t> uint32Buffer_;
  std::vector<float> floatBuffer_;
};

}  // namespace qarn::compression
