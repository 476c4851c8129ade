// The program's OpenMP thread limit reaches the threads that run node bodies, not only the thread
// that set it.

#include <zvx-cmdline2/openmp_thread_limit.hpp>

#include <mavo/nodes/worker_thread_initializer.hpp>

#include <gtest/gtest.h>

#include <omp.h>

#include <thread>

namespace {

/// The team size a fresh thread would open after running the workers' initializer.
int teamOfAFreshWorker() {
  int seen = -1;
  std::thread worker([&seen] {
    if (auto initializer = qarn::mavo::getWorkerThreadInitializer()) initializer();
    seen = omp_get_max_threads();
  });
  worker.join();
  return seen;
}

TEST(OpenMpThreadLimit, ReachesFreshWorkerThreadsWhileItLives) {
  omp_set_num_threads(4);
  {
    qarn::zvx::OpenMpThreadLimit const limit(1);
    EXPECT_EQ(omp_get_max_threads(), 1);
    EXPECT_EQ(teamOfAFreshWorker(), 1);
  }
  EXPECT_FALSE(qarn::mavo::getWorkerThreadInitializer()) << "the limit ends with the object";
  {
    qarn::zvx::OpenMpThreadLimit const limit(0);
    EXPECT_EQ(omp_get_max_threads(), 1) << "at least one thread";
  }
  omp_set_num_threads(1);
}

}  // namespace
