/*
 * Provides the default aligned allocation on top of alloc and free: it checks the address that
 * alloc returns and never shifts it.
 */
#include <cluster-deisotoping/memory/memory_allocator.hpp>

#include <cluster-deisotoping/misc/helper.hpp>

#include <bit>
#include <cstdint>

namespace qarn::algorithm::cluster_deisotoping {

MemoryAllocator::~MemoryAllocator() = default;

void* MemoryAllocator::allocAligned(std::size_t size, std::size_t alignment) {
  // Zero is refused here too, so the modulo below cannot divide by zero.
  if (!std::has_single_bit(alignment)) throwLogic("in MemoryAllocator::allocAligned: alignment not a power of two");
  void* p = alloc(size);
  if (p != nullptr && reinterpret_cast<std::uintptr_t>(p) % alignment != 0) {
    // Given back before the throw, as the caller never receives the pointer.
    free(p);
    throwLogic("in MemoryAllocator::allocAligned: memory not aligned");
  }
  return p;
}

}  // namespace qarn::algorithm::cluster_deisotoping
