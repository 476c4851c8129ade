#pragma once

#include <lcms-clustering/detail/bin_index.hpp>
#include <lcms-clustering/detail/chunked_storage.hpp>
#include <lcms-clustering/detail/close_buckets.hpp>
#include <lcms-clustering/detail/cluster_selection.hpp>
#include <lcms-clustering/detail/clustering_parameters.hpp>
#include <lcms-clustering/detail/cut_off_flank.hpp>
#include <lcms-clustering/detail/i_open_cluster_manager.hpp>
#include <lcms-clustering/detail/largest_first_jobs.hpp>
#include <lcms-clustering/detail/mobility_scan_width.hpp>
#include <lcms-clustering/detail/mz_bins.hpp>
#include <lcms-clustering/detail/open_cluster_record.hpp>
#include <lcms-clustering/detail/open_cluster_slot.hpp>
#include <lcms-clustering/detail/serial_position_set.hpp>
#include <lcms-clustering/detail/slot_draw.hpp>
#include <lcms-clustering/detail/throw_functions.hpp>

#include <qarn/logging/logger.hpp>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

namespace qarn::algorithm::timsclustering {

/// The open-cluster table: the clusters that are still growing while the frames of one
/// acquisition stream through. A peak joins the admitted cluster chosen by the selection rule
/// (or opens a new one); clusters that fell behind are closed by frame and the large and long
/// enough ones handed over.
///
/// Layout: clusters live in slots; every open cluster is listed under the m/z bin of its
/// centroid, newest entry first, in a list threaded through the slots; a cluster leaves its bin
/// as it closes. Closing takes whole buckets of equal last frame (CloseBuckets).
///
/// A table is used by one thread at a time, except inside insertFrame, which splits one frame's
/// peaks over tasks that touch disjoint bins.
template <class TCluster>
class TimsUniqueTable final : public IOpenClusterManager<TCluster> {
public:
  using Peak = typename TCluster::TimsPeak;
  static constexpr std::uint32_t npos = BinIndex::npos;
  /// Most clusters one peak bridges into its chosen one (further admitted ones stay apart).
  static constexpr std::size_t maxBridged = 8;
  /// A discarded cluster keeps its record (and its peak list's capacity) for the next new
  /// cluster of its slot while that capacity is at most this many peaks. Dense stretches leave
  /// a million free slots behind that stay allocated until the end of the run: larger kept lists
  /// in all of them came to more than half a gigabyte on 400 million peaks.
  static constexpr std::size_t kRecycledPeaks = 4;
  /// Most free slots a task of insertFrame takes at a time.
  static constexpr std::size_t kSlotGrab = 64;
  /// With the width reach, a cluster holding a peak inside its centroid window takes it from a
  /// stronger one that reaches it only by its width when it holds at least this share of that
  /// one's intensity (a neighbour ion's cluster, not a few stray peaks of the stronger ion's
  /// flank) and its intensity does not fall away from that one (its flank or tail).
  static constexpr double kInsideShare = 0.03;

  TimsUniqueTable()
      : logger_(logging::Logger::getLogger("qarn.algorithm.clustering.tims.map")),
        statisticsLogger_(logging::Logger::getLogger("qarn.algorithm.clustering.tims.map.statistics")) {}

  void clear() override {
    slots_.clear();
    hot_ = {};
    rtKey_ = {};
    free_ = {};
    retired_ = {};
    bins_.clear();
    buckets_.clear();
    externalIds_ = {};
    closing_ = {};
    discardedPeaks_ = {};
    open_ = 0;
    closedCount_ = 0;
    mergedCount_ = 0;
    flanksDropped_ = 0;
  }

  void setParameter(ClusteringParameters const& parameters) override {
    params_ = parameters;
    window_ = params_.mzWindow();
    observedLimits_ = params_.mzWidthReach > 0 && (params_.windowMode == 2 || params_.windowMode == 4);
  }
  ClusteringParameters const& parameters() const { return params_; }

  /// The mobility width of one scan in the peaks' unit. Once it is known, `mobilityDistance`
  /// counts scans (the margin of a peak is mobilityDistance times the width at its mobility),
  /// and clusters that one peak bridges are merged (see insertPeak); without it the margin is
  /// mobilityDistance in the peaks' unit and no clusters merge. Set while the table is empty.
  void setMobilityScanWidth(MobilityScanWidth width) { scanWidth_ = std::move(width); }
  MobilityScanWidth const& mobilityScanWidth() const { return scanWidth_; }

  /// Peaks of a handed-over cluster come in stream order: by frame, and within a frame by scan
  /// (descending mobility).
  static bool streamOrder(Peak const& a, Peak const& b) {
    return a.indexRt < b.indexRt || (a.indexRt == b.indexRt && a.mobility > b.mobility);
  }
  /// Puts the peaks of a handed-over cluster in stream order where merging appended pieces
  /// whole (with a known scan width; without one no clusters merge).
  void putInStreamOrder(TCluster& c) const {
    if (scanWidth_.known() && !std::is_sorted(c.peaks.begin(), c.peaks.end(), streamOrder))
      std::stable_sort(c.peaks.begin(), c.peaks.end(), streamOrder);
  }
  /// With `on`, finish hands clusters over without putting their peaks in stream order (unless
  /// TRACE shows them); the taker does it with putInStreamOrder, on as many threads as it likes.
  void setPeakOrderDeferred(bool on) { peakOrderDeferred_ = on; }

  /// Adds a complete cluster under the bin of its m/z centroid. A cluster whose id is already
  /// open is logged at ERROR ("Duplicate ID detected! " and the id) and dropped.
  void insert(TCluster&& cluster) override {
    if (externalIds_.count(cluster.id) != 0) {
      logging::LoggerStream(logger_, logging::Level::ERROR) << "Duplicate ID detected! " << cluster.id;
      return;
    }
    std::uint32_t const s = takeSlot();
    Slot& slot = slots_.ensure(s);
    slot.cluster.emplace(std::move(cluster));
    slot.live = true;
    slot.external = true;
    externalIds_.emplace(slot.cluster->id, s);
    hot_[s].assign(*slot.cluster, observedLimits_);
    link(s, window_.bin(slot.cluster->mzStat.mean));
    ++open_;
    rtKey_[s] = CloseBuckets::keyOf(slot.cluster->rtMax);
    buckets_.add(slot.cluster->rtMax, s);
  }

  /// Adds one peak: to the admitted cluster the selection rule picks among the bins within the
  /// m/z tolerance, or to a new cluster. Errors of the selection rule or of the cluster leave
  /// the table unchanged.
  void insert(Peak const& peak) override {
    SerialContext context{*this};
    insertPeak(peak, context);
  }

  /// Normalised centroid distance of selection types 10 to 12 (see nearestCentroidDistance).
  bool isNearestCentroidDistance(TCluster const& candidate, Peak const& peak, double& best, IntensityMode mode) const {
    return nearestCentroidDistance(candidate, peak, best, mode, params_);
  }

  /// Closes every open cluster with rtIndex - rtMax > rtDistanceInFrames, oldest first; those
  /// with at least minClusterSize peaks and minClusterLength frames are moved to the end of
  /// `out` (ascending rtMax) and counted, the others discarded.
  void finish(std::vector<TCluster>& out, double rtIndex) override {
    std::size_t handedOver = 0;
    // Left by a previous finish when no frame was inserted with insertFrame since.
    discardedPeaks_.clear();
    // Slots of merged clusters are reused only from the next frame on, so that a new cluster
    // never meets a close-bucket entry that the merged one left in this frame.
    free_.insert(free_.end(), retired_.begin(), retired_.end());
    retired_.clear();
    while (!buckets_.empty()) {
      double const key = buckets_.frontKey();
      if (rtIndex - key <= params_.rtDistanceInFrames) break;
      bool const recycle = !TCluster::logger().isEnabled(logging::Level::TRACE);
      closeBucket(buckets_.front(), key, out, handedOver, recycle);
      buckets_.popFront();
    }
    if (open_ > 0 && logger_.isEnabled(logging::Level::TRACE))
      logging::LoggerStream(logger_, logging::Level::TRACE)
          << "TimsUniqueTable::finish(): rtIndex=" << rtIndex << ", closed " << handedOver << " clusters.";
  }

  std::size_t size() const override { return open_; }
  /// Slots that hold a cluster record or held one (their storage is in use); the others were
  /// only reserved.
  std::size_t builtSlots() const {
    std::size_t n = 0;
    slots_.forEach([&n](Slot const&) { ++n; });
    return n;
  }
  std::size_t totalNbrClosed() const override { return closedCount_; }
  /// Clusters merged into another one since the last clear.
  std::size_t mergedCount() const { return mergedCount_; }
  /// Clusters large enough to be handed over that were dropped as the flank or tail of an open
  /// cluster's ion since the last clear.
  std::size_t flanksDropped() const { return flanksDropped_; }

  /// Logs at INFO, on the statistics logger, how the open clusters spread over the m/z bins.
  void getStatistics() override {
    auto& log = statisticsLogger_;
    std::size_t const bins = bins_.binCount();
    logging::LoggerStream(log, logging::Level::INFO) << "mymap has " << bins << " buckets:";
    std::size_t occupied = 0;
    std::size_t largest = 0;
    bins_.forEachHead([&](std::size_t key, std::uint32_t head) {
      std::size_t n = 0;
      for (std::uint32_t s = head; s != npos; s = hot_[s].next) ++n;
      ++occupied;
      largest = std::max(largest, n);
      logging::LoggerStream(log, logging::Level::INFO) << "bucket #" << key << " has " << n << " elements.";
    });
    logging::LoggerStream(log, logging::Level::INFO) << "max_size = " << BinIndex::flatLimit;
    logging::LoggerStream(log, logging::Level::INFO) << "max_bucket_count = " << BinIndex::flatLimit;
    logging::LoggerStream(log, logging::Level::INFO) << "# zeros: " << bins - occupied;
    logging::LoggerStream(log, logging::Level::INFO) << "max bucket size: " << largest;
  }

  /// Inserts the peaks of one frame (all of one frame ordinal) split into tasks that may run in
  /// parallel. `peaks` is grouped so that the bins any two tasks can touch are disjoint
  /// (FramePlan); within a task the peaks keep their serial order, and serialIndex[i] is the
  /// position of peaks[i] in the serial order. Task t covers [taskBounds[t], taskBounds[t+1]);
  /// maxBin bounds every bin a peak can touch and lies below BinIndex::flatLimit. The table ends
  /// in the state that inserting the peaks one by one in serial order gives, up to which slots
  /// hold the clusters.
  void insertFrame(std::span<Peak const> peaks, std::span<std::uint32_t const> serialIndex,
                   std::span<std::size_t const> taskBounds, std::size_t maxBin);

  /// Adds `by` to the id of every open cluster whose id is `from` or more: clusters opened after
  /// a point where, in the order of one thing at a time, `by` ids went to others first.
  void shiftIds(std::int64_t from, std::int64_t by) {
    if (by == 0) return;
    auto const shift = [&](std::size_t begin, std::size_t end) {
      for (std::size_t s = begin; s < end; ++s) {
        if (!slots_.built(s)) continue;
        Slot& slot = slots_[s];
        if (slot.live && slot.cluster->id >= from) slot.cluster->id += by;
      }
    };
    // Every slot on its own: the walk over the records (a cache miss each) is split over the
    // pool rather than holding up the inserting thread, which every other one waits for.
    // Isolated, so that the waiting thread takes no unrelated work of its arena meanwhile.
    constexpr std::size_t grain = std::size_t{1} << 14;
    if (slots_.size() <= grain || tbb::this_task_arena::max_concurrency() < 2) {
      shift(0, slots_.size());
    } else {
      tbb::this_task_arena::isolate([&] {
        tbb::parallel_for(tbb::blocked_range<std::size_t>(0, slots_.size(), grain),
                          [&](tbb::blocked_range<std::size_t> const& r) { shift(r.begin(), r.end()); });
      });
    }
    if (externalIds_.empty()) return;
    std::unordered_map<std::int64_t, std::uint32_t> shifted;
    for (auto const& [id, slot] : externalIds_) shifted.emplace(id >= from ? id + by : id, slot);
    externalIds_.swap(shifted);
  }

  /// Visits every open cluster (in slot order).
  template <class Visit>
  void forEachOpenCluster(Visit visit) const {
    slots_.forEach([&visit](Slot const& slot) {
      if (slot.live) visit(*slot.cluster);
    });
  }

  logging::Logger& logger() { return logger_; }
  logging::Logger& statisticsLogger() { return statisticsLogger_; }

private:
  using Slot = OpenClusterSlot<TCluster>;

  /// What the windows and the default rule read of an open cluster (see OpenClusterRecord).
  using Hot = OpenClusterRecord;

  /// Slots and bookkeeping of one-by-one insertion.
  struct SerialContext {
    TimsUniqueTable& table;
    std::uint32_t newSlot() { return table.takeSlot(); }
    void release(std::uint32_t s) { table.free_.push_back(s); }
    void opened(std::uint32_t, std::int64_t) { ++table.open_; }
    void touched(std::uint32_t s, double rtMax) {
      table.rtKey_[s] = CloseBuckets::keyOf(rtMax);
      table.buckets_.add(rtMax, s);
    }
    void retire(std::uint32_t s) {
      table.rtKey_[s] = std::numeric_limits<double>::quiet_NaN();
      table.retired_.push_back(s);
      --table.open_;
      ++table.mergedCount_;
    }
    void dropExternal(std::int64_t id) { table.externalIds_.erase(id); }
  };

  using Created = CreatedCluster;

  /// Slots and bookkeeping of one task of insertFrame: new clusters take slots drawn from the
  /// frame's block; bucket entries are kept by serial position and added in serial order
  /// afterwards, and so are the ids of new clusters (renumberCreated).
  struct BatchContext {
    SlotDraw& draw;
    SlotRange& range;
    std::vector<std::uint32_t>& returned;
    std::size_t& openedCount;
    std::uint32_t* touchedBySerial;
    std::vector<std::uint32_t>& touchedSerials;
    double* rtKey;
    std::vector<std::uint32_t>& retired;
    std::vector<Created>& created;
    std::uint32_t serial;
    TimsUniqueTable& table;
    std::uint32_t newSlot() {
      if (range.next == range.end) {
        range.next = draw.drawn.fetch_add(range.grab, std::memory_order_relaxed);
        range.end = std::min(range.next + range.grab, draw.size);
        range.grab = std::min(2 * range.grab, kSlotGrab);
        // The block holds a slot per peak and a grab's remainder per task.
        if (range.next >= range.end) throwLogic("TimsUniqueTable::insertFrame(): no free slot left");
      }
      return draw.at(range.next++);
    }
    void release(std::uint32_t s) { returned.push_back(s); }
    void opened(std::uint32_t s, std::int64_t id) {
      ++openedCount;
      created.push_back(Created{serial, s, id});
    }
    void touched(std::uint32_t s, double rtMax) {
      rtKey[s] = CloseBuckets::keyOf(rtMax);
      touchedBySerial[serial] = s;
      touchedSerials.push_back(serial);
    }
    void retire(std::uint32_t s) {
      rtKey[s] = std::numeric_limits<double>::quiet_NaN();
      retired.push_back(s);
    }
    /// Tasks of one frame may merge clusters added from outside at the same time: the map of
    /// their ids is changed under a lock (such clusters are rare, so the lock costs nothing).
    void dropExternal(std::int64_t id) {
      std::lock_guard<std::mutex> lock(*table.externalIdsMutex_);
      table.externalIds_.erase(id);
    }
  };

  std::uint32_t addSlot() {
    slots_.emplace_back();
    hot_.emplace_back();
    rtKey_.push_back(std::numeric_limits<double>::quiet_NaN());
    return static_cast<std::uint32_t>(slots_.size() - 1);
  }

  std::uint32_t takeSlot() {
    if (!free_.empty()) {
      std::uint32_t const s = free_.back();
      free_.pop_back();
      return s;
    }
    return addSlot();
  }

  /// Puts slot s at the front (newest end) of the list of `bin`.
  void link(std::uint32_t s, std::size_t bin) {
    Hot& hot = hot_[s];
    std::uint32_t const head = bins_.head(bin);
    slots_[s].bin = bin;
    hot.prev = npos;
    hot.next = head;
    if (head != npos) hot_[head].prev = s;
    bins_.setHead(bin, s);
  }

  void unlink(std::uint32_t s) {
    Hot& hot = hot_[s];
    if (hot.prev != npos) hot_[hot.prev].next = hot.next;
    else bins_.setHead(slots_[s].bin, hot.next);
    if (hot.next != npos) hot_[hot.next].prev = hot.prev;
    hot.prev = hot.next = npos;
  }

  /// `halfWidth` is the centroid window at the peak's m/z, `mobilityMargin` the widening of the
  /// mobility limits and `mobilityTolerance` the centroid mobility window at its mobility.
  bool admitted(Hot const& c, Peak const& p, double halfWidth, double mobilityMargin, double mobilityTolerance) const {
    if (params_.windowMode == 2 || params_.windowMode == 4) {
      if (!(c.mzMin - params_.mzDistance <= p.mz && p.mz <= c.mzMax + params_.mzDistance)) return false;
      if (params_.mzWidthReach > 0 && !(std::fabs(c.mzMean - p.mz) < widthReach(c, p.mz, halfWidth))) return false;
    } else if (!(std::fabs(c.mzMean - p.mz) < halfWidth)) {
      return false;
    }
    if (params_.mobilityCheckMode == 3 || params_.windowMode == 4)
      return c.mobMin - mobilityMargin <= p.mobility && p.mobility <= c.mobMax + mobilityMargin;
    return std::fabs(static_cast<double>(c.mobMean) - static_cast<double>(p.mobility)) < mobilityTolerance;
  }

  /// How far from its m/z centroid cluster c admits a peak at mz (see mzWidthReach): its own
  /// width times mzWidthReach, at least the centroid window `halfWidth`, at most the bins' reach.
  double widthReach(Hot const& c, double mz, double halfWidth) const {
    double const own = params_.mzWidthReach * static_cast<double>(c.mzSd);
    return std::min(std::max(own, halfWidth), window_.reach(mz));
  }

  template <class Context>
  void insertPeak(Peak const& p, Context& context) {
    double const halfWidth = window_.halfWidth(p.mz);
    std::size_t const low = window_.lowBin(p.mz);
    std::size_t const high = window_.highBin(p.mz);
    double const scanWidth = scanWidth_.at(p.mobility);
    double const mobilityMargin = params_.mobilityDistance * scanWidth;
    double const mobilityTolerance = params_.mobilityTolerance * (params_.mobilityToleranceInScans ? scanWidth : 1.0);
    bool const merging = scanWidth_.known();
    ClusterSelection<TCluster> selection(params_, logger_);
    std::uint32_t choice = npos;
    bool const bySumI = params_.selectionType == MaxSumIntensity;
    double bestSumI = 0.0;
    // With the width reach, a cluster that holds the peak inside its centroid window goes before
    // a stronger one that reaches it only by its width (see kInsideShare): a wide cluster of a
    // stronger ion, widened further by every neighbour's peak it takes, does not take the peaks
    // of a neighbour ion 0.03-0.06 Da away that has a cluster of its own there.
    bool const reach = params_.mzWidthReach > 0;
    std::uint32_t inside = npos;
    double bestInsideSumI = 0.0;
    std::array<std::uint32_t, maxBridged> admittedSlots;
    std::size_t admittedCount = 0;
    for (std::size_t bin = low; bin <= high; ++bin) {
      for (std::uint32_t s = bins_.head(bin); s != npos; s = hot_[s].next) {
        Hot const& hot = hot_[s];
        if (!admitted(hot, p, halfWidth, mobilityMargin, mobilityTolerance)) continue;
        if (merging && admittedCount < maxBridged) admittedSlots[admittedCount++] = s;
        if (bySumI) {
          // The default rule, on the hot record: largest sumI, the first of equal ones.
          if (hot.sumI > bestSumI) {
            bestSumI = hot.sumI;
            choice = s;
          }
          if (reach && std::fabs(hot.mzMean - p.mz) < halfWidth && hot.sumI > bestInsideSumI) {
            bestInsideSumI = hot.sumI;
            inside = s;
          }
        } else if (selection.offer(*slots_[s].cluster, p)) {
          choice = s;
        }
      }
      if (bin == high) break;
    }
    if (inside != npos && inside != choice && hot_[inside].sumI >= kInsideShare * bestSumI) {
      // Not where the cluster holding the peak is the reaching one's own flank or tail (its
      // intensity falling away from it, see flankRatio): that one would take the ion's peaks
      // and grow into a ghost beside it.
      TCluster const& t = *slots_[inside].cluster;
      TCluster const& reaching = *slots_[choice].cluster;
      if (!(params_.flankRatio > 0 && fallsAwayFrom(t, mzHalvesOf(t), reaching, params_.flankRatio))) choice = inside;
    }

    if (choice != npos) {
      Slot& slot = slots_[choice];
      TCluster& c = *slot.cluster;
      double const oldRtMax = c.rtMax;
      c.peaks.push_back(p);
      try {
        c.updateInsert(p);
      } catch (...) {
        c.peaks.pop_back();
        throw;
      }
      for (std::size_t k = 0; k < admittedCount; ++k)
        if (admittedSlots[k] != choice) mergeBridged(choice, admittedSlots[k], halfWidth, context);
      hot_[choice].assign(c, observedLimits_);
      std::size_t const bin = window_.bin(c.mzStat.mean);
      if (bin != slot.bin) {
        unlink(choice);
        link(choice, bin);
      }
      if (c.rtMax != oldRtMax) context.touched(choice, c.rtMax);
      return;
    }

    // A new cluster; its id is fresh, so it cannot duplicate an open one.
    std::uint32_t const s = context.newSlot();
    Slot& slot = slots_.ensure(s);
    try {
      if (slot.cluster) {
        // A new record on the storage of a discarded one.
        TCluster fresh;
        fresh.peaks.swap(slot.cluster->peaks);
        *slot.cluster = std::move(fresh);
      } else {
        slot.cluster.emplace();
      }
      slot.cluster->peaks.push_back(p);
      slot.cluster->recomputeStatistics();
    } catch (...) {
      slot.cluster.reset();
      context.release(s);
      throw;
    }
    slot.live = true;
    slot.external = false;
    hot_[s].assign(*slot.cluster, observedLimits_);
    link(s, window_.bin(slot.cluster->mzStat.mean));
    context.opened(s, slot.cluster->id);
    context.touched(s, slot.cluster->rtMax);
  }

  /// Merges the cluster of slot `other` into that of slot `into` when their m/z centroids lie
  /// within the centroid window of each other: a peak that both admit bridges their mobility
  /// ranges, so
  /// they are pieces of one ion (a tail that opened a cluster of its own before the peaks in
  /// between arrived). Ions at one m/z whose mobility profiles overlap stay one cluster here,
  /// as they did before mobility was compared in scans; the valley splitting of the clusters'
  /// images separates them. Clusters far apart in mobility are never bridged and stay apart.
  template <class Context>
  void mergeBridged(std::uint32_t into, std::uint32_t other, double halfWidth, Context& context) {
    Hot const& b = hot_[other];
    TCluster& target = *slots_[into].cluster;
    if (!(std::fabs(b.mzMean - target.mzStat.mean) < halfWidth)) return;
    Slot& slot = slots_[other];
    TCluster& source = *slot.cluster;
    for (Peak const& q : source.peaks) {
      target.peaks.push_back(q);
      target.updateInsert(q);
    }
    if (slot.external) context.dropExternal(source.id);
    unlink(other);
    // A small record stays for the next new cluster of this slot to reuse its peak storage.
    if (source.peaks.capacity() <= 64 && !TCluster::logger().isEnabled(logging::Level::TRACE))
      source.peaks.clear();
    else
      slot.cluster.reset();
    slot.live = false;
    slot.external = false;
    context.retire(other);
  }

  /// Enters the clusters the tasks of insertFrame touched into the close bucket of frame time
  /// `rt`, in the serial order of the peaks that touched them (the order of one-by-one
  /// insertion). A frame touches a few thousand clusters among its hundreds of thousands of
  /// peaks: the touched positions are marked in a bitmap and only its set bits are visited,
  /// instead of a pass over an entry per peak.
  void addTouchedInSerialOrder(std::size_t tasks, std::size_t peaks, double rt) {
    serialSet_.reset(peaks);
    std::size_t total = 0;
    for (std::size_t t = 0; t < tasks; ++t) {
      total += taskTouched_[t].size();
      for (std::uint32_t const serial : taskTouched_[t]) serialSet_.insert(serial);
    }
    if (total == 0) return;
    CloseBuckets::Bucket& bucket = buckets_.bucket(CloseBuckets::keyOf(rt));
    bucket.reserve(bucket.size() + total);
    serialSet_.forEach([&](std::uint32_t serial) { bucket.push_back(touched_[serial]); });
  }

  /// The tasks of insertFrame drew the ids of their new clusters in the order they ran; one by
  /// one insertion draws them in serial order. The same ids are handed out again in serial order
  /// (the smallest to the cluster of the first peak), so that every cluster has the id of the
  /// serial run. A cluster merged into another within the frame keeps its place in the order.
  /// `peaks` is the frame's peak count (serial positions lie below it).
  void renumberCreated(std::size_t tasks, std::size_t peaks) {
    std::size_t total = 0;
    std::int64_t low = std::numeric_limits<std::int64_t>::max();
    std::int64_t high = std::numeric_limits<std::int64_t>::min();
    for (std::size_t t = 0; t < tasks; ++t) {
      total += taskCreated_[t].size();
      for (Created const& c : taskCreated_[t]) {
        low = std::min(low, c.id);
        high = std::max(high, c.id);
      }
    }
    if (total < 2) return;
    // The ids in ascending order: with no other drawer at work they are low, low + 1, ...
    bool const contiguous = high - low + 1 == static_cast<std::int64_t>(total);
    createdIds_.clear();
    if (!contiguous) {
      for (std::size_t t = 0; t < tasks; ++t)
        for (Created const& c : taskCreated_[t]) createdIds_.push_back(c.id);
      std::sort(createdIds_.begin(), createdIds_.end());
    }
    // Serial positions are distinct and below `peaks`: a cluster's rank in serial order is the
    // number of new clusters' positions below its own, with no sort of the clusters.
    serialSet_.reset(peaks);
    for (std::size_t t = 0; t < tasks; ++t)
      for (Created const& c : taskCreated_[t]) serialSet_.insert(c.serial);
    serialSet_.countRanks();
    auto const serialId = [&](Created const& c) {
      std::size_t const rank = serialSet_.rankOf(c.serial);
      return contiguous ? low + static_cast<std::int64_t>(rank) : createdIds_[rank];
    };
    // The records were written by the tasks on other cores: they are read a few ahead.
    constexpr std::size_t ahead = 8;
    auto const rename = [&](std::size_t t) {
      std::vector<Created> const& created = taskCreated_[t];
      for (std::size_t k = 0; k < created.size(); ++k) {
        if (k + ahead < created.size()) {
          char const* const record = reinterpret_cast<char const*>(&slots_[created[k + ahead].slot]);
          __builtin_prefetch(record, 1);
          __builtin_prefetch(record + sizeof(Slot) - 1, 1);
        }
        Created const& c = created[k];
        Slot& slot = slots_[c.slot];
        if (slot.live && slot.cluster && slot.cluster->id == c.id) slot.cluster->id = serialId(c);
      }
    };
    // Most frames open a few hundred clusters, and a second fork and join (waking the pool's
    // threads again) took longer than renaming them on the calling thread; frames that open
    // thousands, a cache miss each, are renamed by task in parallel. A slot is opened by one
    // task at most in a frame, so no two tasks write the same record.
    constexpr std::size_t parallelRenames = 2048;
    if (total < parallelRenames || tbb::this_task_arena::max_concurrency() < 2) {
      for (std::size_t t = 0; t < tasks; ++t) rename(t);
    } else {
      tbb::this_task_arena::isolate([&] { tbb::parallel_for(std::size_t{0}, tasks, rename); });
    }
  }

  /// Closes the clusters of one bucket of key `key`, in its order. Most entries are stale (their
  /// cluster moved on to a later frame, closed or merged): the live ones are picked out first,
  /// with the close keys read ahead, and then closed with their records read ahead, so that the
  /// scattered slots are not waited for one after the other. A slot entered twice is closed once
  /// (closing resets its key).
  void closeBucket(CloseBuckets::Bucket const& bucket, double key, std::vector<TCluster>& out,
                   std::size_t& handedOver, bool recycle) {
    constexpr std::size_t ahead = 8;
    std::size_t const n = bucket.size();
    closing_.clear();
    for (std::size_t i = 0; i < n; ++i) {
      if (i + ahead < n) __builtin_prefetch(&rtKey_[bucket[i + ahead]]);
      if (rtKey_[bucket[i]] == key) closing_.push_back(bucket[i]);
    }
    std::size_t const m = closing_.size();
    for (std::size_t i = 0; i < m; ++i) {
      if (i + ahead < m) {
        std::uint32_t const next = closing_[i + ahead];
        char const* const record = reinterpret_cast<char const*>(&slots_[next]);
        for (std::size_t line = 0; line < sizeof(Slot); line += 64) __builtin_prefetch(record + line, 1);
        __builtin_prefetch(&hot_[next], 1);
      }
      if (i + ahead / 2 < m) {
        // Its neighbours in its bin list, which unlinking rewrites (its own record came in by now).
        Hot const& hot = hot_[closing_[i + ahead / 2]];
        if (hot.prev != npos) __builtin_prefetch(&hot_[hot.prev], 1);
        if (hot.next != npos) __builtin_prefetch(&hot_[hot.next], 1);
      }
      std::uint32_t const s = closing_[i];
      if (rtKey_[s] == key) close(s, out, handedOver, recycle);
    }
  }

  /// Whether the closing cluster of slot s (already unlinked from its bin) is the flank or tail
  /// of an open cluster's ion (see ClusteringParameters::flankRatio and isCutOffFlankOf).
  bool isFlankOfOpenCluster(std::uint32_t s) const {
    TCluster const& t = *slots_[s].cluster;
    if (t.peaks.empty()) return false;
    MzHalves const halves = mzHalvesOf(t);
    double const window = window_.halfWidth(t.mzStat.mean);
    double const reach = window_.reach(t.mzStat.mean) + window;
    std::size_t const low = window_.bin(t.mzObservedMin - reach);
    std::size_t const high = window_.bin(t.mzObservedMax + reach);
    double const weakest = t.sumI / params_.flankShare;
    for (std::size_t bin = low; bin <= high; ++bin) {
      for (std::uint32_t o = bins_.head(bin); o != npos; o = hot_[o].next) {
        if (o == s || !(hot_[o].sumI >= weakest)) continue;
        if (isCutOffFlankOf(t, halves, *slots_[o].cluster, window, params_)) return true;
      }
      if (bin == high) break;
    }
    return false;
  }

  /// Closes the open cluster of slot s: hands it over or discards it (keeping a small record
  /// for reuse when `recycle`; its destruction would only be traced).
  void close(std::uint32_t s, std::vector<TCluster>& out, std::size_t& handedOver, bool recycle) {
    Slot& slot = slots_[s];
    TCluster& c = *slot.cluster;
    unlink(s);
    if (slot.external) externalIds_.erase(c.id);
    bool const handOver = c.peaks.size() >= params_.minClusterSize &&
                          c.rtMax - c.rtMin + 1 >= static_cast<double>(params_.minClusterLength);
    bool const flank = handOver && observedLimits_ && params_.flankRatio > 0 && isFlankOfOpenCluster(s);
    if (flank) ++flanksDropped_;
    if (handOver && !flank) {
      // Merged pieces were appended whole; peaks are handed over in the order they stream in.
      bool const tracing = logger_.isEnabled(logging::Level::TRACE);
      if (!peakOrderDeferred_ || tracing) putInStreamOrder(c);
      if (tracing)
        logging::LoggerStream(logger_, logging::Level::TRACE) << "Closing cluster " << c.toString();
      out.push_back(std::move(c));
      ++closedCount_;
      ++handedOver;
      slot.cluster.reset();
    } else if (recycle && c.peaks.capacity() <= kRecycledPeaks) {
      c.peaks.clear();
    } else {
      // Freed beside the next frame's insertion (insertFrame) rather than here.
      if (recycle) discardedPeaks_.push_back(std::move(c.peaks));
      slot.cluster.reset();
    }
    slot.live = false;
    slot.external = false;
    rtKey_[s] = std::numeric_limits<double>::quiet_NaN();
    free_.push_back(s);
    --open_;
  }

  ClusteringParameters params_;
  MzWindow window_ = params_.mzWindow();
  /// The hot records hold the observed m/z extremes as limits (a width reach is set).
  bool observedLimits_ = false;
  ChunkedStorage<Slot> slots_;
  std::vector<Hot> hot_;
  /// Close-bucket key of each open cluster's rtMax; NaN for a free slot.
  std::vector<double> rtKey_;
  std::vector<std::uint32_t> free_;
  /// Slots of clusters merged into others, free again from the next finish on.
  std::vector<std::uint32_t> retired_;
  MobilityScanWidth scanWidth_;
  BinIndex bins_;
  CloseBuckets buckets_;
  std::unordered_map<std::int64_t, std::uint32_t> externalIds_;
  /// Behind a pointer so that the table stays movable.
  std::unique_ptr<std::mutex> externalIdsMutex_ = std::make_unique<std::mutex>();
  std::size_t open_ = 0;
  std::size_t closedCount_ = 0;
  std::size_t mergedCount_ = 0;
  std::size_t flanksDropped_ = 0;
  bool peakOrderDeferred_ = false;
  /// Live entries of the bucket being closed.
  std::vector<std::uint32_t> closing_;
  /// Peak lists of the clusters the last finish discarded, freed by the next insertFrame.
  std::vector<std::vector<Peak>> discardedPeaks_;
  // Scratch of insertFrame, kept to avoid reallocation per frame.
  std::vector<std::uint32_t> touched_;
  std::vector<SlotRange> taskDrawn_;
  std::vector<std::vector<std::uint32_t>> taskReturned_;
  std::vector<std::uint32_t> unusedDrawn_;
  /// The order in which insertFrame hands out its jobs.
  LargestFirstJobs jobs_;
  std::vector<std::size_t> taskOpened_;
  std::vector<std::vector<std::uint32_t>> taskRetired_;
  std::vector<std::vector<Created>> taskCreated_;
  /// Serial positions whose touched_ entry each task of insertFrame wrote.
  std::vector<std::vector<std::uint32_t>> taskTouched_;
  /// The serial positions of a frame's touched or new clusters (one after the other).
  SerialPositionSet serialSet_;
  std::vector<std::int64_t> createdIds_;
  logging::Logger logger_;
  logging::Logger statisticsLogger_;
};

}  // namespace qarn::algorithm::timsclustering

#include <lcms-clustering/detail/open_clusters_unique_table_frame.hpp>
