#include <qarn/sys/page_mapping.hpp>

#include <new>

#if defined(__unix__) || defined(__APPLE__)
#include <sys/mman.h>
#define QARN_ANONYMOUS_MAPPINGS 1
#endif

namespace qarn::sys {

void* mapPages(std::size_t bytes) {
  if (bytes == 0) return nullptr;
#if defined(QARN_ANONYMOUS_MAPPINGS)
  void* const block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) throw std::bad_alloc();
  return block;
#else
  return ::operator new(bytes);
#endif
}

void unmapPages(void* block, std::size_t bytes) noexcept {
  if (block == nullptr) return;
#if defined(QARN_ANONYMOUS_MAPPINGS)
  munmap(block, bytes);
#else
  (void)bytes;
  ::operator delete(block);
#endif
}

}  // namespace qarn::sys
