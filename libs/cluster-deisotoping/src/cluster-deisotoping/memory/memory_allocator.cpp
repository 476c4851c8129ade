#include <cluster-deisotoping/memory/memory_allocator.hpp>

namespace qarn::algorithm::cluster_deisotoping {

MemoryAllocator::~MemoryAllocator() = default;

}  // namespace qarn::algorithm::cluster_deisotoping
