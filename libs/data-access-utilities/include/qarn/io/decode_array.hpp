#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace qarn::io::utilities {

/// Decodes a blob of back-to-back elements in machine byte order (ints: 4 bytes, doubles: 8 bytes);
/// strings as NUL-terminated pieces. A numeric blob whose length is not a multiple of the element
/// size fails with std::runtime_error. A length of 0 gives an empty vector without reading `data`.
template <class T>
std::vector<T> decodeArray(const char* data, std::size_t length);

template <>
std::vector<int> decodeArray<int>(const char* data, std::size_t length);
template <>
std::vector<double> decodeArray<double>(const char* data, std::size_t length);
template <>
std::vector<std::string> decodeArray<std::string>(const char* data, std::size_t length);

/// Splits the blob at every NUL byte after dropping one final NUL; empty pieces are kept.
std::vector<std::string> decodeArrayOfStrings(const char* data, std::size_t length);

}  // namespace qarn::io::utilities
