#pragma once

#include <cluster-deisotoping/deisotoping_tables.hpp>
#include <cluster-deisotoping/memory/memory_pool.hpp>
#include <cluster-deisotoping/parameters/cluster_processing_params.hpp>

#include <mavo/nodes/i_algorithm_callback.hpp>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Callbacks, pools and comparisons for the tests of the rasterisation, deghosting and the raster
// path of the deisotoping input.
namespace qarn::algorithm::cluster_deisotoping {
class FlatClusterContainer;
class RasterContainer;
class StructuredClusterContainer;
}  // namespace qarn::algorithm::cluster_deisotoping

namespace qarn::algorithm::cluster_deisotoping::test {

/// Records every progress report and answers the cancellation polls: "cancelled" from poll
/// number `cancelAtPoll` on (counting from 1; 0 never), or once a progress value of at least
/// `cancelFromProgress` was reported. Safe to call from several threads.
class ProgressCallback : public qarn::mavo::IAlgorithmCallback {
public:
  explicit ProgressCallback(std::size_t cancelAtPoll = 0, double cancelFromProgress = 2.0)
      : m_cancelAtPoll(cancelAtPoll), m_cancelFromProgress(cancelFromProgress) {}
  bool cancellationRequested() const override;
  void reportProgress(double fraction) const override;
  void reportEvent(qarn::mavo::ProcessingEvent const&) const override {}

  std::vector<double> progress() const;
  std::size_t polls() const { return m_polls.load(); }

private:
  std::size_t m_cancelAtPoll;
  double m_cancelFromProgress;
  mutable std::atomic<std::size_t> m_polls{0};
  mutable std::atomic<bool> m_progressReached{false};
  mutable std::mutex m_mutex;
  mutable std::vector<double> m_progress;
};

/// A memory pool that hands out `allowed` aligned buffers and then none (null), as a pool that
/// ran out of memory.
class RefusingPool : public MemoryPool {
public:
  explicit RefusingPool(std::int64_t allowed) : m_left(allowed) {}
  void* allocAligned(std::size_t size, std::size_t alignment) override;

private:
  std::atomic<std::int64_t> m_left;
};

/// Cluster-processing settings of the tests: raster clusters, parallel processing as asked.
ClusterProcessingParams rasterParams(bool parallel);

/// Everything that identifies a raster container's clusters (order, offsets, sizes, scales,
/// sequence numbers, intervals, image codes) and a flat store's records, one line per cluster.
std::vector<std::string> describe(RasterContainer const& container);
std::vector<std::string> describe(FlatClusterContainer const& flat);

/// A store holding the peak lists of `table` in row order.
void fillStore(StructuredClusterContainer& store, TimsInputClusterTable const& table);

}  // namespace qarn::algorithm::cluster_deisotoping::test
