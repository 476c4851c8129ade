/*
 * Decides which isotope clusters belong to each precursor, then which of the remaining clusters
 * join the final list. For a precursor, the tree is searched with its isolation window, the hits
 * are filtered by the assignment conditions, ranked by intensity or by mobilogram, and freed of
 * rival readings. selectAssignedClusters records the outcome in a result list, a map from
 * precursor number to list positions, and a map from cluster identifier to position.
 * selectClusters appends to the same list and reads the position map, so it has to run after the
 * assignment. Positions stay valid because both functions only append to the list.
 */
#include <cluster-deisotoping/assignment/precursor_assignment.hpp>

#include <cluster-deisotoping/auto_msms/select_auto_msms.hpp>
#include <cluster-deisotoping/deisotoping2015/deisotoping.hpp>
#include <cluster-deisotoping/input/input_data_base.hpp>
#include <cluster-deisotoping/isotp_cluster_tree.hpp>
#include <cluster-deisotoping/memory/custom_pool.hpp>
#include <cluster-deisotoping/misc/helper.hpp>
#include <cluster-deisotoping/parameters/deisotoping_parameters.hpp>
#include <cluster-deisotoping/peak_cluster.hpp>
#include <cluster-deisotoping/plotting/plot_entries.hpp>
#include <cluster-deisotoping/raster/raster_cluster.hpp>

#include <qarn/logging/logger.hpp>
#include <qarn/logging/logger_stream.hpp>

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/enumerable_thread_specific.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/task_arena.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <sstream>

namespace qarn::algorithm::cluster_deisotoping {
namespace {

using qarn::logging::Level;

/// Precursors looked at by one task of the assignment.
constexpr std::size_t kPrecursorGrain = 16;

// Entries of the input list can be null, so the index and the pointer are both checked before the
// reference is formed.
PeakCluster const& inputCluster(InputDataBase const& input, std::uint64_t id) {
  if (id >= input.clusters.size() || input.clusters[id] == nullptr) {
    throwLogic("in precursor assignment: cluster " + std::to_string(id) + " is not an input cluster");
  }
  return *input.clusters[id];
}

// Both intervals are closed, so touching ends count: [1, 2] and [2, 3] overlap. An interval of
// zero width therefore works as a point.
template <class T>
bool overlaps(ClosedInterval<T> const& a, ClosedInterval<T> const& b) {
  return b.upper >= a.lower && a.upper >= b.lower;
}

/// Whether the input's clusters are raster clusters, whose images the mobilogram decision reads.
bool hasRasterClusters(InputDataBase const& input) {
  // The first non-null cluster answers for the whole input, which presumes that one input holds
  // one kind of cluster. An input without clusters gives false.
  for (PeakCluster const* c : input.clusters) {
    if (c != nullptr) return dynamic_cast<RasterCluster const*>(c) != nullptr;
  }
  return false;
}

/// Whether two isotope clusters read the same peaks in different ways, so that both cannot be
/// right: the same monoisotopic peak cluster, or an overlap above `maxClusterOverlap`.
bool rivals(IsotopeClusterBase& a, IsotopeClusterBase const& b, DeisotopingParameters const& params) {
  // The shared monoisotopic component settles the matter before any overlap is computed. Clusters
  // without such a component can be rivals through overlap alone, and an overlap exactly at the
  // limit is still tolerated. The first argument is not const because computeOverlap may fill the
  // cluster's caches.
  if (a.m_monoisotopicComponent && a.m_monoisotopicComponent == b.m_monoisotopicComponent) return true;
  double overlapA = 0.0;
  double overlapB = 0.0;
  a.computeOverlap(b, overlapA, overlapB);
  return overlapA > params.maxClusterOverlap || overlapB > params.maxClusterOverlap;
}

}  // namespace

// Mixes two kinds of test: in m/z the cluster's monoisotopic value itself must lie in the window,
// while in retention time and mobility it is enough that the monoisotopic peak cluster's interval
// touches it. A cluster without a monoisotopic component never passes, and so is never assigned to
// a precursor. Mobility is ignored when either the input or the window has none.
bool monoisotopicOverlap(InputDataBase const& input, IsotopeClusterBase const& cluster, Box3D const& window) {
  if (!cluster.m_monoisotopicComponent) return false;
  if (!(window.mz.lower <= cluster.m_monoMz && cluster.m_monoMz <= window.mz.upper)) return false;
  PeakCluster const& mono = inputCluster(input, *cluster.m_monoisotopicComponent);
  if (!overlaps(mono.getIntervalRt(true), window.rt)) return false;
  if (input.hasMobility() && window.mobility && !overlaps(mono.getIntervalMob(true), *window.mobility)) return false;
  return true;
}

// The lower retention-time bound stands for the window's position in time, whereas mobility uses
// the midpoint: a window of 0.9 to 1.1 is tested at 1.0. If the cluster or the window lacks
// mobility, retention time alone decides.
bool isIsolationCenterInFwhm(IsotopeClusterBase const& cluster, Box3D const& window) {
  if (!cluster.m_fwhmRtInterval.contains(window.rt.lower)) return false;
  if (cluster.m_fwhmMobInterval && window.mobility) {
    float const centre = (window.mobility->lower + window.mobility->upper) * 0.5f;
    if (!cluster.m_fwhmMobInterval->contains(centre)) return false;
  }
  return true;
}

bool fwhmOverlap(IsotopeClusterBase const& cluster, Box3D const& window) {
  if (!overlaps(cluster.m_fwhmRtInterval, window.rt)) return false;
  if (cluster.m_fwhmMobInterval && window.mobility && !overlaps(*cluster.m_fwhmMobInterval, *window.mobility)) {
    return false;
  }
  return true;
}

// The monoisotopic test is mandatory; the other three apply only when their parameter is set, and
// all that are set must hold. For the m/z condition, a window from 500 to 502 requires the
// cluster's m/z interval to contain 501.
bool assignmentConditions(IsotopeClusterBase const& cluster, InputDataBase const& input, Box3D const& window,
                          DeisotopingParameters const& params) {
  if (!monoisotopicOverlap(input, cluster, window)) return false;
  if (params.isolationCenterInFwhm && !isIsolationCenterInFwhm(cluster, window)) return false;
  if (params.isolationMzInFeatureInterval && !cluster.m_mzInterval.contains((window.mz.lower + window.mz.upper) * 0.5)) {
    return false;
  }
  if (params.assignmentFwhm && !fwhmOverlap(cluster, window)) return false;
  return true;
}

// The tree query only narrows the search to entries that meet the window; the assignment
// conditions then decide. Both the intensity and the mobilogram choice start from this list, so a
// condition changed here affects both, as well as the named readings.
ClusterList getClustersInPrecursorWindow(std::shared_ptr<InputDataBase const> const& input,
                                         IsotpClusterTreeBase const& tree, PrecursorInfo const& precursor,
                                         DeisotopingParameters const& params) {
  Box3D const window = input->getWindow(precursor, params.mobilityTolerance_);
  ClusterList clusters;
  for (IsotpClusterTreeValue const& hit : tree.getIntersecting(window)) {
    if (hit.m_cluster && assignmentConditions(*hit.m_cluster, *input, window, params)) clusters.push_back(hit.m_cluster);
  }
  return clusters;
}

std::vector<ClusterAndIntensity> getClustersAndIntensInPrecursorWin(std::shared_ptr<InputDataBase const> const& input,
                                                                    IsotpClusterTreeBase const& tree,
                                                                    PrecursorInfo const& precursor,
                                                                    DeisotopingParameters const& params) {
  Box3D const window = input->getWindow(precursor, params.mobilityTolerance_);
  std::vector<ClusterAndIntensity> candidates;
  for (std::shared_ptr<IsotopeClusterBase> const& cluster : getClustersInPrecursorWindow(input, tree, precursor, params)) {
    double intensity = 0.0;
    for (SimpleIsotope const& member : cluster->getIsotopes()) {
      // Where a member has an explained intensity, that value is the cap instead of the full
      // intensity, so the sum is limited by what this cluster accounts for in the peak.
      float const cap = member.explainedIntensity ? *member.explainedIntensity : member.intensity;
      intensity += inputCluster(*input, member.id).intensityInWindow(window, cap);
    }
    // A cluster can meet the conditions and still have practically no intensity inside the window;
    // it is dropped here and cannot be chosen by intensity.
    if (intensity > 1e-5) candidates.emplace_back(cluster, intensity);
  }
  return candidates;
}

// A precursor names an ion only if it has both a charge and a positive monoisotopic m/z; the
// negated comparison also turns away NaN. Charge signs are ignored, so -2 matches 2. With a
// tolerance of 0.01 at m/z 500.25, a cluster at 500.255 matches and one at 500.27 does not.
bool readsThePrecursorsIon(IsotopeClusterBase const& cluster, PrecursorInfo const& precursor,
                           DeisotopingParameters const& params) {
  if (precursor.charge == 0 || !(precursor.monoisotopicMz > 0.0)) return false;
  if (std::abs(cluster.m_charge) != std::abs(precursor.charge)) return false;
  double const tolerance = params.massToleranceAt(precursor.monoisotopicMz);
  return std::abs(cluster.m_monoMz - precursor.monoisotopicMz) <= tolerance;
}

NamedReadings namedReadings(std::shared_ptr<InputDataBase const> const& input,
                            std::vector<PrecursorInfo> const& precursors, IsotpClusterTreeBase const& tree,
                            DeisotopingParameters const& params) {
  bool const mobilograms = input->hasMobility() && hasRasterClusters(*input);
  // Each precursor's readings on the pool (the tree and the clusters are only read), gathered in
  // one set.
  std::vector<std::vector<std::uint64_t>> ids(precursors.size());
  // Each task writes only to the slots of its own precursors, so no lock is needed; the slots are
  // merged after the loop has finished.
  tbb::parallel_for(tbb::blocked_range<std::size_t>(0, precursors.size(), kPrecursorGrain),
                    [&](tbb::blocked_range<std::size_t> const& range) {
                      for (std::size_t p = range.begin(); p < range.end(); ++p) {
                        PrecursorInfo const& precursor = precursors[p];
                        // Chosen by the mobilogram, not by intensity.
                        if (!precursor.quelfInfo && mobilograms) continue;
                        // Repeats the first test of readsThePrecursorsIon ahead of the tree query,
                        // which would be wasted on a precursor that names no ion.
                        if (precursor.charge == 0 || !(precursor.monoisotopicMz > 0.0)) continue;
                        for (std::shared_ptr<IsotopeClusterBase> const& c :
                             getClustersInPrecursorWindow(input, tree, precursor, params)) {
                          if (readsThePrecursorsIon(*c, precursor, params)) ids[p].push_back(c->m_id);
                        }
                      }
                    });
  NamedReadings named;
  for (std::vector<std::uint64_t> const& some : ids) named.insert(some.begin(), some.end());
  return named;
}

// Removes candidates that conflict with a reading of a named ion, even if they are more intense.
// Say X has intensity 100, Y has 40 and reads the ion, and the two are rivals: X goes, and Y
// becomes the strongest. The input order is kept, so a list sorted by intensity stays sorted. If
// no candidate reads a named ion, the list comes back unchanged.
std::vector<ClusterAndIntensity> withoutRivalsOfThePrecursorsIon(std::vector<ClusterAndIntensity> const& candidates,
                                                                 PrecursorInfo const& precursor,
                                                                 DeisotopingParameters const& params,
                                                                 NamedReadings const& named) {
  std::vector<bool> reads(candidates.size());
  bool any = false;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    reads[i] = named.count(candidates[i].first->m_id) != 0 ||
               readsThePrecursorsIon(*candidates[i].first, precursor, params);
    any = any || reads[i];
  }
  if (!any) return candidates;
  std::vector<ClusterAndIntensity> kept;
  kept.reserve(candidates.size());
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    bool rivalOfTheIon = false;
    // A candidate that reads a named ion skips this loop and is always kept. Two such readings may
    // still be rivals of each other; withoutRivals settles that later.
    for (std::size_t k = 0; k < candidates.size() && !reads[i] && !rivalOfTheIon; ++k) {
      rivalOfTheIon = reads[k] && rivals(*candidates[i].first, *candidates[k].first, params);
    }
    if (!rivalOfTheIon) kept.push_back(candidates[i]);
  }
  return kept;
}

// Only the lower retention-time bound is printed, in line with its use as the window's time in
// isIsolationCenterInFwhm.
std::string getWinStr(Box3D const& window) {
  std::ostringstream os;
  os << ", rt: " << window.rt.lower << ", mz: [" << window.mz.lower << ", " << window.mz.upper << "]";
  if (window.mobility) os << ", mob: [" << window.mobility->lower << ", " << window.mobility->upper << "]";
  return os.str();
}

// Chooses by intensity gathered in the window. The order of steps matters: sorting comes first,
// then the removal of rivals, and only then is the threshold taken from the front. Taking it
// earlier would let a removed rival raise the bar for those that remain. No candidates give an
// empty list.
ClusterList selectClustersForPrecursor(std::shared_ptr<InputDataBase const> const& input,
                                       std::shared_ptr<IsotpClusterTreeBase const> const& tree,
                                       DeisotopingParameters const& params, qarn::logging::Logger& logger,
                                       PrecursorInfo const& precursor, NamedReadings const& named) {
  std::vector<ClusterAndIntensity> candidates = getClustersAndIntensInPrecursorWin(input, *tree, precursor, params);
  bool const traced =
      params.debugTraceRequested && std::any_of(candidates.begin(), candidates.end(), [](auto const& c) {
        return c.first->m_traceId.has_value();
      });
  std::ostringstream trace;
  if (traced) {
    // The traced window is taken with a mobility tolerance of zero, so its mobility bounds can
    // differ from those used in the search.
    std::string const window = getWinStr(input->getWindow(precursor, 0.0f));
    for (auto const& c : candidates) {
      if (c.first->m_traceId) {
        trace << "\n>>>>>>>>> traced cluster " << c.first->m_id << " associated with precursor " << precursor.number
              << window << '\n';
      }
    }
    trace << "   associated with this precursor (cluster|intensity):\n";
    for (auto const& c : candidates) trace << "   " << c.first->m_id << " | " << c.second << '\n';
  }
  // Equal intensities by cluster identifier, so that the choice repeats.
  std::sort(candidates.begin(), candidates.end(), [](ClusterAndIntensity const& a, ClusterAndIntensity const& b) {
    if (a.second != b.second) return a.second > b.second;
    return a.first->m_id < b.first->m_id;
  });
  // A reading that takes in a neighbour's peaks gathers more intensity in the window than the
  // reading of the ion alone; where the acquisition names an ion in the window (this precursor's
  // or another one's), the rivals of its reading go before the strongest sets the threshold.
  candidates = withoutRivalsOfThePrecursorsIon(candidates, precursor, params, named);
  ClusterList chosen;
  if (!candidates.empty()) {
    if (params.multiAssignment) {
      // The threshold is relative to the strongest remaining candidate: with 500 in front and a
      // fraction of 0.2, it is 100, so 120 is chosen and 90 is not.
      double const threshold = candidates.front().second * params.assignment_minFraction;
      for (auto const& c : candidates) {
        // Stopping at the first candidate below the threshold is enough because the list is in
        // descending order.
        if (!(c.second >= threshold)) break;
        chosen.push_back(c.first);
      }
    } else {
      chosen.push_back(candidates.front().first);
    }
  }
  if (traced) {
    for (auto const& c : chosen) trace << "   => assign " << c->m_id << '\n';
    if (logger.isEnabled(Level::TRACE)) qarn::logging::LoggerStream(logger, Level::TRACE) << trace.str();
  }
  return chosen;
}

// Chooses by mobilogram, leaving the ranking to selectAutoMsms. That function sees only records
// and answers with indexes, which are mapped back to the candidates here.
ClusterList selectClustersAutoMsms(std::shared_ptr<InputDataBase const> const& input,
                                   std::shared_ptr<IsotpClusterTreeBase const> const& tree,
                                   DeisotopingParameters const& params, qarn::logging::Logger& logger,
                                   PrecursorInfo const& precursor, std::shared_ptr<MemoryAllocator> const& allocator) {
  ClusterList const candidates = getClustersInPrecursorWindow(input, *tree, precursor, params);
  bool traced = false;
  if (params.debugTraceRequested) {
    std::string const window = getWinStr(input->getWindow(precursor, 0.0f));
    for (auto const& c : candidates) {
      if (!c->m_traceId) continue;
      traced = true;
      if (logger.isEnabled(Level::TRACE)) {
        qarn::logging::LoggerStream(logger, Level::TRACE)
            << ">>>>>>>>> traced cluster " << c->m_id << " associated with precursor " << precursor.number << window;
      }
    }
  }
  std::vector<IsotopeClusterForAutoMsms> records;
  records.reserve(candidates.size());
  // One record is made per candidate, in the same order and with none skipped; the selected
  // indexes would otherwise point at the wrong clusters.
  for (auto const& c : candidates) records.push_back(c->makeClusterForAutoMsms(input));
  std::vector<std::uint64_t> const selected =
      selectAutoMsms(records, ClosedInterval<double>{precursor.isolationWindowLower, precursor.isolationWindowUpper},
                     static_cast<float>(precursor.rt), static_cast<float>(params.assignment_minFraction), allocator,
                     logger, traced);
  ClusterList chosen;
  for (std::uint64_t index : selected) {
    if (index >= candidates.size()) throwLogic("in selectClustersAutoMsms: selected index outside the candidates");
    chosen.push_back(candidates[index]);
  }
  return chosen;
}

// Goes through the chosen clusters in order and keeps a set without mutual conflicts. A newcomer
// that conflicts with kept clusters enters only if it is better than each of them, and then
// replaces them all. If it beats one but not another, it is dropped and the kept ones stay.
// Earlier clusters therefore have the advantage, so the order of the input matters.
ClusterList withoutRivals(ClusterList const& chosen, DeisotopingParameters const& params) {
  ClusterList kept;
  kept.reserve(chosen.size());
  std::vector<std::size_t> overlapping;
  for (std::shared_ptr<IsotopeClusterBase> const& candidate : chosen) {
    // For the same monoisotopic component the quality is not compared: the cluster that was kept
    // first stays, even if the later one would be better.
    bool const sameIon = candidate->m_monoisotopicComponent &&
                         std::any_of(kept.begin(), kept.end(), [&](std::shared_ptr<IsotopeClusterBase> const& k) {
                           return k->m_monoisotopicComponent == candidate->m_monoisotopicComponent;
                         });
    if (sameIon) continue;
    overlapping.clear();
    for (std::size_t k = 0; k < kept.size(); ++k) {
      if (rivals(*candidate, *kept[k], params)) overlapping.push_back(k);
    }
    if (overlapping.empty()) {
      kept.push_back(candidate);
      continue;
    }
    bool const better = std::all_of(overlapping.begin(), overlapping.end(), [&](std::size_t k) {
      return candidate->betterThan(*kept[k], params, nullptr, 0);
    });
    if (!better) continue;
    // The winner takes the place of the first cluster it displaces, which preserves the rough
    // order of the list.
    kept[overlapping.front()] = candidate;
    // Erasing runs from the highest index down, so the lower indexes remain valid. With conflicts
    // at 1, 3 and 4, slot 1 has been overwritten, then 4 and 3 are erased, and the loop stops at
    // 1.
    for (auto k = overlapping.rbegin(); k != overlapping.rend() && *k != overlapping.front(); ++k) {
      kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(*k));
    }
  }
  return kept;
}

// Fills the result list, the precursor map and the positions together. A cluster chosen by several
// precursors is stored once and referred to by position: starting from empty outputs, if the first
// precursor chooses A and B and the second B and C, the list is A, B, C and the map holds 0, 1 and
// 1, 2.
void selectAssignedClusters(std::shared_ptr<InputDataBase const> const& input,
                            std::vector<PrecursorInfo> const& precursors,
                            std::shared_ptr<IsotpClusterTreeBase const> const& tree, ClusterList& result,
                            PrecursorMap& precursorMap, ClusterPositionMap& positions,
                            DeisotopingParameters const& params, qarn::logging::Logger& logger) {
  bool const mobilograms = input->hasMobility() && hasRasterClusters(*input);
  auto const choose = [&](PrecursorInfo const& precursor, std::shared_ptr<MemoryAllocator> const& allocator,
                          NamedReadings const& named) {
    // Both ways of choosing pass through withoutRivals, so one precursor does not end up with two
    // conflicting readings. Different precursors may still do so, since each is decided
    // separately.
    return withoutRivals(!precursor.quelfInfo && mobilograms
                             ? selectClustersAutoMsms(input, tree, params, logger, precursor, allocator)
                             : selectClustersForPrecursor(input, tree, params, logger, precursor, named),
                         params);
  };
  // Each precursor's choice depends on the tree and the clusters alone; only the positions follow
  // the precursor order. Without a trace (whose text follows the precursors), the choices are made
  // on the pool and then listed in order. The clusters' lazy caches (members, quality) are filled
  // first, each cluster by one task, so that the choices only read them.
  std::vector<ClusterList> chosenAhead;
  if (!params.debugTraceRequested && tbb::this_task_arena::max_concurrency() > 1) {
    std::vector<IsotpClusterTreeValue> const all = tree->getAll();
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, all.size(), 256), [&](tbb::blocked_range<std::size_t> const& range) {
      for (std::size_t i = range.begin(); i < range.end(); ++i) {
        IsotopeClusterBase& cluster = *all[i].m_cluster;
        double first = 0.0, second = 0.0;
        // Comparing the cluster with itself serves only to fill its caches, and the results are
        // discarded. Without this pass, tasks whose precursors share a cluster could fill the same
        // cache at the same time.
        cluster.computeOverlap(cluster, first, second);
        cluster.betterThan(cluster, params, nullptr, 0);
        cluster.getIsotopes();
      }
    });
    NamedReadings const named = namedReadings(input, precursors, *tree, params);
    // The mobilogram choice works in memory of its own pool: one per thread.
    tbb::enumerable_thread_specific<std::shared_ptr<MemoryAllocator>> allocators(
        [] { return std::make_shared<CustomPool>(); });
    chosenAhead.resize(precursors.size());
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, precursors.size(), kPrecursorGrain),
                      [&](tbb::blocked_range<std::size_t> const& range) {
                        for (std::size_t p = range.begin(); p < range.end(); ++p)
                          chosenAhead[p] = choose(precursors[p], allocators.local(), named);
                      });
  }
  auto const allocator = std::make_shared<CustomPool>();
  // An empty chosenAhead marks the serial path, and only then are the named readings gathered
  // here; in the parallel path they have already served their purpose.
  NamedReadings const named = chosenAhead.empty() ? namedReadings(input, precursors, *tree, params) : NamedReadings();
  for (std::size_t p = 0; p < precursors.size(); ++p) {
    PrecursorInfo const& precursor = precursors[p];
    // Each prepared choice is read exactly once, so it can be moved out of its slot.
    ClusterList const chosen = chosenAhead.empty() ? choose(precursor, allocator, named) : std::move(chosenAhead[p]);
    for (std::shared_ptr<IsotopeClusterBase> const& cluster : chosen) {
      auto const known = positions.find(cluster->m_id);
      if (known != positions.end()) {
        // The map entry is created only when there is a position to store, so a precursor without
        // a chosen cluster gets no entry from this function.
        precursorMap[precursor.number].push_back(known->second);
        continue;
      }
      // The size before the append is the index the cluster will get, so it has to be read before
      // push_back.
      std::uint64_t const position = result.size();
      precursorMap[precursor.number].push_back(position);
      positions.emplace(cluster->m_id, position);
      result.push_back(cluster);
      // This point is reached only when a cluster is first added, so it is plotted once, with the
      // first precursor that chose it.
      if (params.plotAssignedClusters) {
        plotIsotopeCluster(input, cluster->makeIsotopeClusterToPlot(input), "precursor_", precursor, false);
      }
    }
  }
}

// Adds the clusters that no precursor claimed, resolving conflicts among them greedily in tree
// order. Enforced clusters and those already in the positions are not added here.
void selectClusters(std::shared_ptr<IsotpClusterTreeBase const> const& tree, ClusterList& result,
                    DeisotopingParameters const& params, ClusterPositionMap const& positions) {
  std::vector<IsotpClusterTreeValue> remaining;
  for (IsotpClusterTreeValue const& entry : tree->getAll()) {
    if (!entry.m_cluster || entry.m_cluster->m_enforced || positions.count(entry.m_cluster->m_id) != 0) continue;
    remaining.push_back(entry);
  }
  // Holds the clusters that are out of the running: those that lost their own comparison and those
  // displaced by a winner. They are neither visited again nor counted as opponents.
  std::set<std::uint64_t> decided;
  for (IsotpClusterTreeValue const& entry : remaining) {
    IsotopeClusterBase& v = *entry.m_cluster;
    if (decided.count(v.m_id) != 0) continue;
    bool lost = false;
    std::vector<std::uint64_t> conflicts;
    // The search covers the whole tree, not just the remaining entries, so that clusters already
    // assigned to a precursor can still block a conflicting one.
    for (IsotpClusterTreeValue const& hit : tree->getIntersecting(entry)) {
      if (!hit.m_cluster || hit.m_cluster->m_id == v.m_id) continue;
      IsotopeClusterBase& h = *hit.m_cluster;
      double overlapV = 0.0, overlapH = 0.0;
      v.computeOverlap(h, overlapV, overlapH);
      if (!(overlapV > params.maxClusterOverlap) && !(overlapH > params.maxClusterOverlap)) continue;
      if (decided.count(h.m_id) != 0) continue;
      // An opponent that is already assigned wins whatever its quality, because its place in the
      // result is fixed.
      if (h.betterThan(v, params, nullptr, 0) || positions.count(h.m_id) != 0) {
        lost = true;
        break;
      }
      conflicts.push_back(h.m_id);
    }
    if (lost) {
      // Only the loser is marked; the conflicts gathered so far are dropped and stay open. Suppose
      // A beats B, B beats C, and A and C do not conflict. If B is visited first, it loses to A,
      // and C is later accepted because B no longer counts.
      decided.insert(v.m_id);
    } else {
      // Every gathered conflict was compared and found not better, so a winner rules them all out
      // before their own turn comes.
      decided.insert(conflicts.begin(), conflicts.end());
      result.push_back(entry.m_cluster);
    }
  }
}

// Reports clusters that carry no trace identifier but have a member at a traced position, which
// shows what occupies the place of a traced compound in the tree passed in.
void debugTraceFinal(std::shared_ptr<InputDataBase const> const& input, IsotpClusterTreeBase const& tree,
                     qarn::logging::Logger& logger, DeisotopingParameters const& params) {
  for (IsotpClusterTreeValue const& entry : tree.getAll()) {
    if (!entry.m_cluster || entry.m_cluster->m_traceId) continue;
    for (SimpleIsotope const& member : entry.m_cluster->getIsotopes()) {
      if (!deisotoping2015::atTracedPosition(inputCluster(*input, member.id), params)) continue;
      std::ostringstream os;
      os << ">>>>>>>>> overlapping cluster in final result:\n";
      entry.m_cluster->print(input, os, 3);
      if (logger.isEnabled(Level::TRACE)) qarn::logging::LoggerStream(logger, Level::TRACE) << os.str();
      plotIsotopeCluster(input, entry.m_cluster->makeIsotopeClusterToPlot(input), "final_", std::nullopt, false);
      // One matching member is enough; going on would print and plot the same cluster again for
      // each further match.
      break;
    }
  }
}

// The records follow the order of the tree's entries, which is unrelated to the positions in the
// precursor map.
std::vector<IsotopeClusterToPlot> convertToPlotClusters(std::shared_ptr<InputDataBase const> const& input,
                                                        IsotpClusterTreeBase const& tree) {
  std::vector<IsotopeClusterToPlot> records;
  for (IsotpClusterTreeValue const& entry : tree.getAll()) records.push_back(entry.m_cluster->makeIsotopeClusterToPlot(input));
  return records;
}

// Record i belongs to cluster i, so for the result list the positions in the precursor map also
// index these records.
std::vector<IsotopeClusterToPlot> convertToPlotClusters(std::shared_ptr<InputDataBase const> const& input,
                                                        ClusterList const& clusters) {
  std::vector<IsotopeClusterToPlot> records;
  for (auto const& c : clusters) records.push_back(c->makeIsotopeClusterToPlot(input));
  return records;
}

}  // namespace qarn::algorithm::cluster_deisotoping
