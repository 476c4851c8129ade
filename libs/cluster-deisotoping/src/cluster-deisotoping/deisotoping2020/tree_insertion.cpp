/*
 * Places isotope clusters in a tree where overlapping ones compete, and tells whether a seed
 * already belongs to a stored cluster. A list of candidates is put in order of preference, then
 * offered to the tree one by one until one is taken. Each offer looks up the stored clusters whose
 * boxes intersect the candidate's and settles each pair through two flags, one for the stored
 * cluster and one for the new. Input clusters marked enforce can bring back a cluster that lost
 * its pair. The tree changes only after the candidate has got past all hits.
 */
#include <cluster-deisotoping/deisotoping2020/tree_insertion.hpp>

#include <cluster-deisotoping/input/input_data_base.hpp>
#include <cluster-deisotoping/isotp_cluster_tree.hpp>
#include <cluster-deisotoping/misc/helper.hpp>
#include <cluster-deisotoping/parameters/deisotoping_parameters.hpp>
#include <cluster-deisotoping/peak_cluster.hpp>
#include <cluster-deisotoping/plotting/plot_entries.hpp>
#include <cluster-deisotoping/written_compound.hpp>

#include <algorithm>
#include <cmath>
#include <string>
#include <typeinfo>

namespace qarn::algorithm::cluster_deisotoping::deisotoping2020 {
namespace {

PeakCluster const& inputCluster(InputDataBase const& input, std::uint64_t id) {
  // The range test comes first, so the null test never indexes past the end.
  if (id >= input.clusters.size() || input.clusters[id] == nullptr) {
    throwLogic("in tryTreeInsert: member refers to cluster " + std::to_string(id) + " outside the input");
  }
  return *input.clusters[id];
}

void widen(ClosedInterval<float>& interval, double by) {
  interval.lower = static_cast<float>(static_cast<double>(interval.lower) - by);
  interval.upper = static_cast<float>(static_cast<double>(interval.upper) + by);
}

void plotCluster(std::shared_ptr<InputDataBase const> const& input, IsotopeCluster& cluster,
                 std::optional<std::uint64_t> const& number, char const* suffix) {
  // Number 12 with "_3_final__" gives "12_3_final__"; without a number the name is the suffix
  // alone.
  std::string const name = (number ? std::to_string(*number) : std::string()) + suffix;
  plotIsotopeCluster(input, cluster.makeIsotopeClusterToPlot(input), name, std::nullopt, false);
}

}  // namespace

// Rebuilds a WrittenCompound from each stored cluster near the seed and stops at the first one the
// seed fits into. The tolerance comes from the seed's own centroid and serves both the search box
// and the membership test.
bool seedPartOfTreeCompound(InputDataBase const& input, IsotpClusterTreeBase const& tree, std::uint64_t seed,
                            DeisotopingParameters const& parameters) {
  double const tolerance = parameters.massToleranceAt(inputCluster(input, seed).getMzCentroid());
  WrittenCompound written;
  for (IsotpClusterTreeValue const& hit : tree.getIntersecting(tailSearchBox(input, seed, tolerance))) {
    auto const* cluster = dynamic_cast<IsotopeCluster const*>(hit.m_cluster.get());
    if (cluster == nullptr) continue;
    written.charge = cluster->m_charge;
    written.rt = cluster->m_rtInterval;
    written.members.clear();
    for (std::size_t i = 0; i < cluster->membership.size(); ++i) {
      // Pattern positions without a member or without an input cluster are left out, so a position
      // in written.members need not equal the isotope position.
      if (!cluster->membership[i] || !cluster->clusterIds[i]) continue;
      written.members.push_back({*cluster->clusterIds[i], cluster->intensities[i], cluster->pattern[i]});
    }
    if (seedPartOfWritten(input, seed, written, tolerance)) return true;
  }
  return false;
}

// Unites the boxes of all members. They must agree on having a mobility, since the union throws on
// a mix.
Box3D treeBox(InputDataBase const& input, IsotopeCluster const& cluster) {
  std::optional<Box3D> box;
  for (std::uint64_t const id : cluster.getIsotopeIds()) {
    Box3D const member = inputCluster(input, id).getBoundingBox(true, false);
    if (box) {
      *box |= member;
    } else {
      box = member;
    }
  }
  // A cluster without members gets a box around the origin, -1e-5 to 1e-5 after the widening, with
  // no mobility.
  if (!box) box = Box3D{{0.0f, 0.0f}, {0.0, 0.0}, std::nullopt};
  constexpr double kWiden = 1e-5;
  widen(box->rt, kWiden);
  box->mz.lower -= kWiden;
  box->mz.upper += kWiden;
  if (box->mobility) widen(*box->mobility, kWiden);
  return *box;
}

// Tells whether x has enforced members and whether y holds all of them. allInOther is also true
// when x has none, so it means something only together with hasEnforced. With x = {3, 7}, y = {7,
// 9} and only 7 enforced, both flags come out true.
void checkEnforce(InputDataBase const& input, IsotopeCluster const& x, IsotopeCluster const& y, bool& hasEnforced,
                  bool& allInOther) {
  hasEnforced = false;
  allInOther = true;
  std::vector<std::uint64_t> const others = y.getIsotopeIds();
  for (std::uint64_t const id : x.getIsotopeIds()) {
    if (!inputCluster(input, id).enforce) continue;
    hasEnforced = true;
    if (std::find(others.begin(), others.end(), id) == others.end()) {
      allInOther = false;
      return;
    }
  }
}

// Only ever raises flags: a cluster already kept stays kept. A loser comes back when it holds an
// enforced member the winner lacks: if {1, 2} won over {2, 3} and 3 is enforced, both are kept.
void enforceSurvive(InputDataBase const& input, IsotopeCluster& existing, IsotopeCluster& added,
                    bool& keepExisting, bool& keepNew, DeisotopingParameters const& parameters) {
  if (keepExisting && keepNew) return;
  if (keepExisting) {
    bool has = false, allIn = true;
    checkEnforce(input, added, existing, has, allIn);
    if (has && !allIn) keepNew = true;
    return;
  }
  if (keepNew) {
    bool has = false, allIn = true;
    checkEnforce(input, existing, added, has, allIn);
    if (has && !allIn) keepExisting = true;
    return;
  }
  // Neither is kept so far. An enforced member the other cluster lacks decides first; betterThan
  // is asked only when each cluster holds all enforced members of the other. Without enforced
  // members on either side both flags stay false.
  bool aHas = false, aAllIn = true, bHas = false, bAllIn = true;
  checkEnforce(input, existing, added, aHas, aAllIn);
  checkEnforce(input, added, existing, bHas, bAllIn);
  if (aHas && !bHas) {
    keepExisting = true;
  } else if (!aHas && bHas) {
    keepNew = true;
  } else if (aHas && bHas) {
    if (!aAllIn && !bAllIn) {
      keepExisting = true;
      keepNew = true;
    } else if (!aAllIn) {
      keepExisting = true;
    } else if (!bAllIn) {
      keepNew = true;
    } else if (existing.betterThan(added, parameters, nullptr, 0)) {
      keepExisting = true;
    } else {
      keepNew = true;
    }
  }
}

void compareClusters(InputDataBase const& input, IsotopeCluster& existing, IsotopeCluster& added,
                     bool& keepExisting, bool& keepNew, DeisotopingParameters const& parameters) {
  keepExisting = !existing.m_enforced;
  keepNew = !added.m_enforced;
  double overlapExisting = 0.0, overlapNew = 0.0;
  existing.computeOverlap(added, overlapExisting, overlapNew);
  // The negated form also takes a NaN overlap as not too large. Two clusters that are both still
  // marked as kept then simply coexist.
  if (!(overlapExisting > parameters.maxClusterOverlap) && !(overlapNew > parameters.maxClusterOverlap)) {
    enforceSurvive(input, existing, added, keepExisting, keepNew, parameters);
    return;
  }
  // The ppm tolerance is taken at the mean of the two masses: 10 ppm at 500 gives 0.005, so
  // 500.000 and 500.004 with equal charge count as the same compound.
  double const tolerance = parameters.massToleranceUnit == MassToleranceUnit::ppm
                               ? parameters.massTolerance * ((existing.m_monoMz + added.m_monoMz) * 0.5 / 1e6)
                               : parameters.massTolerance;
  bool const same = std::abs(existing.m_monoMz - added.m_monoMz) <= tolerance && existing.m_charge == added.m_charge;
  auto decide = [&] {
    if (keepExisting && keepNew) {
      bool const better = existing.betterThan(added, parameters, nullptr, 0);
      keepExisting = better;
      keepNew = !better;
    }
  };
  // The order matters. Here enforcement may bring back a second cluster, but decide() then cuts
  // the pair to one, so the same compound is never kept twice.
  if (same || !parameters.assignConflicting) {
    enforceSurvive(input, existing, added, keepExisting, keepNew, parameters);
    decide();
  } else {
    // The other way round, enforcement has the last word and both conflicting clusters can stay.
    decide();
    enforceSurvive(input, existing, added, keepExisting, keepNew, parameters);
  }
}

// Returns false, with the tree unchanged, as soon as one stored cluster stays and the new one may
// not. Otherwise the beaten clusters are removed and the new one is inserted.
bool tryTreeInsert(std::shared_ptr<InputDataBase const> const& input, IsotpClusterTreeBase& tree,
                   std::shared_ptr<IsotopeCluster> const& cluster, DeisotopingParameters const& parameters,
                   std::ostream& trace) {
  if (!input) throwLogic("in tryTreeInsert: input data not set");
  InputDataBase const& data = *input;
  Box3D const box = treeBox(data, *cluster);
  std::vector<IsotpClusterTreeValue> const hits = tree.getIntersecting(box);
  // Points into hits, which must therefore outlive the removal loop and stay unchanged.
  std::vector<IsotpClusterTreeValue const*> losers;
  for (IsotpClusterTreeValue const& hit : hits) {
    if (!hit.m_cluster) throwLogic("in tryTreeInsert: tree entry without cluster");
    IsotopeCluster& existing = dynamic_cast<IsotopeCluster&>(*hit.m_cluster);
    bool keepExisting = false, keepNew = false;
    compareClusters(data, existing, *cluster, keepExisting, keepNew, parameters);
    if (!keepExisting) {
      losers.push_back(&hit);
      continue;
    }
    if (keepNew) continue;
    // Rejected: nothing that was noted for removal goes.
    if (cluster->m_traceId) {
      trace << ">>>>>>>>> don't add isotope-cluster " << cluster->m_id << ", conflicting with cluster "
            << existing.m_id << ":\n";
      existing.print(input, trace, 3);
      // Called for what it writes to the trace; the result is not used.
      cluster->betterThan(existing, parameters, &trace, 6);
      plotCluster(input, existing, cluster->m_traceId, "_2_superior__");
      // The surviving cluster takes over the trace id, so that its own later fate is traced too.
      if (!existing.m_traceId) existing.m_traceId = cluster->m_traceId;
    }
    return false;
  }
  for (IsotpClusterTreeValue const* hit : losers) {
    // The static_cast relies on the dynamic_cast in the first loop, which has thrown for a hit of
    // another type.
    auto& removed = static_cast<IsotopeCluster&>(*hit->m_cluster);
    if (removed.m_traceId) {
      trace << ">>>>>>>>> delete isotope cluster " << removed.m_id << ", conflicting with cluster " << cluster->m_id
            << ":\n";
      cluster->print(input, trace, 3);
      removed.betterThan(*cluster, parameters, &trace, 6);
      plotCluster(input, *cluster, removed.m_traceId, "_4_superior__");
      if (!cluster->m_traceId) cluster->m_traceId = removed.m_traceId;
    }
    tree.remove(*hit);
  }
  tree.insert(cluster, box);
  return true;
}

// Inserts at most one cluster of the list, and reorders the caller's list while doing so.
void tryTreeInsertMultiple(std::shared_ptr<InputDataBase const> const& input, IsotpClusterTreeBase& tree,
                           IsotopeClusterList& clusters, DeisotopingParameters const& parameters,
                           std::ostream& trace) {
  if (clusters.empty()) return;
  // Order of preference by repeated scans: the preference is not transitive (a score band, then
  // the charge), which std::sort would not survive.
  for (std::size_t i = 0; i + 1 < clusters.size(); ++i) {
    std::size_t best = i;
    for (std::size_t k = i + 1; k < clusters.size(); ++k) {
      if (clusters[k]->betterThan(*clusters[best], parameters, nullptr, 0)) best = k;
    }
    // Moves the best to position i and shifts the ones between by one place, keeping their order:
    // A, B, C with C best becomes C, A, B. A swap would disturb that order.
    std::rotate(clusters.begin() + static_cast<std::ptrdiff_t>(i), clusters.begin() + static_cast<std::ptrdiff_t>(best),
                clusters.begin() + static_cast<std::ptrdiff_t>(best) + 1);
  }
  bool const traced = std::any_of(clusters.begin(), clusters.end(), [](auto const& c) { return c->m_traceId.has_value(); });
  if (traced) {
    trace << ">>>>>>>>> isotope clusters from seed in order of preference:\n";
    for (auto const& c : clusters) {
      trace << c->m_id << " [" << c->m_charge << "] " << (c->m_traceId ? "(traced)" : "") << '\n';
    }
  }
  for (std::size_t i = 0; i < clusters.size(); ++i) {
    if (!tryTreeInsert(input, tree, clusters[i], parameters, trace)) continue;
    IsotopeCluster& inserted = *clusters[i];
    if (traced) {
      trace << (inserted.m_traceId ? ">>>>>>>>> added traced isotope cluster " : ">>>>>>>>> added NON-TRACED isotope cluster ")
            << inserted.m_id << ":\n";
      inserted.print(input, trace, 2);
      plotCluster(input, inserted, inserted.m_traceId, "_3_final__");
    }
    // Clusters before i were rejected by the tree and traced there; those after i are never tried,
    // so their loss is reported here.
    for (std::size_t k = i + 1; k < clusters.size(); ++k) {
      IsotopeCluster& dropped = *clusters[k];
      if (!dropped.m_traceId) continue;
      trace << ">>>>>>>>> don't add isotope-cluster " << dropped.m_id << ", conflicting with cluster " << inserted.m_id
            << " from same seed:\n";
      dropped.betterThan(inserted, parameters, &trace, 6);
      if (!inserted.m_traceId) inserted.m_traceId = dropped.m_traceId;
    }
    return;
  }
}

}  // namespace qarn::algorithm::cluster_deisotoping::deisotoping2020
