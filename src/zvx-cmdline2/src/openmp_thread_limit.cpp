/*
 * Sets OpenMP's thread count, at least 1, here and through an initializer in worker threads,
 * because omp_set_num_threads affects only the calling thread.
 */
#include <zvx-cmdline2/openmp_thread_limit.hpp>

#include <mavo/nodes/worker_thread_initializer.hpp>

#include <omp.h>

#include <algorithm>

namespace qarn::zvx {

OpenMpThreadLimit::OpenMpThreadLimit(int threads) {
  int const limit = std::max(1, threads);
  omp_set_num_threads(limit);
  qarn::mavo::setWorkerThreadInitializer([limit] { omp_set_num_threads(limit); });
}

OpenMpThreadLimit::~OpenMpThreadLimit() { qarn::mavo::setWorkerThreadInitializer({}); }

}  // namespace qarn::zvx
