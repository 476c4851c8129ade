#include <qarn/sys/free_memory.hpp>

// A C library header first: it defines __GLIBC__ (without one the test below is always false).
#include <cstdlib>

#include <cstdio>

#if defined(__linux__)
#include <unistd.h>
#endif

// Under the address or thread sanitizer the process allocates through the sanitizer's own
// allocator: the C library's heap may never have been set up, and trimming it can crash.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QARN_SANITIZER_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define QARN_SANITIZER_ALLOCATOR 1
#endif
#endif

#if defined(__GLIBC__) && !defined(QARN_SANITIZER_ALLOCATOR)
#include <malloc.h>
#define QARN_TRIM_C_HEAP 1
#endif

namespace qarn::sys {

void returnFreeMemoryToSystem() {
#if defined(QARN_TRIM_C_HEAP)
  malloc_trim(0);
#endif
}

std::size_t residentSetBytes() {
#if defined(__linux__)
  // The second number of statm: resident pages.
  std::FILE* const statm = std::fopen("/proc/self/statm", "r");
  if (statm == nullptr) return 0;
  unsigned long size = 0;
  unsigned long resident = 0;
  int const read = std::fscanf(statm, "%lu %lu", &size, &resident);
  std::fclose(statm);
  long const page = sysconf(_SC_PAGESIZE);
  if (read != 2 || page <= 0) return 0;
  return static_cast<std::size_t>(resident) * static_cast<std::size_t>(page);
#else
  return 0;
#endif
}

std::size_t peakResidentSetBytes() {
#if defined(__linux__)
  // The line "VmHWM:   <n> kB" of status.
  std::FILE* const status = std::fopen("/proc/self/status", "r");
  if (status == nullptr) return 0;
  char line[256];
  unsigned long kib = 0;
  bool found = false;
  while (!found && std::fgets(line, sizeof line, status) != nullptr) {
    found = std::sscanf(line, "VmHWM: %lu kB", &kib) == 1;
  }
  std::fclose(status);
  return found ? static_cast<std::size_t>(kib) * 1024 : 0;
#else
  return 0;
#endif
}

}  // namespace qarn::sys
