#include <qarn/sys/free_memory.hpp>

// A C library header first: it defines __GLIBC__ (without one the test below is always false).
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace qarn::sys {

void returnFreeMemoryToSystem() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace qarn::sys
