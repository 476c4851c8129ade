#include "allocation_probe.hpp"

#include <cstdlib>
#include <new>

namespace {

thread_local bool probing = false;
thread_local std::size_t largest = 0;

}  // namespace

// The replacements take memory from malloc and give it back with free, so sanitizers see matching
// pairs; the array and nothrow forms of the library call these.
void* operator new(std::size_t size) {
  if (probing && size > largest) largest = size;
  void* p = std::malloc(size != 0 ? size : 1);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace qarn::calibration::test {

std::size_t largestAllocationDuring(std::function<void()> const& f) {
  largest = 0;
  probing = true;
  try {
    f();
  } catch (...) {
  }
  probing = false;
  return largest;
}

}  // namespace qarn::calibration::test
