#include <cluster-deisotoping/deisotoping2015/deisotoping_search.hpp>

#include <cluster-deisotoping/deisotoping2015/cluster_conflicts.hpp>
#include <cluster-deisotoping/deisotoping2015/deisotoping.hpp>
#include <cluster-deisotoping/deisotoping2015/divided_charge_reading.hpp>
#include <cluster-deisotoping/deisotoping2015/component_grid.hpp>
#include <cluster-deisotoping/deisotoping2015/interleaved_peeling.hpp>
#include <cluster-deisotoping/deisotoping2015/isotope_cluster.hpp>
#include <cluster-deisotoping/deisotoping2015/match_patterns.hpp>
#include <cluster-deisotoping/deisotoping2015/offers_ahead.hpp>
#include <cluster-deisotoping/deisotoping2015/trace_coelution.hpp>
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

namespace qarn::algorithm::cluster_deisotoping::deisotoping2015::detail {

using qarn::logging::Level;
using qarn::logging::LoggerStream;

namespace {

/// Small molecules: a cluster whose apex holds more than this many times what it holds at the
/// seed's point is mostly another ion's elution (isotopes of two compounds eluting a few seconds
/// apart, merged into one cluster). Its elution says nothing of whether its share at the seed's
/// point elutes with the seed, so it is taken to: the pattern fit judges that share.
constexpr float kMergedApexExcess = 2.0f;

}  // namespace

std::int32_t filledPositions(ComponentGrid const& grid) {
  std::int32_t count = 0;
  for (auto const& position : grid) count += position.empty() ? 0 : 1;
  return count;
}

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
  Point4D const seedPoint =
      seedPointOf(seedCluster, p.saturationFraction, input->maxApexIntensity, traced, trace, saturated);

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
  dropDividedChargeReadings(charges, made, grids, matched, candidates, trace);
  std::int32_t const required = seedCluster.enforce ? p.minNumClusters_enforce : p.minNumClusters;
  replaceFractionalReadings(n, seedPoint, saturated, charges, made, grids, matched, required, candidates, trace);
  // A good charge-2z reading that starts at the first peak of the charge-z ion of an interleaved
  // pair and takes the 2z ion's peaks with it.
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
  // The seed's first peak below it on a line shared with an ion of another charge.
  if (input->hasMobility()) {
    for (std::size_t i = 0; i < charges.size(); ++i) {
      if (!matched[i] || !notGood(made[i])) continue;
      bool const goodAlready = std::any_of(candidates.begin(), candidates.end(), [&](auto const& c) {
        return c->m_charge == charges[i] && c->match.good();
      });
      if (goodAlready) continue;
      sharedLowerLinePass(n, seedCluster, seedPoint, saturated, traced, charges[i], grids[i], charges, candidates,
                          trace);
    }
  }
}

namespace {

/// Whether charges[d] is a multiple k >= 2 of charges[i] whose pass matched.
bool matchedMultiple(std::vector<std::int32_t> const& charges, std::vector<bool> const& matched, std::size_t d,
                     std::size_t i) {
  return matched[d] && charges[d] != charges[i] && charges[d] % charges[i] == 0;
}

/// The member components of `match`, filled on first use.
std::vector<ComponentData> const& membersOf(Match& match) {
  if (match.memberComponents.empty()) match.calcMemberComponents();
  return match.memberComponents;
}

}  // namespace

void Search::dropDividedChargeReadings(std::vector<std::int32_t> const& charges,
                                       std::vector<std::shared_ptr<IsotopeCluster>>& made,
                                       std::vector<ComponentGrid> const& grids, std::vector<bool> const& matched,
                                       IsotopeClusterList& candidates, std::ostringstream& trace) const {
  if (input->hasMobility()) return;
  for (std::size_t i = 0; i < charges.size(); ++i) {
    std::shared_ptr<IsotopeCluster> const& lower = made[i];
    if (!lower || !lower->m_enforced) continue;
    for (std::size_t d = 0; d < charges.size(); ++d) {
      if (!matchedMultiple(charges, matched, d, i)) continue;
      if (!readsEveryKthIsotope(membersOf(lower->match), grids[d], charges[d] / charges[i])) continue;
      auto const kept = std::find(candidates.begin(), candidates.end(), lower);
      if (kept != candidates.end()) {
        if (lower->m_traceId) {
          trace << ">>>>>>>>> delete isotope cluster " << lower->m_id << ", kept for a precursor at charge "
                << charges[i] << ": the charge " << charges[d] << " grid holds peaks between all its isotopes\n";
        }
        candidates.erase(kept);
      }
      made[i] = nullptr;
      break;
    }
  }
}

void Search::replaceFractionalReadings(std::uint64_t n, Point4D const& seedPoint, bool saturated,
                                       std::vector<std::int32_t> const& charges,
                                       std::vector<std::shared_ptr<IsotopeCluster>>& made,
                                       std::vector<ComponentGrid> const& grids, std::vector<bool> const& matched,
                                       std::int32_t required, IsotopeClusterList& candidates,
                                       std::ostringstream& trace) {
  if (input->hasMobility()) return;
  std::vector<bool> replaced(charges.size(), false);
  for (std::size_t i = 0; i < charges.size(); ++i) {
    std::shared_ptr<IsotopeCluster> const lower = made[i];
    if (!lower) continue;
    auto const kept = std::find(candidates.begin(), candidates.end(), lower);
    if (kept == candidates.end()) continue;
    for (std::size_t d = 0; d < charges.size(); ++d) {
      if (!matchedMultiple(charges, matched, d, i) || (made[d] && made[d]->match.good())) continue;
      ComponentGrid coEluting = grids[d];
      for (auto& position : coEluting) {
        for (ComponentData& c : position) c.correlatesFlag = true;
      }
      std::optional<Match> multiple =
          matchPatterns(*source, coEluting, params, reference, seedPoint.mz, charges[d], required, false, nullptr);
      if (!multiple) continue;
      if (!explainsFractionalReading(membersOf(lower->match), lower->match.error, membersOf(*multiple),
                                     multiple->error)) {
        continue;
      }
      std::optional<std::uint64_t> const traceId = lower->m_traceId;
      if (traceId) {
        trace << ">>>>>>>>> delete isotope cluster " << lower->m_id << " at charge " << charges[i]
              << ": a charge " << charges[d] << " reading of the seed explains its isotopes and peaks between them"
              << " with a pattern error of " << multiple->error << '\n';
      }
      candidates.erase(kept);
      made[i] = nullptr;
      if (!replaced[d]) {
        replaced[d] = true;
        addCluster(n, seedPoint, saturated, std::move(*multiple), charges[d], traceId, candidates, trace);
      }
      break;
    }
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

void Search::sharedLowerLinePass(std::uint64_t n, PeakCluster const& seedCluster, Point4D const& seedPoint,
                                 bool saturated, bool traced, std::int32_t z, ComponentGrid const& grid,
                                 std::vector<std::int32_t> const& charges, IsotopeClusterList& candidates,
                                 std::ostringstream& trace) {
  DeisotopingParameters const& p = *params;
  InputDataBase const& data = *input;
  std::size_t const middle = grid.size() / 2;
  if (middle == 0 || grid[middle - 1].empty()) return;
  // The strongest line one step below the seed. One that follows the seed's elution is judged
  // by the seed's own reading; one that does not is mostly another ion's.
  ComponentData const& below = grid[middle - 1].front();
  if (below.correlates() || below.id == n || below.id >= data.clusters.size() || data.clusters[below.id] == nullptr) {
    return;
  }
  PeakCluster const& line = *data.clusters[below.id];
  if (!line.seedCondition(p)) return;
  std::int32_t const required = seedCluster.enforce ? p.minNumClusters_enforce : p.minNumClusters;
  Point4D const linePoint = line.getApex4D(false);
  ComponentData const lineEntry(0, linePoint.mz, linePoint.intensity, below.id);
  double const tolerance = p.massToleranceAt(linePoint.mz);
  Point2D const position{linePoint.rt, linePoint.mobility};
  for (std::int32_t const otherZ : charges) {
    if (otherZ == z) continue;
    std::shared_ptr<MzPredictor> const predictor = source->getPredictor(linePoint.mz, otherZ, tolerance);
    ComponentGrid otherGrid;
    findComponents(otherGrid, data, lineEntry, *predictor, position, p, true);
    if (filledPositions(otherGrid) < required) continue;
    std::optional<Match> other = matchAtMiddle(std::move(otherGrid), linePoint.mz, otherZ, required);
    if (!other || !other->good()) continue;
    // The other ion holds the line as one of its isotopes and leaves the seed alone.
    if (other->members.empty()) other->calcMembership();
    bool holdsLine = false;
    bool holdsSeed = false;
    for (std::size_t i = 0; i < other->pattern.size(); ++i) {
      if (!other->members[i] || !other->components[i]) continue;
      holdsLine = holdsLine || other->components[i]->id == below.id;
      holdsSeed = holdsSeed || other->components[i]->id == n;
    }
    if (!holdsLine || holdsSeed) continue;
    bool const tracedPass = traced && (p.debugTraceCharge == 0 || p.debugTraceCharge == std::abs(z));
    std::optional<std::uint64_t> traceId;
    if (tracedPass) {
      traceId = n + static_cast<std::uint64_t>(std::abs(z) - 1) * data.size();
      trace << ">>>>>>>>> the line below the seed at m/z " << linePoint.mz << " read at charge " << otherZ
            << " with a pattern error of " << other->error << ", the seed's charge " << z
            << " grid without what it explains:\n";
    }
    std::optional<ComponentGrid> const peeled = withoutExplained(grid, *other);
    if (!peeled) continue;
    if (tracedPass) printGrid(trace, *peeled);
    std::optional<Match> best;
    if (filledPositions(*peeled) >= required) {
      best = matchPatterns(*source, *peeled, params, reference, seedPoint.mz, z, required, false,
                           tracedPass ? &trace : nullptr);
    }
    if (!best || !best->good()) {
      // Taken out by its smallest ratio, the other ion's share is too much or too little at the
      // shared line; a joint fit of both patterns splits it.
      if (!best) {
        std::int32_t const loose = std::min(required, p.minNumClusters_enforce);
        best = matchPatterns(*source, *peeled, params, reference, seedPoint.mz, z, loose, true, nullptr);
      }
      if (!best) continue;
      std::optional<ComponentGrid> const joint = jointlyShared(grid, *other, *best);
      best.reset();
      if (joint && filledPositions(*joint) >= required) {
        best = matchPatterns(*source, *joint, params, reference, seedPoint.mz, z, required, false, nullptr);
      }
      if (tracedPass) {
        trace << ">>>>>>>>> the shared line split by a joint fit with the charge " << otherZ << " match: "
              << (best && best->good() ? "a good match" : "no good match") << '\n';
      }
    }
    // The seed's ion starts on the shared line and has a pattern of its own beside the other ion,
    // which keeps its own first peak. A reading that starts on another cluster there is no
    // reading of the shared line (a sliver beside a strong ion's monoisotopic line, say).
    if (!best || !best->good()) continue;
    if (best->members.empty()) best->calcMembership();
    bool const startsOnLine = !best->members.empty() && best->members[0] && best->components[0] &&
                              best->components[0]->id == below.id;
    if (!startsOnLine || !holdsOwnPattern(*best, *other) || !holdsOwnMonoisotopic(*other, *best)) continue;
    addCluster(n, seedPoint, saturated, std::move(*best), z, traceId, candidates, trace);
    return;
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
  // A seed enforced for a precursor keeps readings that fit no pattern well: in ion-mobility data
  // its grid is placed by the pixels alone, so that a neighbour's isotope placed by its centroid
  // (up to 4 tolerances off) never joins such a reading. An LC-MS trace is placed by its centroid
  // only where its point in the seed's spectrum lies at most half a tolerance outside the
  // interval, as in every other seed's grid: that point is the one centroid of a weak line, which
  // scatters by as much, and the precursors of a weak broad compound sit on its strongest
  // isotopes, whose grids by the points alone lost the isotope that scattered out (the
  // monoisotopic one, or the next one up) and with it the compound.
  matched = false;
  findComponents(grid, data, seedEntry, *predictor, position, p, !seedCluster.enforce || !data.hasMobility());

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
  // Whether the seed's samples follow an elution over its whole range: the same for every piece,
  // read once where a piece first asks (saysNothingOfElution).
  std::optional<bool> seedProfile;
  for (auto& positionComponents : grid) {
    for (ComponentData& c : positionComponents) {
      if (c.id == n) {
        c.correlatesFlag = true;
      } else {
        if (c.id >= data.clusters.size() || data.clusters[c.id] == nullptr) {
          throwLogic("in deisotoping: component refers to cluster " + std::to_string(c.id) + " outside the input");
        }
        PeakCluster const& other = *data.clusters[c.id];
        c.correlatesFlag = seedCluster.calcCorrelation(other, p) >= p.minCorrelation ||
                           (p.substanceClass == SubstanceClass::SmallMolecules && c.intensity > 0.0f &&
                            other.getApexIntensity() > kMergedApexExcess * c.intensity);
        if (!*c.correlatesFlag && !data.hasMobility()) {
          c.correlatesFlag = joinedCorrelates(data, n, seedCluster, c.id, other, p) ||
                             correlatesWithoutMergedSamples(data, n, seedCluster, c.id, other, p);
        }
        c.correlationUndecided =
            !*c.correlatesFlag &&
            (c.mergedLine || (!data.hasMobility() && saysNothingOfElution(seedCluster, seedProfile, other)));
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
  if (!best && !data.hasMobility()) {
    best = mergedFreeReading(n, seedCluster, seedPoint, z, required, grid);
    if (best && tracedPass) {
      trace << ">>>>>>>>> a good match with the traces that correlate with the seed without their samples merged"
            << " with a near-isobar's line\n";
    }
  }
  if (!best) return nullptr;
  return addCluster(n, seedPoint, saturated, std::move(*best), z, traceId, candidates, trace);
}

}  // namespace qarn::algorithm::cluster_deisotoping::deisotoping2015::detail
