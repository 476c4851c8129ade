/*
 * Helpers shared by codec tests: they run a codec, turn a thrown exception into text that can be
 * compared, and read bytes from hex text.
 */
#pragma once

#include <qdx2sql/i_compressor.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace codec_test {

using Bytes = std::vector<std::uint8_t>;

/// The bytes a codec's Compress gives for `values`.
template <class T>
Bytes compressed(qarn::compression::ICompressor& codec, const std::vector<T>& values) {
  const std::uint8_t* data = nullptr;
  std::uint32_t length = 0;
  const T none{};
  // An empty vector's data() may be null, so the codec gets the address of a dummy element with
  // length 0 instead.
  codec.Compress(values.empty() ? &none : values.data(), static_cast<std::uint32_t>(values.size()), data, length);
  return Bytes(data, data + length);
}

/// The message of the exception of type E that `f` throws.
template <class E>
std::string messageOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const E& e) {
    return e.what();
  } catch (const std::exception& e) {
    return std::string("other exception: ") + e.what();
  }
  return "no exception";
}

inline Bytes hex(const std::string& text) {
  Bytes out;
  // Spaces are allowed between pairs: "01 FF" gives 1 and 255. A single digit left at the end is
  // ignored.
  for (std::size_t i = 0; i + 1 < text.size();) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    out.push_back(static_cast<std::uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
    i += 2;
  }
  return out;
}

}  // namespace codec_test
