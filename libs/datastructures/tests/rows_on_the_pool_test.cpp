/*
 * Runs a row-parallel loop inside task arenas of fixed concurrency and checks that its step is
 * called exactly once per row for several row counts and grains, and that an exception thrown by
 * one step reaches the caller.
 */
#include <datastructures/rows_on_the_pool.hpp>

#include <gtest/gtest.h>

#include <oneapi/tbb/task_arena.h>

#include <atomic>
#include <cstddef>
#include <stdexcept>
#include <vector>

namespace qarn::algorithm {
namespace {

TEST(RowsOnThePool, EveryRowIsVisitedOnceWhateverTheGrain) {
  oneapi::tbb::task_arena arena(8);
  for (std::size_t const rows : {std::size_t{0}, std::size_t{1}, std::size_t{15}, std::size_t{1000}}) {
    for (std::size_t const grain : {std::size_t{0}, std::size_t{1}, std::size_t{16}, std::size_t{5000}}) {
      // The counters are atomic so that a row handed to two threads at once is counted as 2
      // instead of being lost in a data race.
      std::vector<std::atomic<int>> visits(rows);
      arena.execute([&] { RowsOnThePool{grain}(rows, [&](std::size_t row) { ++visits[row]; }); });
      for (std::size_t row = 0; row < rows; ++row)
        ASSERT_EQ(visits[row].load(), 1) << rows << " rows, grain " << grain << ", row " << row;
    }
  }
}

TEST(RowsOnThePool, AFailingStepComesOutOfTheCall) {
  oneapi::tbb::task_arena arena(4);
  arena.execute([&] {
    EXPECT_THROW(RowsOnThePool{1}(100,
                                  [](std::size_t row) {
                                    if (row == 42) throw std::runtime_error("row 42");
                                  }),
                 std::runtime_error);
  });
}

}  // namespace
}  // namespace qarn::algorithm
