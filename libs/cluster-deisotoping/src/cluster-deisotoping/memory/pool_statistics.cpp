/*
 * Keeps process-wide totals of the pools' bytes and their peak in relaxed atomics, which order no
 * other memory accesses between threads.
 */
#include <cluster-deisotoping/memory/pool_statistics.hpp>

#include <atomic>

namespace qarn::algorithm::cluster_deisotoping {
namespace {

std::atomic<std::uint64_t> g_bytes{0};
std::atomic<std::uint64_t> g_peak{0};

void raisePeak(std::uint64_t now) {
  std::uint64_t peak = g_peak.load(std::memory_order_relaxed);
  // A failed exchange reloads `peak`, so the loop ends once another thread has stored a value at
  // least as high.
  while (now > peak && !g_peak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
  }
}

}  // namespace

// fetch_add returns the total before the addition, hence the second `+ bytes`.
void PoolStatistics::add(std::uint64_t bytes) { raisePeak(g_bytes.fetch_add(bytes, std::memory_order_relaxed) + bytes); }

void PoolStatistics::remove(std::uint64_t bytes) { g_bytes.fetch_sub(bytes, std::memory_order_relaxed); }

std::uint64_t PoolStatistics::bytes() { return g_bytes.load(std::memory_order_relaxed); }

std::uint64_t PoolStatistics::peakBytes() { return g_peak.load(std::memory_order_relaxed); }

void PoolStatistics::resetPeak() { g_peak.store(g_bytes.load(std::memory_order_relaxed), std::memory_order_relaxed); }

}  // namespace qarn::algorithm::cluster_deisotoping
