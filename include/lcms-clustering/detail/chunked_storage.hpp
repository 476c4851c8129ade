#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace qarn::algorithm::timsclustering {

/// A growable array in chunks of 4096: elements never move, so references stay valid while it
/// grows, and finding an element takes one look into a small, hot list of chunks.
///
/// Appending only makes room: an element is built (default-constructed) by its first `ensure`.
/// A chunk's storage is not written until its elements are built, so room that is reserved but
/// never used (the open-cluster table reserves a slot for every peak of a frame, a million in a
/// dense frame, where a few thousand open a cluster) costs address space, not resident memory.
/// Elements of one chunk may be built from different threads at once as long as each element
/// is built by one thread (each has its own flag byte).
template <class T>
class ChunkedStorage {
public:
  static constexpr std::size_t chunkBits = 12;
  static constexpr std::size_t chunkSize = std::size_t{1} << chunkBits;

  ChunkedStorage() = default;
  ChunkedStorage(ChunkedStorage const&) = delete;
  ChunkedStorage& operator=(ChunkedStorage const&) = delete;
  ChunkedStorage(ChunkedStorage&& other) noexcept
      : chunks_(std::move(other.chunks_)), size_(std::exchange(other.size_, 0)) {}
  ChunkedStorage& operator=(ChunkedStorage&& other) noexcept {
    if (this != &other) {
      clear();
      chunks_ = std::move(other.chunks_);
      size_ = std::exchange(other.size_, 0);
    }
    return *this;
  }
  ~ChunkedStorage() { clear(); }

  /// Element i, which must be built.
  T& operator[](std::size_t i) { return chunks_[i >> chunkBits].items[i & (chunkSize - 1)]; }
  T const& operator[](std::size_t i) const { return chunks_[i >> chunkBits].items[i & (chunkSize - 1)]; }
  std::size_t size() const { return size_; }

  /// Element i, built now if it was not yet.
  // Inline: called per new cluster.
  T& ensure(std::size_t i) {
    Chunk& chunk = chunks_[i >> chunkBits];
    std::size_t const k = i & (chunkSize - 1);
    if (!chunk.built[k]) {
      ::new (static_cast<void*>(chunk.items + k)) T();
      chunk.built[k] = 1;
    }
    return chunk.items[k];
  }
  bool built(std::size_t i) const { return chunks_[i >> chunkBits].built[i & (chunkSize - 1)] != 0; }

  /// Appends room for one element (not built); returns its index.
  std::size_t emplace_back() {
    if (size_ == chunks_.size() * chunkSize) chunks_.emplace_back();
    return size_++;
  }

  /// Destroys every built element and frees all storage.
  void clear() {
    for (Chunk& chunk : chunks_) chunk.destroy();
    chunks_.clear();
    chunks_.shrink_to_fit();
    size_ = 0;
  }

  /// Visits every built element in index order.
  template <class Visit>
  void forEach(Visit visit) const {
    for (std::size_t i = 0; i < size_; ++i)
      if (built(i)) visit((*this)[i]);
  }

private:
  struct Chunk {
    T* items = nullptr;
    std::unique_ptr<std::uint8_t[]> built;

    Chunk() : built(std::make_unique<std::uint8_t[]>(chunkSize)) {
      items = static_cast<T*>(::operator new(chunkSize * sizeof(T), std::align_val_t{alignof(T)}));
    }
    Chunk(Chunk&& other) noexcept : items(std::exchange(other.items, nullptr)), built(std::move(other.built)) {}
    Chunk& operator=(Chunk&&) = delete;
    ~Chunk() { destroy(); }

    void destroy() {
      if (items == nullptr) return;
      for (std::size_t k = 0; k < chunkSize; ++k)
        if (built[k]) items[k].~T();
      ::operator delete(items, std::align_val_t{alignof(T)});
      items = nullptr;
    }
  };

  std::vector<Chunk> chunks_;
  std::size_t size_ = 0;
};

}  // namespace qarn::algorithm::timsclustering
