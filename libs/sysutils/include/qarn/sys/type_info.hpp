#pragma once

#include <cstdint>
#include <string>
#include <typeinfo>

namespace qarn::sys {

/// The type's name as the platform's ABI demangler prints it (fully qualified, template
/// arguments written out). Throws std::bad_alloc or std::runtime_error when demangling fails.
std::string niceName(const std::type_info& info);

/// The calling thread as a number: its POSIX thread handle, on Windows its thread ID.
std::uint64_t currentThreadIdBits();

/// The process ID as a number.
std::uint64_t currentProcessIdBits();

}  // namespace qarn::sys
