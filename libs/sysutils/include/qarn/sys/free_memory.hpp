#pragma once

namespace qarn::sys {

/// Hands the free pages of every heap arena of the C library's allocator back to the system
/// (nothing where the allocator offers no such call, or where a sanitizer allocates in its place).
/// Freed memory stays resident otherwise: after a stage whose data was allocated on many threads,
/// the freed pages are scattered over the arenas of those threads, where the threads of the next
/// stage would not reuse them. The free memory at the top of a thread's arena is not among those
/// pages (the C library trims only the main arena's top): see returnFreedMemoryEagerly.
void returnFreeMemoryToSystem();

/// Makes the C library's allocator keep less of the memory freed in it, for programs whose stages
/// allocate and free hundreds of megabytes on many threads: fixed bounds in place of its adaptive
/// ones, the free memory at the top of a heap going back to the system beyond 2 MiB and requests
/// from 32 MiB on getting mappings of their own (which go back when freed). Call it once, at the
/// start of the program, before other threads allocate. True when the allocator took both
/// settings; false, and nothing changes, where it has no such settings or where a sanitizer
/// allocates in its place.
///
/// The adaptive bounds grow with the sizes of the mapped blocks freed (the give-back bound up to
/// 64 MiB), and with them the freed memory that the threads' arenas keep resident past
/// returnFreeMemoryToSystem: in a 4D run, most of what the deisotoping and the writers free.
bool returnFreedMemoryEagerly();

}  // namespace qarn::sys
