#include "allocation_probe.hpp"

#include <cstdlib>
#include <new>

namespace {

thread_local bool probing = false;
thread_local std::size_t largest = 0;

}  // namespace

// The replacements take memory from malloc and give it back with free, so sanitizers see matching
// pairs; the single, array and nothrow forms are all replaced, so that every pair matches under
// the sanitizers too (which would otherwise supply some of them). The aligned forms stay the
// library's, both halves.
void* operator new(std::size_t size) {
  if (probing && size > largest) largest = size;
  void* p = std::malloc(size != 0 ? size : 1);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void* operator new(std::size_t size, std::nothrow_t const&) noexcept {
  try {
    return ::operator new(size);
  } catch (std::bad_alloc const&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, std::nothrow_t const& tag) noexcept { return ::operator new(size, tag); }
void operator delete(void* p, std::nothrow_t const&) noexcept { std::free(p); }
void operator delete[](void* p, std::nothrow_t const&) noexcept { std::free(p); }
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
