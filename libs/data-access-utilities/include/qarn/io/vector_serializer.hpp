#pragma once

#include <functional>
#include <string>
#include <vector>

namespace qarn::io {

/// Turns a vector of ints, doubles or strings into its blob bytes and hands them to a callback:
/// ints and doubles as their element bytes in machine order, strings each followed by a NUL byte.
/// The bytes handed for numbers point into the caller's vector; for strings they stay owned by this
/// object until its next string serialisation or its destruction.
class VectorSerializer {
public:
  /// Receives the first byte (never null) and the byte count, synchronously, once per call.
  using Callback = std::function<void(const unsigned char*, int)>;

  VectorSerializer() = default;
  VectorSerializer(const VectorSerializer&) = delete;
  VectorSerializer& operator=(const VectorSerializer&) = delete;

  /// An empty vector gives a pointer to a zero byte and the count 0 (stored as a zero-length blob).
  template <class T>
  void serialize(const std::vector<T>& values, Callback callback) {
    if (values.empty()) {
      callback(&zeroByte, 0);
      return;
    }
    serializeUtil(values, callback);
  }

  /// Encodings longer than 2147483647 bytes cannot be handed as an int count: std::length_error.
  void serializeUtil(const std::vector<int>& values, Callback callback);
  void serializeUtil(const std::vector<double>& values, Callback callback);
  /// A string holding a NUL byte cannot be read back as one element: std::invalid_argument.
  void serializeUtil(const std::vector<std::string>& values, Callback callback);

private:
  static const unsigned char zeroByte;
  std::string buffer_;
};

}  // namespace qarn::io
