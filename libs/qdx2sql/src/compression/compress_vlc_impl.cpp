/*
 * Codes 32-bit integers as differences between neighbours, using short prefix codes for small
 * differences and a 40-bit escape for large ones. compressWords writes an 8-byte header and lets
 * fidzEncode append the stream; decodeInto checks the element count against the stream's size,
 * then has fidzDecode rebuild the values one after the other. Since each value builds on the one
 * before, a stream can be read only from its start. Signed and unsigned arrays share the same
 * arithmetic modulo 2^32 and differ in the header's marker. Results live in buffers of the codec
 * object that the next call of the same kind overwrites.
 */
#include "compression/compress_vlc_impl.hpp"

#include "compression/codec_buffers.hpp"
#include "compression/msb_bit_reader.hpp"
#include "compression/msb_bit_writer.hpp"

#include <qarn/diag/throw.hpp>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <stdexcept>

namespace qarn::compression {

namespace {

// The first header word tells which of the two compression routines wrote the array.
constexpr std::uint32_t kInt32Marker = 0xBCA3;
constexpr std::uint32_t kUInt32Marker = 0xBCA2;
/// The largest magnitude of a difference with a code of its own; larger ones are escaped.
constexpr std::uint32_t kLargestCodedMagnitude = 2031;
/// The shortest code of a value.
constexpr std::uint64_t kMinBitsPerValue = 6;

// Raised both for a count that the stream is too short to hold and for a stream that decodes to
// another number of values.
[[noreturn]] void countMismatch() { QARN_THROW(std::runtime_error("!(originalSize == *integerInDestination)")); }

void storeLE32(std::uint8_t* p, std::uint32_t v) { std::memcpy(p, &v, 4); }

std::uint32_t loadLE32(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

/// Encodes the values behind the header at `out`; returns the stream's length in bytes.
std::size_t fidzEncode(const std::uint32_t* values, std::uint32_t count, std::uint8_t* out) {
  // An empty array has no stream at all, not even an end code; the decoder then finds no bits and
  // returns 0 values.
  if (count == 0) return 0;
  MsbBitWriter w(out);
  // The first value has no predecessor, so it goes out as an escape: the byte 00000001 and the 32
  // bits of the value. The decoder needs no special case for it.
  w.put(1, 8);
  w.put(values[0], 32);
  for (std::uint32_t i = 1; i < count; ++i) {
    // Unsigned subtraction wraps, so no pair of neighbours overflows: 0xFFFFFFFF after 0 gives a
    // difference of -1 with magnitude 1, whether the caller's type is signed or not.
    const std::uint32_t d = values[i] - values[i - 1];
    const bool negative = static_cast<std::int32_t>(d) < 0;
    const std::uint32_t m = negative ? 0u - d : d;
    // An escape carries the value itself, not the difference. This also takes the magnitude
    // 0x80000000, which has no positive int32 counterpart.
    if (m > kLargestCodedMagnitude) {
      w.put(1, 8);
      w.put(values[i], 32);
      continue;
    }
    // Class c covers [16 (2^c - 1), 16 (2^(c+1) - 1)) with a payload of c + 4 bits.
    unsigned c = 0;
    while (m >= 16u * ((2u << c) - 1)) ++c;
    // Example: a difference of +100 falls in class 2, [48, 112), with width 6 and base 48. The
    // payload is 52, so the code is 128 + 104 = 232, written in 10 bits as 00 1 110100 0: class
    // zeros, stop bit, payload, sign.
    const unsigned width = c + 4;
    const std::uint32_t base = 16u * ((1u << c) - 1);
    const std::uint64_t code = (std::uint64_t{1} << (width + 1)) | ((m - base) << 1) | (negative ? 1u : 0u);
    // The length is c zeros, the stop bit, c + 4 payload bits and the sign bit, 2c + 6 in total;
    // the leading zeros come from writing the code wider than its value.
    w.put(code, 2 * c + 6);
  }
  // End code: eight zero bits, then 00000001. Class codes begin with at most six zeros and the
  // escape with seven, so neither can be mistaken for it.
  w.put(1, 16);
  // The writer's result is a count of bits, rounded up here to whole bytes. A single value takes 8
  // + 32 + 16 = 56 bits, or 7 bytes.
  return static_cast<std::size_t>((w.flushBytes() + 7) / 8);
}

/// A difference code by its first 8 bits: its length, payload width and class base; length 0 for
/// the escape (00000001) and the codes led by 8 zero bits.
struct VlcCode {
  std::uint8_t length = 0;
  std::uint8_t width = 0;
  // Ranges from 0 in class 0 to 1008 in class 6, so 16 bits are enough.
  std::uint16_t base = 0;
};

// Starts at 2 so that one of the upper seven bits is set and the search for it ends at class 6 or
// earlier. The byte 00111010 has two leading zeros and gives length 10, width 6 and base 48.
constexpr std::array<VlcCode, 256> codeTable() {
  std::array<VlcCode, 256> table{};
  for (unsigned top = 2; top < 256; ++top) {
    unsigned c = 0;  // leading zeros of the byte: the class
    while ((top & (0x80u >> c)) == 0) ++c;
    table[top] = VlcCode{static_cast<std::uint8_t>(2 * c + 6), static_cast<std::uint8_t>(c + 4),
                         static_cast<std::uint16_t>(16u * ((1u << c) - 1))};
  }
  return table;
}

constexpr std::array<VlcCode, 256> kCodeOfTopByte = codeTable();

/// Decodes the stream into out[0..capacity); returns the number of values, or capacity + 1 when
/// the stream holds more or a code runs past its end. Decoding stops at the end code or when the
/// stream's bits are used up.
template <class T>
std::uint64_t fidzDecode(const std::uint8_t* stream, std::size_t bytes, T* out, std::uint32_t capacity) {
  MsbBitReader r(stream, bytes);
  std::uint32_t running = 0;
  // Base and width outlive the loop pass because the codes led by eight zero bits reuse those of
  // the last difference code. An escape leaves them unchanged.
  std::uint32_t base = 0;
  unsigned width = 0;
  std::uint32_t produced = 0;
  while (!r.exhausted()) {
    // The longest code is 40 bits (escape and value); a refill gives at least 56.
    r.ensure(40);
    const auto top = static_cast<std::uint32_t>(r.peek(8));
    std::uint32_t value;
    const VlcCode& c = kCodeOfTopByte[top];
    if (c.length != 0) {
      const auto code = static_cast<std::uint32_t>(r.peek(c.length));
      r.consume(c.length);
      width = c.width;
      base = c.base;
      // Keeps the payload and the sign bit and drops the prefix. For the 10-bit code 232 with
      // width 6 this is 232 & 127 = 104, so m = 48 + 52 = 100.
      const std::uint32_t payload = code & ((2u << width) - 1);
      const std::uint32_t m = base + (payload >> 1);
      const std::uint32_t negative = 0u - (payload & 1);  // all ones for a negative difference
      // Negates without a branch: with all ones, (m ^ ~0) + 1 is -m modulo 2^32; with zero, m
      // stays as it is.
      value = running + ((m ^ negative) - negative);
    } else if (top == 1) {
      r.consume(8);
      value = static_cast<std::uint32_t>(r.peek(32));
      r.consume(32);
    } else {
      // Eight zero bits lead here, and the byte after them selects the meaning: 1 ends the stream,
      // 0 repeats the last value, and others start a difference in the last class. fidzEncode
      // writes only the first of these forms.
      const auto h = static_cast<std::uint32_t>(r.peek(16) & 0xFF);
      r.consume(16);
      // Leaving here keeps the padding bits of the last byte from being read as further codes.
      if (h == 1) break;
      if (h == 0) {
        value = running;
      } else {
        std::uint32_t code = h;
        // A code of the last class has 2 * width - 2 bits. The byte h holds 8 of them, so widths
        // above 5 need 2 * width - 10 more; width 6 needs 2.
        if (width > 5) {
          const unsigned extra = 2 * width - 10;
          code = (h << extra) | static_cast<std::uint32_t>(r.peek(extra));
          r.consume(extra);
        }
        // The mask strips the prefix bits. Before the first difference code, width and base are
        // both 0, so m is 0 and the last value repeats.
        const std::uint32_t m = base + ((code >> 1) & ((1u << width) - 1));
        value = (code & 1) ? running - m : running + m;
      }
    }
    // A code that needs bits beyond the stream is a damaged stream, not one padded with zeros.
    if (r.consumedBits() > r.totalBits()) return std::uint64_t{capacity} + 1;
    // Tested before the write, so `out` is not overrun. The sum is formed in 64 bits, so it cannot
    // wrap to a valid count even at the largest capacity.
    if (produced == capacity) return std::uint64_t{capacity} + 1;
    out[produced++] = static_cast<T>(value);
    running = value;
  }
  return produced;
}

}  // namespace

void CompressVLCImpl::GetGuid(std::string& guid) const { guid = "4F1EA0CB-5A6A-43ED-9562-D6D873034577"; }

void CompressVLCImpl::GetDescription(std::string& description) const { description = "DPCM/VLC based compressor"; }

// Names the two types whose Compress and Decompress overloads do not throw as unsupported.
bool CompressVLCImpl::HasRoutineFor(QARN::PODataTypeFlag type) const {
  return type == QARN::PODT_INT32 || type == QARN::PODT_UINT32;
}

// Sizes the buffer for the worst case before encoding, since the encoder is given no end to check
// against. Escapes cost 5 bytes a value and the end code 2, which 8 bytes a value covers from one
// value on.
void CompressVLCImpl::compressWords(const std::uint32_t* values, std::uint32_t count, std::uint32_t marker) {
  compressBuffer_.clear();
  fitBuffer(compressBuffer_, std::max<std::size_t>(4096, 8 * static_cast<std::size_t>(count) + 8));
  storeLE32(compressBuffer_.data(), marker);
  storeLE32(compressBuffer_.data() + 4, count);
  const std::size_t stream = fidzEncode(values, count, compressBuffer_.data() + g_compressionOffset);
  compressedLength_ = static_cast<std::uint32_t>(g_compressionOffset + stream);
}

void CompressVLCImpl::CompressInt32(const std::int32_t* values, std::uint32_t count, const std::uint8_t** data,
                                    std::uint32_t* length) {
  if (values == nullptr || data == nullptr || length == nullptr) {
    throw std::invalid_argument("vlc compressor - invalid int32 compression input");
  }
  static_assert(sizeof(std::int32_t) == sizeof(std::uint32_t));
  // Accessing int32 values through a uint32 pointer is allowed by the aliasing rules, so no copy
  // is needed.
  compressWords(reinterpret_cast<const std::uint32_t*>(values), count, kInt32Marker);
  *data = compressBuffer_.data();
  *length = compressedLength_;
}

void CompressVLCImpl::CompressUInt32(const std::uint32_t* values, std::uint32_t count, const std::uint8_t** data,
                                     std::uint32_t* length) {
  if (values == nullptr || data == nullptr || length == nullptr) {
    throw std::invalid_argument("vlc compressor - invalid uint32 compression input");
  }
  compressWords(values, count, kUInt32Marker);
  *data = compressBuffer_.data();
  *length = compressedLength_;
}

void CompressVLCImpl::Compress(const std::int32_t* values, std::uint32_t count, const std::uint8_t*& data,
                               std::uint32_t& length) {
  CompressInt32(values, count, &data, &length);
}

void CompressVLCImpl::Compress(const std::uint32_t* values, std::uint32_t count, const std::uint8_t*& data,
                               std::uint32_t& length) {
  CompressUInt32(values, count, &data, &length);
}

void CompressVLCImpl::Compress(const std::int64_t*, std::uint32_t, const std::uint8_t*&, std::uint32_t&) {
  throw std::runtime_error("vlc compressor: int64_t compression not supported");
}

void CompressVLCImpl::Compress(const float*, std::uint32_t, const std::uint8_t*&, std::uint32_t&) {
  throw std::runtime_error("vlc compressor: float compression not supported");
}

void CompressVLCImpl::Compress(const double*, std::uint32_t, const std::uint8_t*&, std::uint32_t&) {
  throw std::runtime_error("vlc compressor: double compression not supported");
}

// Allocates only after the count has passed both limits, then demands that the stream yields
// exactly that many values.
template <class T>
void CompressVLCImpl::decodeInto(const std::uint8_t* source, std::uint32_t length, std::vector<T>& buffer) {
  if (length < g_compressionOffset) QARN_THROW(std::runtime_error("!(bytesInSource >= g_compressionOffset)"));
  const std::uint32_t count = loadLE32(source + 4);
  const std::uint64_t streamBits = 8 * std::uint64_t{length - g_compressionOffset};
  // Every value takes at least 6 bits, and a code starts only while stream bits are left.
  const std::uint64_t decodable = (streamBits + kMinBitsPerValue - 1) / kMinBitsPerValue;
  // A 7-byte stream has 56 bits and can hold at most (56 + 5) / 6 = 10 values, so a larger count
  // is refused before any storage is requested.
  if (count > decodable) countMismatch();
  if (count > maxValues_) {
    QARN_THROW(std::runtime_error("vlc compressor: element count " + std::to_string(count) + " above the limit of " +
                                  std::to_string(maxValues_)));
  }
  fitBuffer(buffer, count);
  const std::uint64_t decoded = fidzDecode(source + g_compressionOffset, length - g_compressionOffset, buffer.data(), count);
  // Fewer values mean that the stream ended early; capacity + 1 means that it holds more or was
  // cut inside a code.
  if (decoded != count) countMismatch();
}

void CompressVLCImpl::DecompressInt32(const std::uint8_t* source, std::uint32_t length, const std::int32_t** values,
                                      std::uint32_t* count) {
  if (source == nullptr || values == nullptr || count == nullptr) {
    throw std::invalid_argument("vlc compressor - invalid int32 decompression input");
  }
  decodeInto(source, length, int32Buffer_);
  *values = int32Buffer_.data();
  *count = static_cast<std::uint32_t>(int32Buffer_.size());
}

void CompressVLCImpl::DecompressUInt32(const std::uint8_t* source, std::uint32_t length,
                                       const std::uint32_t** values, std::uint32_t* count) {
  if (source == nullptr || values == nullptr || count == nullptr) {
    throw std::invalid_argument("vlc compressor - invalid uint32 decompression input");
  }
  decodeInto(source, length, uint32Buffer_);
  *values = uint32Buffer_.data();
  *count = static_cast<std::uint32_t>(uint32Buffer_.size());
}

// Decodes into the codec's own buffer and copies from there, so `out` is left untouched when
// decoding throws.
void CompressVLCImpl::Decompress(const std::vector<std::uint8_t>& compressed, std::vector<std::int32_t>& out) {
  if (compressed.empty()) throw std::invalid_argument("vlc compressor: int32_t decompression invalid source data");
  decodeInto(compressed.data(), static_cast<std::uint32_t>(compressed.size()), int32Buffer_);
  out.assign(int32Buffer_.begin(), int32Buffer_.end());
}

void CompressVLCImpl::Decompress(const std::vector<std::uint8_t>& compressed, std::vector<std::uint32_t>& out) {
  if (compressed.empty()) throw std::invalid_argument("vlc compressor: uint32_t decompression invalid source data");
  decodeInto(compressed.data(), static_cast<std::uint32_t>(compressed.size()), uint32Buffer_);
  out.assign(uint32Buffer_.begin(), uint32Buffer_.end());
}

void CompressVLCImpl::Decompress(const std::vector<std::uint8_t>&, std::vector<std::int64_t>&) {
  throw std::runtime_error("vlc compressor: int64_t decompression not supported");
}

void CompressVLCImpl::Decompress(const std::vector<std::uint8_t>&, std::vector<float>&) {
  throw std::runtime_error("vlc compressor: float decompression not supported");
}

void CompressVLCImpl::Decompress(const std::vector<std::uint8_t>&, std::vector<double>&) {
  throw std::runtime_error("vlc compressor: double decompression not supported");
}

// Only the contents go; the capacity remains for the next array and still counts in
// retainedBytes().
void CompressVLCImpl::FreeCompressMemory() {
  compressBuffer_.clear();
  compressedLength_ = 0;
}

void CompressVLCImpl::FreeDecompressMemory() {
  int32Buffer_.clear();
  uint32Buffer_.clear();
}

std::size_t CompressVLCImpl::retainedBytes() const {
  return compressBuffer_.capacity() + int32Buffer_.capacity() * 4 + uint32Buffer_.capacity() * 4;
}

}  // namespace qarn::compression
