#pragma once

#include <qarn/binaryio/byte_order.hpp>
#include <qarn/binaryio/container_count.hpp>
#include <qarn/binaryio/primitives.hpp>
#include <qarn/binaryio/tagged_magic.hpp>

#include <algorithm>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

namespace qarn::binaryio {

namespace details {

/// Element types whose sequence is read as one block of primitive values (bool excluded:
/// std::vector<bool> has no contiguous storage).
template <class T>
struct CanOptimizeSequenceIStreaming
    : std::bool_constant<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>> {};

/// Elements per block when a stream of unknown size is read piecewise, so that memory grows only
/// with the data actually present.
constexpr std::uint64_t sequenceChunkBytes = 1u << 20;

template <class T>
void readPrimitiveBlock(IBinaryBase& in, std::vector<T>& values, std::uint64_t count, bool sizeKnown) {
  const std::uint64_t chunk = sizeKnown ? count : std::max<std::uint64_t>(1, sequenceChunkBytes / sizeof(T));
  std::uint64_t done = 0;
  while (done < count) {
    const std::uint64_t n = std::min(chunk, count - done);
    values.resize(static_cast<std::size_t>(done + n));
    in.doRead(reinterpret_cast<BinaryBase::byte_type*>(values.data() + done), n * sizeof(T));
    internals::swapToFromLittleEndian(values.data() + done, static_cast<std::size_t>(n));
    done += n;
  }
}

}  // namespace details

/// Reads a tagged sequence: magic "CArray", the element count, then the elements. The count is
/// checked against the bytes left before storage is allocated; `values` changes only on success.
template <class T>
IBinaryBase& operator>>(IBinaryBase& in, std::vector<T>& values) {
  in >> expect(magic::arrayID());
  const std::uint64_t count = details::readCount(in);
  std::vector<T> read;
  if constexpr (details::CanOptimizeSequenceIStreaming<T>::value) {
    const bool sizeKnown = details::checkCount(in, count, sizeof(T), read.max_size(), "Sequence");
    details::readPrimitiveBlock(in, read, count, sizeKnown);
  } else {
    // Every element form takes at least one byte.
    details::checkCount(in, count, 1, read.max_size(), "Sequence");
    read.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(count, 1024)));
    for (std::uint64_t i = 0; i < count; ++i) {
      T element{};
      in >> element;
      read.push_back(std::move(element));
    }
  }
  values.swap(read);
  return in;
}

/// Writes a tagged sequence in the form read above.
template <class T>
OBinaryBase& operator<<(OBinaryBase& out, const std::vector<T>& values) {
  out << magic::arrayID();
  details::writeCount(out, values.size());
  if constexpr (details::CanOptimizeSequenceIStreaming<T>::value && std::endian::native == std::endian::little) {
    out.doWrite(reinterpret_cast<const BinaryBase::byte_type*>(values.data()), values.size() * sizeof(T));
  } else {
    for (const auto& v : values) out << static_cast<const T&>(v);
  }
  return out;
}

}  // namespace qarn::binaryio
