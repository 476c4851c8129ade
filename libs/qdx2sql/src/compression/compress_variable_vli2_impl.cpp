/*
 * Packs arrays of 32-bit integers into one block, an 8-byte header followed by a bit stream, and
 * unpacks them again. The public routines check their arguments and pass on to compressWords or
 * decodeInto; the bit coding itself is done by coder_ and decoder_, which are built from equal
 * tables. Results land in buffers that the object owns and reuses: the pointer-style routines hand
 * out pointers into them, while the vector overloads of Decompress copy the values out. One object
 * therefore serves one call at a time. The overloads for 64-bit integers and floating point exist
 * for the interface and throw.
 */
#include "compression/compress_variable_vli2_impl.hpp"

#include "compression/codec_buffers.hpp"

#include <qarn/diag/throw.hpp>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace qarn::compression {

namespace {

// Copies the four bytes in the host's own order, which is little-endian on a little-endian
// machine. Using memcpy means p needs no alignment.
void storeLE32(std::uint8_t* p, std::uint32_t v) { std::memcpy(p, &v, 4); }

std::uint32_t loadLE32(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// Reports that the stream did not decode to the element count given in the header.
[[noreturn]] void countMismatch() { QARN_THROW(std::runtime_error("!(originalSize == *integerInDestination)")); }

}  // namespace

// Both directions take their tables from Init(), because a stream can be read back only with the
// tables that wrote it.
CompressVariableVLI2Impl::CompressVariableVLI2Impl(std::uint32_t maxValues)
    : maxValues_(maxValues), coder_(Init()), decoder_(Init()) {}

// These numbers are part of the stored format: changing one makes arrays written earlier
// undecodable.
SpecialZeroTable CompressVariableVLI2Impl::Init() {
  return SpecialZeroTable({0, 4, 5, 6, 7, 9, 10, 11, 32}, {1, 2, 3, 4, 5, 6, 7, 8, 9}, 10);
}

void CompressVariableVLI2Impl::GetGuid(std::string& guid) const { guid = "7F88E97F-2038-40ba-8F3A-FCA9A9719569"; }

void CompressVariableVLI2Impl::GetDescription(std::string& description) const {
  description = "Variable VLI2 based compressor";
}

bool CompressVariableVLI2Impl::HasRoutineFor(QARN::PODataTypeFlag type) const {
  return type == QARN::PODT_INT32 || type == QARN::PODT_UINT32;
}

// Builds header and stream in compressBuffer_ and leaves the total length in compressedLength_,
// from where the callers fetch both. Bytes of the buffer beyond that length are not part of the
// result.
void CompressVariableVLI2Impl::compressWords(const std::uint32_t* values, std::uint32_t count) {
  // Emptying first makes the resize below zero every byte and spares copying old contents if the
  // storage has to move.
  compressBuffer_.clear();
  // Eight bytes a value leave room above the longest class code of 42 bits (prefix 9, payload 32,
  // sign 1). 1000 values get 8008 bytes; 10 values get the minimum of 4096.
  fitBuffer(compressBuffer_, std::max<std::size_t>(4096, 8 * static_cast<std::size_t>(count) + 8));
  storeLE32(compressBuffer_.data(), g_magicNumber);
  storeLE32(compressBuffer_.data() + 4, count);
  const std::size_t stream = coder_.Encode(values, count, compressBuffer_.data() + g_compressionOffset);
  // The length covers the header too, so a stream of 20 bytes gives 28.
  compressedLength_ = static_cast<std::uint32_t>(g_compressionOffset + stream);
}

// The result points into compressBuffer_ and holds until the next compression or
// FreeCompressMemory(). A null `values` is rejected even when count is 0.
void CompressVariableVLI2Impl::CompressInt32(const std::int32_t* values, std::uint32_t count,
                                             const std::uint8_t** data, std::uint32_t* length) {
  if (values == nullptr || data == nullptr || length == nullptr) {
    throw std::invalid_argument("vli2 compressor - invalid compression input");
  }
  // Signed values are coded by their bit patterns, -1 as 0xFFFFFFFF. The header does not record
  // the signedness, so the reader chooses it by the routine it calls.
  compressWords(reinterpret_cast<const std::uint32_t*>(values), count);
  *data = compressBuffer_.data();
  *length = compressedLength_;
}

void CompressVariableVLI2Impl::CompressUInt32(const std::uint32_t* values, std::uint32_t count,
                                              const std::uint8_t** data, std::uint32_t* length) {
  if (values == nullptr || data == nullptr || length == nullptr) {
    throw std::invalid_argument("vli2 compressor - invalid compression input");
  }
  compressWords(values, count);
  *data = compressBuffer_.data();
  *length = compressedLength_;
}

void CompressVariableVLI2Impl::Compress(const std::int32_t* values, std::uint32_t count, const std::uint8_t*& data,
                                        std::uint32_t& length) {
  CompressInt32(values, count, &data, &length);
}

void CompressVariableVLI2Impl::Compress(const std::uint32_t* values, std::uint32_t count, const std::uint8_t*& data,
                                        std::uint32_t& length) {
  CompressUInt32(values, count, &data, &length);
}

void CompressVariableVLI2Impl::Compress(const std::int64_t*, std::uint32_t, const std::uint8_t*&, std::uint32_t&) {
  throw std::runtime_error("vli2 compressor: int64_t compression not supported");
}

void CompressVariableVLI2Impl::Compress(const float*, std::uint32_t, const std::uint8_t*&, std::uint32_t&) {
  throw std::runtime_error("vli2 compressor: float compression not supported");
}

void CompressVariableVLI2Impl::Compress(const double*, std::uint32_t, const std::uint8_t*&, std::uint32_t&) {
  throw std::runtime_error("vli2 compressor: double compression not supported");
}

// Checks the header from the cheapest test to the dearest, then lets the decoder fill `buffer`.
// The callers take the buffer's size as the number of values.
template <class T>
void CompressVariableVLI2Impl::decodeInto(const std::uint8_t* source, std::uint32_t length, std::vector<T>& buffer) {
  // Must come first: the header reads below need these 8 bytes, and the unsigned subtraction of
  // the offset would wrap for a shorter source.
  if (length < g_compressionOffset) QARN_THROW(std::runtime_error("!(bytesInSource >= g_compressionOffset)"));
  if (loadLE32(source) != g_magicNumber) QARN_THROW(std::runtime_error("!(magic == g_magicNumber)"));
  const std::uint32_t count = loadLE32(source + 4);
  // Tested before decoding starts, so an oversized count in the header costs no decoding work.
  if (count > maxValues_) {
    QARN_THROW(std::runtime_error("vli2 compressor: element count " + std::to_string(count) +
                                  " above the limit of " + std::to_string(maxValues_)));
  }
  if (!decoder_.Decode(source + g_compressionOffset, length - g_compressionOffset, count, buffer)) {
    // What a failed array made (zero runs up to its count) is not kept.
    trimBuffer(buffer, 0);
    countMismatch();
  }
}

void CompressVariableVLI2Impl::DecompressInt32(const std::uint8_t* source, std::uint32_t length,
                                               const std::int32_t** values, std::uint32_t* count) {
  if (source == nullptr || values == nullptr || count == nullptr) {
    throw std::invalid_argument("vli2 compressor - invalid decompression input");
  }
  decodeInto(source, length, int32Buffer_);
  *values = int32Buffer_.data();
  *count = static_cast<std::uint32_t>(int32Buffer_.size());
}

void CompressVariableVLI2Impl::DecompressUInt32(const std::uint8_t* source, std::uint32_t length,
                                                const std::uint32_t** values, std::uint32_t* count) {
  if (source == nullptr || values == nullptr || count == nullptr) {
    throw std::invalid_argument("vli2 compressor - invalid decompression input");
  }
  decodeInto(source, length, uint32Buffer_);
  *values = uint32Buffer_.data();
  *count = static_cast<std::uint32_t>(uint32Buffer_.size());
}

void CompressVariableVLI2Impl::Decompress(const std::vector<std::uint8_t>& compressed,
                                          std::vector<std::int32_t>& out) {
  if (compressed.empty()) throw std::invalid_argument("vli2 compressor: int32_t decompression invalid source data");
  decodeInto(compressed.data(), static_cast<std::uint32_t>(compressed.size()), int32Buffer_);
  // Copies, so `out` stays valid when the codec decodes its next array.
  out.assign(int32Buffer_.begin(), int32Buffer_.end());
}

void CompressVariableVLI2Impl::Decompress(const std::vector<std::uint8_t>& compressed,
                                          std::vector<std::uint32_t>& out) {
  if (compressed.empty()) throw std::invalid_argument("vli2 compressor: uint32_t decompression invalid source data");
  decodeInto(compressed.data(), static_cast<std::uint32_t>(compressed.size()), uint32Buffer_);
  out.assign(uint32Buffer_.begin(), uint32Buffer_.end());
}

void CompressVariableVLI2Impl::Decompress(const std::vector<std::uint8_t>&, std::vector<std::int64_t>&) {
  throw std::runtime_error("vli2 compressor: int64_t decompression not supported");
}

void CompressVariableVLI2Impl::Decompress(const std::vector<std::uint8_t>&, std::vector<float>&) {
  throw std::runtime_error("vli2 compressor: float decompression not supported");
}

void CompressVariableVLI2Impl::Decompress(const std::vector<std::uint8_t>&, std::vector<double>&) {
  throw std::runtime_error("vli2 compressor: double decompression not supported");
}

// Empties the buffer but keeps its capacity for reuse, so retainedBytes() does not drop. Pointers
// from an earlier compression must not be read after this.
void CompressVariableVLI2Impl::FreeCompressMemory() {
  compressBuffer_.clear();
  compressedLength_ = 0;
}

void CompressVariableVLI2Impl::FreeDecompressMemory() {
  int32Buffer_.clear();
  uint32Buffer_.clear();
}

// Counts capacities rather than sizes, as storage stays held after a clear; the factor 4 is the
// byte size of one element.
std::size_t CompressVariableVLI2Impl::retainedBytes() const {
  return compressBuffer_.capacity() + int32Buffer_.capacity() * 4 + uint32Buffer_.capacity() * 4;
}

}  // namespace qarn::compression
