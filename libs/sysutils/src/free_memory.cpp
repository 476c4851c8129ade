#include <qarn/sys/free_memory.hpp>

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
