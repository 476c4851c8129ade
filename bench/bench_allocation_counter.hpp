#pragma once
// Allocation accounting for memory benchmarks: replaces the global operator new and delete with
// versions that count the bytes live and their peak while `counting` is set. Include it in the
// one source file of a benchmark program (the replacement operators may exist once per program).

// The counting operator delete frees what the counting operator new took from malloc.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <malloc.h>
#include <new>

namespace {

// Switched on only while a memory benchmark runs.
std::atomic<bool> counting{false};
std::atomic<std::int64_t> liveBytes{0};
std::atomic<std::int64_t> peakBytes{0};

void countAllocation(void* p) {
  if (!counting.load(std::memory_order_relaxed)) return;
  auto const size = static_cast<std::int64_t>(malloc_usable_size(p));
  auto const now = liveBytes.fetch_add(size, std::memory_order_relaxed) + size;
  auto peak = peakBytes.load(std::memory_order_relaxed);
  while (now > peak && !peakBytes.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
  }
}
void countRelease(void* p) {
  if (p && counting.load(std::memory_order_relaxed))
    liveBytes.fetch_sub(static_cast<std::int64_t>(malloc_usable_size(p)), std::memory_order_relaxed);
}

}  // namespace

void* operator new(std::size_t size) {
  void* p = std::malloc(size ? size : 1);
  if (!p) throw std::bad_alloc();
  countAllocation(p);
  return p;
}
void operator delete(void* p) noexcept {
  countRelease(p);
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  countRelease(p);
  std::free(p);
}
void* operator new(std::size_t size, std::align_val_t align) {
  void* p = std::aligned_alloc(static_cast<std::size_t>(align), (size + static_cast<std::size_t>(align) - 1) &
                                                                    ~(static_cast<std::size_t>(align) - 1));
  if (!p) throw std::bad_alloc();
  countAllocation(p);
  return p;
}
void operator delete(void* p, std::align_val_t) noexcept {
  countRelease(p);
  std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
  countRelease(p);
  std::free(p);
}
