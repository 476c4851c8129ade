#pragma once

#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace qarn::algorithm::timsclustering {

/// Jobs run on the task pool, handed out one at a time in an order fixed beforehand: some
/// leading jobs first, then tasks over consecutive ranges by descending length. A set of jobs
/// ends when its last one does, and a long task begun last held every other thread idle; handed
/// out one by one, the long ones first, the threads end close together.
class LargestFirstJobs {
public:
  /// Jobs 0 .. leading - 1 first, in their order; then job leading + t for each range
  /// [bounds[t], bounds[t + 1]), the longest first, ranges of equal length in their order.
  void order(std::size_t leading, std::span<std::size_t const> bounds);

  std::size_t size() const { return order_.size(); }

  /// Runs job(j) for every job j of the order, on as many threads of the pool as there are jobs
  /// (at most). After a job throws, no further job is begun and the first exception passes on.
  template <class Job>
  void run(Job const& job) const {
    std::size_t const jobs = order_.size();
    std::atomic<std::size_t> next{0};
    std::atomic<bool> stop{false};
    auto const work = [&](std::size_t) {
      for (;;) {
        std::size_t const k = next.fetch_add(1, std::memory_order_relaxed);
        if (k >= jobs || stop.load(std::memory_order_relaxed)) return;
        try {
          job(static_cast<std::size_t>(order_[k]));
        } catch (...) {
          stop.store(true, std::memory_order_relaxed);
          throw;
        }
      }
    };
    std::size_t const workers = std::min(jobs, static_cast<std::size_t>(tbb::this_task_arena::max_concurrency()));
    tbb::parallel_for(std::size_t{0}, workers, work, tbb::simple_partitioner());
  }

private:
  std::vector<std::uint32_t> order_;
};

}  // namespace qarn::algorithm::timsclustering
