#include <qarn/sys/free_memory.hpp>
#include <qarn/sys/page_mapping.hpp>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <limits>
#include <new>

namespace {

using qarn::sys::mapPages;
using qarn::sys::unmapPages;

TEST(PageMapping, GivesZeroedWritableBlocksOfAnySize) {
  // Sizes below, at and beyond one page: the block reads as zero and holds what is written.
  for (std::size_t const bytes : {std::size_t{1}, std::size_t{4096}, std::size_t{4097}, std::size_t{3} << 20}) {
    SCOPED_TRACE(bytes);
    auto* const block = static_cast<unsigned char*>(mapPages(bytes));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block[0], 0u);
    EXPECT_EQ(block[bytes - 1], 0u);
    std::memset(block, 0xab, bytes);
    EXPECT_EQ(block[bytes / 2], 0xabu);
    unmapPages(block, bytes);
  }
}

TEST(PageMapping, NothingIsNullAndNullIsNothing) {
  EXPECT_EQ(mapPages(0), nullptr);
  unmapPages(nullptr, 0);
  unmapPages(nullptr, 4096);
}

TEST(PageMapping, RefusesAMappingTheSystemCannotGiveWithBadAlloc) {
  EXPECT_THROW(mapPages(std::numeric_limits<std::size_t>::max() / 2), std::bad_alloc);
}

#if defined(__linux__)
// The point of a mapping of its own: its pages leave the resident set when it is given back,
// with no trim of the heap.
TEST(PageMapping, AGivenBackBlockLeavesTheResidentSet) {
  std::size_t const bytes = std::size_t{64} << 20;
  auto* const block = static_cast<unsigned char*>(mapPages(bytes));
  std::memset(block, 1, bytes);
  std::size_t const touched = qarn::sys::residentSetBytes();
  unmapPages(block, bytes);
  std::size_t const after = qarn::sys::residentSetBytes();
  ASSERT_GT(touched, 0u);
  EXPECT_LT(after + bytes / 2, touched) << "touched " << touched << ", after " << after;
}
#endif

}  // namespace
