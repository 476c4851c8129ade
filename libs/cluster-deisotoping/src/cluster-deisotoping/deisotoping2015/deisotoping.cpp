#include <cluster-deisotoping/deisotoping2015/deisotoping.hpp>

#include <cluster-deisotoping/deisotoping2015/cluster_conflicts.hpp>
#include <cluster-deisotoping/deisotoping2015/component_grid.hpp>
#include <cluster-deisotoping/deisotoping2015/interleaved_peeling.hpp>
#include <cluster-deisotoping/deisotoping2015/isotope_cluster.hpp>
#include <cluster-deisotoping/deisotoping2015/match_patterns.hpp>
#include <cluster-deisotoping/deisotoping2015/offers_ahead.hpp>
#include <cluster-deisotoping/input/input_data_base.hpp>
#include <cluster-deisotoping/isotp_cluster_tree.hpp>
#include <cluster-deisotoping/misc/helper.hpp>
#include <cluster-deisotoping/misc/scratch_lease.hpp>
#include <cluster-deisotoping/mz_predictor.hpp>
#include <cluster-deisotoping/parameters/deisotoping_parameters.hpp>
#include <cluster-deisotoping/pattern_factory.hpp>
#include <cluster-deisotoping/pattern_source.hpp>
#include <cluster-deisotoping/plotting/plot_entries.hpp>

#include <mavo/nodes/i_algorithm_callback.hpp>
#include <qarn/diag/throw.hpp>
#include <qarn/logging/logger.hpp>
#include <qarn/logging/logger_stream.hpp>

#include <oneapi/tbb/enumerable_thread_specific.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/parallel_pipeline.h>
#include <oneapi/tbb/task_arena.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <exception>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace qarn::algorithm::cluster_deisotoping::deisotoping2015 {
namespace {

using qarn::logging::Level;
using qarn::logging::LoggerStream;

constexpr std::size_t kProgressStep = 10000;
/// Seeds whose candidates are made at once on the pool before they are offered to the tree.
constexpr std::size_t kSeedBlock = 2048;
/// Blocks of seeds in the pipeline at once (being made, waiting for their offer, offered).
constexpr std::size_t kBlocksInFlight = 4;

std::int32_t filledPositions(ComponentGrid const& grid) {
  std::int32_t count = 0;
  for (auto const& position : grid) count += position.empty() ? 0 : 1;
  return count;
}

/// The component grids of a seed's charges and whether each charge's pass matched its grid.
struct SeedGrids {
  std::vector<ComponentGrid> grids;
  std::vector<bool> matched;
};

/// Everything one call holds.
struct Search {
  std::shared_ptr<InputDataBase const> input;
  IsotpClusterTreeBase& tree;
  std::shared_ptr<DeisotopingParameters const> params;
  std::shared_ptr<PatternSource> source;
  float reference = 0.0f;
  std::uint64_t created = 0;

  void seed(std::uint64_t n, std::ostringstream& trace, qarn::logging::Logger& logger);
  /// The candidates of seed `n` (its surviving clusters, one per charge at most, not yet offered
  /// to the tree); `created` counts every cluster made.
  void candidatesOf(std::uint64_t n, IsotopeClusterList& candidates, std::ostringstream& trace);
  /// Offers a seed's candidates to the tree.
  void offer(IsotopeClusterList const& candidates, std::ostringstream& trace);
  /// One charge pass; returns the cluster it made (whether the list kept it or not) and leaves in
  /// `grid` (whatever it held, its buffers reused) the grid it found; `matched` tells whether the
  /// pass matched it (false when it ended before).
  std::shared_ptr<IsotopeCluster> chargePass(std::uint64_t n, PeakCluster const& seedCluster,
                                             Point4D const& seedPoint, bool saturated, bool traced, std::int32_t z,
                                             IsotopeClusterList& candidates, std::ostringstream& trace,
                                             ComponentGrid& grid, bool& matched);
  /// The charge-2z pass once more, on `grid` with what the seed's charge-z cluster `lower`
  /// explains taken out: a good match whose own members carry a pattern of their own joins the
  /// list, and `lower` is offered again when it had lost its place there.
  void interleavedPass(std::uint64_t n, PeakCluster const& seedCluster, Point4D const& seedPoint, bool saturated,
                       bool traced, std::int32_t z, ComponentGrid const& grid,
                       std::shared_ptr<IsotopeCluster> const& lower, IsotopeClusterList& candidates,
                       std::ostringstream& trace);
  /// For a seed at the monoisotopic peak of a charge-z ion whose peaks interleave with a charge-2z
  /// ion just above it: the charge-z grid `lowerGrid` once more, without what a good charge-2z
  /// match of `doubledGrid` that starts above the seed explains. A good match whose monoisotopic
  /// peak or a pattern of its own is beside that 2z match joins the list, and the seed's charge-2z
  /// reading `doubledMade`, kept only for a precursor, leaves it when the two hold all its members.
  /// Tried only when neither charge made a good match at the seed.
  void peeledLowerPass(std::uint64_t n, PeakCluster const& seedCluster, Point4D const& seedPoint, bool saturated,
                       bool traced, std::int32_t z, ComponentGrid const& lowerGrid,
                       ComponentGrid const& doubledGrid, std::shared_ptr<IsotopeCluster> const& doubledMade,
                       IsotopeClusterList& candidates, std::ostringstream& trace);
  /// For a seed at the monoisotopic peak of a charge-2z ion whose peaks interleave with a charge-z
  /// ion that starts just below it: the charge-2z grid `grid` once more, without what a good
  /// charge-z match just below the seed explains. A good match whose monoisotopic peak or a pattern
  /// of its own is beside that z match joins the list. Tried only when the seed's charge-2z pass
  /// made no good match.
  void peeledUpperPass(std::uint64_t n, PeakCluster const& seedCluster, Point4D const& seedPoint, bool saturated,
                       bool traced, std::int32_t z, ComponentGrid const& grid, IsotopeClusterList& candidates,
                       std::ostringstream& trace);
  /// A good charge-2z reading `doubled` of the seed's grid `grid` that starts at the first peak of
  /// a charge-z ion whose peaks interleave with a 2z ion one 2z step above: it mixes the two ions
  /// when a sound charge-z reading from its first peak and, without what that one explains, a good
  /// 2z match from its second peak with a first peak of its own and a smaller pattern error hold
  /// all its members. Such a reading leaves the list; the seed's charge-z cluster `lower` is
  /// offered again when it had lost its place there, and the 2z ion's reading of the seed's grid
  /// without the z ion's share joins the list when it holds the seed.
  void demixPass(std::uint64_t n, Point4D const& seedPoint, bool saturated, bool traced, std::int32_t z,
                 ComponentGrid const& grid, std::int32_t required, std::shared_ptr<IsotopeCluster> const& doubled,
                 std::shared_ptr<IsotopeCluster> const& lower, IsotopeClusterList& candidates,
                 std::ostringstream& trace);
  /// Marks each component of `grid` by its correlation with the cluster at its middle position;
  /// with `keepMarked`, a component marked as correlating already stays so.
  void correlateWithMiddle(ComponentGrid& grid, bool keepMarked = false) const;
  /// The good match of charge `z` on `grid`, its components judged by their correlation with the
  /// cluster at the middle position. The correlations are computed only when the grid holds a good
  /// match with every component taken as correlating (they can only take matches away). With
  /// `keepMarked`, a component that comes marked as correlating counts so whatever its
  /// correlation with the middle (a peeled grid's shared clusters, see withoutExplained).
  std::optional<Match> matchAtMiddle(ComponentGrid grid, double mz, std::int32_t z, std::int32_t required,
                                     bool keepMarked = false) const;
  /// The good match of the other ion of an interleaved pair (charge `otherZ` on `otherGrid`, its
  /// first peak at `otherMz`); where it has none, once more without what a loose reading of the
  /// seed (charge `seedZ` on `seedGrid` at `seedMz`) explains, since the shared peaks carry the
  /// seed ion's intensity too: a reading that starts at the seed first, then one that may start
  /// below it.
  std::optional<Match> otherIonMatch(ComponentGrid const& otherGrid, double otherMz, std::int32_t otherZ,
                                     ComponentGrid const& seedGrid, double seedMz, std::int32_t seedZ,
                                     std::int32_t required) const;
  /// A reading of the other ion of an interleaved pair (charge `otherZ` on `otherGrid`, its first
  /// peak at `otherMz`) with the minimum count of an enforced seed, its components judged by their
  /// correlation with that first peak; none unless it is sound (soundShortReading).
  std::optional<Match> shortOtherIonMatch(ComponentGrid otherGrid, double otherMz, std::int32_t otherZ) const;
  /// Where the reading of `peeled` (the seed's grid `grid` without what the other ion's match
  /// `other` explains) is `failed` (none, or not good): the good match of the seed's grid with
  /// the shared clusters split between the two ions by a joint fit of both patterns
  /// (jointlyShared), placed by `failed` or else by a loose reading of `peeled`. A weak ion beside
  /// a strong one loses too much at one shared peak and too little at another when the strong
  /// one's share is taken by its smallest ratio; the joint split reads it on its own share. Kept
  /// only when each of the two readings has its own first peak, and, for a charge-2z reading
  /// beside a charge-`otherZ` = z ion, one more member of its own (its third peak).
  std::optional<Match> jointReading(ComponentGrid const& grid, ComponentGrid const& peeled, Match& other,
                                    std::int32_t otherZ, std::optional<Match> failed, double mz, std::int32_t z,
                                    std::int32_t required) const;
  /// The seed's charge-z grid without what the other ion's match `other` explains, matched again:
  /// a good match whose monoisotopic peak or a pattern of its own is beside `other` joins the
  /// list (addCluster; null when there is none); with `fromSeed`, only a match whose first peak is
  /// the seed. Where that match fails, the joint reading (jointReading) is tried when `joint`.
  std::shared_ptr<IsotopeCluster> addPeeledReading(std::uint64_t n, Point4D const& seedPoint, bool saturated,
                                                   bool traced, std::int32_t z, ComponentGrid const& grid,
                                                   Match& other, std::int32_t otherZ, double otherMz,
                                                   std::int32_t required, IsotopeClusterList& candidates,
                                                   std::ostringstream& trace, bool fromSeed = false,
                                                   bool joint = true);
  /// Makes the isotope cluster of `best` and offers it to the seed's list.
  std::shared_ptr<IsotopeCluster> addCluster(std::uint64_t n, Point4D const& seedPoint, bool saturated, Match best,
                                             std::int32_t z, std::optional<std::uint64_t> traceId,
                                             IsotopeClusterList& candidates, std::ostringstream& trace);
};

void Search::seed(std::uint64_t n, std::ostringstream& trace, qarn::logging::Logger& logger) {
  IsotopeClusterList candidates;
  candidatesOf(n, candidates, trace);
  offer(candidates, trace);
  printIfNotEmpty(trace, logger);
}

void Search::offer(IsotopeClusterList const& candidates, std::ostringstream& trace) {
  bool const smallMolecules = params->substanceClass == SubstanceClass::SmallMolecules;
  for (std::shared_ptr<IsotopeCluster> const& c : candidates) {
    // A small molecule's reading whose main peak a written compound explains is no compound.
    if (smallMolecules && partOfTreeCompound(*input, tree, *c, *params)) {
      trace << "   isotope cluster " << c->m_id << " is part of a written compound: not offered.\n";
      continue;
    }
    updateIsotopeClusters(input, tree, c, *params, trace);
  }
}

void Search::candidatesOf(std::uint64_t n, IsotopeClusterList& candidates, std::ostringstream& trace) {
  DeisotopingParameters const& p = *params;
  if (n >= input->clusters.size() || input->clusters[n] == nullptr) {
    throwLogic("in deisotoping: seed " + std::to_string(n) + " is not an input cluster");
  }
  PeakCluster const& seedCluster = *input->clusters[n];
  bool const traced = isTracedSeed(seedCluster, p);
  if (traced) seedCluster.printSeedInfo(p, trace);
  if (!seedCluster.seedCondition(p)) return;

  bool saturated = false;
  Point4D seedPoint;
  if (p.saturationFraction > 0.0f) {
    float const threshold = p.saturationFraction * input->maxApexIntensity;
    saturated = seedCluster.getApexIntensity() >= threshold;
    if (traced) trace << "   saturation possible: " << (saturated ? 1 : 0) << '\n';
    std::optional<Point4D> below;
    if (saturated) below = seedCluster.getMaxBelowThreshold(threshold);
    seedPoint = below ? *below : seedCluster.getApex4D(false);
  } else {
    if (traced) trace << "   saturation possible: " << 0 << '\n';
    seedPoint = seedCluster.getApex4D(false);
  }

  std::vector<std::int32_t> const charges = buildChargeList(p.chargeRange, p.polarity);
  std::vector<std::shared_ptr<IsotopeCluster>> made(charges.size());
  // The grids of the charges, in buffers the thread's seeds reuse; only those of the passes that
  // matched are read.
  ScratchLease<SeedGrids> lease;
  std::vector<ComponentGrid>& grids = lease.get().grids;
  std::vector<bool>& matched = lease.get().matched;
  if (grids.size() < charges.size()) grids.resize(charges.size());
  matched.assign(charges.size(), false);
  for (std::size_t i = 0; i < charges.size(); ++i) {
    bool passMatched = false;
    made[i] = chargePass(n, seedCluster, seedPoint, saturated, traced, charges[i], candidates, trace, grids[i],
                         passMatched);
    matched[i] = passMatched;
  }
  // A good charge-2z reading that starts at the first peak of the charge-z ion of an interleaved
  // pair and takes the 2z ion's peaks with it.
  std::int32_t const required = seedCluster.enforce ? p.minNumClusters_enforce : p.minNumClusters;
  for (std::size_t d = 0; d < charges.size(); ++d) {
    if (!made[d] || !matched[d] || charges[d] % 2 != 0) continue;
    auto const half = std::find(charges.begin(), charges.end(), charges[d] / 2);
    if (half == charges.end()) continue;
    demixPass(n, seedPoint, saturated, traced, charges[d] / 2, grids[d], required, made[d],
              made[static_cast<std::size_t>(half - charges.begin())], candidates, trace);
  }
  // Interleaved envelopes: the charge-2z grid without what the charge-z cluster explains.
  for (std::size_t i = 0; i < charges.size(); ++i) {
    if (!made[i]) continue;
    auto const doubled = std::find(charges.begin(), charges.end(), 2 * charges[i]);
    if (doubled == charges.end()) continue;
    auto const d = static_cast<std::size_t>(doubled - charges.begin());
    if (!matched[d]) continue;
    ComponentGrid const& grid = grids[d];
    interleavedPass(n, seedCluster, seedPoint, saturated, traced, *doubled, grid, made[i], candidates, trace);
  }
  // The seed as the monoisotopic peak of the charge-z ion of such a pair, beside a 2z ion above it.
  auto const notGood = [](std::shared_ptr<IsotopeCluster> const& c) { return !c || !c->match.good(); };
  for (std::size_t i = 0; i < charges.size(); ++i) {
    if (!matched[i] || !notGood(made[i])) continue;
    auto const doubled = std::find(charges.begin(), charges.end(), 2 * charges[i]);
    if (doubled == charges.end()) continue;
    auto const d = static_cast<std::size_t>(doubled - charges.begin());
    if (!matched[d] || !notGood(made[d])) continue;
    peeledLowerPass(n, seedCluster, seedPoint, saturated, traced, charges[i], grids[i], grids[d], made[d], candidates,
                    trace);
  }
  // The seed as the monoisotopic peak of the 2z ion of such a pair, beside a z ion just below it.
  for (std::size_t d = 0; d < charges.size(); ++d) {
    if (!matched[d] || !notGood(made[d]) || charges[d] % 2 != 0) continue;
    if (std::find(charges.begin(), charges.end(), charges[d] / 2) == charges.end()) continue;
    peeledUpperPass(n, seedCluster, seedPoint, saturated, traced, charges[d], grids[d], candidates, trace);
  }
}

void Search::correlateWithMiddle(ComponentGrid& grid, bool keepMarked) const {
  InputDataBase const& data = *input;
  std::uint64_t const middle = grid[grid.size() / 2].front().id;
  if (middle >= data.clusters.size() || data.clusters[middle] == nullptr) {
    throwLogic("in deisotoping: component refers to cluster " + std::to_string(middle) + " outside the input");
  }
  PeakCluster const& centre = *data.clusters[middle];
  for (auto& position : grid) {
    for (ComponentData& c : position) {
      if (keepMarked && c.correlatesFlag.value_or(false)) continue;
      c.correlatesFlag =
          c.id == middle || centre.calcCorrelation(*data.clusters[c.id], *params) >= params->minCorrelation;
    }
  }
}

std::optional<Match> Search::matchAtMiddle(ComponentGrid grid, double mz, std::int32_t z, std::int32_t required,
                                          bool keepMarked) const {
  ComponentGrid marked;
  if (keepMarked) marked = grid;
  for (auto& position : grid) {
    for (ComponentData& c : position) c.correlatesFlag = true;
  }
  if (!matchPatterns(*source, grid, params, reference, mz, z, required, false, nullptr)) return std::nullopt;
  if (keepMarked) grid = std::move(marked);
  correlateWithMiddle(grid, keepMarked);
  return matchPatterns(*source, grid, params, reference, mz, z, required, false, nullptr);
}

std::optional<Match> Search::otherIonMatch(ComponentGrid const& otherGrid, double otherMz, std::int32_t otherZ,
                                           ComponentGrid const& seedGrid, double seedMz, std::int32_t seedZ,
                                           std::int32_t required) const {
  std::optional<Match> other = matchAtMiddle(otherGrid, otherMz, otherZ, required);
  if (other) return other->good() ? other : std::nullopt;
  // Only the clusters that a reading of the seed mostly explains come marked as correlating.
  ComponentGrid unmarked = otherGrid;
  for (auto& position : unmarked) {
    for (ComponentData& c : position) c.correlatesFlag = false;
  }
  // The shared peaks hold the seed ion's intensity too: the other ion's match once more without
  // what a loose reading of the seed explains (its scale is bounded by its weakest essential
  // peak, so that the shared peaks do not inflate it).
  auto const withoutSeedReading = [&](ComponentGrid const& grid) -> std::optional<Match> {
    std::optional<Match> seed = matchPatterns(*source, grid, params, reference, seedMz, seedZ, required, true, nullptr);
    if (!seed) return std::nullopt;
    std::optional<ComponentGrid> const alone = withoutExplained(unmarked, *seed);
    if (!alone || filledPositions(*alone) < required) return std::nullopt;
    std::optional<Match> peeled = matchAtMiddle(*alone, otherMz, otherZ, required, true);
    if (!peeled || !peeled->good()) return std::nullopt;
    return peeled;
  };
  // Both callers take the seed for its ion's first peak: the reading that starts at the seed
  // first, since one that starts below it may take the other ion's own first peak for the seed
  // ion's and leave that ion too little there; the free reading where that one explains too
  // little.
  if (std::optional<ComponentGrid> const fromSeed = fromTheSeed(seedGrid)) {
    if (std::optional<Match> peeled = withoutSeedReading(*fromSeed)) return peeled;
  }
  return withoutSeedReading(seedGrid);
}

std::optional<Match> Search::shortOtherIonMatch(ComponentGrid otherGrid, double otherMz, std::int32_t otherZ) const {
  correlateWithMiddle(otherGrid);
  std::optional<Match> other = matchPatterns(*source, otherGrid, params, reference, otherMz, otherZ,
                                             params->minNumClusters_enforce, true, nullptr);
  if (!other || !soundShortReading(*other)) return std::nullopt;
  return other;
}

std::optional<Match> Search::jointReading(ComponentGrid const& grid, ComponentGrid const& peeled, Match& other,
                                          std::int32_t otherZ, std::optional<Match> failed, double mz,
                                          std::int32_t z, std::int32_t required) const {
  if (!failed) {
    std::int32_t const loose = std::min(required, params->minNumClusters_enforce);
    failed = matchPatterns(*source, peeled, params, reference, mz, z, loose, true, nullptr);
  }
  if (!failed) return std::nullopt;
  std::optional<ComponentGrid> const joint = jointlyShared(grid, other, *failed);
  if (!joint || filledPositions(*joint) < required) return std::nullopt;
  std::optional<Match> best = matchPatterns(*source, *joint, params, reference, mz, z, required, false, nullptr);
  // Each ion of an interleaved pair has a first peak the other does not hold; the charge-2z ion
  // also its third (every second of its peaks is its own).
  if (!best || !best->good() || !holdsOwnMonoisotopic(*best, other) || !holdsOwnMonoisotopic(other, *best)) {
    return std::nullopt;
  }
  if (std::abs(z) == 2 * std::abs(otherZ) && ownMemberCount(*best, other) < 2) return std::nullopt;
  return best;
}

std::shared_ptr<IsotopeCluster> Search::addPeeledReading(std::uint64_t n, Point4D const& seedPoint, bool saturated,
                                                         bool traced, std::int32_t z, ComponentGrid const& grid,
                                                         Match& other, std::int32_t otherZ, double otherMz,
                                                         std::int32_t required, IsotopeClusterList& candidates,
                                                         std::ostringstream& trace, bool fromSeed, bool joint) {
  DeisotopingParameters const& p = *params;
  std::optional<ComponentGrid> const peeled = withoutExplained(grid, other);
  if (!peeled) return nullptr;
  // Taken out by its smallest ratio, the other ion's share may empty a shared cluster that the
  // joint split still leaves to this ion.
  bool const shortened = filledPositions(*peeled) < required;
  if (shortened && !joint) return nullptr;
  bool const tracedPass = traced && (p.debugTraceCharge == 0 || p.debugTraceCharge == std::abs(z));
  std::optional<std::uint64_t> traceId;
  if (tracedPass) {
    traceId = n + static_cast<std::uint64_t>(std::abs(z) - 1) * input->size();
    trace << ">>>>>>>>> isotopes for charge " << z << " without what a charge " << otherZ << " match from m/z "
          << otherMz << " explains:\n";
    printGrid(trace, *peeled);
  }
  std::optional<Match> best;
  if (!shortened) {
    best = matchPatterns(*source, *peeled, params, reference, seedPoint.mz, z, required, false,
                         tracedPass ? &trace : nullptr);
  }
  if (joint && (!best || !best->good())) {
    best = jointReading(grid, *peeled, other, otherZ, std::move(best), seedPoint.mz, z, required);
    if (tracedPass) {
      trace << ">>>>>>>>> the shared clusters split by a joint fit with the charge " << otherZ << " match: "
            << (best ? "a good match" : "no good match") << '\n';
    }
  }
  if (!best || (fromSeed && best->seedPos != 0)) return nullptr;
  if (!(holdsOwnMonoisotopic(*best, other) || holdsOwnPattern(*best, other))) return nullptr;
  return addCluster(n, seedPoint, saturated, std::move(*best), z, traceId, candidates, trace);
}

void Search::demixPass(std::uint64_t n, Point4D const& seedPoint, bool saturated, bool traced, std::int32_t z,
                       ComponentGrid const& grid, std::int32_t required,
                       std::shared_ptr<IsotopeCluster> const& doubled, std::shared_ptr<IsotopeCluster> const& lower,
                       IsotopeClusterList& candidates, std::ostringstream& trace) {
  Match& mixed = doubled->match;
  if (!mixed.good()) return;
  auto const inList = [&](std::shared_ptr<IsotopeCluster> const& c) {
    return std::find(candidates.begin(), candidates.end(), c) != candidates.end();
  };
  if (!inList(doubled) || mixed.patternStart < 0) return;
  auto const first = static_cast<std::size_t>(mixed.patternStart);
  if (first + 1 >= grid.size() || grid[first + 1].empty()) return;
  // The charge-z ion from the reading's first peak: a good match, or a sound one of two isotopes.
  std::optional<ComponentGrid> const series = halfStepSeries(grid, first, grid.size() / 4 + 1);
  if (!series) return;
  double const lowMz = (*series)[series->size() / 2].front().mz;
  std::optional<Match> low;
  if (filledPositions(*series) >= required) {
    low = matchAtMiddle(*series, lowMz, z, required);
    if (low && !low->good()) low.reset();
  }
  if (!low) low = shortOtherIonMatch(*series, lowMz, z);
  if (!low) return;
  // The 2z ion from the reading's second peak, without what the z ion explains.
  std::optional<ComponentGrid> const shifted = centredOn(grid, first + 1);
  if (!shifted) return;
  std::optional<ComponentGrid> const alone = withoutExplained(*shifted, *low);
  if (!alone || filledPositions(*alone) < required) return;
  double const highMz = (*alone)[alone->size() / 2].front().mz;
  std::optional<Match> high = matchAtMiddle(*alone, highMz, 2 * z, required);
  if (!high || !mixesTwoIons(mixed, *low, *high)) return;
  if (doubled->m_traceId) {
    trace << ">>>>>>>>> delete isotope cluster " << doubled->m_id << ", the charge " << z
          << " ion from its first peak and a charge " << 2 * z << " match from m/z " << highMz << " hold it\n";
  }
  candidates.erase(std::find(candidates.begin(), candidates.end(), doubled));
  if (lower && !inList(lower)) updateIsotopeClusters(input, candidates, lower, *params, trace);
  bool seedInHigh = false;
  for (std::size_t i = 0; i < high->pattern.size(); ++i) {
    if (high->members[i] && high->components[i] && high->components[i]->id == n) seedInHigh = true;
  }
  if (seedInHigh) {
    addPeeledReading(n, seedPoint, saturated, traced, 2 * z, grid, *low, z, lowMz, required, candidates, trace);
  }
}

void Search::peeledUpperPass(std::uint64_t n, PeakCluster const& seedCluster, Point4D const& seedPoint,
                             bool saturated, bool traced, std::int32_t z, ComponentGrid const& grid,
                             IsotopeClusterList& candidates, std::ostringstream& trace) {
  DeisotopingParameters const& p = *params;
  std::int32_t const required = seedCluster.enforce ? p.minNumClusters_enforce : p.minNumClusters;
  std::size_t const side = grid.size() / 4 + 1;
  std::optional<ComponentGrid> const below = halfStepBelowTheSeed(grid, side);
  if (!below) return;
  std::int32_t const filled = filledPositions(*below);
  if (filled < std::min(required, p.minNumClusters_enforce)) return;
  double const startMz = (*below)[side].front().mz;
  std::optional<Match> lower;
  if (filled >= required) lower = otherIonMatch(*below, startMz, z / 2, grid, seedPoint.mz, z, required);
  bool fromSeed = false;
  if (!lower) {
    // A light charge-z ion may show only two isotopes, too few for a good match of its own; its
    // share of the shared peaks is taken out all the same where its reading is sound, and the 2z
    // reading must then start at the seed, the peak this pass takes for the 2z ion's first.
    lower = shortOtherIonMatch(*below, startMz, z / 2);
    fromSeed = true;
  }
  if (!lower) return;
  addPeeledReading(n, seedPoint, saturated, traced, z, grid, *lower, z / 2, startMz, required, candidates, trace,
                   fromSeed);
}

void Search::peeledLowerPass(std::uint64_t n, PeakCluster const& seedCluster, Point4D const& seedPoint,
                             bool saturated, bool traced, std::int32_t z, ComponentGrid const& lowerGrid,
                             ComponentGrid const& doubledGrid, std::shared_ptr<IsotopeCluster> const& doubledMade,
                             IsotopeClusterList& candidates, std::ostringstream& trace) {
  DeisotopingParameters const& p = *params;
  std::int32_t const required = seedCluster.enforce ? p.minNumClusters_enforce : p.minNumClusters;
  std::optional<ComponentGrid> const above = aboveTheSeed(doubledGrid);
  if (!above || filledPositions(*above) < required) return;
  // The 2z ion's peaks are judged by their correlation with its own first peak, not the seed's.
  double const startMz = (*above)[above->size() / 2].front().mz;
  std::optional<Match> upper = otherIonMatch(*above, startMz, 2 * z, lowerGrid, seedPoint.mz, z, required);
  if (!upper) return;
  // Half a 2z step below the seed, the z ion's first peak, neither ion of such a pair has a peak. A
  // cluster there that correlates with the seed reads the seed as a later peak of a 2z ion: the
  // joint split would make a z ion of that ion's peaks.
  std::vector<ComponentData> const& belowSeed = doubledGrid[doubledGrid.size() / 2 - 1];
  bool const belowFree =
      std::none_of(belowSeed.begin(), belowSeed.end(), [](ComponentData const& c) { return c.correlates(); });
  std::shared_ptr<IsotopeCluster> const lower =
      addPeeledReading(n, seedPoint, saturated, traced, z, lowerGrid, *upper, 2 * z, startMz, required, candidates,
                       trace, false, belowFree);
  // A charge-2z reading of the seed kept only for a precursor, all of whose members the two good
  // readings hold, mixes the two ions: it gives way to them.
  if (!lower || !doubledMade || std::find(candidates.begin(), candidates.end(), lower) == candidates.end()) return;
  auto const mixed = std::find(candidates.begin(), candidates.end(), doubledMade);
  if (mixed == candidates.end() || doubledMade->match.good()) return;
  if (!membersHeldByEither(doubledMade->match, lower->match, *upper)) return;
  if (doubledMade->m_traceId) {
    trace << ">>>>>>>>> delete isotope cluster " << doubledMade->m_id << ", held by isotope cluster " << lower->m_id
          << " and a charge " << 2 * z << " match above the seed\n";
  }
  candidates.erase(mixed);
}

void Search::interleavedPass(std::uint64_t n, PeakCluster const& seedCluster, Point4D const& seedPoint,
                             bool saturated, bool traced, std::int32_t z, ComponentGrid const& grid,
                             std::shared_ptr<IsotopeCluster> const& lower, IsotopeClusterList& candidates,
                             std::ostringstream& trace) {
  DeisotopingParameters const& p = *params;
  if (!holdsOthers(grid, lower->match)) return;  // no member of its own possible: nothing to gain
  std::optional<ComponentGrid> const peeled = withoutExplained(grid, lower->match);
  if (!peeled) return;
  std::int32_t const required = seedCluster.enforce ? p.minNumClusters_enforce : p.minNumClusters;
  if (filledPositions(*peeled) < required) return;
  bool const tracedPass = traced && (p.debugTraceCharge == 0 || p.debugTraceCharge == std::abs(z));
  std::optional<std::uint64_t> traceId;
  if (tracedPass) {
    traceId = n + static_cast<std::uint64_t>(std::abs(z) - 1) * input->size();
    trace << ">>>>>>>>> isotopes for charge " << z << " without what isotope cluster " << lower->m_id
          << " explains:\n";
    printGrid(trace, *peeled);
  }
  std::optional<Match> best = matchPatterns(*source, *peeled, params, reference, seedPoint.mz, z, required,
                                            seedCluster.enforce, tracedPass ? &trace : nullptr);
  if (!best || !best->good() || !holdsOwnPattern(*best, lower->match)) return;
  addCluster(n, seedPoint, saturated, std::move(*best), z, traceId, candidates, trace);
  if (std::find(candidates.begin(), candidates.end(), lower) == candidates.end()) {
    updateIsotopeClusters(input, candidates, lower, p, trace);
  }
}

std::shared_ptr<IsotopeCluster> Search::addCluster(std::uint64_t n, Point4D const& seedPoint, bool saturated,
                                                   Match best, std::int32_t z, std::optional<std::uint64_t> traceId,
                                                   IsotopeClusterList& candidates, std::ostringstream& trace) {
  DeisotopingParameters const& p = *params;
  InputDataBase const& data = *input;
  auto cluster = std::make_shared<IsotopeCluster>(input, p, seedPoint, saturated, std::move(best), z, created, n,
                                                  traceId);
  ++created;
  if (traceId) {
    trace << ">>>>>>>>> match: \n";
    cluster->match.print2(data, trace);
    trace << ">>>>>>>>> created new isotope-cluster:\n";
    cluster->print(input, trace, 3);
    plotIsotopeCluster(input, cluster->makeIsotopeClusterToPlot(input), std::to_string(*traceId) + "_2_feature__",
                       std::nullopt, false);
  }
  updateIsotopeClusters(input, candidates, cluster, p, trace);
  return cluster;
}

std::shared_ptr<IsotopeCluster> Search::chargePass(std::uint64_t n, PeakCluster const& seedCluster,
                                                   Point4D const& seedPoint, bool saturated, bool traced,
                                                   std::int32_t z, IsotopeClusterList& candidates,
                                                   std::ostringstream& trace, ComponentGrid& grid, bool& matched) {
  DeisotopingParameters const& p = *params;
  InputDataBase const& data = *input;
  ComponentData const seedEntry(0, seedPoint.mz, seedPoint.intensity, n);
  double const tolerance = p.massToleranceAt(seedPoint.mz);
  std::shared_ptr<MzPredictor> const predictor = source->getPredictor(seedPoint.mz, z, tolerance);
  Point2D const position{seedPoint.rt, seedPoint.mobility};
  // A seed enforced for a precursor keeps readings that fit no pattern well: its grid is placed by
  // the pixels alone, so that a centroid-placed neighbour's isotope never joins such a reading.
  matched = false;
  findComponents(grid, data, seedEntry, *predictor, position, p, !seedCluster.enforce);

  bool const tracedPass = traced && (p.debugTraceCharge == 0 || p.debugTraceCharge == std::abs(z));
  std::optional<std::uint64_t> traceId;
  if (tracedPass) {
    traceId = n + static_cast<std::uint64_t>(std::abs(z) - 1) * data.size();
    trace << ">>>>>>>>> isotopes for charge " << z << ":\n";
    printComponentData(trace, data, flattenComponents(grid), 3);
  }
  std::int32_t const required = seedCluster.enforce ? p.minNumClusters_enforce : p.minNumClusters;
  if (filledPositions(grid) < required) {
    if (tracedPass) {
      plotConnectedClusters(input, makeConnectedClustersToPlot(input, componentsToIsotopes(grid), seedPoint.rt, z),
                            std::to_string(*traceId) + "_1_connected(too few)__", false);
    }
    return nullptr;
  }
  for (auto& positionComponents : grid) {
    for (ComponentData& c : positionComponents) {
      if (c.id == n) {
        c.correlatesFlag = true;
      } else {
        if (c.id >= data.clusters.size() || data.clusters[c.id] == nullptr) {
          throwLogic("in deisotoping: component refers to cluster " + std::to_string(c.id) + " outside the input");
        }
        c.correlatesFlag = seedCluster.calcCorrelation(*data.clusters[c.id], p) >= p.minCorrelation;
      }
    }
  }
  if (tracedPass) {
    plotConnectedClusters(input, makeConnectedClustersToPlot(input, componentsToIsotopes(grid), seedPoint.rt, z),
                          std::to_string(*traceId) + "_1_connected__", false);
    printGrid(trace, grid);
  }
  std::optional<Match> best = matchPatterns(*source, grid, params, reference, seedPoint.mz, z, required,
                                            seedCluster.enforce, tracedPass ? &trace : nullptr);
  matched = true;
  if (!best) return nullptr;
  return addCluster(n, seedPoint, saturated, std::move(*best), z, traceId, candidates, trace);
}

}  // namespace

void deisotoping(std::shared_ptr<InputDataBase const> const& input, IsotpClusterTreeBase& tree,
                 DeisotopingParameters const& parameters, qarn::mavo::IAlgorithmCallback const* callback,
                 qarn::logging::Logger& logger) {
  if (!input) throwLogic("in deisotoping: input data not set");
  Search search{input, tree, std::make_shared<DeisotopingParameters const>(parameters), nullptr};
  DeisotopingParameters const& p = *search.params;
  search.source = PatternFactory::get(p);
  search.reference = input->getQuantileIntensity(0.5f);
  if (!p.useIsotopePatternCoverage && logger.isEnabled(Level::INFO)) {
    float const threshold = p.detectionThreshold > 0.0f ? p.detectionThreshold : search.reference * p.scaleToDetectThresh;
    LoggerStream(logger, Level::INFO) << "detection threshold: " << threshold;
  }
  if (p.scaleToCorThresh > 0.0f && logger.isEnabled(Level::INFO)) {
    LoggerStream(logger, Level::INFO) << "correlation threshold: " << search.reference * p.scaleToCorThresh;
  }

  // Seeds are taken in intensity order; what a seed adds to the tree depends on the seeds before
  // it, but its candidates depend only on the input. With more than one thread, the candidates of
  // a block of seeds are made at once on the pool (each thread with its own pattern source, every
  // cluster numbered from 0 within its seed), and then, in seed order, renumbered as the one-by-
  // one search numbers them and offered to the tree. Traced seeds are searched one by one, as
  // their trace text follows the numbers. The clusters' lazily computed traces are computed
  // first, so that the input is only read meanwhile.
  std::size_t const size = input->size();
  // The progress line and report of seed k, and the check of the seed order.
  auto announceSeed = [&](std::size_t k) {
    if (k % kProgressStep == 0) {
      if (logger.isEnabled(Level::INFO)) {
        LoggerStream(logger, Level::INFO) << "Progress: " << static_cast<double>(k) / static_cast<double>(size) * 100.0
                                          << "% (" << k + 1 << "/" << size << ")";
      }
      if (callback != nullptr) {
        callback->reportProgress(0.65 + 0.35 * static_cast<double>(k) / static_cast<double>(size));
      }
    }
    if (k >= input->intensityOrder.size()) throwLogic("in deisotoping: seed order shorter than the input");
  };
  if (tbb::this_task_arena::max_concurrency() <= 1) {
    // One thread: the seeds one by one, without the work of making candidates ahead.
    for (std::size_t k = 0; k < size; ++k) {
      if (callback != nullptr && callback->cancellationRequested()) return;
      announceSeed(k);
      std::ostringstream trace;
      search.seed(input->intensityOrder[k], trace, logger);
    }
    if (logger.isEnabled(Level::INFO)) {
      LoggerStream(logger, Level::INFO) << "Progress: 100% (" << input->size() << "/" << input->size() << ")";
    }
    return;
  }
  tbb::parallel_for(std::size_t{0}, input->clusters.size(), [&](std::size_t i) {
    if (input->clusters[i] != nullptr) input->clusters[i]->prepareConcurrentQueries();
  });
  // Each candidate's tree box is made with it, so that the offer in seed order only looks up,
  // compares and changes the tree. The clusters that the offer takes out of the tree are kept
  // with the seed and freed with its block, on the pool, once the block is offered.
  struct Prepared {
    IsotopeClusterList candidates;
    std::vector<Box3D> boxes;
    RetiredClusters retired;
    std::uint64_t created = 0;
    std::exception_ptr failure;
  };
  auto traced = [&](std::uint64_t n) {
    return n < input->clusters.size() && input->clusters[n] != nullptr && isTracedSeed(*input->clusters[n], p);
  };
  tbb::enumerable_thread_specific<std::shared_ptr<PatternSource>> sources([&] { return search.source->clone(); });
  // Every match holds the parameters by shared pointer: one count shared by all threads would be
  // written by every thread for every match made and dropped. Each thread's copy has its own.
  tbb::enumerable_thread_specific<std::shared_ptr<DeisotopingParameters const>> threadParams(
      [&] { return std::make_shared<DeisotopingParameters const>(p); });
  auto prepare = [&](std::size_t block, std::vector<Prepared>& into) {
    std::size_t const end = std::min(size, block + kSeedBlock);
    into.assign(end - block, Prepared());
    tbb::parallel_for(block, end, [&](std::size_t k) {
      if (k >= input->intensityOrder.size() || traced(input->intensityOrder[k])) return;
      Prepared& mine = into[k - block];
      try {
        Search local{input, tree, threadParams.local(), sources.local(), search.reference, 0};
        std::ostringstream unused;  // an untraced seed writes nothing
        local.candidatesOf(input->intensityOrder[k], mine.candidates, unused);
        mine.boxes.reserve(mine.candidates.size());
        for (std::shared_ptr<IsotopeCluster> const& c : mine.candidates) mine.boxes.push_back(treeBoxOf(*input, *c));
        mine.created = local.created;
      } catch (...) {
        mine.failure = std::current_exception();
      }
    });
  };

  // Blocks of seeds go through a pipeline: made on the pool, several at once, then offered to the
  // tree one after the other in seed order, then freed on the pool. Making the next blocks goes on
  // while a block's last seeds are made and while blocks are offered.
  struct Block {
    std::size_t begin = 0;
    std::vector<Prepared> seeds;
  };
  std::size_t nextBlock = 0;
  std::atomic<bool> cancelled{false};
  auto offer = [&](Block& b) {
    for (std::size_t k = b.begin; k < b.begin + b.seeds.size(); ++k) {
      if (callback != nullptr && callback->cancellationRequested()) {
        cancelled = true;
        return;
      }
      announceSeed(k);
      std::uint64_t const n = input->intensityOrder[k];
      std::ostringstream trace;
      if (traced(n)) {
        search.seed(n, trace, logger);
        continue;
      }
      Prepared& mine = b.seeds[k - b.begin];
      if (mine.failure) std::rethrow_exception(mine.failure);
      for (std::shared_ptr<IsotopeCluster> const& c : mine.candidates) c->m_id += search.created;
      search.created += mine.created;
      for (std::size_t c = 0; c < mine.candidates.size(); ++c) {
        // A small molecule's reading whose main peak a written compound explains is no compound.
        if (p.substanceClass == SubstanceClass::SmallMolecules && partOfTreeCompound(*input, tree, *mine.candidates[c], p)) {
          continue;
        }
        updateIsotopeClusters(input, tree, mine.candidates[c], mine.boxes[c], p, trace, &mine.retired);
      }
      printIfNotEmpty(trace, logger);
    }
  };
  using BlockPtr = std::shared_ptr<Block>;
  // Without a trace, the offers of a block are decided ahead of the tree's changes, which are made
  // beside them (OffersAhead): the tree ends up the same. A block stays until its changes are
  // made, two blocks later; `held` goes after `ahead`, which waits for the changes in flight.
  std::deque<BlockPtr> held;
  std::optional<OffersAhead> ahead;
  // Small molecules are offered one by one: whether a reading is offered at all depends on the
  // compounds in the tree at that moment (partOfTreeCompound).
  if (!p.debugTraceRequested && p.substanceClass != SubstanceClass::SmallMolecules && tree.answersMany() &&
      tree.getAll().empty()) {
    ahead.emplace(input, tree, p);
  }
  auto offerAhead = [&](Block& b) {
    std::vector<OffersAhead::Seed> seeds(b.seeds.size());
    for (std::size_t s = 0; s < b.seeds.size(); ++s) {
      Prepared& mine = b.seeds[s];
      if (!mine.failure) seeds[s] = OffersAhead::Seed{&mine.candidates, &mine.boxes, &mine.retired};
    }
    ahead->begin(std::move(seeds));
    for (std::size_t k = b.begin; k < b.begin + b.seeds.size(); ++k) {
      if (callback != nullptr && callback->cancellationRequested()) {
        cancelled = true;
        return;
      }
      announceSeed(k);
      Prepared& mine = b.seeds[k - b.begin];
      if (mine.failure) std::rethrow_exception(mine.failure);
      for (std::shared_ptr<IsotopeCluster> const& c : mine.candidates) c->m_id += search.created;
      search.created += mine.created;
      ahead->decide(k - b.begin);
    }
  };
  tbb::parallel_pipeline(
      kBlocksInFlight,
      tbb::make_filter<void, BlockPtr>(tbb::filter_mode::serial_in_order,
                                       [&](tbb::flow_control& control) -> BlockPtr {
                                         if (nextBlock >= size || cancelled) {
                                           control.stop();
                                           return nullptr;
                                         }
                                         auto b = std::make_shared<Block>();
                                         b->begin = nextBlock;
                                         nextBlock += kSeedBlock;
                                         return b;
                                       }) &
          tbb::make_filter<BlockPtr, BlockPtr>(tbb::filter_mode::parallel,
                                               [&](BlockPtr b) {
                                                 prepare(b->begin, b->seeds);
                                                 return b;
                                               }) &
          tbb::make_filter<BlockPtr, BlockPtr>(tbb::filter_mode::serial_in_order,
                                               [&](BlockPtr b) -> BlockPtr {
                                                 if (cancelled) return b;
                                                 if (!ahead) {
                                                   offer(*b);
                                                   return b;
                                                 }
                                                 held.push_back(b);
                                                 offerAhead(*b);
                                                 if (held.size() <= 2) return nullptr;
                                                 BlockPtr done = std::move(held.front());
                                                 held.pop_front();
                                                 return done;
                                               }) &
          tbb::make_filter<BlockPtr, void>(tbb::filter_mode::parallel, [](BlockPtr b) { b.reset(); }));
  // The tree as the offers decided so far leave it, also when cancelled.
  if (ahead) ahead->finish();
  if (cancelled) return;
  if (logger.isEnabled(Level::INFO)) {
    LoggerStream(logger, Level::INFO) << "Progress: 100% (" << input->size() << "/" << input->size() << ")";
  }
}

}  // namespace qarn::algorithm::cluster_deisotoping::deisotoping2015
