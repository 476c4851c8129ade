#include <cluster-deisotoping/raster/survivor_move.hpp>

#include <cluster-deisotoping/cancel_requested.hpp>
#include <cluster-deisotoping/misc/helper.hpp>
#include <cluster-deisotoping/raster/raster_container.hpp>
#include <cluster-deisotoping/store/flat_cluster_container.hpp>

#include <mavo/nodes/i_algorithm_callback.hpp>

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/partitioner.h>
#include <oneapi/tbb/task_arena.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <utility>

namespace qarn::algorithm::cluster_deisotoping {
namespace {

constexpr std::size_t kReportEvery = 10000;
/// Positions that a thread takes up at once: small, so that the threads stay close together in
/// position order, yet large enough that taking them costs nothing beside the moves.
constexpr std::size_t kRun = 64;
/// Threads that move at once at most. Every move counts references to the two pools and looks
/// the old blocks up under one shared lock: beyond a few threads they queue on those few cache
/// lines, and more threads only burn cores that the index built meanwhile could use.
constexpr std::size_t kMaxThreads = 4;

/// The positions moved one after the other on this thread.
void moveSerially(RasterContainer& from, FlatClusterContainer* flat, std::vector<bool> const& keep, RasterContainer& to,
                  FlatClusterContainer* toFlat, qarn::mavo::IAlgorithmCallback const* callback, double first,
                  double band) {
  std::size_t const n = from.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (keep[i]) {
      to.store(std::move(*from[i]));
      if (toFlat != nullptr) toFlat->append(*flat, i);
    }
    from.remove(i);
    if (flat != nullptr) flat->release(i);
    if (callback == nullptr) continue;
    if (i % kReportEvery == 0) callback->reportProgress(first + band * static_cast<double>(i) / static_cast<double>(n));
    throwIfCancelled(callback);
  }
}

/// The positions moved on the threads of the calling task arena, each thread taking the lowest
/// run of positions that nobody has taken yet; the kept clusters and records wait, placed in the
/// new pools, until all have moved and are then listed in position order.
void moveInRuns(RasterContainer& from, FlatClusterContainer* flat, std::vector<bool> const& keep, RasterContainer& to,
                FlatClusterContainer* toFlat, qarn::mavo::IAlgorithmCallback const* callback, double first,
                double band) {
  std::size_t const n = from.size();
  // The slot of each kept position among the kept ones.
  std::vector<std::size_t> slot(n);
  std::size_t kept = 0;
  for (std::size_t i = 0; i < n; ++i) {
    slot[i] = kept;
    kept += keep[i] ? 1 : 0;
  }
  std::vector<RasterContainer::PlacedCluster> placed(kept);
  std::vector<FlatClusterContainer::PendingRecord> records(toFlat != nullptr ? kept : 0);

  // Progress as one thread gives it, position i reported once i + 1 positions are done.
  std::mutex progressLock;
  std::atomic<std::size_t> nextReport{0};
  std::atomic<std::size_t> done{0};
  auto const progressTo = [&](std::size_t count) {
    if (count <= nextReport.load(std::memory_order_relaxed)) return;
    std::lock_guard<std::mutex> lock(progressLock);
    for (std::size_t at = nextReport.load(); at < count && at < n; at += kReportEvery) {
      callback->reportProgress(first + band * static_cast<double>(at) / static_cast<double>(n));
      nextReport.store(at + kReportEvery);
    }
  };
  auto const moveRun = [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
      if (!keep[i]) continue;
      placed[slot[i]] = to.place(std::move(*from[i]));
      if (toFlat != nullptr) records[slot[i]] = toFlat->prepare(*flat, i);
    }
    from.remove(begin, end);
    if (flat != nullptr)
      for (std::size_t i = begin; i < end; ++i) flat->release(i);
    if (callback == nullptr) return;
    progressTo(done.fetch_add(end - begin, std::memory_order_relaxed) + (end - begin));
    throwIfCancelled(callback);
  };

  std::atomic<std::size_t> next{0};
  auto const threads = std::min(kMaxThreads, static_cast<std::size_t>(std::max(1, tbb::this_task_arena::max_concurrency())));
  std::size_t const runs = (n + kRun - 1) / kRun;
  tbb::parallel_for(
      tbb::blocked_range<std::size_t>(0, std::min(threads, runs), 1),
      [&](tbb::blocked_range<std::size_t> const& workers) {
        for (std::size_t w = workers.begin(); w < workers.end(); ++w) {
          while (!tbb::is_current_task_group_canceling()) {
            std::size_t const begin = next.fetch_add(kRun, std::memory_order_relaxed);
            if (begin >= n) break;
            moveRun(begin, std::min(n, begin + kRun));
          }
        }
      },
      tbb::simple_partitioner());
  // A loop cut short without an exception was cancelled by the caller's group.
  if (next.load() < n) throw CancelRequested{};

  for (std::size_t k = 0; k < kept; ++k) {
    to.append(std::move(placed[k]));
    if (toFlat != nullptr) toFlat->append(std::move(records[k]));
  }
}

}  // namespace

void moveSurvivors(RasterContainer& from, FlatClusterContainer* flat, std::vector<bool> const& keep, RasterContainer& to,
                   FlatClusterContainer* toFlat, qarn::mavo::IAlgorithmCallback const* callback, double first,
                   double band) {
  if (keep.size() != from.size() || (flat != nullptr && flat->size() != from.size()))
    throwLogic("in moveSurvivors: sizes don't match");
  if ((flat == nullptr) != (toFlat == nullptr)) throwLogic("in moveSurvivors: one flat store without the other");
  if (from.size() <= kRun || tbb::this_task_arena::max_concurrency() <= 1) {
    moveSerially(from, flat, keep, to, toFlat, callback, first, band);
  } else {
    moveInRuns(from, flat, keep, to, toFlat, callback, first, band);
  }
}

void keepSurvivorsInPlace(RasterContainer& container, std::vector<bool> const& keep,
                          qarn::mavo::IAlgorithmCallback const* callback, double first, double band) {
  std::size_t const n = container.size();
  if (keep.size() != n) throwLogic("in moveSurvivors: sizes don't match");
  throwIfCancelled(callback);
  container.keepOnly(keep);
  if (callback == nullptr) return;
  for (std::size_t at = 0; at < n; at += kReportEvery)
    callback->reportProgress(first + band * static_cast<double>(at) / static_cast<double>(n));
  throwIfCancelled(callback);
}

}  // namespace qarn::algorithm::cluster_deisotoping
