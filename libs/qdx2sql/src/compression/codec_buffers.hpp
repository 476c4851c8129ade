#pragma once

#include <cstddef>
#include <vector>

namespace qarn::compression {

/// Elements a codec buffer may hold beyond twice what the current call needs before its storage
/// is given back, so that one large array does not pin its memory for the codec's whole life.
inline constexpr std::size_t kBufferSlack = 16384;

/// Resizes a codec's scratch buffer to n elements, first releasing storage far above that.
template <class T>
void fitBuffer(std::vector<T>& buffer, std::size_t n) {
  if (buffer.capacity() > 2 * n + kBufferSlack) std::vector<T>().swap(buffer);
  buffer.resize(n);
}

/// Releases a buffer's storage when it is far above the n elements it holds now.
template <class T>
void trimBuffer(std::vector<T>& buffer, std::size_t n) {
  if (buffer.capacity() > 2 * n + kBufferSlack) {
    buffer.resize(n);
    buffer.shrink_to_fit();
  }
}

}  // namespace qarn::compression
