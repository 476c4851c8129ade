#pragma once

#include <cstddef>

namespace qarn::sys {

/// Hands the free pages of every heap arena of the C library's allocator back to the system
/// (nothing where the allocator offers no such call, or where a sanitizer allocates in its place).
/// Freed memory stays resident otherwise: after a stage whose data was allocated on many threads,
/// the freed pages are scattered over the arenas of those threads, where the threads of the next
/// stage would not reuse them.
void returnFreeMemoryToSystem();

/// The process's resident set in bytes, or 0 where the system does not tell it.
std::size_t residentSetBytes();

/// The largest resident set the process has had so far in bytes, or 0 where the system does not
/// tell it.
std::size_t peakResidentSetBytes();

}  // namespace qarn::sys
