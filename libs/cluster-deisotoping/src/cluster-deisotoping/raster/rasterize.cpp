#include <cluster-deisotoping/raster/rasterize.hpp>

#include <cluster-deisotoping/cancel_requested.hpp>
#include <cluster-deisotoping/misc/helper.hpp>
#include <cluster-deisotoping/raster/deghosting.hpp>
#include <cluster-deisotoping/raster/raster_container.hpp>
#include <cluster-deisotoping/raster/raster_data.hpp>
#include <cluster-deisotoping/raster/raster_grid.hpp>
#include <cluster-deisotoping/raster/raster_task.hpp>
#include <cluster-deisotoping/store/flat_cluster_container.hpp>
#include <cluster-deisotoping/store/structured_cluster_container.hpp>
#include <cluster-deisotoping/store/structured_cluster_reader.hpp>

#include <qarn/logging/logger.hpp>
#include <qarn/logging/logger_stream.hpp>

#include <opencv2/core.hpp>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>
#include <tbb/task_arena.h>
#include <tbb/task_group.h>

#include <algorithm>
#include <atomic>
#include <iomanip>
#include <mutex>
#include <sstream>
#include <vector>

namespace qarn::algorithm::cluster_deisotoping {
namespace {

using qarn::logging::Level;
using qarn::logging::LoggerStream;

template <class T>
void widen(ClosedInterval<T>& interval, ClosedInterval<T> const& by, bool first) {
  if (first) {
    interval = by;
    return;
  }
  interval.lower = std::min(interval.lower, by.lower);
  interval.upper = std::max(interval.upper, by.upper);
}

/// Runs `task` on clusters 0..n-1 in the workers of the current arena, one cluster at a time,
/// each worker taking the lowest cluster that nobody has taken yet. The records are thus
/// finished, and given back to the store's pool, roughly in their order, so that the pool's
/// blocks (which hold consecutive records) empty one after the other while the containers grow;
/// ranges split among the workers would keep every block alive until the end of the loop.
///
/// The loop's task group is bound to the caller's: when the caller's group is cancelled, or one
/// worker throws, the others stop before their next cluster, and the exception is thrown here
/// again with its type. A cancellation request stops every worker after its current cluster.
/// Each block is a mapping of its own, so an emptied block leaves the resident set at once while
/// the raster clusters grow, without a trim of the heap.
void runInRecordOrder(RasterTask const& task, std::size_t n) {
  std::atomic<std::size_t> next{0};
  std::atomic<bool> cancelled{false};
  auto const workers = static_cast<std::size_t>(std::max(1, tbb::this_task_arena::max_concurrency()));
  tbb::parallel_for(
      tbb::blocked_range<std::size_t>(0, std::min(workers, n), 1),
      [&](tbb::blocked_range<std::size_t> const& range) {
        for (std::size_t w = range.begin(); w < range.end(); ++w) {
          while (!cancelled.load(std::memory_order_relaxed) && !tbb::is_current_task_group_canceling()) {
            std::size_t const i = next.fetch_add(1, std::memory_order_relaxed);
            if (i >= n) return;
            if (!task(i, i + 1)) cancelled.store(true, std::memory_order_relaxed);
          }
        }
      },
      tbb::simple_partitioner());
}

/// Records per chunk of the pass over the store's headers.
constexpr std::size_t kGlobalChunk = 4096;

/// The figures of the records [begin, end) with peaks: intervals, peak count and the mean
/// intensity of each, in record order.
struct GlobalPart {
  ClosedInterval<float> mob{0.0f, 0.0f};
  ClosedInterval<double> mz{0.0, 0.0};
  std::uint64_t peaks = 0;
  std::vector<float> means;
};

void gatherGlobal(StructuredClusterContainer const& store, std::size_t begin, std::size_t end, GlobalPart& part) {
  for (std::size_t i = begin; i < end; ++i) {
    std::byte const* record = store.record(i);
    if (record == nullptr) continue;
    StructuredClusterReader const reader(record);
    if (reader.numPeaks() == 0) continue;
    bool const first = part.means.empty();
    widen(part.mob, reader.mobInterval(), first);
    widen(part.mz, reader.mzInterval(), first);
    part.peaks += reader.numPeaks();
    part.means.push_back(reader.meanIntensity());
  }
}

}  // namespace

void getGlobalData(StructuredClusterContainer const& store, ClosedInterval<float>& mobInterval,
                   ClosedInterval<double>& mzInterval, std::uint64_t& peakCount, float& medianMeanIntensity) {
  mobInterval = ClosedInterval<float>(0.0f, 0.0f);
  mzInterval = ClosedInterval<double>(0.0, 0.0);
  peakCount = 0;
  medianMeanIntensity = 0.0f;
  // Fixed chunks of records are read on the pool, each into a part of its own, and merged in
  // chunk order: the smallest and greatest bounds, the count and the multiset of means are
  // those of one pass over the records.
  std::size_t const n = store.size();
  std::vector<GlobalPart> parts((n + kGlobalChunk - 1) / kGlobalChunk);
  tbb::parallel_for(std::size_t{0}, parts.size(), [&](std::size_t k) {
    gatherGlobal(store, k * kGlobalChunk, std::min(n, (k + 1) * kGlobalChunk), parts[k]);
  });
  std::size_t clusters = 0;
  for (GlobalPart const& part : parts) clusters += part.means.size();
  std::vector<float> means;
  means.reserve(clusters);
  for (GlobalPart const& part : parts) {
    if (part.means.empty()) continue;
    bool const first = means.empty();
    widen(mobInterval, part.mob, first);
    widen(mzInterval, part.mz, first);
    peakCount += part.peaks;
    means.insert(means.end(), part.means.begin(), part.means.end());
  }
  if (means.empty()) return;
  auto const middle = means.begin() + static_cast<std::ptrdiff_t>(means.size() / 2);
  std::nth_element(means.begin(), middle, means.end());
  medianMeanIntensity = *middle;
}

void rasterize(StructuredClusterContainer& store, std::shared_ptr<RasterContainer>& rasterContainer,
               std::shared_ptr<FlatClusterContainer>& flatContainer, ClusterProcessingParams const& params,
               qarn::mavo::IAlgorithmCallback const* callback, qarn::logging::Logger& logger,
               SurvivorBoxes const& finalBoxes) {
  if (!rasterContainer) throwLogic("in rasterize: nullptr");
  TimsRasterizationParams const& settings = params.rasterization;
  bool const trace = logger.isEnabled(Level::TRACE);

  ClosedInterval<float> mobInterval;
  ClosedInterval<double> mzInterval;
  std::uint64_t peakCount = 0;
  float median = 0.0f;
  getGlobalData(store, mobInterval, mzInterval, peakCount, median);
  throwIfCancelled(callback);
  if (trace) {
    LoggerStream(logger, Level::TRACE) << "global mobility interval: " << mobInterval.lower << " to "
                                       << mobInterval.upper;
    LoggerStream(logger, Level::TRACE) << "global m/z interval: " << mzInterval.lower << " to " << mzInterval.upper;
    LoggerStream(logger, Level::TRACE) << "# input peaks: " << peakCount;
    LoggerStream(logger, Level::TRACE) << "find raster ...";
  }

  auto raster = std::make_shared<Raster>();
  raster->voxelSzRt = settings.timsVoxelSzRt;
  findRaster(*raster, store, mobInterval, mzInterval, settings, logger);
  throwIfCancelled(callback);

  float const splitDelta = settings.rasterSplit.timsSplitDeltaFactor * median;
  RasterSplitParams const& split = settings.rasterSplit;
  bool const pairCuts =
      split.timsSplittingEnabled && split.timsPairSplitWidthFactor > 0.0f && split.timsPairSplitSpreadFactor > 0.0f;
  int const box = settings.timsFilterSzMob2;
  MobilityPairSplit::IonWidths const widths =
      pairCuts ? MobilityPairSplit::ionWidths(store, *raster, box) : MobilityPairSplit::IonWidths{};
  MobilityPairSplit const pairSplit(widths.typicalSigma, box, split.timsPairSplitWidthFactor,
                                    split.timsPairSplitSpreadFactor, split.timsPairSplitMinShare, widths.range);
  if (trace) {
    LoggerStream(logger, Level::TRACE) << "median of mean intensities: " << median << ", splitDelta: " << splitDelta;
    if (pairCuts)
      LoggerStream(logger, Level::TRACE) << "typical mobility sigma of one ion: " << pairSplit.typicalSigma()
                                         << ", single-ion width range " << widths.range;
    LoggerStream(logger, Level::TRACE) << "create raster images and potentially cubes ...";
  }

  std::size_t const n = store.size();
  std::mutex taskLock;
  std::uint64_t processed = 0;
  std::uint64_t skipped = 0;
  {
    RasterTask const task(store, *rasterContainer, flatContainer.get(), raster, settings, callback, taskLock,
                          splitDelta, pairSplit, processed, skipped);
    if (!params.parallelClusterProcessing) {
      for (std::size_t i = 0; i < n; ++i)
        if (!task(i, i + 1)) break;
    } else if (n > 0) {
      runInRecordOrder(task, n);
    }
  }
  throwIfCancelled(callback);
  // A loop cut short without an exception was cancelled (by a task or by the caller's group).
  if (processed < n) throw CancelRequested{};
  if (skipped > 0) {
    LoggerStream(logger, Level::WARN) << skipped << " of " << n
                                      << " clusters were left out of the deisotoping: their raster images would "
                                         "exceed "
                                      << RasterData::kMaxCubeCells << " cells";
  }

  if (settings.timsDeghosting) {
    if (trace) LoggerStream(logger, Level::TRACE) << "deghosting ...";
    deghosting(rasterContainer, flatContainer, settings.timsDeghostingMultiplier, callback, finalBoxes);
    throwIfCancelled(callback);
  }
  rasterContainer->sort(flatContainer);

  if (trace) {
    std::uint64_t pixels = 0;
    for (RasterCluster const* cluster : rasterContainer->clusters())
      pixels += static_cast<std::uint64_t>(cluster->rows()) * static_cast<std::uint64_t>(cluster->cols());
    LoggerStream(logger, Level::TRACE) << pixels << " pixel in " << rasterContainer->size() << " raster clusters";
    LoggerStream(logger, Level::TRACE) << "raster sizes: rt: " << raster->rt.size() << ", mob: " << raster->mob.size()
                                       << ", mz: " << raster->mz.size();
  }
}

void splitPeakTables(StructuredClusterReader& reader, ClosedInterval<unsigned long> const& rtCells,
                     ClosedInterval<unsigned long> const& mobCells, cv::Mat const& ids, std::vector<StoreTable>& tables,
                     Raster const& raster) {
  unsigned long const r0 = rtCells.lower, r1 = rtCells.upper;
  unsigned long const c0 = mobCells.lower, c1 = mobCells.upper;
  if (r1 >= raster.rt.size()) throwLogic("in splitPeakTables: RT raster too small");
  if (c1 >= raster.mob.size()) throwLogic("in splitPeakTables: mobility raster too small");
  if (r1 < r0 || static_cast<unsigned long>(ids.rows) != r1 - r0 + 1)
    throwLogic("in splitPeakTables: sizeRt != idImg.rows");
  if (c1 < c0 || static_cast<unsigned long>(ids.cols) != c1 - c0 + 1)
    throwLogic("in splitPeakTables: sizeMob == idImg.cols");
  if (ids.type() != CV_32S || ids.dims != 2) throwLogic("in splitPeakTables: id image not 32-bit signed");

  std::size_t rtCell = r0;
  std::size_t mobCell = c0;
  int row = 0;
  for (int step = reader.next(); step != StructuredClusterReader::kEnd; step = reader.next()) {
    if (step == StructuredClusterReader::kNewFrame) {
      rtCell = raster.rt.advance(rtCell, r1, reader.frameRt());
      row = static_cast<int>(rtCell - r0);
      mobCell = c0;
      continue;
    }
    mobCell = raster.mob.advance(mobCell, c1, reader.spectrumMobility());
    std::int32_t const v = ids.at<std::int32_t>(row, static_cast<int>(mobCell - c0));
    if (v < 1) continue;
    if (static_cast<std::size_t>(v) > tables.size()) throwLogic("in splitPeakTables: index too big");
    StoreTable& table = tables[static_cast<std::size_t>(v - 1)];
    auto const& mz = reader.mzRange();
    auto const& intensity = reader.intensityRange();
    for (std::size_t k = 0; k < mz.size(); ++k)
      table.push_back(StoreTable::row_type(reader.frameRt(), reader.spectrumMobility(), mz[k], intensity[k]));
  }
}

OcvMat expandIdImage(OcvMat const& ids, cv::Size size, int left, int top) {
  int const right = size.width - (ids.mat.cols + left);
  int const bottom = size.height - (ids.mat.rows + top);
  if (left < 0 || top < 0 || right < 0 || bottom < 0) throwLogic("in expandIdImage: negative border");
  OcvMat full(size.height, size.width, ids.mat.type(), ids.getPool());
  cv::copyMakeBorder(ids.mat, full.mat, top, bottom, left, right, cv::BORDER_REPLICATE);
  if (full.mat.data != full.buffer()) {
    full.mat = cv::Mat(size.height, size.width, ids.mat.type(), full.buffer());
    throwLogic("unexpected reallocation");
  }
  return full;
}

std::string getFName(RasterCluster const& cluster, std::uint64_t number, int piece, std::string const& suffix) {
  std::ostringstream name;
  name << "clst" << number;
  if (piece >= 0) name << "_" << piece;
  name << ", mz " << std::setprecision(6) << cluster.getMzCentroid();
  ClosedInterval<float> const rt = cluster.getIntervalRt(true);
  ClosedInterval<float> const mob = cluster.getIntervalMob(true);
  name << std::setprecision(4) << ", rt " << rt.lower << "-" << rt.upper << ", mob " << mob.lower << "-" << mob.upper;
  name << suffix << ".png";
  return name.str();
}

}  // namespace qarn::algorithm::cluster_deisotoping
