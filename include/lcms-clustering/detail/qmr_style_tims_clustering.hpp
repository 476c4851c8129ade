#pragma once

#include <lcms-clustering/detail/clustering_parameters.hpp>
#include <lcms-clustering/detail/frame_plan.hpp>
#include <math-base/hash_combine.hpp>
#include <lcms-clustering/detail/i_open_cluster_manager.hpp>
#include <lcms-clustering/detail/mobility_scan_width.hpp>
#include <lcms-clustering/detail/open_clusters_unique_table.hpp>
#include <lcms-clustering/detail/scan_peak_order.hpp>
#include <lcms-clustering/detail/throw_functions.hpp>
#include <lcms-clustering/detail/tims_cluster.hpp>
#include <lcms-clustering/detail/tims_cluster_tools.hpp>

#include <datastructures/tags.hpp>
#include <mavo/nodes/i_algorithm_callback.hpp>
#include <qarn/logging/logger.hpp>

#include <tbb/parallel_for.h>
#include <tbb/task_group.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace qarn::algorithm::timsclustering {

using qarn::math::hashCombineValue;

/// The streaming QMR-style clusterer: walks the frames of a frame table in order, and in each
/// frame its scans and their peaks, feeding every peak to its open-cluster table; before each
/// frame the table closes the clusters that fell too far behind, at the end all of them. The
/// retention-time coordinate of a peak is the ordinal of its frame since the last clear.
///
/// Frame table: rows with IndexRT, RT and Frame (scans with Mobility and Peaklist, a table of
/// MZ and Intensity). Peaks with an intensity that is not positive and finite, or with an m/z or
/// mobility that is not finite, are skipped and counted (logged at DEBUG by finish).
///
/// With concurrent frames switched on (and TRACE off on the clusterer's and the clusters'
/// loggers), each frame's peaks are inserted by independent groups on the threads of the
/// calling task arena, with frames prepared ahead in parallel; the clusters, their order, their
/// ids and all counters are those of the one-by-one insertion.
template <class TCluster = TimsCluster>
class BasicQmrStyleImsClustering {
public:
  using Peak = typename TCluster::TimsPeak;
  using OpenClusterManager = IOpenClusterManager<TCluster>;

  BasicQmrStyleImsClustering()
      : table_(std::make_unique<TimsUniqueTable<TCluster>>()),
        concrete_(static_cast<TimsUniqueTable<TCluster>*>(table_.get())),
        logger_(logging::Logger::getLogger("qarn.algorithm.clustering.tims")) {
    concrete_->setPeakOrderDeferred(true);
  }
  virtual ~BasicQmrStyleImsClustering() = default;

  /// Replaces the open-cluster table (a default TimsUniqueTable until then).
  void setOpenClusterManager(std::unique_ptr<OpenClusterManager> table) {
    if (!table) throwLogic("QmrStyleImsClustering::setOpenClusterManager(): no table given");
    table_ = std::move(table);
    concrete_ = dynamic_cast<TimsUniqueTable<TCluster>*>(table_.get());
    if (concrete_) concrete_->setPeakOrderDeferred(true);
  }
  OpenClusterManager& openClusterManager() { return *table_; }

  /// Starts a new run: counters to 0, default parameters (also in the table), table emptied,
  /// closed clusters destroyed.
  void clear() {
    if (logger_.isEnabled(logging::Level::TRACE))
      logging::LoggerStream(logger_, logging::Level::TRACE) << "QmrStyleImsClustering::clear()";
    frameCounter_ = 0;
    poppedCount_ = 0;
    totalNumPeaks_ = 0;
    skippedPeaks_ = 0;
    framesSplit_ = 0;
    params_ = ClusteringParameters();
    table_->clear();
    table_->setParameter(params_);
    scanWidth_ = MobilityScanWidth();
    if (concrete_) concrete_->setMobilityScanWidth(scanWidth_);
    closedClusters_ = std::vector<TCluster>();
  }

  /// Frees the storage of the open-cluster table after a run (finish, and the closed clusters
  /// popped): it grew to the most clusters open at once and is not needed before the next
  /// run. The clusterer's counters of the run stay (the table's own restart, as at clear); the
  /// table keeps its parameters and mobility scan width.
  void releaseOpenClusterTable() {
    table_->clear();
    table_->setParameter(params_);
    // The room kept for the next batch of closed clusters.
    if (closedClusters_.empty()) closedClusters_ = std::vector<TCluster>();
  }

  void setParameter(ClusteringParameters const& parameters) {
    params_ = parameters;
    table_->setParameter(params_);
  }
  ClusteringParameters const& parameters() const { return params_; }

  /// Clusters every frame of the table, in order; progress r / n is reported for every row r
  /// that is a multiple of 1000 when a callback is given.
  template <class FrameTable>
  void insert(FrameTable const& frames, mavo::IAlgorithmCallback const* callback) {
    insert(frames, callback, [](std::size_t) {});
  }

  /// As insert, and calls framesDone(k), on the calling thread, after every row k - 1 has been
  /// fed (and before the clusters behind the next row are closed): the first k rows are not
  /// read any more. It may take the closed clusters out (popClosedClusters) and release the
  /// frames of those rows. Concurrent insertion calls it at the same points, so that what it does
  /// with the clusters (and the ids it draws) falls between the same frames.
  ///
  /// The table's mobility margins count scans: the width of one scan along the mobility range
  /// is measured from the frames (MobilityScanWidth) of the first insert since the last clear
  /// whose frames show one; later inserts keep it.
  template <class FrameTable, class FramesDone>
  void insert(FrameTable const& frames, mavo::IAlgorithmCallback const* callback, FramesDone&& framesDone) {
    checkFrameOrdinals(frames.size());
    if (concrete_ && !scanWidth_.known()) {
      scanWidth_ = MobilityScanWidth::measure(frames);
      concrete_->setMobilityScanWidth(scanWidth_);
    }
    if (useConcurrentFrames()) {
      insertConcurrently(frames, callback, framesDone);
      return;
    }
    std::size_t const n = frames.size();
    auto const& frameColumn = frames.template getColumn<tags::Frame>();
    std::uint64_t insertHash = 0;
    for (std::size_t r = 0; r < n; ++r) {
      closeClusters(frameCounter_);
      auto const& scans = frameColumn[r];
      auto const& mobilities = scans.template getColumn<tags::Mobility>();
      auto const& lists = scans.template getColumn<tags::Peaklist>();
      for (std::size_t s = 0; s < scans.size(); ++s) {
        totalNumPeaks_ += lists[s].size();
        float const mobility{mobilities[s]};
        continueClusters(lists[s], mobility, frameCounter_);
      }
      ++frameCounter_;
      if (logger_.isEnabled(logging::Level::TRACE)) traceFrame(frames, r, insertHash);
      reportProgress(callback, r, n);
      framesDone(r + 1);
    }
  }

  /// Feeds the usable peaks of one scan to the table, by descending intensity (or m/z), equal
  /// keys in list order.
  template <class PeakList>
  void continueClusters(PeakList const& peaks, float mobility, std::uint64_t const& frame) {
    skippedPeaks_ += orderScanPeaks(peaks, mobility, params_.sortByIntensity, order_);
    auto const& mz = peaks.template getColumn<tags::MZ>();
    auto const& intensity = peaks.template getColumn<tags::Intensity>();
    bool const tracing = logger_.isEnabled(logging::Level::TRACE);
    for (std::uint32_t const i : order_.order) {
      Peak const p{static_cast<std::uint32_t>(frame), mobility, static_cast<double>(mz[i]), intensity[i]};
      insertPeak(p);
      if (tracing) logging::LoggerStream(logger_, logging::Level::TRACE) << tc_detail::peakToString(p);
    }
  }

  /// A peak holds its frame ordinal in 32 bits: frames that would take ordinals beyond them are
  /// refused (std::runtime_error) before any is clustered.
  void checkFrameOrdinals(std::size_t frames) {
    constexpr std::uint64_t ordinals = std::uint64_t{1} << 32;
    if (frameCounter_ > ordinals || frames > ordinals - frameCounter_) {
      logging::LoggerStream(logger_, logging::Level::ERROR)
          << "QmrStyleImsClustering::insert(): " << frames << " frames after frame ordinal " << frameCounter_
          << " go beyond the 2^32 frame ordinals of a run";
      throwRuntime("QmrStyleImsClustering::insert(): too many frames for one run (2^32 frame ordinals)");
    }
  }

  /// Lets the table close the clusters that fell behind frame ordinal rtIndex.
  void closeClusters(std::uint64_t const& rtIndex) {
    bool const tracing = logger_.isEnabled(logging::Level::TRACE);
    if (tracing)
      logging::LoggerStream(logger_, logging::Level::TRACE)
          << "QmrStyleImsClustering: closeClusters for rtIndex=" << rtIndex << ", " << table_->size()
          << " clusters are open.";
    std::size_t const before = table_->size();
    if (before == 0) return;
    table_->finish(closedClusters_, static_cast<double>(rtIndex));
    if (tracing)
      logging::LoggerStream(logger_, logging::Level::TRACE)
          << "QmrStyleImsClustering: closed " << before - table_->size() << " clusters for rtIndex=" << rtIndex;
  }

  /// Ends the run: closes every open cluster and checks that the table handed over exactly the
  /// clusters taken out plus those waiting (else std::runtime_error).
  void finish() {
    if (logger_.isEnabled(logging::Level::TRACE))
      logging::LoggerStream(logger_, logging::Level::TRACE) << "finish() for frameCounter " << frameCounter_;
    double const step = 1 + params_.rtDistanceInFrames;
    if (step >= 1 && step < 9007199254740992.0) frameCounter_ += static_cast<std::uint64_t>(step);
    closeClusters(frameCounter_);
    // A distance too large (or not a number) to be passed by any ordinal keeps clusters open;
    // an rtIndex that is not a number passes no keep-open test, so it closes them all.
    if (table_->size() > 0) table_->finish(closedClusters_, std::numeric_limits<double>::quiet_NaN());
    if (table_->totalNbrClosed() != getTotalNbrClusters()) {
      logging::LoggerStream(logger_, logging::Level::ERROR)
          << "finish(): openClusters->totalNbrClosed() != getTotalNbrClusters(): " << table_->totalNbrClosed()
          << "!=" << getTotalNbrClusters();
      throwRuntime("finish(): openClusters->totalNbrClosed() != closedClusters.size()");
    }
    if (skippedPeaks_ > 0 && logger_.isEnabled(logging::Level::DEBUG))
      logging::LoggerStream(logger_, logging::Level::DEBUG)
          << "QmrStyleImsClustering: skipped " << skippedPeaks_
          << " peaks whose intensity is not positive or whose m/z, mobility or intensity is not finite";
    if (logger_.isEnabled(logging::Level::TRACE))
      logging::LoggerStream(logger_, logging::Level::TRACE)
          << "total number of closed clusters: " << getTotalNbrClusters();
  }

  /// Hands over the closed clusters (ascending last frame), leaving none. Their peaks are put in
  /// stream order here, on the tasks of the calling arena, rather than one cluster after the
  /// other as the table closes them before each frame.
  std::vector<TCluster> popClosedClusters() {
    std::vector<TCluster> popped = takeClosedClusters();
    putInStreamOrder(popped);
    return popped;
  }

  /// Hands over the closed clusters as popClosedClusters does but leaves their peaks in the
  /// order the table closed them with: putInStreamOrder orders them, on another thread if the
  /// caller likes (while this clusterer inserts more frames).
  std::vector<TCluster> takeClosedClusters() {
    std::vector<TCluster> popped = std::move(closedClusters_);
    // The next batch closes about as many: room for them now rather than by doubling, which
    // moved every cluster record again on the inserting thread.
    closedClusters_ = std::vector<TCluster>();
    closedClusters_.reserve(popped.size());
    poppedCount_ += popped.size();
    if (logger_.isEnabled(logging::Level::TRACE))
      logging::LoggerStream(logger_, logging::Level::TRACE) << "Popping " << popped.size() << " clusters";
    return popped;
  }

  /// Whether shiftIds can reach the open clusters (the default table; not a replaced one).
  bool canShiftIds() const { return concrete_ != nullptr; }
  /// Adds `by` to the id of every cluster, open or closed and waiting, whose id is `from` or more
  /// (see TimsUniqueTable::shiftIds). Without the default table: std::logic_error.
  void shiftIds(std::int64_t from, std::int64_t by) {
    if (!concrete_) throwLogic("QmrStyleImsClustering::shiftIds(): the open-cluster table was replaced");
    concrete_->shiftIds(from, by);
    for (TCluster& c : closedClusters_)
      if (c.id >= from) c.id += by;
  }

  /// Puts the peaks of clusters handed over by takeClosedClusters in stream order, on the tasks
  /// of the calling arena. Reads nothing the insertion changes: it may run beside insert.
  void putInStreamOrder(std::vector<TCluster>& clusters) const {
    if (!concrete_ || clusters.empty()) return;
    std::size_t const n = clusters.size();
    if (n < 64 || tbb::this_task_arena::max_concurrency() < 2) {
      for (TCluster& c : clusters) concrete_->putInStreamOrder(c);
      return;
    }
    tbb::parallel_for(std::size_t{0}, n, [&](std::size_t i) { concrete_->putInStreamOrder(clusters[i]); });
  }

  std::size_t getTotalNbrClusters() const { return poppedCount_ + closedClusters_.size(); }

  /// The closed clusters waiting to be taken; their peaks are in stream order once popped.
  std::vector<TCluster> const& closedClusters() const { return closedClusters_; }
  std::uint64_t frameCounter() const { return frameCounter_; }
  std::uint64_t poppedCount() const { return poppedCount_; }
  /// Peaks of the peak lists fed in since the last clear, skipped ones included.
  std::uint64_t totalNumPeaks() const { return totalNumPeaks_; }
  /// Peaks skipped as unusable since the last clear.
  std::uint64_t skippedPeaks() const { return skippedPeaks_; }

  /// Switches the concurrent insertion of each frame's independent peak groups on or off (off
  /// by default). The threads are those of the task arena that calls insert.
  void setConcurrentFrames(bool on) { concurrent_ = on; }
  bool concurrentFrames() const { return concurrent_; }
  /// Frames whose peaks were inserted by more than one task since the last clear.
  std::uint64_t framesSplit() const { return framesSplit_; }

  logging::Logger& logger() { return logger_; }
  /// The scan width measured by the last insert since the last clear (unknown before).
  MobilityScanWidth const& mobilityScanWidth() const { return scanWidth_; }

private:
  void insertPeak(Peak const& p) {
    if (concrete_) concrete_->insert(p);
    else table_->insert(p);
  }

  static void reportProgress(mavo::IAlgorithmCallback const* callback, std::size_t r, std::size_t n) {
    if (callback && r % 1000 == 0) callback->reportProgress(static_cast<double>(r) / static_cast<double>(n));
  }

  void putClosedInStreamOrder() { putInStreamOrder(closedClusters_); }

  template <class FrameTable>
  void traceFrame(FrameTable const& frames, std::size_t r, std::uint64_t& insertHash) {
    putClosedInStreamOrder();
    for (std::size_t i = 0; i < closedClusters_.size(); ++i) {
      TCluster const& c = closedClusters_[i];
      hashCombineValue(insertHash, c.getHash());
      logging::LoggerStream(logger_, logging::Level::TRACE)
          << "Frame " << frameCounter_ << ", cl " << i << c.toString();
    }
    logging::LoggerStream(logger_, logging::Level::DEBUG)
        << "QmrStyleImsClustering frame " << frameCounter_
        << ", rtIndex=" << frames.template getColumn<tags::IndexRT>()[r] << ": totalNumPeaks = " << totalNumPeaks_
        << ", closedClusters = " << closedClusters_.size() << ", open clusters = " << table_->size()
        << ", insertHash = " << insertHash;
  }

  static bool isStandardDeviation(double sd) { return sd > 0 && std::isfinite(sd); }

  /// Concurrent insertion needs the concrete table, several threads, no per-peak trace lines,
  /// and a selection rule that cannot fail, so that errors stay those of the serial order.
  bool useConcurrentFrames() const {
    if (!concurrent_ || concrete_ == nullptr || tbb::this_task_arena::max_concurrency() < 2) return false;
    if (logger_.isEnabled(logging::Level::TRACE) || TCluster::logger().isEnabled(logging::Level::TRACE)) return false;
    ClusteringParameters const& p = concrete_->parameters();
    switch (p.selectionType) {
      case IntensityPrediction:
      case MaxMzDensity:
      case MaxMzDensityLargeClusters: return isStandardDeviation(p.mzSigma);
      case MaxMzMobilityDensity: return isStandardDeviation(p.mzSigma) && isStandardDeviation(p.mobilitySigma);
      case NearestNormalizedCentroidDensity:
        return isStandardDeviation(p.mzDistance) && isStandardDeviation(p.mobilityDistance);
      default: return isFeasibleSelectionType(p.selectionType);
    }
  }

  /// Frames are prepared (planned) in chunks by parallel tasks, the next chunk while the
  /// current one is inserted; insertion itself goes frame by frame: closing, then the frame's
  /// independent groups in parallel.
  ///
  /// A frame is planned on one thread, and takes about as long as its insertion on all of them:
  /// a chunk of two large frames (a quarter million peaks each) had the insertion wait for its
  /// planners at every chunk. So a chunk holds about a million peaks, planned on as many threads
  /// as it has frames. Over the last kLateShare of the frames, where the stage's resident set
  /// peaks, chunks hold a quarter of that, and the plans and scratch of the rows they no longer
  /// have are freed.
  template <class FrameTable, class FramesDone>
  void insertConcurrently(FrameTable const& frames, mavo::IAlgorithmCallback const* callback, FramesDone& framesDone) {
    constexpr std::size_t earlyChunkPeaks = std::size_t{1} << 20;
    constexpr std::size_t lateChunkPeaks = std::size_t{1} << 18;
    constexpr double kLateShare = 0.1;
    constexpr std::size_t maxChunkRows = 16;
    constexpr std::size_t minTaskPeaks = 256;
    std::size_t const threads = static_cast<std::size_t>(tbb::this_task_arena::max_concurrency());
    std::size_t const minChunkRows = 2;
    std::size_t const n = frames.size();
    auto const& frameColumn = frames.template getColumn<tags::Frame>();
    MzWindow const window = concrete_->parameters().mzWindow();
    bool const byIntensity = params_.sortByIntensity;
    std::uint64_t const firstOrdinal = frameCounter_;
    auto const lateFrom = static_cast<std::size_t>((1.0 - kLateShare) * static_cast<double>(n));

    // The end of the chunk starting at row r0.
    auto const chunkEnd = [&](std::size_t r0) {
      std::size_t const chunkPeaks = r0 < lateFrom ? earlyChunkPeaks : lateChunkPeaks;
      std::size_t r1 = r0;
      std::size_t peaks = 0;
      while (r1 < n && r1 - r0 < maxChunkRows && (r1 - r0 < minChunkRows || peaks < chunkPeaks)) {
        for (auto const& list : frameColumn[r1].template getColumn<tags::Peaklist>()) peaks += list.size();
        ++r1;
      }
      return r1;
    };
    // A plan per row of a chunk, and a scratch per row of the chunk being planned (one chunk is
    // planned at a time) rather than per thread: a chunk of large frames has few rows, and the
    // scratch of every thread would hold room for the largest frame it planned (on 16 threads
    // several times what the frames of a chunk need).
    struct Chunk {
      std::vector<FramePlan<Peak>> plans;
    };
    std::vector<FramePlanScratch<Peak>> scratch;
    auto const plan = [&](std::size_t r0, std::size_t r1, Chunk& chunk) {
      // Late chunks are smaller: the rows beyond them would keep room for early chunks' frames.
      bool const late = r0 >= lateFrom;
      if (chunk.plans.size() < r1 - r0 || late) chunk.plans.resize(r1 - r0);
      if (scratch.size() < r1 - r0 || late) scratch.resize(r1 - r0);
      tbb::parallel_for(r0, r1, [&](std::size_t r) {
        planFrame(frameColumn[r], firstOrdinal + r, byIntensity, window, 4 * threads, minTaskPeaks,
                  chunk.plans[r - r0], scratch[r - r0]);
      });
    };

    // Once the run is cancelled, the pool skips the tasks of its groups: a chunk's plans may then
    // be missing or half made, and inserting from them would read what was never written. The
    // insertion stops instead (the cancelled run's clusters are discarded).
    auto const cancelled = [] { return tbb::is_current_task_group_canceling(); };
    Chunk current;
    Chunk next;
    std::size_t r0 = 0;
    std::size_t r1 = chunkEnd(0);
    plan(r0, r1, current);
    if (cancelled()) return;
    while (r0 < n) {
      std::size_t const r2 = chunkEnd(r1);
      tbb::task_group planner;
      if (r1 < r2) planner.run([&] { plan(r1, r2, next); });
      try {
        for (std::size_t r = r0; r < r1; ++r) {
          if (cancelled()) break;
          closeClusters(frameCounter_);
          FramePlan<Peak> const& framePlan = current.plans[r - r0];
          totalNumPeaks_ += framePlan.rawPeaks;
          skippedPeaks_ += framePlan.skipped;
          if (framePlan.concurrent) {
            // Isolated: while it waits for the frame's tasks, this thread takes none of the
            // planning of the next chunk (or other work the caller left on the pool), which
            // would hold up every following frame until it was done.
            tbb::this_task_arena::isolate([&] {
              concrete_->insertFrame(framePlan.peaks, framePlan.serial, framePlan.taskBounds, framePlan.maxBin);
            });
            if (framePlan.taskBounds.size() > 2) ++framesSplit_;
          } else {
            for (Peak const& p : framePlan.peaks) concrete_->insert(p);
          }
          ++frameCounter_;
          reportProgress(callback, r, n);
          // The rows of this chunk were read when it was planned; the planner reads the next.
          framesDone(r + 1);
        }
      } catch (...) {
        planner.wait();
        throw;
      }
      if (planner.wait() == tbb::task_group_status::canceled || cancelled()) return;
      std::swap(current, next);
      r0 = r1;
      r1 = r2;
    }
  }

  std::unique_ptr<OpenClusterManager> table_;
  TimsUniqueTable<TCluster>* concrete_ = nullptr;
  std::vector<TCluster> closedClusters_;
  ClusteringParameters params_;
  std::uint64_t frameCounter_ = 0;
  std::uint64_t poppedCount_ = 0;
  std::uint64_t totalNumPeaks_ = 0;
  std::uint64_t skippedPeaks_ = 0;
  bool concurrent_ = false;
  std::uint64_t framesSplit_ = 0;
  ScanOrder order_;
  MobilityScanWidth scanWidth_;
  logging::Logger logger_;
};

using QmrStyleImsClustering = BasicQmrStyleImsClustering<TimsCluster>;

}  // namespace qarn::algorithm::timsclustering
