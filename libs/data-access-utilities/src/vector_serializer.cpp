/*
 * Encodes vectors as blob bytes: numbers are handed over where they lie, strings are first joined
 * in a buffer.
 */
#include <qarn/io/vector_serializer.hpp>

#include <qarn/diag/throw.hpp>

#include <climits>
#include <cstring>
#include <stdexcept>

namespace qarn::io {

const unsigned char VectorSerializer::zeroByte = 0;

namespace {

int checkedByteCount(std::size_t bytes) {
  // Compared before narrowing: with a 4-byte int, 536870911 elements make 2147483644 bytes and
  // pass, one more makes 2147483648 and fails.
  if (bytes > static_cast<std::size_t>(INT_MAX))
    QARN_THROW(std::length_error("Vector encoding of " + std::to_string(bytes) + " bytes exceeds the blob limit of 2147483647 bytes"));
  return static_cast<int>(bytes);
}

}  // namespace

void VectorSerializer::serializeUtil(const std::vector<int>& values, Callback callback) {
  const int count = checkedByteCount(values.size() * sizeof(int));
  callback(reinterpret_cast<const unsigned char*>(values.data()), count);
}

void VectorSerializer::serializeUtil(const std::vector<double>& values, Callback callback) {
  const int count = checkedByteCount(values.size() * sizeof(double));
  callback(reinterpret_cast<const unsigned char*>(values.data()), count);
}

void VectorSerializer::serializeUtil(const std::vector<std::string>& values, Callback callback) {
  std::size_t total = 0;
  // Checks and measures before anything is built, so a refused vector leaves buffer_ as it was.
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (values[i].find('\0') != std::string::npos)
      QARN_THROW(std::invalid_argument("String element " + std::to_string(i) + " contains a NUL byte and cannot be stored"));
    total += values[i].size() + 1;
  }
  const int count = checkedByteCount(total);
  // {"ab", ""} becomes a, b, NUL, NUL with count 4.
  std::string bytes;
  bytes.reserve(total);
  for (const auto& s : values) {
    bytes += s;
    bytes += '\0';
  }
  // The pointer is taken after the swap, from the buffer that outlives this call.
  buffer_.swap(bytes);
  callback(reinterpret_cast<const unsigned char*>(buffer_.data()), count);
}

}  // namespace qarn::io
