#pragma once

#include "compression/variable_coder2.hpp"
#include "compression/variable_decoder2.hpp"

#include <qdx2sql/i_compressor.hpp>

#include <cstdint>
#include <vector>

namespace qarn::compression {

/// The variable VLI2 codec: 32-bit integers coded as differences between neighbours, each as a
/// unary class prefix with a class-dependent payload and a sign bit, runs of zero differences
/// folded into one code; behind an 8-byte header (magic number, element count). int32 and uint32
/// only.
///
/// Decoding never makes more values than the declared count nor more than kMaxDecodedValues, and
/// allocates only as codes deliver values; its buffers give back storage far above the last array.
class CompressVariableVLI2Impl : public ICompressor {
 public:
  static constexpr std::uint32_t g_compressionOffset = 8;
  static constexpr std::uint32_t g_magicNumber = 0xEE77;

  /// `maxValues`: most values one array may decode to.
  explicit CompressVariableVLI2Impl(std::uint32_t maxValues = kMaxDecodedValues);

  /// The code tables: payload widths {0, 4, 5, 6, 7, 9, 10, 11, 32}, prefix lengths 1 to 9, one
  /// sign bit, zero-run prefix length 10.
  static SpecialZeroTable Init();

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
  /// The values point into the codec's decoding buffer until the next decompression of the type.
  void DecompressInt32(const std::uint8_t* source, std::uint32_t length, const std::int32_t** values,
                       std::uint32_t* count);
  void DecompressUInt32(const std::uint8_t* source, std::uint32_t length, const std::uint32_t** values,
                        std::uint32_t* count);

  void FreeCompressMemory();
  void FreeDecompressMemory();
  /// Bytes the codec's scratch buffers hold on to between calls.
  std::size_t retainedBytes() const;

 private:
  std::uint32_t maxValues_;
  void compressWords(const std::uint32_t* values, std::uint32_t count);
  template <class T>
  void decodeInto(const std::uint8_t* source, std::uint32_t length, std::vector<T>& buffer);

  VariableCoder2 coder_;
  VariableDecoder2 decoder_;
  std::vector<std::uint8_t> compressBuffer_;
  std::uint32_t compressedLength_ = 0;
  std::vector<std::int32_t> int32Buffer_;
  std::vector<std::uint32_t> uint32Buffer_;
};

}  // namespace qarn::compression
