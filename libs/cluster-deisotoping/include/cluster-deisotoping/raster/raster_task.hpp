#pragma once

#include <cluster-deisotoping/deisotoping_tables.hpp>
#include <cluster-deisotoping/memory/memory_allocator.hpp>
#include <cluster-deisotoping/parameters/tims_rasterization_params.hpp>
#include <cluster-deisotoping/raster/mobility_pair_split.hpp>
#include <cluster-deisotoping/raster/raster.hpp>

#include <opencv2/core/mat.hpp>
#include <opencv2/core/types.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace qarn::mavo {
class IAlgorithmCallback;
}

namespace qarn::algorithm::cluster_deisotoping {

class FlatClusterContainer;
class OcvMat;
class RasterCluster;
class RasterContainer;
class StructuredClusterContainer;
class StructuredClusterReader;

/// The body of the rasterisation loop: turns clusters of the store into raster clusters (split
/// at their valleys when splitting is on) and stores them in the raster container, their peaks
/// in step in the flat store. Called on ranges of cluster numbers, serially or from the workers
/// of a parallel loop.
///
/// The heavy work runs without lock on the thread's own images, and so does preparing what is
/// stored: the cluster object and its images in the container's pool and its peak record in the
/// flat store's pool (the pools have locks of their own). One task lock per run serialises
/// listing a cluster with its record, so that they stay in step, and the shared count, progress
/// and cancellation; the record of the store is released after it, outside the lock. The
/// cluster made from record i gets sequence number i × stride (piece k of a split one
/// i × stride + k), stride = (2^64 - 1) / (number of records), whichever thread made it.
///
/// A cluster that the valley split keeps whole is offered to `pairSplit`, which may cut it in
/// two along mobility (two ions of one m/z); the two pieces are stored as a valley split's. So
/// is each piece of a valley split, from its own peaks (two ions of one m/z whose elutions
/// overlap less than they do in mobility leave a valley in retention time only).
class RasterTask {
public:
  RasterTask(StructuredClusterContainer& store, RasterContainer& rasterContainer, FlatClusterContainer* flatContainer,
             std::shared_ptr<Raster const> raster, TimsRasterizationParams const& settings,
             qarn::mavo::IAlgorithmCallback const* callback, std::mutex& taskLock, float splitDelta,
             MobilityPairSplit const& pairSplit, std::uint64_t& processedCount, std::uint64_t& skippedCount);

  /// Rasterises and stores clusters b to e - 1, giving each record back to the store once its
  /// cluster is done. Every 10000th finished cluster of the run reports progress 0.11 + 0.37 ×
  /// finished / records; after each cluster a cancellation request ends the call, leaving the
  /// rest of the range in the store. A record without peaks is released and gives nothing; so
  /// is one whose images would exceed the caps of RasterData::fits, counted in `skippedCount`.
  /// False when a cancellation request ended the call.
  bool operator()(std::size_t b, std::size_t e) const;

  /// This thread's recycling pool of working images, made on first use in the thread and ended
  /// with it; it outlives runs, so later runs reuse its idle buffers.
  static std::shared_ptr<MemoryAllocator> const& s_pool();

private:
  /// A cluster prepared for storing with its peak record (none without flat store).
  struct Staged;

  /// One cluster; false when cancellation was requested after it.
  bool process(std::size_t i, int minRows, int minColumns) const;
  /// Prepares the pieces of a cluster that `calcSplitIdImg` found several regions (or none) in.
  void split(std::size_t i, RasterCluster const& cluster, OcvMat& ids, int count,
             StructuredClusterReader const& reader, std::uint64_t r0, std::uint64_t c0, int rows, int columns,
             int minRows, int minColumns, bool offerPieces, std::vector<Staged>& pieces) const;
  /// Offers each piece of a valley split (`labels` with their `rects` in `ids`, the cluster
  /// image's labels, and their peaks in `tables`, by label) to `m_pairSplit`; a piece it cuts
  /// keeps its label and peaks below the cut, the rest becomes a new label at the end of all
  /// three lists.
  void pairCutPieces(RasterCluster const& cluster, cv::Mat& ids, std::vector<int>& labels,
                     std::vector<cv::Rect>& rects, std::vector<StoreTable>& tables) const;
  /// Labels `ids` (the cluster image's size) 1 and 2 at a cut along mobility found by
  /// `m_pairSplit` in the raw peaks of the cluster of `reader` (mobility cells c0 onwards) and
  /// returns 2; 1 when there is no cut.
  int pairCut(RasterCluster const& cluster, StructuredClusterReader const& reader, std::uint64_t c0, int columns,
              OcvMat& ids) const;
  /// Under the task lock: lists the staged clusters with their records, then `countLocked`.
  /// Then gives record i back to the store. The record is read by this task alone, and the
  /// store's pool frees under its own lock, so the free needs no task lock: freeing a block's last
  /// record returns the whole block to the system, which must not hold up the workers waiting to
  /// list their clusters. False on a cancellation request.
  bool publish(std::size_t i, std::span<Staged> staged) const;
  /// `publish` with nothing to list: counts record i and gives it back.
  bool finish(std::size_t i) const;
  /// `finish` for a record that is left out, counted as skipped.
  bool skip(std::size_t i) const;
  /// With the task lock held: counts one finished record, reports progress; false on a
  /// cancellation request.
  bool countLocked() const;

  StructuredClusterContainer& m_store;
  RasterContainer& m_rasterContainer;
  FlatClusterContainer* m_flatContainer;
  std::shared_ptr<Raster const> m_raster;
  TimsRasterizationParams const& m_settings;
  qarn::mavo::IAlgorithmCallback const* m_callback;
  std::mutex& m_taskLock;
  float m_splitDelta;
  MobilityPairSplit const& m_pairSplit;
  std::uint64_t& m_processedCount;
  std::uint64_t& m_skippedCount;
  std::uint64_t m_total;
  std::uint64_t m_stride;
};

}  // namespace qarn::algorithm::cluster_deisotoping
