// Jobs handed out one at a time: the order (leading jobs, then ranges by descending length,
// equal lengths in their order), every job run once on a pool, and a failing job.
#include <lcms-clustering/detail/largest_first_jobs.hpp>

#include <gtest/gtest.h>
#include <tbb/task_arena.h>

#include <atomic>
#include <stdexcept>
#include <vector>

namespace qarn::algorithm::timsclustering {
namespace {

TEST(LargestFirstJobs, RunsTheLeadingJobsFirstThenTheLongestRangesOnceEach) {
  // Ranges of lengths 2, 5, 2, 9, 1 after two leading jobs; run on one thread, the order shows.
  std::vector<std::size_t> const bounds{0, 2, 7, 9, 18, 19};
  LargestFirstJobs jobs;
  jobs.order(2, bounds);
  ASSERT_EQ(jobs.size(), 7u);
  std::vector<std::size_t> ran;
  tbb::task_arena(1).execute([&] { jobs.run([&](std::size_t j) { ran.push_back(j); }); });
  EXPECT_EQ(ran, (std::vector<std::size_t>{0, 1, 2 + 3, 2 + 1, 2 + 0, 2 + 2, 2 + 4}));

  // On a pool each job runs exactly once.
  std::vector<std::size_t> many{0};
  for (std::size_t t = 0; t < 300; ++t) many.push_back(many.back() + 1 + t * 7 % 13);
  jobs.order(1, many);
  std::vector<std::atomic<int>> runs(jobs.size());
  tbb::task_arena(8).execute([&] { jobs.run([&](std::size_t j) { runs[j].fetch_add(1); }); });
  for (std::size_t j = 0; j < runs.size(); ++j) EXPECT_EQ(runs[j].load(), 1) << "job " << j;

  jobs.order(0, std::vector<std::size_t>{});
  EXPECT_EQ(jobs.size(), 0u);
  jobs.run([](std::size_t) { FAIL() << "no job to run"; });
}

TEST(LargestFirstJobs, AFailingJobPassesItsExceptionOnAndStopsTheRest) {
  std::vector<std::size_t> bounds{0};
  for (std::size_t t = 0; t < 1000; ++t) bounds.push_back(bounds.back() + 1);
  LargestFirstJobs jobs;
  jobs.order(0, bounds);
  std::atomic<int> ran{0};
  tbb::task_arena(1).execute([&] {
    EXPECT_THROW(jobs.run([&](std::size_t j) {
      ran.fetch_add(1);
      if (j == 3) throw std::runtime_error("job 3");
    }),
                 std::runtime_error);
  });
  EXPECT_EQ(ran.load(), 4);
}

}  // namespace
}  // namespace qarn::algorithm::timsclustering
