/*
 * Widens the Win32 thread and process ids to 64 bits.
 */
#include <qarn/sys/type_info.hpp>

#include <windows.h>

namespace qarn::sys {

std::uint64_t currentThreadIdBits() { return ::GetCurrentThreadId(); }

std::uint64_t currentProcessIdBits() { return ::GetCurrentProcessId(); }

}  // namespace qarn::sys
