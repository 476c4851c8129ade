#pragma once

#include <qdx2sql/i_compressor.hpp>

#include <cstdint>
#include <vector>

namespace QARN::io::QDX {

/// The values of one element type of a scan spectrum block.
template <class T>
class DataVectorBlock {
 public:
  std::vector<T> data;
  /// The first value, or null when none was read.
  const T* pointer = nullptr;
  std::uint32_t byteSize = 0;

  /// Decodes `compressed` with the codec into the holder.
  void AcceptForDecompression(const std::vector<std::uint8_t>& compressed, qarn::compression::ICompressor& codec) {
    codec.Decompress(compressed, data);
    pointer = data.data();
    byteSize = static_cast<std::uint32_t>(data.size() * sizeof(T));
  }
  /// Marks the vector's values as read.
  void acceptRead() {
    pointer = data.data();
    byteSize = static_cast<std::uint32_t>(data.size() * sizeof(T));
  }
};

}  // namespace QARN::io::QDX
