#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace qarn::algorithm::timsclustering {

/// A growable array of default-constructed elements in chunks of 4096: elements never move,
/// so references stay valid while it grows, and finding an element takes one look into a
/// small, hot list of chunks.
template <class T>
class ChunkedStorage {
public:
  static constexpr std::size_t chunkBits = 12;
  static constexpr std::size_t chunkSize = std::size_t{1} << chunkBits;

  T& operator[](std::size_t i) { return chunks_[i >> chunkBits][i & (chunkSize - 1)]; }
  T const& operator[](std::size_t i) const { return chunks_[i >> chunkBits][i & (chunkSize - 1)]; }
  std::size_t size() const { return size_; }

  /// Appends a default-constructed element; returns its index.
  std::size_t emplace_back() {
    if (size_ == chunks_.size() * chunkSize) chunks_.push_back(std::make_unique<T[]>(chunkSize));
    return size_++;
  }

  void clear() {
    chunks_.clear();
    chunks_.shrink_to_fit();
    size_ = 0;
  }

  template <class Visit>
  void forEach(Visit visit) const {
    for (std::size_t i = 0; i < size_; ++i) visit((*this)[i]);
  }

private:
  std::vector<std::unique_ptr<T[]>> chunks_;
  std::size_t size_ = 0;
};

}  // namespace qarn::algorithm::timsclustering
