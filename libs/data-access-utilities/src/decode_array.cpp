/*
 * Rebuilds vectors from blob bytes: numbers are copied as they lie in machine order, strings are
 * cut at NUL bytes.
 */
#include <qarn/io/decode_array.hpp>

#include <qarn/diag/throw.hpp>

#include <cstring>
#include <stdexcept>

namespace qarn::io::utilities {

namespace {

template <class T>
std::vector<T> decodeArrayReinterpreting(const char* data, std::size_t length) {
  // With a 4-byte int, 12 bytes give three values and 10 bytes fail. Length 0 gives an empty
  // vector without touching data.
  if (length % sizeof(T) != 0) QARN_THROW(std::runtime_error("Blob length not a multiple of expected-type size."));
  std::vector<T> values(length / sizeof(T));
  if (length != 0) std::memcpy(values.data(), data, length);  // bytewise: the blob need not be aligned
  return values;
}

}  // namespace

template <>
std::vector<int> decodeArray<int>(const char* data, std::size_t length) {
  return decodeArrayReinterpreting<int>(data, length);
}

template <>
std::vector<double> decodeArray<double>(const char* data, std::size_t length) {
  return decodeArrayReinterpreting<double>(data, length);
}

template <>
std::vector<std::string> decodeArray<std::string>(const char* data, std::size_t length) {
  return decodeArrayOfStrings(data, length);
}

std::vector<std::string> decodeArrayOfStrings(const char* data, std::size_t length) {
  std::vector<std::string> values;
  if (length == 0) return values;
  const char* end = data + length;
  // At most one closing NUL is dropped, so "a\0b" and "a\0b\0" both give a and b, "a\0\0" gives a
  // and an empty string, and a lone NUL gives one empty string.
  if (end[-1] == '\0') --end;
  const char* piece = data;
  while (true) {
    const char* nul = static_cast<const char*>(std::memchr(piece, '\0', static_cast<std::size_t>(end - piece)));
    if (!nul) {
      values.emplace_back(piece, end);
      break;
    }
    values.emplace_back(piece, nul);
    piece = nul + 1;
  }
  return values;
}

}  // namespace qarn::io::utilities
