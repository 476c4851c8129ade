#pragma once

#include <cstdint>

/// Writes `n` bytes as a text without zero bytes (before its terminator) and without
/// apostrophes: an offset byte, then each byte minus the offset with 0, 1 and 39 escaped.
/// `out` needs (n * 257) / 254 + 3 bytes and must not overlap `in`. Returns the text length.
int sqlite3_encode_binary(const unsigned char* in, int n, unsigned char* out);

/// Reverses sqlite3_encode_binary for a zero-terminated text; `out` may equal `in`.
/// Returns the number of bytes written, or -1 for a malformed text.
int sqlite3_decode_binary(const unsigned char* in, unsigned char* out);

/// Holds bytes in raw or encoded-text form and converts between the two on demand.
class CppSQLite3Binary {
 public:
  CppSQLite3Binary();
  CppSQLite3Binary(const CppSQLite3Binary&) = delete;
  CppSQLite3Binary& operator=(const CppSQLite3Binary&) = delete;
  ~CppSQLite3Binary();

  void setBinary(const unsigned char* data, int length);
  /// A buffer for `length` raw bytes that the caller fills.
  unsigned char* allocBuffer(int length);
  void setEncoded(const unsigned char* text);

  const unsigned char* getEncoded();
  /// Throws "Cannot decode binary" for a malformed text.
  const unsigned char* getBinary();
  int getBinaryLength();
  void clear();

 private:
  /// Makes room for the encoded form of `length` raw bytes.
  void allocate(int length);
  void decode();

  unsigned char* mpBuf;
  int mnBinaryLen;
  std::int64_t mnBufferLen;
  std::int64_t mnEncodedLen;
  bool mbEncoded;
};
