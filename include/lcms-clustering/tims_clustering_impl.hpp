#pragma once

#include <lcms-clustering/clustering_3d_param.hpp>
#include <lcms-clustering/detail/background_task.hpp>
#include <lcms-clustering/detail/cluster_id_scope.hpp>
#include <lcms-clustering/detail/clustering_parameters.hpp>
#include <lcms-clustering/detail/qmr_style_tims_clustering.hpp>
#include <lcms-clustering/detail/tims_clustering_3d/clustering_algorithm_3d.hpp>
#include <lcms-clustering/detail/throw_functions.hpp>
#include <lcms-clustering/detail/tims_cluster.hpp>
#include <lcms-clustering/detail/tims_cluster_segmentation.hpp>
#include <lcms-clustering/detail/closed_cluster_step_settings.hpp>
#include <lcms-clustering/detail/cluster_peaks_file.hpp>
#include <lcms-clustering/detail/elution_valley_split.hpp>
#include <lcms-clustering/detail/frame_release.hpp>
#include <lcms-clustering/detail/insertion_return_pacing.hpp>
#include <lcms-clustering/detail/mz_population_split.hpp>
#include <lcms-clustering/detail/mz_width_split.hpp>
#include <lcms-clustering/detail/tims_cluster_splitting.hpp>
#include <lcms-clustering/stream_peaks_sqlite.hpp>
#include <lcms-clustering/tims_clustering_parameters.hpp>
#include <lcms-clustering/tims_clustering_result.hpp>

#include <datastructures/tags.hpp>
#include <mavo/nodes/i_algorithm_callback.hpp>
#include <parameters/i_parameterset.hpp>
#include <qarn/logging/logger.hpp>
#include <qarn/sys/free_memory.hpp>
#include <qarn/sys/free_memory_pacer.hpp>

#include <boost/mpl/vector.hpp>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>
#include <tbb/task_group.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace qarn::algorithm::timsclustering {

/// The body of the ion-mobility clustering node: turns one table of denoised frames (TMap: rows
/// with IndexRT, RT and Frame, a table of scans with Mobility and Peaklist, a table of MZ and
/// Intensity) into the cluster table, one row per cluster with its raw peaks.
///
/// The run streams the frames through the QMR-style clusterer (each frame's independent peak
/// groups inserted on the threads of the calling task arena), optionally segments every cluster
/// by DBSCAN and splits it at the valleys of its elution profile, and on request dumps the
/// result into a debug SQLite file. With clustering3d set the iterative 3D clustering runs
/// instead (experimental).
///
/// A body serves one item at a time; bodies share nothing but the process-wide cluster ids.
template <class TMap>
class TimsClustering {
public:
  using input_typelist = boost::mpl::vector<TMap>;
  using output_typelist = boost::mpl::vector<TimsClusteringResultType>;
  /// The frame table is consumed (its frames released as they are clustered): the node waits for
  /// the reader to let go of its copy, else the table would stay whole beside the clusters.
  using in_place_inputs = std::index_sequence<0>;
  using Parameters = TimsClusteringParameters;

  TimsClustering() : logger_(logging::Logger::getLogger("qarn.algorithm.clustering.tims")) {
    clusteringParameters_.mzTolerance = 0.03;
    clusteringParameters_.mobilityTolerance = 0.01;
    clusteringParameters_.mobilityDistance = 2.0;
    clusteringParameters_.rtDistanceInFrames = 2.0;
    clusteringParameters_.mzDistance = 0.001;
    clusteringParameters_.minClusterSize = 3;
    clusteringParameters_.sortByIntensity = true;
    clusteringParameters_.selectionType = MaxSumIntensity;
    clusteringParameters_.mzSigma = 0.005;
    clusteringParameters_.mobilitySigma = 0.005;
    clusteringParameters_.selectionLimit = 100.0;
    clusteringParameters_.windowMode = 0;
    clusteringParameters_.mobilityCheckMode = 3;
    clusteringParameters_.minClusterLength = 1;
    clusterer_.setConcurrentFrames(true);
  }
  TimsClustering(TimsClustering const&) = delete;
  TimsClustering& operator=(TimsClustering const&) = delete;

  /// The 3D tuning parameters ("C3D" + key, "C3DparamFile"), then the node parameters.
  static void getParameterDefinition(mavo::IParameterSet& definition) {
    Clustering3DParam::getDef(definition);
    declareTimsClusteringParameters(definition);
  }
  /// The body raises no named events; its failures are exceptions.
  static void getEventList(std::set<std::string>&) {}

  /// Reads and checks the parameters, logs them at DEBUG and configures the clusterer. After a
  /// failure the parameters hold what was read so far; the body stays usable.
  void setParameters(mavo::IParameterSet const& parameters) {
    clustering3DParam_.set(parameters);
    params_.emplace();
    bool const withSplittingSize = readTimsClusteringParameters(parameters, *params_, mzToleranceUnit_, logger_);
    if (logger_.isEnabled(logging::Level::DEBUG))
      logging::LoggerStream(logger_, logging::Level::DEBUG)
          << timsClusteringParametersLine(*params_, mzToleranceUnit_, withSplittingSize);
    setClusteringParameters();
  }

  /// Fills the clusterer's settings from the parameters and the heuristic and hands them to
  /// the clusterer and its open-cluster table.
  void setClusteringParameters() {
    if (params_) applyTimsClusteringParameters(clusteringParameters_, *params_, logger_);
    clusterer_.setParameter(clusteringParameters_);
  }

  /// The node's entry: the input may be consumed (its frames released as they are clustered).
  void process(TMap& in, TimsClusteringResultType& out) { processMain(in, &in, out); }
  /// The node's entry for an input shared with others.
  void process(TMap const& in, TimsClusteringResultType& out) { processMain(in, nullptr, out); }

  /// One run. `inPtr` is the input itself when it may be consumed, else null. Before any
  /// setParameters: ERROR log and std::runtime_error "Parameters not set.".
  void processMain(TMap const& in, TMap* inPtr, TimsClusteringResultType& out) {
    if (!params_) {
      logging::LoggerStream(logger_, logging::Level::ERROR) << "Parameters not set.";
      throwRuntime("Parameters not set.");
    }
    if (params_->clustering3d) {
      logging::LoggerStream(logger_, logging::Level::INFO)
          << "Start Tims Clustering [3D] (6.9.2019 or newer): " << in.size() << " frames.";
      clusteringAlgorithm3D(in, inPtr, out, callback, logger_, clustering3DParam_, params_->minClusterSize);
      return;
    }
    logging::LoggerStream(logger_, logging::Level::INFO)
        << "Start Tims Clustering [QMR-style]: " << in.size() << " frames.";
    processQmrStyle(in, inPtr, out);
  }

  /// The QMR-style run (see processMain); `consumable` as inPtr.
  ///
  /// Clusters are segmented, split and converted in batches as they close, each cluster's peaks
  /// released once it is done with; only a split delta derived from the noise of all clusters
  /// makes the run keep every (segmented) cluster until the clustering ends. Rows, their order
  /// and the sub-clusters are those of processing the whole list step by step.
  ///
  /// The clusters of a batch are segmented and split on the tasks of the calling arena while the
  /// insertion waits (their new ids must be drawn before the insertion opens more clusters), with
  /// the ids handed out in cluster order; without segmentation and splitting the batch's other
  /// steps run beside the insertion instead, their ids counted apart and put in that order when
  /// the batch is taken. The batch's conversion into rows then runs on the pool while the next
  /// frames are inserted, at most one batch at a time, into rows reserved in batch order.
  void processQmrStyle(TMap const& in, TMap* consumable, TimsClusteringResultType& out) {
    Parameters& p = *params_;
    clusterer_.clear();
    setClusteringParameters();
    dbscanNoisePeaks_ = 0;
    splitMade_ = 0;
    mzSplitMade_ = 0;
    halvesMerged_ = 0;
    elutionSplitMade_ = 0;
    mzWidthSplitMade_ = 0;
    auto const& rt = in.template getColumn<tags::RT>();
    rtIndexMap_.assign(rt.begin(), rt.end());

    bool const holdAll = p.doSplitting && p.calculateSplitDelta;
    Rows rows;
    Conversion conversion{rows};
    std::vector<TimsCluster> held;
    std::size_t found = 0;
    std::size_t segmented = 0;
    std::size_t pieces = 0;
    std::size_t splitInput = 0;
    // The steps of one batch before its conversion; false when the batch is held for the split
    // of all clusters at the end.
    auto const steps = [&](std::vector<TimsCluster>& batch) {
      found += batch.size();
      if (p.dbscanSegmentation) {
        batch = segmentBatch(batch);
        segmented += batch.size();
      }
      if (mzSplit().enabled()) batch = mzSplitBatch(batch);
      if (elutionSplit().enabled()) batch = elutionSplitBatch(batch);
      if (halvesMerge().enabled()) {
        thread_local tc_detail::MzPopulationCut cut;
        halvesMerged_ += tc_detail::mergeHalvesOfIons(batch, halvesMerge(), mzSplit(), cut);
      }
      // After the merge, which would join the two pieces again (they form one m/z population).
      if (mzWidthSplit().enabled()) batch = mzWidthSplitBatch(batch);
      if (holdAll) {
        for (TimsCluster& c : batch) held.push_back(std::move(c));
        return false;
      }
      if (p.doSplitting) {
        splitInput += batch.size();
        batch = splitBatch(batch);
        pieces += batch.size();
      }
      return true;
    };
    auto const stage = [&](std::vector<TimsCluster> batch) {
      if (steps(batch)) conversion.start(*this, std::move(batch));
    };

    // The closed clusters wait in the clusterer until they make a batch: convertBatch_ clusters,
    // or convertPeaks_ peaks if that comes first. The peak bound keeps the batch being staged
    // and the one being converted small next to the rows where clusters hold thousands of peaks
    // each. Segmentation and splitting draw the ids of their clusters when a batch is staged,
    // between the same frames as the clusters made by the insertion: with either of them the
    // batches close at the cluster count alone, so that the ids do not depend on peak counts.
    // The splits by m/z populations and at elution valleys draw ids as well but keep the peak
    // bound (their rows follow the batches the two bounds close, the same on any number of
    // threads).
    bool const drawsIds = p.dbscanSegmentation || p.doSplitting;
    std::size_t closedCounted = 0;
    std::size_t closedPeaks = 0;
    auto const batchReady = [&] {
      auto const& closed = clusterer_.closedClusters();
      if (closed.size() >= convertBatch_) return true;
      if (drawsIds) return false;
      for (; closedCounted < closed.size(); ++closedCounted) closedPeaks += closed[closedCounted].peaks.size();
      return closedPeaks >= convertPeaks_;
    };
    // Without segmentation and splitting (whose batches close by count and whose steps are not
    // all on forEachCluster), a batch's steps run on the pool while the next frames are inserted,
    // one batch at a time, their ids drawn apart (ClusterIdScope); when the batch is taken, its
    // ids and those the insertion drew meanwhile are put where staging between the frames would
    // have drawn them: the batch's first, from the counter's value when it was staged.
    bool const beside = !drawsIds && !serialSteps() && clusterer_.canShiftIds();
    StagedBatch staged{tbb::this_task_arena::max_concurrency()};
    auto const takeStaged = [&] {
      if (!staged.pending) return;
      staged.pending = false;
      staged.task.wait();
      std::int64_t const drawn = staged.ids.load() - StagedBatch::idBase;
      if (drawn > 0) {
        clusterer_.shiftIds(staged.firstId, drawn);
        TimsCluster::getIdCounter().fetch_add(static_cast<std::uint64_t>(drawn));
        for (TimsCluster& c : staged.batch)
          if (c.id >= StagedBatch::idBase) c.id = staged.firstId + (c.id - StagedBatch::idBase);
      }
      conversion.start(*this, std::move(staged.batch));
    };
    auto const stageClosed = [&] {
      closedCounted = 0;
      closedPeaks = 0;
      if (!beside) {
        stage(clusterer_.popClosedClusters());
        return;
      }
      takeStaged();
      staged.batch = clusterer_.takeClosedClusters();
      staged.firstId = static_cast<std::int64_t>(TimsCluster::getIdCounter().load());
      staged.ids.store(StagedBatch::idBase);
      staged.done.store(false, std::memory_order_relaxed);
      staged.pending = true;
      // In an arena of their own, of low priority: the threads take the steps' tasks when the
      // insertion leaves them idle (a frame's tasks wait for its slowest), and a thread that waits
      // for the steps' parallel loops takes none of the insertion's tasks, whose new clusters
      // would draw their ids from the batch's source.
      staged.task.run([&] {
        // Done also when the steps fail: the failure comes out where the batch is taken.
        struct Done {
          std::atomic<bool>& flag;
          ~Done() { flag.store(true, std::memory_order_release); }
        } const done{staged.done};
        staged.arena.execute([&] {
          ClusterIdScope scope(&staged.ids);
          clusterer_.putInStreamOrder(staged.batch);
          steps(staged.batch);
        });
      });
    };

    logConversionStart();
    std::size_t released = 0;
    using Frame = typename std::remove_cvref_t<decltype(in.template getColumn<tags::Frame>())>::value_type;
    FrameRelease<Frame> frameRelease{pacer_};
    InsertionReturnPacing pacing(pacer_, in.size());
    clusterer_.insert(in, callback, [&](std::size_t rowsDone) {
      pacing.framesInserted(rowsDone);
      if (consumable) {
        auto& frames = consumable->template getColumn<tags::Frame>();
        frameRelease.wait();
        for (; released < rowsDone; ++released) {
          frameRelease.bytes += frameBytes(frames[released]);
          frameRelease.frames.push_back(std::move(frames[released]));
          frames[released] = Frame();
        }
        frameRelease.start(!serialSteps());
      }
      // A batch whose steps are done is taken at once: its conversion releases its peaks while
      // the next batch gathers.
      if (staged.pending && staged.done.load(std::memory_order_acquire)) takeStaged();
      if (batchReady()) stageClosed();
    });
    frameRelease.wait();
    pacing.end();
    clusterer_.finish();
    stageClosed();
    takeStaged();
    // Every cluster is out of the open-cluster table: its slots and indexes go now rather than
    // at the next run, so that they are not allocated beside the rows and the deisotoping.
    clusterer_.releaseOpenClusterTable();
    // What the insertion freed since the pacer's last return (the table, the frame plans) goes
    // back now, while the last rows are written: the rows are complete here, and the run's peak
    // would otherwise be them beside that memory.
    qarn::sys::returnFreeMemoryToSystem();
    if (!holdAll) conversion.finish();
    if (logger_.isEnabled(logging::Level::DEBUG))
      logging::LoggerStream(logger_, logging::Level::DEBUG) << "Found " << found << " clusters in current input chunk";

    if (p.dbscanSegmentation) {
      logging::LoggerStream(logger_, logging::Level::DEBUG) << "DbscanSegmentation enabled.";
      logging::LoggerStream(logger_, logging::Level::INFO) << "Starting Dbscan segmentation";
      logging::LoggerStream(logger_, logging::Level::DEBUG) << segmented << " clusters after dbscan segmentation.";
    } else {
      logging::LoggerStream(logger_, logging::Level::DEBUG) << "DbscanSegmentation disabled.";
    }
    if (p.doSplitting) {
      logging::LoggerStream(logger_, logging::Level::DEBUG) << "doSplitting enabled";
      logging::LoggerStream(logger_, logging::Level::INFO) << "Start cluster min max splitting.";
      if (holdAll) {
        tc_detail::calculateSplitDelta(held, p, logger_);
        for (std::size_t begin = 0; begin < held.size(); begin += convertBatch_) {
          std::size_t const end = std::min(held.size(), begin + convertBatch_);
          std::vector<TimsCluster> batch;
          batch.reserve(end - begin);
          for (std::size_t i = begin; i < end; ++i) batch.push_back(std::move(held[i]));
          splitInput += batch.size();
          batch = splitBatch(batch);
          pieces += batch.size();
          conversion.start(*this, std::move(batch));
        }
        conversion.finish();
        std::vector<TimsCluster>().swap(held);
      }
      if (logger_.isEnabled(logging::Level::TRACE)) {
        logging::LoggerStream(logger_, logging::Level::TRACE) << "number of clusters: " << splitInput;
        logging::LoggerStream(logger_, logging::Level::TRACE)
            << "total number of clusters including sub clusters: " << splitMade_;
      }
      logging::LoggerStream(logger_, logging::Level::DEBUG) << pieces << " clusters after splitting.";
    } else {
      logging::LoggerStream(logger_, logging::Level::DEBUG) << "Splitting disabled.";
    }

    if (mzSplit().enabled())
      logging::LoggerStream(logger_, logging::Level::INFO)
          << "Split of clusters holding two m/z populations: " << mzSplitMade_ << " clusters more";
    if (elutionSplit().enabled())
      logging::LoggerStream(logger_, logging::Level::INFO)
          << "Split of clusters at elution valleys: " << elutionSplitMade_ << " clusters more";
    if (halvesMerge().enabled())
      logging::LoggerStream(logger_, logging::Level::INFO)
          << "Merge of the halves of one ion: " << halvesMerged_ << " clusters fewer";
    if (mzWidthSplit().enabled())
      logging::LoggerStream(logger_, logging::Level::INFO)
          << "Split of clusters wider in m/z than one ion: " << mzWidthSplitMade_ << " clusters more";
    rows.moveInto(out);
    logConversionEnd(out);
    if (p.writeClusters) writeClustersFile(out);

    for (char const* line : {"*********************************************", "Tims clustering done."})
      logging::LoggerStream(logger_, logging::Level::INFO) << line;
    logging::LoggerStream(logger_, logging::Level::INFO)
        << "Input:  " << clusterer_.totalNumPeaks() << " raw data peaks";
    logging::LoggerStream(logger_, logging::Level::INFO) << "Output: " << out.size() << " clusters";
    logging::LoggerStream(logger_, logging::Level::INFO) << "*********************************************";
  }

  /// Replaces `out` by one row per cluster, in list order.
  void convertTimsClusters2TimsClusteringResultType(std::vector<TimsCluster> const& clusters,
                                                    TimsClusteringResultType& out) {
    logConversionStart();
    Rows rows;
    for (TimsCluster const& c : clusters) appendRow(c, rows);
    rows.moveInto(out);
    logConversionEnd(out);
  }

  /// The cluster's peaks with the retention times of their frames. A frame index outside the
  /// current input: ERROR log and std::runtime_error "infeasible size of RtIndexMap".
  ClusterPeakType imsPeaklist(TimsCluster const& c) const {
    std::size_t const n = c.peaks.size();
    std::vector<double> mz(n);
    std::vector<float> mobility(n);
    std::vector<float> rt(n);
    std::vector<float> intensity(n);
    for (std::size_t k = 0; k < n; ++k) {
      auto const& peak = c.peaks[k];
      mz[k] = peak.mz;
      mobility[k] = static_cast<float>(peak.mobility);
      rt[k] = static_cast<float>(rtOfFrame(peak.indexRt));
      intensity[k] = static_cast<float>(peak.intensity);
    }
    return ClusterPeakType(std::move(mz), std::move(mobility), std::move(rt), std::move(intensity));
  }

  /// DBSCAN segmentation of every cluster into list i of `out` (one per cluster).
  void doDbscan(std::vector<TimsCluster> const& clusters, std::vector<std::vector<TimsCluster>>& out) {
    tc_detail::doDbscan(clusters, out, *params_, dbscanNoisePeaks_, logger_, clusterer_.mobilityScanWidth());
  }
  tc_detail::DbscanPointTable makeFlatTable(TimsCluster const& c) { return tc_detail::makeFlatTable(c, logger_); }
  void makeCluster(TimsCluster const& c, std::vector<int> const& labels, std::vector<TimsCluster>& out) {
    tc_detail::makeCluster(c, labels, out, dbscanNoisePeaks_, logger_);
  }

  /// Valley splitting of every cluster into list i of `out` (one per cluster).
  void doSplitting(std::vector<TimsCluster> const& clusters, std::vector<std::vector<TimsCluster>>& out) {
    tc_detail::doSplitting(clusters, out, *params_, logger_);
  }
  void splittingMinMax(TimsCluster const& c, std::vector<TimsCluster>& out) {
    tc_detail::splittingMinMax(c, out, *params_, logger_);
  }

  /// Writes every raw peak of every output row into a fresh debug database (see
  /// writeClusterPeaksFile) and returns its path.
  std::string writeClustersFile(TimsClusteringResultType const& out) {
    debugFile_ = tc_detail::writeClusterPeaksFile(out, debugFolder_, logger_);
    return debugFile_;
  }

  /// Clusters closed while the frames stream through are segmented, split and converted
  /// whenever this many are waiting (4096 unless set; at least 1).
  void setConvertBatch(std::size_t clusters) { convertBatch_ = std::max<std::size_t>(clusters, 1); }
  /// The peaks of the closed clusters that make a batch at the latest (at least 1), unless the
  /// run segments or splits its clusters.
  void setConvertPeaks(std::size_t peaks) { convertPeaks_ = std::max<std::size_t>(peaks, 1); }

  /// The folder below which the debug file's private folder is made (empty: the system's
  /// temporary folder).
  void setDebugFileFolder(std::string folder) { debugFolder_ = std::move(folder); }
  /// The debug file of the last run that wrote one.
  std::string const& debugFile() const { return debugFile_; }

  std::optional<Parameters> const& parameters() const { return params_; }
  std::string const& mzToleranceUnit() const { return mzToleranceUnit_; }
  ClusteringParameters const& clusteringParameters() const { return clusteringParameters_; }
  Clustering3DParam const& clustering3DParam() const { return clustering3DParam_; }
  QmrStyleImsClustering& clusterer() { return clusterer_; }
  std::vector<double> const& rtIndexMap() const { return rtIndexMap_; }
  /// Peaks DBSCAN dropped as noise in the last run.
  std::uint64_t dbscanNoisePeaks() const { return dbscanNoisePeaks_; }
  /// The logger "qarn.algorithm.clustering.tims" of this body.
  logging::Logger& logger() { return logger_; }

  /// The node's per-item callback (progress); may be null.
  mavo::IAlgorithmCallback* callback = nullptr;

private:
  /// The output columns, filled row by row.
  struct Rows {
    std::vector<std::int64_t> id;
    std::vector<std::int64_t> parent;
    std::vector<double> mz;
    std::vector<double> rt;
    std::vector<double> mobility;
    std::vector<double> intensity;
    std::vector<ClusterPeakType> peaks;

    std::size_t size() const { return id.size(); }
    void resize(std::size_t n) {
      id.resize(n);
      parent.resize(n);
      mz.resize(n);
      rt.resize(n);
      mobility.resize(n);
      intensity.resize(n);
      peaks.resize(n);
    }

    void moveInto(TimsClusteringResultType& out) {
      out.setColumnVectors(std::move(id), std::move(parent), std::move(mz), std::move(rt), std::move(mobility),
                           std::move(intensity), std::move(peaks));
    }
  };

  /// The conversion of one batch into rows reserved at the end of `rows`, on the pool while the
  /// caller goes on (one batch at a time: the next start waits for the one before); inline when
  /// the work must stay on the calling thread (see serialSteps). A conversion's failure is
  /// rethrown by the next start or by finish.
  struct Conversion {
    Rows& rows;
    std::vector<TimsCluster> batch;
    BackgroundTask task;

    explicit Conversion(Rows& r) : rows(r) {}

    void start(TimsClustering& body, std::vector<TimsCluster> clusters) {
      finish();
      batch = std::move(clusters);
      std::size_t const base = rows.size();
      rows.resize(base + batch.size());
      auto const convert = [this, &body, base](std::size_t i) { body.convertOne(batch[i], rows, base + i); };
      if (body.serialSteps() || batch.size() < 2) {
        for (std::size_t i = 0; i < batch.size(); ++i) convert(i);
        std::vector<TimsCluster>().swap(batch);
        return;
      }
      task.run([this, &body, convert] { body.forEachCluster(batch.size(), convert); });
    }

    void finish() {
      task.wait();
      std::vector<TimsCluster>().swap(batch);
    }
  };

  /// A batch of closed clusters whose steps run on the pool beside the insertion (see
  /// processQmrStyle): the clusters the steps make draw ids from idBase on, far above any the
  /// counter hands out, until the batch is taken.
  struct StagedBatch {
    static constexpr std::int64_t idBase = std::int64_t{1} << 62;
    std::vector<TimsCluster> batch;
    /// The counter's value when the batch was staged.
    std::int64_t firstId = 0;
    ClusterIdScope::Source ids{idBase};
    bool pending = false;
    /// Set by the steps' task as it ends.
    std::atomic<bool> done{false};
    tbb::task_arena arena;
    BackgroundTask task;

    explicit StagedBatch(int threads) : arena(threads, 1, tbb::task_arena::priority::low) {}
  };

  /// The batch steps run one cluster after the other on the calling thread while their trace
  /// lines must come in order (or the arena has one thread); else on its tasks.
  bool serialSteps() const {
    return tbb::this_task_arena::max_concurrency() < 2 || logger_.isEnabled(logging::Level::TRACE) ||
           TimsCluster::logger().isEnabled(logging::Level::TRACE);
  }

  /// body(i) for every i below n: on the tasks of the calling arena, or in order (serialSteps).
  template <class Body>
  void forEachCluster(std::size_t n, Body const& body) const {
    if (n < 2 || serialSteps()) {
      for (std::size_t i = 0; i < n; ++i) body(i);
      return;
    }
    // The tasks draw cluster ids where the caller does.
    ClusterIdScope::Source* const ids = ClusterIdScope::current();
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, n), [&](tbb::blocked_range<std::size_t> const& range) {
      ClusterIdScope scope(ids);
      for (std::size_t i = range.begin(); i != range.end(); ++i) body(i);
    });
  }

  double rtOfFrame(std::uint64_t frame) const {
    if (frame >= rtIndexMap_.size()) {
      logging::LoggerStream(logger_, logging::Level::ERROR) << " size of RtIndexMap: " << rtIndexMap_.size();
      throwRuntime("infeasible size of RtIndexMap");
    }
    return rtIndexMap_[frame];
  }

  void logConversionStart() {
    if (logger_.isEnabled(logging::Level::TRACE))
      logging::LoggerStream(logger_, logging::Level::TRACE) << "convertTimsClusters2TimsClusteringResultType";
  }
  void logConversionEnd(TimsClusteringResultType const& out) {
    if (logger_.isEnabled(logging::Level::TRACE))
      logging::LoggerStream(logger_, logging::Level::TRACE)
          << "size of TimsClusteringResultType output: " << out.size();
  }

  /// One output row: the largest peak intensity (0 without a positive one) and the retention
  /// time of the first peak that has it.
  void appendRow(TimsCluster const& c, Rows& rows) {
    std::size_t const at = rows.size();
    rows.resize(at + 1);
    writeRow(c, rows, at);
  }

  /// The row of a cluster written at `at`, its peaks released.
  void convertOne(TimsCluster& c, Rows& rows, std::size_t at) {
    writeRow(c, rows, at);
    releasePeaks(c);
  }

  void writeRow(TimsCluster const& c, Rows& rows, std::size_t at) {
    if (logger_.isEnabled(logging::Level::TRACE))
      logging::LoggerStream(logger_, logging::Level::TRACE)
          << "converting cluster at " << at << " to output: " << c.toString();
    ClusterPeakType peaks = imsPeaklist(c);
    double intensity = 0.0;
    std::uint64_t apexFrame = 0;
    bool apex = false;
    for (auto const& peak : c.peaks) {
      if (peak.intensity > intensity) {
        intensity = peak.intensity;
        apexFrame = peak.indexRt;
        apex = true;
      }
    }
    rows.id[at] = c.id;
    rows.parent[at] = c.parentId;
    rows.mz[at] = c.getCentroid(TimsCluster::MZ);
    rows.rt[at] = apex ? rtOfFrame(apexFrame) : 0.0;
    rows.mobility[at] = c.getCentroid(TimsCluster::Mobility);
    rows.intensity[at] = intensity;
    rows.peaks[at] = std::move(peaks);
  }

  /// The size filter of segmentation and splitting: at least minClusterLength frames and
  /// minClusterSizeSplitting peaks.
  bool largeEnough(TimsCluster const& c) const {
    Parameters const& p = *params_;
    return c.rtMax - c.rtMin + 1 >= static_cast<double>(p.minClusterLength) &&
           static_cast<std::int64_t>(c.peaks.size()) >= static_cast<std::int64_t>(p.minClusterSizeSplitting);
  }

  void releasePeaks(TimsCluster& c) {
    std::size_t const bytes = c.peaks.capacity() * sizeof(TimsCluster::TimsPeak);
    std::vector<TimsCluster::TimsPeak>().swap(c.peaks);
    pacer_.freed(bytes);
  }

  /// The bytes of the peak lists of one frame (their columns' elements).
  template <class Frame>
  static std::size_t frameBytes(Frame const& frame) {
    std::size_t bytes = 0;
    for (auto const& peaks : frame.template getColumn<tags::Peaklist>()) {
      using List = std::remove_cvref_t<decltype(peaks)>;
      using Mz = typename std::remove_cvref_t<decltype(std::declval<List const&>().template getColumn<tags::MZ>())>::value_type;
      using Intensity =
          typename std::remove_cvref_t<decltype(std::declval<List const&>().template getColumn<tags::Intensity>())>::value_type;
      bytes += peaks.size() * (sizeof(Mz) + sizeof(Intensity));
    }
    return bytes;
  }

  tc_detail::MzPopulationSplit mzSplit() const { return tc_detail::mzSplitSettings(*params_); }
  tc_detail::HalvesMerge halvesMerge() const { return tc_detail::halvesMergeSettings(*params_); }
  tc_detail::ElutionValleySplit elutionSplit() const { return tc_detail::elutionSplitSettings(*params_); }
  tc_detail::MzWidthSplit mzWidthSplit() const { return tc_detail::mzWidthSplitSettings(*params_); }

  /// The batch with every cluster wider in m/z than one ion and explained by two replaced by its
  /// two pieces, in cluster order: one ion's width is measured from the batch, the cuts are
  /// found in parallel (forEachCluster) and the pieces made in cluster order afterwards.
  std::vector<TimsCluster> mzWidthSplitBatch(std::vector<TimsCluster>& batch) {
    tc_detail::MzWidthSplit const s = mzWidthSplit();
    double const width = tc_detail::typicalRelativeMzWidth(batch, s, widthSpreads_);
    if (!(width > 0)) return std::move(batch);
    widthCuts_.resize(batch.size());
    forEachCluster(batch.size(), [&](std::size_t i) {
      thread_local tc_detail::MzWidthCut cut;
      widthCuts_[i] = cut.find(batch[i], width, s);
    });
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < batch.size(); ++i)
      if (!std::isnan(widthCuts_[i])) bytes += batch[i].peaks.capacity() * sizeof(TimsCluster::TimsPeak);
    std::vector<TimsCluster> out = tc_detail::cutClustersAtMz(batch, widthCuts_, mzWidthSplitMade_);
    pacer_.freed(bytes);
    return out;
  }

  /// The batch with every cluster whose raw peaks form two m/z populations replaced by its
  /// pieces (lower m/z first), in cluster order.
  std::vector<TimsCluster> mzSplitBatch(std::vector<TimsCluster>& batch) {
    tc_detail::MzPopulationSplit const settings = mzSplit();
    return piecesOfBatch(batch, mzSplitMade_, [&settings](TimsCluster& c, std::vector<TimsCluster>& pieces) {
      thread_local tc_detail::MzPopulationCut cut;
      return tc_detail::splitByMzPopulations(c, pieces, settings, cut);
    });
  }

  /// The batch with every cluster cut at elution valleys replaced by its pieces (earlier frames
  /// first), in cluster order.
  std::vector<TimsCluster> elutionSplitBatch(std::vector<TimsCluster>& batch) {
    tc_detail::ElutionValleySplit const settings = elutionSplit();
    return piecesOfBatch(batch, elutionSplitMade_, [&settings](TimsCluster& c, std::vector<TimsCluster>& pieces) {
      thread_local tc_detail::ElutionValleyCut cut;
      return tc_detail::splitAtElutionValleys(c, pieces, settings, cut);
    });
  }

  /// The batch with every cluster that split(cluster, pieces) cuts (appending its pieces and
  /// returning true) replaced by its pieces, in cluster order; `made` counts the clusters added.
  /// Clusters are split in parallel (forEachCluster); the ids of the batch's clusters are then
  /// handed out again in cluster order, as the segments of segmentBatch are. A batch without a
  /// cut is returned as it is.
  template <class Split>
  std::vector<TimsCluster> piecesOfBatch(std::vector<TimsCluster>& batch, std::size_t& made, Split const& split) {
    std::size_t const n = batch.size();
    // pieces[i] stays empty where cluster i is not cut (a cut makes two pieces at least).
    std::vector<std::vector<TimsCluster>> pieces(n);
    forEachCluster(n, [&](std::size_t i) {
      std::size_t const bytes = batch[i].peaks.capacity() * sizeof(TimsCluster::TimsPeak);
      if (split(batch[i], pieces[i])) pacer_.freed(bytes);
    });
    std::size_t total = 0;
    for (auto const& list : pieces) total += list.empty() ? 1 : list.size();
    if (total == n) return std::move(batch);
    made += total - n;
    std::vector<TimsCluster> out;
    out.reserve(total);
    for (std::size_t i = 0; i < n; ++i) {
      if (pieces[i].empty()) {
        out.push_back(std::move(batch[i]));
        continue;
      }
      for (TimsCluster& c : pieces[i]) out.push_back(std::move(c));
    }
    tc_detail::renumberInOrder(out);
    return out;
  }

  /// The segments of a batch of clusters that pass the size filter, in cluster order; the
  /// batch's peaks are released. The clusters are segmented in parallel (forEachCluster), their
  /// segments numbered in cluster order and the noise peaks summed afterwards.
  std::vector<TimsCluster> segmentBatch(std::vector<TimsCluster>& batch) {
    std::size_t const n = batch.size();
    std::vector<std::vector<int>> labels =
        tc_detail::dbscanLabelsOf(batch, *params_, logger_, clusterer_.mobilityScanWidth());
    std::vector<std::vector<TimsCluster>> segments(n);
    std::vector<std::uint64_t> noise(n, 0);
    forEachCluster(n, [&](std::size_t i) {
      tc_detail::makeCluster(batch[i], labels[i], segments[i], noise[i], logger_);
      releasePeaks(batch[i]);
      std::vector<int>().swap(labels[i]);
    });
    tc_detail::renumberInOrder(segments);
    std::vector<TimsCluster> kept;
    for (std::size_t i = 0; i < n; ++i) {
      dbscanNoisePeaks_ += noise[i];
      for (TimsCluster& c : segments[i])
        if (largeEnough(c)) kept.push_back(std::move(c));
    }
    return kept;
  }

  /// The pieces of a batch of clusters that pass the size filter, in cluster order; the batch's
  /// peaks are released. The split code shares no state between clusters: they are split in
  /// parallel (forEachCluster) and their pieces numbered in cluster order afterwards.
  std::vector<TimsCluster> splitBatch(std::vector<TimsCluster>& batch) {
    bool const tracing = logger_.isEnabled(logging::Level::TRACE);
    std::size_t const n = batch.size();
    std::vector<std::vector<TimsCluster>> pieces(n);
    forEachCluster(n, [&](std::size_t i) {
      if (tracing)
        logging::LoggerStream(logger_, logging::Level::TRACE)
            << "do splitting for cluster mz: " << tc_detail::firstPeakMz(batch[i]);
      tc_detail::splittingMinMax(batch[i], pieces[i], *params_, logger_);
      releasePeaks(batch[i]);
    });
    tc_detail::renumberInOrder(pieces);
    std::vector<TimsCluster> kept;
    for (std::size_t i = 0; i < n; ++i) {
      splitMade_ += pieces[i].size();
      for (TimsCluster& piece : pieces[i])
        if (largeEnough(piece)) kept.push_back(std::move(piece));
    }
    return kept;
  }

  mutable logging::Logger logger_;
  QmrStyleImsClustering clusterer_;
  ClusteringParameters clusteringParameters_;
  std::optional<Parameters> params_;
  std::string mzToleranceUnit_;
  Clustering3DParam clustering3DParam_;
  std::vector<double> rtIndexMap_;
  std::uint64_t dbscanNoisePeaks_ = 0;
  std::string debugFolder_;
  std::string debugFile_;
  std::size_t convertBatch_ = 4096;
  /// About 12 MB of cluster peaks (24 bytes each, their rows 20) per batch.
  std::size_t convertPeaks_ = std::size_t{1} << 19;
  /// The frames and cluster peaks released during a run go back to the system as they add up:
  /// they were allocated on the reading and inserting threads, whose arenas the output rows
  /// would not reuse (how often while the frames go in: InsertionReturnPacing).
  qarn::sys::FreeMemoryPacer pacer_;
  std::size_t splitMade_ = 0;
  /// Clusters added by the split of clusters that hold two m/z populations in the last run.
  std::size_t mzSplitMade_ = 0;
  /// Clusters merged into the other half of their ion in the last run.
  std::size_t halvesMerged_ = 0;
  /// Clusters added by the split of clusters at elution valleys in the last run.
  std::size_t elutionSplitMade_ = 0;
  /// Clusters added by the split of clusters wider in m/z than one ion in the last run, and the
  /// buffers of that split's batches (staged one at a time).
  std::size_t mzWidthSplitMade_ = 0;
  std::vector<double> widthSpreads_;
  std::vector<double> widthCuts_;
};

}  // namespace qarn::algorithm::timsclustering
