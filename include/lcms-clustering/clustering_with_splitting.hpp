#pragma once

#include <lcms-cluster-splitting/minmax-cluster-splitting.hpp>
#include <lcms-clustering/clustering_result.hpp>
#include <lcms-clustering/detail/clustering_with_splitting_parameters.hpp>
#include <lcms-clustering/detail/concurrent_trace_clustering.hpp>
#include <lcms-clustering/detail/qmr_style_trace_clustering.hpp>
#include <lcms-clustering/detail/throw_functions.hpp>

#include <datastructures/tags.hpp>
#include <mavo/nodes/i_algorithm_callback.hpp>
#include <parameters/i_parameterset.hpp>
#include <qarn/logging/logger.hpp>

#include <boost/mpl/vector.hpp>

#include <tbb/blocked_range.h>
#include <tbb/enumerable_thread_specific.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>
#include <tbb/task_group.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace qarn::algorithm {

/// The body of the LC-MS clustering node: turns one LC-MS map (rows: spectra in acquisition
/// order with RT and a Peaklist of ascending MZ and Intensity) into the LC-MS cluster table.
///
/// The spectra stream through the QMR-style trace clustering; every cluster it closes is, at
/// once, separated into parallel m/z traces where it holds more than one peak in some spectra,
/// reduced to one peak per spectrum (cleanup), split at intensity valleys (or its split positions
/// recorded) and written as rows. A cancellation request, polled before every spectrum, ends the
/// run normally with the rows written so far. By default the stream runs on the threads of the
/// calling task arena (see clusterConcurrently), with the rows of the one-spectrum-at-a-time run.
///
/// A body serves one map at a time and shares nothing with other bodies.
template <class LcmsMap, class AdditionalAttributeTag = clustering::EmptyAttributeTag>
class ClusteringWithSplitting {
  static_assert(std::is_same_v<AdditionalAttributeTag, clustering::EmptyAttributeTag>,
                "the LC-MS clustering carries no additional per-peak attribute");

public:
  using Attribute = clustering::EmptyAttributeType;
  using ClusteringResultType = LcmsClusteringResult<LcmsMap, AdditionalAttributeTag>;
  using PeakTable = typename detail::ClusterUnderlyingPeaksType<LcmsMap, AdditionalAttributeTag>::type;
  using input_typelist = boost::mpl::vector<LcmsMap>;
  using output_typelist = boost::mpl::vector<ClusteringResultType>;
  using Parameters = cws_detail::ClusteringWithSplittingParameters;
  using OutputPeak = clustering::OutputPeak<Attribute>;
  using output_peaklist_type = typename OutputPeak::Cluster;
  using ClusterCollection = typename OutputPeak::ClusterCollection;

  /// The buffers the writing of one cluster reuses from cluster to cluster.
  struct WriteBuffers {
    std::vector<std::size_t> remaining;
    std::vector<std::size_t> groups;
    std::vector<std::size_t> trace;
    std::vector<unsigned char> taken;
    std::vector<std::size_t> order;
    std::vector<std::size_t> splits;
    std::vector<float> profile;
    output_peaklist_type cleaned;
    output_peaklist_type subCluster;
  };

  /// Thrown by the pull function when the node asks to cancel; never leaves process.
  struct CancellationRequested {};

  ClusteringWithSplitting() : logger_(logging::Logger::getLogger("qarn.algorithm.ClusteringWithSplitting")) {}
  ClusteringWithSplitting(ClusteringWithSplitting const&) = delete;
  ClusteringWithSplitting& operator=(ClusteringWithSplitting const&) = delete;

  static void getParameterDefinition(mavo::IParameterSet& definition) {
    cws_detail::declareClusteringWithSplittingParameters(definition);
  }
  /// The body raises no named events; its failures are exceptions.
  static void getEventList(std::set<std::string>&) {}

  /// Reads and checks the parameters (see readClusteringWithSplittingParameters). The record
  /// counts as set from the start, also when a check fails; it then holds the values read so far
  /// and the defaults of the rest.
  void setParameters(mavo::IParameterSet const& parameters) {
    params_.emplace();
    cws_detail::readClusteringWithSplittingParameters(parameters, *params_);
  }

  /// Clusters one map into `clusters`. Before any setParameters: std::runtime_error "Parameters
  /// not set."; a clustering method other than "qmr_style": std::invalid_argument "Unexpected
  /// initial-clustering method.". Errors of the clustering, cleanup and splitting propagate.
  void process(LcmsMap const& map, ClusteringResultType& clusters) {
    if (!params_) timsclustering::throwRuntime("Parameters not set.");
    Parameters const& p = *params_;
    debug() << "Start clustering...";
    struct Release {
      ClusteringWithSplitting& body;
      ~Release() { body.map_ = nullptr; }
    } const release{*this};
    setCurrentMap(map);
    debug() << "Clustering input: " << map.size() << " spectra.";
    if (p.initialClusteringMethod != "qmr_style")
      timsclustering::throwInvalidArgument("Unexpected initial-clustering method.");
    try {
      auto const push = [this, &clusters](ClusterCollection&& batch) { addBatch(clusters, batch); };
      if (concurrentSpectra_) {
        clusterConcurrently(map, clusters);
      } else {
        clustering::qmrStyleClustering<Attribute>(
            p.mzTolerance, p.minClusterSize, 1, [this] { return getPeaklist(); }, push, meanUpdate_,
            traceRules());
      }
    } catch (CancellationRequested const&) {
      debug() << "Clustering cancelled.";
    }
    debug() << "Done. Found " << clusters.size() << " clusters.";
  }

  /// The concurrent form of process's clustering: the streaming stage on the threads of the
  /// calling task arena, and each closed batch split and written by a task of its own while the
  /// stream goes on. A batch's task is waited for before the next batch starts, so the rows keep
  /// the batch order; the written batch's peak vectors go back to the stream for reuse. An error
  /// of the splitting surfaces at the next batch (or at the end) instead of at its own.
  void clusterConcurrently(LcmsMap const& map, ClusteringResultType& clusters) {
    Parameters const& p = *params_;
    tbb::task_group writer;
    ClusterCollection writing;
    bool busy = false;
    auto const settle = [&] {
      if (!busy) return;
      busy = false;
      writer.wait();
    };
    auto const push = [&](ClusterCollection&& batch) {
      settle();
      std::swap(writing, batch);
      if (writing.empty()) return;
      busy = true;
      writer.run([this, &clusters, &writing] { addBatchConcurrently(clusters, writing); });
    };
    try {
      clustering::concurrentQmrStyleClustering<Attribute>(
          p.mzTolerance, p.minClusterSize, 1, map.size(), [this](std::size_t row) { return spectrumAt(row); },
          [this](std::size_t row) { beforeSpectrum(row); }, push, meanUpdate_, clustering::ConcurrentTraceSettings{},
          traceRules());
    } catch (...) {
      // The rows of the batches pushed so far are written, as on one thread; the stream's error
      // is the one that leaves.
      if (busy) {
        busy = false;
        try {
          writer.wait();
        } catch (...) {
        }
      }
      throw;
    }
    settle();
  }

  /// The departures from the plain streaming rules that the parameters select.
  clustering::TraceRules traceRules() const {
    return clustering::TraceRules{params_->shareTraceWindows, params_->bridgeHiddenSpectra};
  }

  /// The pull function: the next spectrum of the current map as a view of its peak list, or
  /// nothing after the last. Throws CancellationRequested when the callback asks to cancel.
  std::optional<clustering::InputSpectrum<Attribute>> getPeaklist() {
    beforeSpectrum(next_);
    if (next_ == map_->size()) return std::nullopt;
    return spectrumAt(next_++);
  }

  /// Row `row` of the current map as a view of its peak list (valid while the map lives); safe
  /// to call from several threads at once.
  clustering::InputSpectrum<Attribute> spectrumAt(std::size_t row) const {
    auto const& list = map_->template getColumn<tags::Peaklist>()[row];
    clustering::InputSpectrum<Attribute> s;
    s.rt = map_->template getColumn<tags::RT>()[row];
    s.mz = std::span<double const>(list.template getColumn<tags::MZ>());
    s.intensity = std::span<float const>(list.template getColumn<tags::Intensity>());
    return s;
  }

  /// Called before row `row` of the current map is clustered and once more, with the row count,
  /// at the end: throws CancellationRequested when the callback asks to cancel, logs the progress.
  void beforeSpectrum(std::size_t row) {
    if (callback != nullptr && callback->cancellationRequested()) throw CancellationRequested{};
    std::size_t const rows = map_->size();
    if (row < rows && logger_.isEnabled(logging::Level::TRACE))
      logging::LoggerStream(logger_, logging::Level::TRACE)
          << "Current clustering progress: " << 100.0 * (static_cast<double>(row) / static_cast<double>(rows))
          << "%";
  }

  /// Writes the clusters of one batch, in batch order; each takes the tolerance at the m/z of
  /// its first peak (1 for an empty cluster). The clusters are reordered in place.
  void addBatch(ClusteringResultType& out, ClusterCollection& batch) {
    if (!params_) return;
    for (output_peaklist_type& cluster : batch) writeCluster(out, buffers_, cluster);
  }

  /// Writes the clusters of one batch as addBatch does, with the same rows in the same order:
  /// the batch is divided into chunks of consecutive clusters (see setClustersPerWriteTask),
  /// written by parallel tasks into rows of their own that then join `out` chunk by chunk. A
  /// cluster's writing depends only on the cluster, the parameters and the map. The first error
  /// in batch order is thrown after the rows written before it (those of its own chunk
  /// included); the rows of the later chunks are dropped. A small batch is written by addBatch.
  void addBatchConcurrently(ClusteringResultType& out, ClusterCollection& batch) {
    if (!params_) return;
    std::size_t const n = batch.size();
    std::size_t const per = std::max<std::size_t>(1, clustersPerWriteTask_);
    if (n <= per || tbb::this_task_arena::max_concurrency() <= 1) {
      addBatch(out, batch);
      return;
    }
    std::size_t const chunks = (n + per - 1) / per;
    if (chunkRows_.size() < chunks) chunkRows_.resize(chunks);
    chunkErrors_.assign(chunks, nullptr);
    // Isolated: the waiting thread must not take up unrelated work that would hold up the
    // stream waiting for this batch, and a cancellation elsewhere must not skip a chunk.
    tbb::task_group_context context(tbb::task_group_context::isolated);
    tbb::this_task_arena::isolate([&] {
      tbb::parallel_for(
          tbb::blocked_range<std::size_t>(0, chunks, 1),
          [&](tbb::blocked_range<std::size_t> const& r) {
            WriteBuffers& w = threadBuffers_.local();
            for (std::size_t c = r.begin(); c < r.end(); ++c) {
              auto& rows = chunkRows_[c];
              rows.clear();
              try {
                for (std::size_t k = c * per; k < std::min(n, (c + 1) * per); ++k) writeCluster(rows, w, batch[k]);
              } catch (...) {
                chunkErrors_[c] = std::current_exception();
              }
            }
          },
          tbb::simple_partitioner(), context);
    });
    std::exception_ptr error;
    for (std::size_t c = 0; c < chunks; ++c) {
      if (!error)
        for (auto& row : chunkRows_[c]) out.push_back(std::move(row));
      chunkRows_[c].clear();
      if (!error) error = chunkErrors_[c];
    }
    if (error) std::rethrow_exception(error);
  }

  /// The clusters per chunk of addBatchConcurrently (at least 1).
  void setClustersPerWriteTask(std::size_t clusters) { clustersPerWriteTask_ = clusters; }

  /// Writes one closed cluster with the tolerance at the m/z of its first peak (1 when empty).
  template <class Out>
  void writeCluster(Out& out, WriteBuffers& w, output_peaklist_type& cluster) {
    double const tolerance = cluster.empty() ? 1.0 : params_->mzTolerance(cluster.front().mz);
    mzSplitAndAddClusters(out, w, cluster, tolerance, static_cast<std::uint64_t>(params_->maxNumMissingSpectra));
  }

  /// Sorts the cluster (spectrum, then m/z) and writes it. A cluster with at most one peak per
  /// spectrum, or too few surplus peaks to form a second trace of the minimum size, goes to
  /// cleanup and splitting whole. Otherwise its parallel m/z traces are separated first: a trace
  /// starts with the closest pair (within 2 t) of two neighbouring spectrum groups at most
  /// `allowance` apart and takes, group by group while the gap stays within allowance + 1, the
  /// peak closest to its recent peaks; each trace of the minimum size is written, and peaks that
  /// join no trace are dropped.
  void mzSplitAndAddClusters(ClusteringResultType& out, output_peaklist_type& cluster, double t,
                             std::uint64_t allowance) {
    mzSplitAndAddClusters(out, buffers_, cluster, t, allowance);
  }
  /// As above, with the buffers `w` and rows appended to `out` (the cluster table or a vector
  /// of its rows).
  template <class Out>
  void mzSplitAndAddClusters(Out& out, WriteBuffers& w, output_peaklist_type& cluster, double t,
                             std::uint64_t allowance) {
    if (cluster.empty() || !params_) return;
    std::sort(cluster.begin(), cluster.end(), clustering::OutputPeakCmp());
    std::size_t const n = cluster.size();
    std::size_t distinct = 1;
    for (std::size_t k = 1; k < n; ++k)
      if (cluster[k].spectrum != cluster[k - 1].spectrum) ++distinct;
    if (n < distinct + params_->minClusterSize) {
      addClusterMaybeCleaningSplitting(out, w, cluster);
      return;
    }
    w.remaining.resize(n);
    for (std::size_t k = 0; k < n; ++k) w.remaining[k] = k;
    while (!w.remaining.empty()) {
      separateNextTrace(w, cluster, t, allowance);
      if (w.trace.empty()) {
        w.remaining.clear();
        return;
      }
      checkAndOutputSubCluster(out, w, cluster);
    }
  }

  /// Writes one separated trace (positions into the sorted cluster) when it holds at least the
  /// minimum size of peaks: with doSplitting through cleanup and splitting, else as it is. Then
  /// removes its positions from `remaining` and empties it.
  template <class Out>
  void checkAndOutputSubCluster(Out& out, WriteBuffers& w, output_peaklist_type const& sorted) {
    std::vector<std::size_t>& trace = w.trace;
    std::vector<std::size_t>& remaining = w.remaining;
    Parameters const& p = *params_;
    if (trace.size() >= p.minClusterSize) {
      if (p.doSplitting) {
        w.subCluster.clear();
        for (std::size_t k : trace) w.subCluster.push_back(sorted.at(k));
        addClusterMaybeCleaningSplitting(out, w, w.subCluster);
      } else {
        addCluster(out, sorted, std::span<std::size_t const>(trace), characteristic_points_type{});
      }
    }
    if (trace.empty()) return;
    w.taken.assign(sorted.size(), 0);
    for (std::size_t k : trace) w.taken.at(k) = 1;
    std::erase_if(remaining, [&w](std::size_t k) { return w.taken[k] != 0; });
    trace.clear();
  }

  /// Cleanup (with doMzCleanup: one peak per spectrum, the first met unless a later one is
  /// strictly more intense, in spectrum order), then nothing below the minimum size; else the
  /// whole cluster (neither splitting nor checking), its valley pieces with the tail only when
  /// it has the minimum size (doSplitting), or the whole cluster with one characteristic point
  /// per potential split (checkSplitting alone).
  void addClusterMaybeCleaningSplitting(ClusteringResultType& out, output_peaklist_type const& cluster) {
    addClusterMaybeCleaningSplitting(out, buffers_, cluster);
  }
  template <class Out>
  void addClusterMaybeCleaningSplitting(Out& out, WriteBuffers& w, output_peaklist_type const& cluster) {
    Parameters const& p = *params_;
    output_peaklist_type const& cleaned = p.doMzCleanup ? cleanup(w, cluster) : cluster;
    std::size_t const m = cleaned.size();
    if (m < p.minClusterSize) return;
    if (!p.doSplitting && !p.checkSplitting) {
      addCluster(out, cleaned, 0, m);
      return;
    }
    w.profile.resize(m);
    for (std::size_t k = 0; k < m; ++k) w.profile[k] = cleaned[k].intensity;
    minmax_split(w.profile, p.minMaxSplitFactor, p.minMaxSplitDelta, p.minClusterSize, w.splits);
    if (p.doSplitting) {
      std::size_t begin = 0;
      for (std::size_t s : w.splits) {
        addCluster(out, cleaned, begin, s);
        begin = s;
      }
      if (m - std::min(begin, m) >= p.minClusterSize) addCluster(out, cleaned, begin, m);
      return;
    }
    characteristic_points_type points;
    for (std::size_t s : w.splits) points.emplace_back(kindOfCharacteristicPoint::maximum, s);
    addCluster(out, cleaned, 0, m, points);
  }

  /// Writes the peaks [first, last) of `cluster` as one row with `points`. last < first:
  /// std::invalid_argument "expected ind_end >= ind_begin"; first == last: as an empty list.
  template <class Out>
  void addCluster(Out& out, output_peaklist_type const& cluster, std::size_t first,
                  std::size_t last, characteristic_points_type const& points = {}) {
    if (last < first) timsclustering::throwInvalidArgument("expected ind_end >= ind_begin");
    if (last > cluster.size()) timsclustering::throwInvalidArgument("peak position outside the cluster");
    appendRow(out, cluster, last - first, [first](std::size_t k) { return first + k; }, points);
  }

  /// Writes the peaks at `positions` (in list order) of `cluster` as one row with `points`: the
  /// peaks with the retention times of their spectra; m/z, RT and intensity of the first most
  /// intense of them. An empty list: std::invalid_argument "Expected at least one index.".
  template <class Out>
  void addCluster(Out& out, output_peaklist_type const& cluster,
                  std::span<std::size_t const> positions, characteristic_points_type const& points) {
    for (std::size_t k : positions)
      if (k >= cluster.size()) timsclustering::throwInvalidArgument("peak position outside the cluster");
    appendRow(out, cluster, positions.size(), [positions](std::size_t k) { return positions[k]; }, points);
  }

  /// The map whose retention times the rows take (process sets it for its run).
  void setCurrentMap(LcmsMap const& map) {
    map_ = &map;
    next_ = 0;
  }

  /// How the streaming stage keeps its clusters' mean m/z (the same clusters either way).
  void setMeanMzUpdate(clustering::MeanMzUpdate update) { meanUpdate_ = update; }
  /// Whether the streaming stage runs concurrently (the default; the same clusters either way)
  /// or pulls and clusters one spectrum at a time on the calling thread.
  void setConcurrentSpectra(bool concurrent) { concurrentSpectra_ = concurrent; }

  std::optional<Parameters> const& parameters() const { return params_; }
  /// The logger "qarn.algorithm.ClusteringWithSplitting" of this body.
  logging::Logger& logger() { return logger_; }

  /// The node's per-item callback (cancellation); may be null.
  mavo::IAlgorithmCallback* callback = nullptr;

private:
  logging::LoggerStream debug() { return logging::LoggerStream(logger_, logging::Level::DEBUG); }

  /// One peak per spectrum (see addClusterMaybeCleaningSplitting), into the cleaned buffer of `w`.
  output_peaklist_type const& cleanup(WriteBuffers& w, output_peaklist_type const& cluster) {
    std::size_t const n = cluster.size();
    w.order.resize(n);
    for (std::size_t k = 0; k < n; ++k) w.order[k] = k;
    auto const bySpectrum = [&cluster](std::size_t a, std::size_t b) {
      return cluster[a].spectrum < cluster[b].spectrum;
    };
    if (!std::is_sorted(w.order.begin(), w.order.end(), bySpectrum))
      std::stable_sort(w.order.begin(), w.order.end(), bySpectrum);
    w.cleaned.clear();
    for (std::size_t k : w.order) {
      OutputPeak const& peak = cluster[k];
      if (!w.cleaned.empty() && w.cleaned.back().spectrum == peak.spectrum) {
        if (peak.intensity > w.cleaned.back().intensity) w.cleaned.back() = peak;
      } else {
        w.cleaned.push_back(peak);
      }
    }
    return w.cleaned;
  }

  /// Builds the next trace from the remaining positions into the trace buffer of `w` (left empty when no seed
  /// pair exists).
  void separateNextTrace(WriteBuffers& w, output_peaklist_type const& c, double t, std::uint64_t allowance) {
    w.trace.clear();
    w.groups.clear();
    for (std::size_t k = 0; k < w.remaining.size(); ++k)
      if (k == 0 || c[w.remaining[k]].spectrum != c[w.remaining[k - 1]].spectrum) w.groups.push_back(k);
    std::size_t const groupCount = w.groups.size();
    if (groupCount < 2) return;
    w.groups.push_back(w.remaining.size());
    auto const spectrumOf = [&](std::size_t g) { return c[w.remaining[w.groups[g]]].spectrum; };
    double const reach = 2.0 * t;

    std::size_t seedGroup = groupCount;
    std::size_t a = 0;
    std::size_t b = 0;
    for (std::size_t g = 0; g + 1 < groupCount && seedGroup == groupCount; ++g) {
      if (spectrumOf(g + 1) - spectrumOf(g) > allowance) continue;
      double best = 0.0;
      bool found = false;
      for (std::size_t i = w.groups[g]; i < w.groups[g + 1]; ++i) {
        for (std::size_t j = w.groups[g + 1]; j < w.groups[g + 2]; ++j) {
          double const d = std::fabs(c[w.remaining[j]].mz - c[w.remaining[i]].mz);
          if (d <= reach && (!found || d <= best)) {
            best = d;
            a = w.remaining[i];
            b = w.remaining[j];
            found = true;
          }
        }
      }
      if (found) seedGroup = g;
    }
    if (seedGroup == groupCount) return;
    w.trace.push_back(a);
    w.trace.push_back(b);

    for (std::size_t g = seedGroup + 2; g < groupCount; ++g) {
      std::uint64_t const last = c[w.trace.back()].spectrum;
      std::uint64_t const here = spectrumOf(g);
      if (here <= last) continue;
      if (here - last - 1 > allowance) break;
      double best = 0.0;
      std::size_t chosen = c.size();
      for (std::size_t j = w.groups[g]; j < w.groups[g + 1]; ++j) {
        OutputPeak const& candidate = c[w.remaining[j]];
        double distance = 0.0;
        bool any = false;
        for (std::size_t q = w.trace.size(); q-- > 0;) {
          OutputPeak const& p = c[w.trace[q]];
          if (candidate.spectrum - p.spectrum - 1 > allowance) break;
          double const d = std::fabs(candidate.mz - p.mz);
          if (!any || d < distance) distance = d;
          any = true;
        }
        if (any && distance <= reach && (chosen == c.size() || distance <= best)) {
          best = distance;
          chosen = w.remaining[j];
        }
      }
      if (chosen != c.size()) w.trace.push_back(chosen);
    }
  }

  /// Appends one row of `count` peaks, the k-th at cluster position positionAt(k).
  template <class Out, class PositionAt>
  void appendRow(Out& out, output_peaklist_type const& cluster, std::size_t count,
                 PositionAt positionAt, characteristic_points_type const& points) {
    if (count == 0) timsclustering::throwInvalidArgument("Expected at least one index.");
    if (map_ == nullptr) timsclustering::throwLogic("LC-MS clustering: no current map for the cluster rows");
    auto const& rt = map_->template getColumn<tags::RT>();
    std::vector<double> mz(count);
    std::vector<float> rts(count);
    std::vector<float> intensity(count);
    std::size_t apex = 0;
    for (std::size_t k = 0; k < count; ++k) {
      OutputPeak const& peak = cluster[positionAt(k)];
      if (peak.spectrum >= rt.size())
        timsclustering::throwRuntime("LC-MS clustering: a cluster peak lies in spectrum " +
                                     std::to_string(peak.spectrum) + ", beyond the map's " +
                                     std::to_string(rt.size()) + " spectra");
      mz[k] = peak.mz;
      rts[k] = rt[peak.spectrum];
      intensity[k] = peak.intensity;
      if (intensity[k] > intensity[apex]) apex = k;
    }
    // The apex values are read before the columns move into the peak table.
    double const apexMz = mz[apex];
    float const apexRt = rts[apex];
    float const apexIntensity = intensity[apex];
    out.push_back(typename ClusteringResultType::row_type(apexMz, apexRt, apexIntensity,
                                                          PeakTable(std::move(mz), std::move(rts), std::move(intensity)),
                                                          characteristic_points_type(points)));
  }

  logging::Logger logger_;
  std::optional<Parameters> params_;
  LcmsMap const* map_ = nullptr;
  std::size_t next_ = 0;
  clustering::MeanMzUpdate meanUpdate_ = clustering::MeanMzUpdate::running;
  bool concurrentSpectra_ = true;
  /// About 10 us of work per cluster on a typical run: a few clusters per task keep the task
  /// overhead small while a batch of tens of clusters still spreads over the threads.
  std::size_t clustersPerWriteTask_ = 4;

  // Buffers reused from cluster to cluster: those of the calling thread and one set per thread
  // of the concurrent writing.
  WriteBuffers buffers_;
  tbb::enumerable_thread_specific<WriteBuffers> threadBuffers_;
  // The rows and the error of every chunk of the batch written concurrently.
  std::vector<std::vector<typename ClusteringResultType::row_type>> chunkRows_;
  std::vector<std::exception_ptr> chunkErrors_;
};

}  // namespace qarn::algorithm
