#pragma once

namespace qarn::sys {

/// Hands the free pages of every heap arena of the C library's allocator back to the system
/// (nothing where the allocator offers no such call, or where a sanitizer allocates in its place).
/// Freed memory stays resident otherwise: after a stage whose data was allocated on many threads,
/// the freed pages are scattered over the arenas of those threads, where the threads of the next
/// stage would not reuse them. The free memory at the top of a thread's arena is not among those
/// pages (the C library trims only the main arena's top): see returnHeapTopsEagerly.
void returnFreeMemoryToSystem();

/// Makes the C library's allocator hand freed memory back as it goes, for programs whose stages
/// allocate and free hundreds of megabytes on many threads: the free memory at the top of a heap
/// arena goes back to the system once it exceeds 2 MiB, and requests from 32 MiB on get mappings
/// of their own (which go back when freed). Call it once, at the start of the program, before
/// other threads allocate. True when the allocator took both settings; false, and nothing
/// changes, where it has no such settings or where a sanitizer allocates in its place.
///
/// The allocator's defaults adapt both bounds to the sizes of the mapped blocks freed, the
/// give-back bound up to 64 MiB: the threads' arenas then keep most of the memory freed in them
/// resident, out of the reach of returnFreeMemoryToSystem, which trims the free chunks inside the
/// arenas but not the free tops of the threads' arenas.
bool returnHeapTopsEagerly();

}  // namespace qarn::sys
