#pragma once

#include <qdx2sql/i_compressor.hpp>

#include <cstdint>
#include <vector>

namespace qarn::compression {

/// The DPCM/VLC codec: 32-bit integers coded as differences between neighbours with a
/// variable-length prefix code (6 to 18 bits for magnitudes up to 2031, an escape with the value
/// itself beyond), behind an 8-byte header (type marker, element count). int32 and uint32 only.
///
/// Decoding never allocates for more values than the stream's bits can hold (at least 6 bits a
/// value) nor above the codec's limit (kMaxDecodedValues by default); its buffers give back
/// storage far above the last array. A code that needs bits beyond the stream fails the array:
/// they are not taken as zeros, which could complete a cut stream with a repeated value.
class CompressVLCImpl : public ICompressor {
 public:
  /// Bytes of the header before the bit stream.
  static constexpr std::uint32_t g_compressionOffset = 8;

  /// `maxValues`: most values one array may decode to.
  explicit CompressVLCImpl(std::uint32_t maxValues = kMaxDecodedValues) : maxValues_(maxValues) {}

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

  /// Pointer-style routines of the same formats; a null pointer among the arguments is rejected.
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
  void compressWords(const std::uint32_t* values, std::uint32_t count, std::uint32_t marker);
  /// Decodes the array into `buffer` (resized to its element count) after every check.
  template <class T>
  void decodeInto(const std::uint8_t* source, std::uint32_t length, std::vector<T>& buffer);

  std::vector<std::uint8_t> compressBuffer_;
  std::uint32_t compressedLength_ = 0;
  std::vector<std::uint32_t> uint32Buffer_;
  std::vector<std::int32_t> int32Buffer_;
};

}  // namespace qarn::compression
