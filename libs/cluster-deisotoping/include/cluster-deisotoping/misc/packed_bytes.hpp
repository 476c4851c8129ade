#pragma once

#include <cstddef>
#include <compare>
#include <cstring>
#include <iterator>
#include <type_traits>

// Reading and writing numbers in packed records, which may start at any address: every value is
// copied byte-wise, never read or written through a cast pointer.
namespace qarn::algorithm::cluster_deisotoping {

/// The T stored at `p`, any alignment.
template <class T>
  requires std::is_trivially_copyable_v<T>
inline T loadPacked(std::byte const* p) {
  T value;
  std::memcpy(&value, p, sizeof(T));
  return value;
}

/// Stores `value` at `p`, any alignment.
template <class T>
  requires std::is_trivially_copyable_v<T>
inline void storePacked(std::byte* p, T const& value) {
  std::memcpy(p, &value, sizeof(T));
}

/// Stores `value` at `cursor` and moves the cursor behind it.
template <class T>
  requires std::is_trivially_copyable_v<T>
inline void appendPacked(std::byte*& cursor, T const& value) {
  std::memcpy(cursor, &value, sizeof(T));
  cursor += sizeof(T);
}

/// A read-only view of `size()` packed values of type T at any address, read by value: what the
/// stores hand out instead of copying a record's arrays. Random access; valid while the record
/// lives.
template <class T>
  requires std::is_trivially_copyable_v<T>
class PackedRange {
public:
  class iterator {
  public:
    using iterator_concept = std::random_access_iterator_tag;
    using iterator_category = std::random_access_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using reference = T;
    using pointer = void;

    iterator() = default;
    explicit iterator(std::byte const* p) : m_p(p) {}

    T operator*() const { return loadPacked<T>(m_p); }
    T operator[](difference_type n) const { return loadPacked<T>(m_p + n * difference_type(sizeof(T))); }
    iterator& operator++() {
      m_p += sizeof(T);
      return *this;
    }
    iterator operator++(int) {
      iterator old = *this;
      ++*this;
      return old;
    }
    iterator& operator--() {
      m_p -= sizeof(T);
      return *this;
    }
    iterator operator--(int) {
      iterator old = *this;
      --*this;
      return old;
    }
    iterator& operator+=(difference_type n) {
      m_p += n * difference_type(sizeof(T));
      return *this;
    }
    iterator& operator-=(difference_type n) {
      m_p -= n * difference_type(sizeof(T));
      return *this;
    }
    friend iterator operator+(iterator it, difference_type n) { return it += n; }
    friend iterator operator+(difference_type n, iterator it) { return it += n; }
    friend iterator operator-(iterator it, difference_type n) { return it -= n; }
    friend difference_type operator-(iterator const& a, iterator const& b) {
      return (a.m_p - b.m_p) / difference_type(sizeof(T));
    }
    bool operator==(iterator const& other) const { return m_p == other.m_p; }
    auto operator<=>(iterator const& other) const { return m_p <=> other.m_p; }

  private:
    std::byte const* m_p = nullptr;
  };
  using const_iterator = iterator;
  using value_type = T;

  PackedRange() = default;
  PackedRange(std::byte const* first, std::size_t size) : m_first(first), m_size(size) {}

  std::size_t size() const { return m_size; }
  bool empty() const { return m_size == 0; }
  /// Element i, unchecked: the caller keeps i below size().
  T operator[](std::size_t i) const { return loadPacked<T>(m_first + i * sizeof(T)); }
  T front() const { return (*this)[0]; }
  T back() const { return (*this)[m_size - 1]; }
  iterator begin() const { return iterator(m_first); }
  iterator end() const { return iterator(m_first + m_size * sizeof(T)); }
  /// The first byte of the values.
  std::byte const* bytes() const { return m_first; }

private:
  std::byte const* m_first = nullptr;
  std::size_t m_size = 0;
};

}  // namespace qarn::algorithm::cluster_deisotoping
