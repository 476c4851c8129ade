#pragma once

#include <lcms-clustering/detail/qmr_style_trace_clustering.hpp>
#include <lcms-clustering/detail/spectrum_mz_index.hpp>
#include <lcms-clustering/detail/shared_window_marks.hpp>

#include <qarn/logging/logger.hpp>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>
#include <tbb/task_group.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <utility>
#include <vector>

// The streaming trace clustering of qmr_style_trace_clustering.hpp over spectra that all stay
// readable for the whole run, spread over the threads of the calling task arena with the same
// clusters, batches and errors as the one-spectrum-at-a-time run.
namespace qarn::algorithm::clustering {

/// How the concurrent trace clustering divides its work.
struct ConcurrentTraceSettings {
  /// Spectra prepared per chunk; the next chunk is prepared while the current one is clustered.
  std::size_t chunkSpectra = 32;
  /// Open clusters from which the windows of one spectrum are looked up by parallel tasks.
  std::size_t minParallelClusters = 4096;
  /// Open clusters per task of that lookup and of the extensions that run in parallel.
  std::size_t clustersPerTask = 1024;
};

/// The work on one spectrum that does not depend on the open clusters: its check, its peaks by
/// decreasing intensity and the index of its m/z values.
struct PreparedTraceSpectrum {
  /// The stream position of the spectrum the rest was filled in for (none: the largest value).
  std::uint64_t position = UINT64_MAX;
  /// Whether the spectrum passed trace_detail::checkSpectrum (the rest is left empty if not).
  bool valid = false;
  std::vector<std::uint32_t> byIntensity;
  SpectrumMzIndex index;

  /// Fills in the record for `s` (reusing its storage); never throws for a spectrum that fails
  /// the check, which is only recorded.
  template <class A>
  void prepare(InputSpectrum<A> const& s, std::uint64_t at) {
    position = UINT64_MAX;
    try {
      trace_detail::checkSpectrum(s, at);
      valid = true;
    } catch (std::invalid_argument const&) {
      valid = false;
    }
    if (valid) {
      orderByIntensity(s.intensity, byIntensity);
      index.build(s.mz);
    }
    position = at;
  }
};

namespace trace_detail {

/// With hidden spectra bridged, counts spectrum `index` as hidden for every open cluster that took
/// no peak in it and has a more intense peak beside it (noteHiddenSpectrum), as continueClusters
/// does; the mean of such a cluster is the one its window was looked up with.
template <class A, class Tolerance>
void noteHiddenSpectra(InputSpectrum<A> const& s, TraceClusteringState<A>& state, Tolerance const& tolerance,
                       std::uint64_t index) {
  if (!state.bridgeHidden) return;
  for (OpenCluster<A>& c : state.open) {
    if (c.lastSpectrum == index) continue;
    double const mean = c.meanMz(state.meanUpdate);
    noteHiddenSpectrum(c, s, mean, tolerance(mean), index);
  }
}

/// Extends the open clusters by spectrum `index` as continueClusters does (oldest first). The
/// windows [lo, hi) of all clusters are looked up first, then taken in order of age. With many
/// open clusters and more than one thread, the lookups run on parallel tasks (each depends only
/// on its cluster and the spectrum), and so do the extensions of the clusters whose window
/// shares no peak position with another window (see SharedWindowMarks); the clusters with a
/// shared position are extended afterwards, oldest first, on the calling thread.
template <class A, class Tolerance>
void continueClustersIndexed(InputSpectrum<A> const& s, PreparedTraceSpectrum const& prepared,
                             TraceClusteringState<A>& state, std::vector<std::array<std::uint32_t, 2>>& windows,
                             SharedWindowMarks& marks, Tolerance const& tolerance, std::uint64_t index,
                             ConcurrentTraceSettings const& settings) {
  std::size_t const open = state.open.size();
  state.available.assign(s.mz.size(), 1);
  windows.resize(open);
  auto const lookUp = [&](std::size_t k0, std::size_t k1, bool record) {
    for (std::size_t k = k0; k < k1; ++k) {
      double const mean = state.open[k].meanMz(state.meanUpdate);
      double const t = tolerance(mean);
      std::size_t const lo = prepared.index.lowerBound(s.mz, mean - t);
      std::size_t const hi = prepared.index.lowerBound(s.mz, mean + t);
      windows[k] = {static_cast<std::uint32_t>(lo), static_cast<std::uint32_t>(hi)};
      if (record) marks.record(lo, hi);
    }
  };
  if (open < settings.minParallelClusters || tbb::this_task_arena::max_concurrency() <= 1) {
    lookUp(0, open, false);
    for (std::size_t k = 0; k < open; ++k)
      extendCluster(state.open[k], s, state.available, windows[k][0], windows[k][1], index, state.shareWindows);
    noteHiddenSpectra(s, state, tolerance, index);
    return;
  }
  marks.reset(s.mz.size());
  tbb::blocked_range<std::size_t> const all(0, open, std::max<std::size_t>(1, settings.clustersPerTask));
  // Isolated: a cancellation of the caller's tasks must not skip part of the work, and the
  // waiting thread must not take up unrelated work that would hold up the stream.
  tbb::task_group_context context(tbb::task_group_context::isolated);
  tbb::this_task_arena::isolate([&] {
    tbb::parallel_for(
        all, [&](tbb::blocked_range<std::size_t> const& r) { lookUp(r.begin(), r.end(), true); },
        tbb::simple_partitioner(), context);
    tbb::parallel_for(
        all,
        [&](tbb::blocked_range<std::size_t> const& r) {
          for (std::size_t k = r.begin(); k < r.end(); ++k) {
            std::uint32_t const lo = windows[k][0];
            std::uint32_t const hi = windows[k][1];
            if (lo < hi && !marks.shared(lo, hi))
              extendCluster(state.open[k], s, state.available, lo, hi, index, state.shareWindows);
          }
        },
        tbb::simple_partitioner(), context);
  });
  for (std::size_t k = 0; k < open; ++k) {
    std::uint32_t const lo = windows[k][0];
    std::uint32_t const hi = windows[k][1];
    if (lo < hi && marks.shared(lo, hi))
      extendCluster(state.open[k], s, state.available, lo, hi, index, state.shareWindows);
  }
  noteHiddenSpectra(s, state, tolerance, index);
}

}  // namespace trace_detail

/// Clusters the `count` spectra spectrumAt(0) .. spectrumAt(count - 1) as qmrStyleClustering
/// clusters the same spectra pulled one by one: the same batches, pushed in the same order, and
/// the same error for an invalid spectrum, after the same batches. spectrumAt(i) returns an
/// InputSpectrum<A> whose views stay valid for the whole run; it is called from several threads
/// and more than once for a spectrum, also ahead of the stream. proceed(i) is called on the
/// calling thread before spectrum i and once more, with i = count, before the last batch; an
/// exception from it or from push ends the run at once (the batches pushed so far stay
/// delivered). The threads are those of the calling task arena. `rules` as for
/// qmrStyleClustering.
template <class A, class Tolerance, class SpectrumAt, class Proceed, class Push>
void concurrentQmrStyleClustering(Tolerance const& tolerance, std::size_t minClusterSize, std::uint64_t allowance,
                                  std::size_t count, SpectrumAt const& spectrumAt, Proceed&& proceed, Push&& push,
                                  MeanMzUpdate meanUpdate = MeanMzUpdate::running,
                                  ConcurrentTraceSettings const& settings = {}, TraceRules rules = {}) {
  logging::Logger logger = qmrStyleClusteringLogger();
  TraceClusteringState<A> state;
  state.meanUpdate = meanUpdate;
  state.shareWindows = rules.shareWindows;
  state.bridgeHidden = rules.bridgeHiddenSpectra;
  std::vector<std::array<std::uint32_t, 2>> windows;
  SharedWindowMarks marks;
  std::size_t const chunk = settings.chunkSpectra > 0 ? settings.chunkSpectra : 1;
  std::vector<PreparedTraceSpectrum> current(chunk);
  std::vector<PreparedTraceSpectrum> next(chunk);

  // Prepares the spectra [r0, r1) into `slots`; a slot left without its spectrum (not read there)
  // is prepared on the calling thread when its turn comes.
  auto const prepareChunk = [&spectrumAt](std::size_t r0, std::size_t r1, std::vector<PreparedTraceSpectrum>& slots) {
    tbb::task_group_context context(tbb::task_group_context::isolated);
    tbb::parallel_for(
        tbb::blocked_range<std::size_t>(r0, r1, 1),
        [&](tbb::blocked_range<std::size_t> const& range) {
          for (std::size_t r = range.begin(); r < range.end(); ++r) {
            try {
              slots[r - r0].prepare(spectrumAt(r), r);
            } catch (...) {
              slots[r - r0].position = UINT64_MAX;
            }
          }
        },
        tbb::simple_partitioner(), context);
  };

  // On one thread nothing is prepared ahead: every spectrum is prepared when its turn comes.
  bool const ahead = tbb::this_task_arena::max_concurrency() > 1;
  std::size_t r0 = 0;
  std::size_t r1 = std::min(count, chunk);
  if (ahead) tbb::this_task_arena::isolate([&] { prepareChunk(r0, r1, current); });
  std::size_t i = 0;
  while (true) {
    std::size_t const r2 = std::min(count, r1 + chunk);
    // The planner's task is waited for without isolation: it was spawned outside any, and an
    // isolated wait could not take it up itself.
    tbb::task_group planner;
    if (ahead && r1 < r2) planner.run([&] { prepareChunk(r1, r2, next); });
    try {
      for (; i < r1; ++i) {
        proceed(i);
        InputSpectrum<A> const s = spectrumAt(i);
        PreparedTraceSpectrum& prepared = current[i - r0];
        if (prepared.position != i) prepared.prepare(s, i);
        if (!prepared.valid) trace_detail::checkSpectrum(s, i);
        if (logger.isEnabled(logging::Level::TRACE))
          logging::LoggerStream(logger, logging::Level::TRACE)
              << "Spectrum #" << i << " @ RT = " << s.rt << ": #peaks = " << s.mz.size();
        if (i == 0) {
          state.available.assign(s.mz.size(), 1);
        } else {
          closeOldClusters(state, minClusterSize, allowance, push, i, logger);
          trace_detail::continueClustersIndexed(s, prepared, state, windows, marks, tolerance, i, settings);
        }
        seedNewClusters(s, state, tolerance, i, std::span<std::uint32_t const>(prepared.byIntensity), logger);
      }
    } catch (...) {
      planner.wait();
      throw;
    }
    planner.wait();
    if (r1 == count) break;
    std::swap(current, next);
    r0 = r1;
    r1 = r2;
  }
  proceed(count);
  closeOldClusters(state, minClusterSize, allowance, push, count + 12345, logger);
}

}  // namespace qarn::algorithm::clustering
