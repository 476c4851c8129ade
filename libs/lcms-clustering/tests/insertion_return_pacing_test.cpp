#include <lcms-clustering/detail/insertion_return_pacing.hpp>

#include <gtest/gtest.h>

namespace {

using qarn::algorithm::timsclustering::InsertionReturnPacing;
using qarn::sys::FreeMemoryPacer;

TEST(InsertionReturnPacing, WideOverTheFirstThreeQuartersOfTheFramesThenThePacersOwn) {
  constexpr std::size_t kOwn = std::size_t{48} << 20;
  FreeMemoryPacer pacer(kOwn, [] {});
  {
    InsertionReturnPacing pacing(pacer, 100);
    EXPECT_EQ(pacer.interval(), InsertionReturnPacing::kEarlyInterval);
    pacing.framesInserted(74);
    EXPECT_EQ(pacer.interval(), InsertionReturnPacing::kEarlyInterval);
    pacing.framesInserted(75);
    EXPECT_EQ(pacer.interval(), kOwn);
    // Once late, it stays so.
    pacing.framesInserted(10);
    EXPECT_EQ(pacer.interval(), kOwn);
  }
  {
    // An insertion that ends (or fails) early leaves the pacer's own interval behind.
    InsertionReturnPacing pacing(pacer, 1000);
    pacing.framesInserted(3);
    EXPECT_EQ(pacer.interval(), InsertionReturnPacing::kEarlyInterval);
  }
  EXPECT_EQ(pacer.interval(), kOwn);
  // A single frame is all late: the pacer's own interval from the start.
  InsertionReturnPacing one(pacer, 1);
  EXPECT_EQ(pacer.interval(), kOwn);
}

}  // namespace
