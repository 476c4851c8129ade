#pragma once

#include <cstddef>

namespace qarn::algorithm::cluster_deisotoping {

/// Hands out and takes back byte buffers. Users hold allocators by shared ownership, and an
/// image keeps a shared reference to the allocator of its buffer, so that an allocator outlives
/// every buffer it handed out.
class MemoryAllocator {
public:
  virtual ~MemoryAllocator();

  /// `size` writable bytes, or null.
  virtual void* alloc(std::size_t size) = 0;
  /// Gives back memory obtained from `alloc` or `allocAligned` of this allocator.
  virtual void free(void* p) = 0;
  /// `size` writable bytes at an address that is a multiple of `alignment` (a power of two), or
  /// null for 0 bytes: the form typed buffers (image matrices) need. This default takes `alloc`
  /// and gives the memory back with the logic error "in MemoryAllocator::allocAligned: memory
  /// not aligned" when it is not aligned, and refuses an alignment that is no power of two ("in
  /// MemoryAllocator::allocAligned: alignment not a power of two"); allocators whose `alloc`
  /// packs requests override it.
  virtual void* allocAligned(std::size_t size, std::size_t alignment);

protected:
  MemoryAllocator() = default;
  MemoryAllocator(MemoryAllocator const&) = default;
  MemoryAllocator& operator=(MemoryAllocator const&) = default;
};

/// Writes one variable-length record straight into memory that an allocator reserved for it:
/// a short-lived object on the caller's stack, never owned through this interface.
class MemoryWriter {
public:
  /// An upper bound of the bytes `write` produces.
  virtual std::size_t max() const = 0;
  /// Writes the record at `destination` (at least `max()` writable bytes, any alignment) and
  /// returns the number of bytes written, never more than `max()`.
  virtual std::size_t write(void* destination) const = 0;

protected:
  MemoryWriter() = default;
  MemoryWriter(MemoryWriter const&) = default;
  MemoryWriter& operator=(MemoryWriter const&) = default;
  ~MemoryWriter() = default;
};

}  // namespace qarn::algorithm::cluster_deisotoping
