#include <qarn/sys/free_memory.hpp>

#include <gtest/gtest.h>

#include <cstdlib>

// The settings exist for the C library's own allocator; a sanitizer allocates in its place.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QARN_TEST_SANITIZER_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define QARN_TEST_SANITIZER_ALLOCATOR 1
#endif
#endif

namespace {

// The allocator refuses a setting it does not accept only by its result: the call says whether it
// took both bounds, and a run whose allocator took neither would keep the freed tops resident.
TEST(ReturnFreedMemoryEagerly, TheCLibraryAllocatorTakesBothBounds) {
#if defined(__GLIBC__) && !defined(QARN_TEST_SANITIZER_ALLOCATOR)
  EXPECT_TRUE(qarn::sys::returnFreedMemoryEagerly());
  // Allocation and the heap trim go on working under the fixed bounds.
  void* block = std::malloc(std::size_t{40} << 20);
  ASSERT_NE(block, nullptr);
  std::free(block);
  qarn::sys::returnFreeMemoryToSystem();
#else
  EXPECT_FALSE(qarn::sys::returnFreedMemoryEagerly());
#endif
}

}  // namespace
