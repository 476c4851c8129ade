/*
 * Holds one value in a malloc buffer as either raw bytes or zero-free text, with mbEncoded telling
 * which form is there. setBinary and allocBuffer store raw bytes, setEncoded stores text, and the
 * getters convert within the same buffer when the other form is asked for. A pointer from a getter
 * is therefore good until the next conversion, fill or clear.
 */
#include <sqlite/cppsqlite3_binary.hpp>
#include <sqlite/cppsqlite3_exception.hpp>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

/// The largest text the encoding of `length` bytes can need, terminator included.
std::int64_t encodedCapacity(std::int64_t length) {
  // For 254 bytes this gives 257 + 3 = 260, for none 3. The 64-bit product cannot overflow for any
  // int length.
  return (length * 257) / 254 + 3;
}

}  // namespace

CppSQLite3Binary::CppSQLite3Binary()
    : mpBuf(nullptr), mnBinaryLen(0), mnBufferLen(0), mnEncodedLen(0), mbEncoded(false) {}

CppSQLite3Binary::~CppSQLite3Binary() {
  clear();
}

void CppSQLite3Binary::clear() {
  std::free(mpBuf);
  mpBuf = nullptr;
  mnBinaryLen = 0;
  mnBufferLen = 0;
}

void CppSQLite3Binary::allocate(int length) {
  if (length < 0) {
    throw CppSQLite3Exception(CPPSQLITE_ERROR, "Invalid binary length");
  }
  clear();
  // Room for the text form is reserved at once, so getEncoded need not grow this buffer.
  const std::int64_t capacity = encodedCapacity(length);
  mpBuf = static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(capacity)));
  if (mpBuf == nullptr) {
    throw CppSQLite3Exception(CPPSQLITE_ERROR, "Cannot allocate memory");
  }
  mnBufferLen = capacity;
  mnBinaryLen = length;
  mnEncodedLen = 0;
  mbEncoded = false;
}

void CppSQLite3Binary::setBinary(const unsigned char* data, int length) {
  allocate(length);
  if (length > 0) {
    std::memcpy(mpBuf, data, static_cast<std::size_t>(length));
  }
}

unsigned char* CppSQLite3Binary::allocBuffer(int length) {
  allocate(length);
  return mpBuf;
}

void CppSQLite3Binary::setEncoded(const unsigned char* text) {
  clear();
  const std::size_t length = std::strlen(reinterpret_cast<const char*>(text));
  mpBuf = static_cast<unsigned char*>(std::malloc(length + 1));
  if (mpBuf == nullptr) {
    throw CppSQLite3Exception(CPPSQLITE_ERROR, "Cannot allocate memory");
  }
  std::memcpy(mpBuf, text, length + 1);
  mnEncodedLen = static_cast<std::int64_t>(length);
  mnBufferLen = static_cast<std::int64_t>(length) + 1;
  mbEncoded = true;
}

const unsigned char* CppSQLite3Binary::getEncoded() {
  if (!mbEncoded) {
    // The encoder reads its input while writing mpBuf, so it needs a separate copy of the raw
    // bytes.
    const std::vector<unsigned char> raw(mpBuf, mpBuf + mnBinaryLen);
    const std::int64_t needed = encodedCapacity(mnBinaryLen);
    // A buffer sized by setEncoded fits just its own text and may be too small for the worst case
    // after decoding; an empty object has no buffer yet.
    if (mpBuf == nullptr || mnBufferLen < needed) {
      auto* grown = static_cast<unsigned char*>(std::realloc(mpBuf, static_cast<std::size_t>(needed)));
      if (grown == nullptr) {
        throw CppSQLite3Exception(CPPSQLITE_ERROR, "Cannot allocate memory");
      }
      mpBuf = grown;
      mnBufferLen = needed;
    }
    mnEncodedLen = sqlite3_encode_binary(raw.data(), mnBinaryLen, mpBuf);
    mbEncoded = true;
  }
  return mpBuf;
}

void CppSQLite3Binary::decode() {
  if (mbEncoded) {
    // Decoding in place works because the offset byte is read first and each output byte uses up
    // at least one input byte, so writing stays behind reading.
    mnBinaryLen = sqlite3_decode_binary(mpBuf, mpBuf);
    if (mnBinaryLen == -1) {
      throw CppSQLite3Exception(CPPSQLITE_ERROR, "Cannot decode binary");
    }
    mbEncoded = false;
  }
}

const unsigned char* CppSQLite3Binary::getBinary() {
  decode();
  return mpBuf;
}

int CppSQLite3Binary::getBinaryLength() {
  decode();
  return mnBinaryLen;
}
