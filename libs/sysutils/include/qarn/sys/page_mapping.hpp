#pragma once

#include <cstddef>

namespace qarn::sys {

/// `bytes` of fresh, zeroed memory in a mapping of their own (whole pages), for the large blocks of
/// a stage: `unmapPages` hands such a block straight back to the system, so that the C library's
/// heap never holds it and no later trim of the heap has to walk it. Throws std::bad_alloc when
/// the system refuses the mapping; 0 bytes give null. Where the system has no anonymous mappings
/// the block comes from the C++ heap.
void* mapPages(std::size_t bytes);

/// Gives back a block from `mapPages` of the same `bytes`; null does nothing.
void unmapPages(void* block, std::size_t bytes) noexcept;

}  // namespace qarn::sys
