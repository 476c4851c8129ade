#pragma once

#include <qarn/diag/throw.hpp>
#include <qarn/logging/logger.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

// Streaming LC-MS trace clustering: the spectra of one map are read one after the other, and
// the peaks that lie at the same m/z in neighbouring spectra are linked into clusters (m/z
// traces over retention time). A cluster takes at most one peak per spectrum, follows the
// intensity-weighted mean m/z of its peaks and is closed once it has missed more spectra than
// allowed; closed clusters that are large enough leave in batches while the stream runs.
namespace qarn::algorithm::clustering {

/// The per-peak attribute tag of a clustering without an additional attribute.
struct EmptyAttributeTag {};
/// The per-peak attribute of a clustering without an additional attribute: carries nothing.
struct EmptyAttributeType {
  bool operator==(EmptyAttributeType const&) const = default;
};

/// One spectrum as the pull function hands it over: a view of m/z values (ascending, finite),
/// intensities (finite) and per-peak attributes of equal length. The viewed storage stays valid
/// until the next pull. An empty attribute view stands for the default attribute at every peak.
template <class A>
struct InputSpectrum {
  float rt = -1.0f;
  std::span<double const> mz;
  std::span<float const> intensity;
  std::span<A const> attributes;

  A attributeAt(std::size_t i) const { return attributes.empty() ? A{} : attributes[i]; }
};

/// One peak of a cluster: the 0-based position of its spectrum in the stream, m/z, intensity and
/// the attribute carried unchanged.
template <class A>
struct OutputPeak {
  std::uint64_t spectrum = 0;
  double mz = 0.0;
  float intensity = 0.0f;
  [[no_unique_address]] A attribute{};

  bool operator==(OutputPeak const&) const = default;

  /// One cluster: its peaks in the order they were added (increasing spectrum); the first is
  /// the seed that started it.
  using Cluster = std::vector<OutputPeak>;
  /// One batch of closed clusters.
  using ClusterCollection = std::vector<Cluster>;
};

/// Orders peaks by spectrum, then by m/z, both ascending.
struct OutputPeakCmp {
  template <class A>
  bool operator()(OutputPeak<A> const& a, OutputPeak<A> const& b) const {
    return a.spectrum != b.spectrum ? a.spectrum < b.spectrum : a.mz < b.mz;
  }
};

/// How an open cluster's mean m/z is obtained in every spectrum. Both give the same bits: the
/// running sums add the same products in the same order as the recomputation does.
enum class MeanMzUpdate {
  /// Sums of m/z times intensity and of intensity kept with the cluster, one addition per peak.
  running,
  /// Both sums recomputed from all the cluster's peaks in every spectrum (quadratic in the
  /// cluster's length); kept to show that the running form gives the same clusters.
  recomputed,
};

/// A departure from the plain streaming rules, off by default (see extendCluster).
struct TraceRules {
  /// The peaks of a cluster's window besides the one it takes may still continue other clusters.
  bool shareWindows = false;
  /// A spectrum in which a cluster takes no peak while a more intense peak lies within twice the
  /// tolerance of its mean m/z does not count as missing for it (see noteHiddenSpectrum).
  bool bridgeHiddenSpectra = false;
};

/// An open cluster with the running sums of its weighted mean m/z and the spectrum of its last
/// peak (kept beside the peaks, so that the closing check reads no peak storage).
template <class A>
struct OpenCluster {
  typename OutputPeak<A>::Cluster peaks;
  double sumMzIntensity = 0.0;
  double sumIntensity = 0.0;
  std::uint64_t lastSpectrum = 0;
  /// The spectra since the last peak in which the cluster's line was hidden by a more intense
  /// neighbour (counted only with TraceRules::bridgeHiddenSpectra).
  std::uint64_t hidden = 0;

  void add(OutputPeak<A> const& peak) {
    peaks.push_back(peak);
    sumMzIntensity += peak.mz * static_cast<double>(peak.intensity);
    sumIntensity += static_cast<double>(peak.intensity);
    lastSpectrum = peak.spectrum;
    hidden = 0;
  }

  /// (sum of m/z times intensity) / (sum of intensity), both in double precision.
  double meanMz(MeanMzUpdate update) const {
    if (update == MeanMzUpdate::running) return sumMzIntensity / sumIntensity;
    double mzIntensity = 0.0;
    double intensity = 0.0;
    for (OutputPeak<A> const& p : peaks) {
      mzIntensity += p.mz * static_cast<double>(p.intensity);
      intensity += static_cast<double>(p.intensity);
    }
    return mzIntensity / intensity;
  }
};

/// The state of one clustering run: the open clusters (oldest first), the per-spectrum buffers
/// and the peak vectors of finished clusters kept for reuse, so that the per-spectrum work
/// allocates nothing once the buffers have grown.
template <class A>
struct TraceClusteringState {
  using Cluster = typename OutputPeak<A>::Cluster;

  std::vector<OpenCluster<A>> open;
  /// One flag per peak of the current spectrum: 1 while the peak may still be taken or seed a
  /// cluster, 2 while it lies in the window of a cluster that took another peak but may still be
  /// taken by another cluster (only with shareWindows), 0 once taken or in a seed's window.
  std::vector<unsigned char> available;
  /// Peak positions of the current spectrum by decreasing intensity.
  std::vector<std::uint32_t> byIntensity;
  /// Emptied peak vectors of closed clusters.
  std::vector<Cluster> spare;
  /// The batch handed to the push function.
  typename OutputPeak<A>::ClusterCollection batch;
  /// Clusters emitted since the start of the stream.
  std::size_t emitted = 0;
  MeanMzUpdate meanUpdate = MeanMzUpdate::running;
  /// Whether the peaks of a window besides the one its cluster takes may still continue other
  /// clusters (see extendCluster); they seed none either way.
  bool shareWindows = false;
  /// Whether spectra in which a cluster's line was hidden by a more intense neighbour do not
  /// count as missing (see noteHiddenSpectrum).
  bool bridgeHidden = false;

  void newCluster(OutputPeak<A> const& seed) {
    OpenCluster<A> c;
    if (!spare.empty()) {
      c.peaks = std::move(spare.back());
      spare.pop_back();
    }
    c.add(seed);
    open.push_back(std::move(c));
  }
  /// Keeps the emptied peak vector of a closed cluster for a later seed. Only short ones are
  /// kept: most seeds close after a few spectra, and a pool of vectors grown by long traces would
  /// hold memory that rises with the length of the run.
  void recycle(Cluster& peaks) {
    if (peaks.capacity() > kSpareCapacity) {
      Cluster().swap(peaks);
      return;
    }
    peaks.clear();
    spare.push_back(std::move(peaks));
  }
  static constexpr std::size_t kSpareCapacity = 16;
};

namespace trace_detail {

/// Throws std::invalid_argument naming the spectrum unless its m/z values are finite and
/// ascending, its intensities finite and its columns of equal length: the windows and binary
/// searches rely on it.
template <class A>
void checkSpectrum(InputSpectrum<A> const& s, std::uint64_t index) {
  auto const fail = [index](char const* what) {
    QARN_THROW(std::invalid_argument("qmrStyleClustering: spectrum #" + std::to_string(index) + ": " + what));
  };
  std::size_t const n = s.mz.size();
  if (s.intensity.size() != n || (!s.attributes.empty() && s.attributes.size() != n))
    fail("m/z values, intensities and attributes differ in number");
  if (n > UINT32_MAX) fail("more peaks than a spectrum may hold");
  for (std::size_t i = 0; i < n; ++i) {
    if (!std::isfinite(s.mz[i]) || (i > 0 && !(s.mz[i - 1] <= s.mz[i])))
      fail("m/z values must be finite and ascending");
    if (!std::isfinite(s.intensity[i])) fail("intensities must be finite");
  }
}

}  // namespace trace_detail

/// Seeds new clusters from the available peaks of spectrum `index`, appended to the open
/// clusters, taking the peaks in `order` (all positions by decreasing intensity, equal ones by
/// position): each still available peak starts a cluster and makes every peak within
/// tolerance(m/z) of it, [m/z - t, m/z + t] over contiguous positions, unavailable.
template <class A, class Tolerance>
void seedNewClusters(InputSpectrum<A> const& s, TraceClusteringState<A>& state, Tolerance const& tolerance,
                     std::uint64_t index, std::span<std::uint32_t const> order, logging::Logger& logger) {
  std::size_t const n = s.mz.size();
  auto& available = state.available;
  std::size_t const before = state.open.size();
  for (std::uint32_t const j : order) {
    if (available[j] != 1) continue;
    double const mz = s.mz[j];
    state.newCluster(OutputPeak<A>{index, mz, s.intensity[j], s.attributeAt(j)});
    double const t = tolerance(mz);
    std::size_t lo = j;
    while (lo > 0 && s.mz[lo - 1] >= mz - t) --lo;
    std::size_t hi = j;
    while (hi + 1 < n && s.mz[hi + 1] <= mz + t) ++hi;
    std::fill(available.begin() + static_cast<std::ptrdiff_t>(lo), available.begin() + static_cast<std::ptrdiff_t>(hi + 1),
              static_cast<unsigned char>(0));
  }
  if (logger.isEnabled(logging::Level::TRACE))
    logging::LoggerStream(logger, logging::Level::TRACE)
        << " startNewClusters2() made " << state.open.size() - before << " new clusters.";
}

/// The positions 0..n-1 of `intensity` by decreasing intensity, equal ones by position, into
/// `order` (a total order: every sort gives the same sequence).
inline void orderByIntensity(std::span<float const> intensity, std::vector<std::uint32_t>& order) {
  std::size_t const n = intensity.size();
  order.resize(n);
  for (std::size_t j = 0; j < n; ++j) order[j] = static_cast<std::uint32_t>(j);
  std::sort(order.begin(), order.end(), [intensity](std::uint32_t a, std::uint32_t b) {
    return intensity[a] > intensity[b] || (intensity[a] == intensity[b] && a < b);
  });
}

/// Seeds new clusters from the available peaks of spectrum `index` (see seedNewClusters), the
/// by-intensity order computed here.
template <class A, class Tolerance>
void startNewClusters2(InputSpectrum<A> const& s, TraceClusteringState<A>& state, Tolerance const& tolerance,
                       std::uint64_t index, logging::Logger& logger) {
  orderByIntensity(s.intensity, state.byIntensity);
  seedNewClusters(s, state, tolerance, index, std::span<std::uint32_t const>(state.byIntensity), logger);
}

/// Extends cluster `c` by spectrum `index` within the peak positions [lo, hi) of its window:
/// it takes the most intense available peak (the lower m/z on equal intensity) and makes every
/// peak of the window unavailable; nothing when the window holds no available peak. With
/// `shareWindow` only the peak taken becomes unavailable; the window's other peaks may still
/// continue other clusters but seed none. A weak line a little over the tolerance beside a strong
/// one, whose scattered centroids fall into the strong line's window in many spectra, would
/// otherwise lose those peaks, and its trace would fall into pieces too short for a feature.
template <class A>
void extendCluster(OpenCluster<A>& c, InputSpectrum<A> const& s, std::vector<unsigned char>& available,
                   std::size_t lo, std::size_t hi, std::uint64_t index, bool shareWindow = false) {
  if (hi <= lo) return;
  std::size_t const n = s.mz.size();
  std::size_t best = n;
  for (std::size_t k = lo; k < hi; ++k)
    if (available[k] != 0 && (best == n || s.intensity[k] > s.intensity[best])) best = k;
  if (best == n) return;
  c.add(OutputPeak<A>{index, s.mz[best], s.intensity[best], s.attributeAt(best)});
  if (shareWindow) {
    for (std::size_t k = lo; k < hi; ++k)
      if (available[k] == 1) available[k] = 2;
    available[best] = 0;
    return;
  }
  std::fill(available.begin() + static_cast<std::ptrdiff_t>(lo), available.begin() + static_cast<std::ptrdiff_t>(hi),
            static_cast<unsigned char>(0));
}

/// Counts spectrum `index` as hidden for cluster `c` when the cluster took no peak in it and a
/// peak of at least twice the intensity of the cluster's last one lies within twice the tolerance
/// `t` of its mean m/z. The tolerance is about half a peak width, and two lines closer than a peak
/// width are not always told apart: they merge into one line at the stronger one, holding the
/// counts of both, so at least twice the weaker line's. A weak trace beside a strong one loses its
/// line in the spectra where the two merge, often two in a row, which would close it and leave its
/// elution in pieces too short for a feature. The trace's own line scattered just outside its
/// window holds about its own counts and hides nothing. closeOldClusters bridges at most as many
/// hidden spectra as the cluster has peaks besides its seed. Reads only the spectrum and the
/// cluster, so clusters may be looked at in any order.
template <class A>
void noteHiddenSpectrum(OpenCluster<A>& c, InputSpectrum<A> const& s, double mean, double t, std::uint64_t index) {
  if (c.lastSpectrum == index || c.peaks.empty()) return;
  float const merged = 2.0f * c.peaks.back().intensity;
  auto const first = s.mz.begin();
  auto k = static_cast<std::size_t>(std::lower_bound(first, s.mz.end(), mean - 2.0 * t) - first);
  for (; k < s.mz.size() && s.mz[k] <= mean + 2.0 * t; ++k) {
    if (s.intensity[k] >= merged) {
      ++c.hidden;
      return;
    }
  }
}

/// Extends the open clusters, oldest first, by spectrum `index`: a cluster takes the most
/// intense available peak (the lower m/z on equal intensity) in [mean - t, mean + t), t the
/// tolerance at its mean m/z, and makes every peak of that window unavailable. The peaks left
/// over seed new clusters.
template <class A, class Tolerance>
void continueClusters(InputSpectrum<A> const& s, TraceClusteringState<A>& state, Tolerance const& tolerance,
                      std::uint64_t index, logging::Logger& logger) {
  std::size_t const n = s.mz.size();
  state.available.assign(n, 1);
  auto const first = s.mz.begin();
  for (OpenCluster<A>& c : state.open) {
    double const mean = c.meanMz(state.meanUpdate);
    double const t = tolerance(mean);
    auto const lo = static_cast<std::size_t>(std::lower_bound(first, s.mz.end(), mean - t) - first);
    auto const hi = static_cast<std::size_t>(std::lower_bound(first, s.mz.end(), mean + t) - first);
    extendCluster(c, s, state.available, lo, hi, index, state.shareWindows);
    if (state.bridgeHidden) noteHiddenSpectrum(c, s, mean, t, index);
  }
  startNewClusters2(s, state, tolerance, index, logger);
}

/// Closes, at spectrum `current`, every open cluster whose last peak lies more than
/// allowance + 1 spectra back, not counting the spectra in which its line was hidden (see
/// noteHiddenSpectrum), at most as many as it has peaks besides its seed: a stray centroid of a
/// strong line that seeded a cluster of its own beside it is not kept open by that line, and a
/// trace is not held through more hidden spectra than it was seen in. One of at least
/// `minClusterSize` peaks joins the batch, a smaller one is dropped. The batch then goes to
/// `push`, also when it is empty.
template <class A, class Push>
void closeOldClusters(TraceClusteringState<A>& state, std::size_t minClusterSize, std::uint64_t allowance, Push& push,
                      std::uint64_t current, logging::Logger& logger) {
  auto& open = state.open;
  std::size_t kept = 0;
  for (std::size_t k = 0; k < open.size(); ++k) {
    OpenCluster<A>& c = open[k];
    // The last peak lies before `current`, so the gap counts at least 1; the hidden spectra lie
    // inside it, and an open cluster holds at least its seed.
    std::uint64_t const last = c.lastSpectrum;
    std::uint64_t const bridged = std::min<std::uint64_t>(c.hidden, c.peaks.size() - 1);
    if (current - last - 1 - bridged > allowance) {
      if (c.peaks.size() >= minClusterSize) {
        state.batch.push_back(std::move(c.peaks));
        ++state.emitted;
      } else {
        state.recycle(c.peaks);
      }
      continue;
    }
    if (kept != k) open[kept] = std::move(c);
    ++kept;
  }
  open.resize(kept);
  if (logger.isEnabled(logging::Level::TRACE))
    logging::LoggerStream(logger, logging::Level::TRACE) << " number of finished clusters = " << state.emitted;
  push(std::move(state.batch));
  for (auto& peaks : state.batch) state.recycle(peaks);
  state.batch.clear();
}

/// The logger "qarn.algorithm.QmrStyleClustering": one handle for the process, copied by every
/// run at its start (so a test can put a recording handle in its place).
inline logging::Logger& qmrStyleClusteringLogger() {
  static logging::Logger logger = logging::Logger::getLogger("qarn.algorithm.QmrStyleClustering");
  return logger;
}

/// Clusters a stream of spectra. `pull()` returns the next spectrum (std::optional of an
/// InputSpectrum<A>) or nothing at the end; `push(ClusterCollection&&)` receives every batch of
/// closed clusters: one per spectrum from the second on and one at the end (also for an empty
/// stream). The push function may move clusters out of the batch; what it leaves is reused.
/// A spectrum whose m/z values are not finite and ascending, or whose intensities are not
/// finite, throws std::invalid_argument. An exception from pull or push ends the run at once:
/// the open clusters are dropped, the batches pushed so far stay delivered.
/// `rules` selects the departures from the plain rules (see TraceRules).
template <class A, class Tolerance, class Pull, class Push>
void qmrStyleClustering(Tolerance const& tolerance, std::size_t minClusterSize, std::uint64_t allowance, Pull&& pull,
                        Push&& push, MeanMzUpdate meanUpdate = MeanMzUpdate::running, TraceRules rules = {}) {
  logging::Logger logger = qmrStyleClusteringLogger();
  TraceClusteringState<A> state;
  state.meanUpdate = meanUpdate;
  state.shareWindows = rules.shareWindows;
  state.bridgeHidden = rules.bridgeHiddenSpectra;
  std::uint64_t i = 0;
  for (;; ++i) {
    std::optional<InputSpectrum<A>> spectrum = pull();
    if (!spectrum) break;
    InputSpectrum<A> const& s = *spectrum;
    trace_detail::checkSpectrum(s, i);
    if (logger.isEnabled(logging::Level::TRACE))
      logging::LoggerStream(logger, logging::Level::TRACE)
          << "Spectrum #" << i << " @ RT = " << s.rt << ": #peaks = " << s.mz.size();
    if (i == 0) {
      state.available.assign(s.mz.size(), 1);
      startNewClusters2(s, state, tolerance, 0, logger);
    } else {
      closeOldClusters(state, minClusterSize, allowance, push, i, logger);
      continueClusters(s, state, tolerance, i, logger);
    }
  }
  closeOldClusters(state, minClusterSize, allowance, push, i + 12345, logger);
}

}  // namespace qarn::algorithm::clustering
