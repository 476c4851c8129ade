/*
 * Settles which isotope clusters stay when a new one competes with those already kept in a list or
 * a tree. compareClusters judges one pair by overlap and quality, and enforceSurvive then brings
 * back clusters needed for enforced input clusters. Both kinds of updateIsotopeClusters gather the
 * losers first and change the container only once no kept cluster has beaten the new one.
 * partOfTreeCompound asks instead whether a cluster's members are already explained by compounds
 * in the tree. Member components are calculated on first use, which is why clusters are passed as
 * mutable.
 */
#include <cluster-deisotoping/deisotoping2015/cluster_conflicts.hpp>

#include <cluster-deisotoping/written_compound.hpp>

#include <cluster-deisotoping/input/input_data_base.hpp>
#include <cluster-deisotoping/isotp_cluster_tree.hpp>
#include <cluster-deisotoping/misc/helper.hpp>
#include <cluster-deisotoping/parameters/deisotoping_parameters.hpp>
#include <cluster-deisotoping/peak_cluster.hpp>
#include <cluster-deisotoping/plotting/plot_entries.hpp>

#include <algorithm>
#include <cmath>
#include <string>
#include <typeinfo>

namespace qarn::algorithm::cluster_deisotoping::deisotoping2015 {
namespace {

// An id outside the input is an error here, not a cluster that merely lacks enforcement.
bool isEnforced(InputDataBase const& data, std::uint64_t id) {
  if (id >= data.clusters.size() || data.clusters[id] == nullptr) {
    throwLogic("in checkEnforce: component refers to cluster " + std::to_string(id) + " outside the input");
  }
  return data.clusters[id]->enforce;
}

void ensureMembers(IsotopeCluster& c) {
  if (c.match.memberComponents.empty()) c.match.calcMemberComponents();
}

/// Widens [lower, upper] by `by` on both sides in double precision, stored back in single.
void widen(ClosedInterval<float>& interval, double by) {
  interval.lower = static_cast<float>(static_cast<double>(interval.lower) - by);
  interval.upper = static_cast<float>(static_cast<double>(interval.upper) + by);
}

}  // namespace

// Reports whether `a` has enforced components and whether all of them are also in `b`, matched by
// id. If `a` holds the enforced 7 and 9 and `b` only 7, the results are true and false. Without
// enforced components they are false and true, so `allInB` means something only together with
// `hasEnforced`.
void checkEnforce(InputDataBase const& data, IsotopeCluster& a, IsotopeCluster& b, bool& hasEnforced, bool& allInB) {
  ensureMembers(a);
  ensureMembers(b);
  hasEnforced = false;
  allInB = true;
  for (ComponentData const& c : a.match.memberComponents) {
    if (!isEnforced(data, c.id)) continue;
    hasEnforced = true;
    bool const inB = std::any_of(b.match.memberComponents.begin(), b.match.memberComponents.end(),
                                 [&](ComponentData const& other) { return other.id == c.id; });
    if (!inB) {
      allInB = false;
      // One missing component settles both results, so the rest need no look.
      return;
    }
  }
}

// Only ever turns a flag from false to true. A cluster that lost returns when it holds an enforced
// component that the survivor lacks, so that this component is not lost with it.
void enforceSurvive(InputDataBase const& data, IsotopeCluster& a, IsotopeCluster& b, bool& aSurvives,
                    bool& bSurvives, DeisotopingParameters const& params) {
  if (aSurvives && bSurvives) return;
  if (aSurvives) {
    bool bHas = false, bAllInA = true;
    checkEnforce(data, b, a, bHas, bAllInA);
    if (bHas && !bAllInA) bSurvives = true;
    return;
  }
  if (bSurvives) {
    bool aHas = false, aAllInB = true;
    checkEnforce(data, a, b, aHas, aAllInB);
    if (aHas && !aAllInB) aSurvives = true;
    return;
  }
  bool aHas = false, aAllInB = true, bHas = false, bAllInA = true;
  checkEnforce(data, a, b, aHas, aAllInB);
  checkEnforce(data, b, a, bHas, bAllInA);
  // From here neither cluster survives yet. If neither has an enforced component, both flags stay
  // false.
  if (!aHas) {
    if (bHas) bSurvives = true;
  } else if (!bHas) {
    aSurvives = true;
  } else if (!aAllInB) {
    aSurvives = true;
    if (!bAllInA) bSurvives = true;
  } else if (!bAllInA) {
    // Reached when all of a's enforced components are in `b` but not the reverse, so `b` alone
    // covers them all.
    bSurvives = true;
  } else if (a.betterThan(b, params, nullptr, 0)) {
    aSurvives = true;
  } else {
    bSurvives = true;
  }
}

void compareClusters(InputDataBase const& data, IsotopeCluster& a, IsotopeCluster& b, bool& aSurvives,
                     bool& bSurvives, DeisotopingParameters const& params) {
  // A cluster marked `m_enforced` starts as not surviving, and only enforceSurvive can set its
  // flag again.
  aSurvives = !a.m_enforced;
  bSurvives = !b.m_enforced;
  double overlapA = 0.0, overlapB = 0.0;
  a.computeOverlap(b, overlapA, overlapB);
  // One overlap above the limit makes a conflict: with a limit of 0.3, overlaps of 0.1 and 0.6
  // conflict. Without a conflict no quality comparison takes place.
  if (!(overlapA > params.maxClusterOverlap) && !(overlapB > params.maxClusterOverlap)) {
    enforceSurvive(data, a, b, aSurvives, bSurvives, params);
    return;
  }
  // A ppm tolerance is converted at the mean of the two monoisotopic m/z values: 10 ppm at a mean
  // of 500 is 0.005.
  double const tolerance = params.massToleranceUnit == MassToleranceUnit::ppm
                               ? params.massTolerance * (a.m_monoMz + b.m_monoMz) / 2.0 / 1e6
                               : params.massTolerance;
  bool const same = std::abs(a.m_monoMz - b.m_monoMz) <= tolerance && a.m_charge == b.m_charge;
  if (same || !params.assignConflicting) {
    // Enforcement comes before quality here, so that two readings of the same compound, or any
    // conflict that may not be shared, end with at most one survivor.
    enforceSurvive(data, a, b, aSurvives, bSurvives, params);
    if (aSurvives && bSurvives) {
      bool const better = a.betterThan(b, params, nullptr, 0);
      aSurvives = better;
      bSurvives = !better;
    }
    return;
  }
  // The order is reversed for different compounds that may share signal: quality picks one first,
  // and enforceSurvive may then bring the other back, so both can stay.
  if (aSurvives && bSurvives) {
    bool const better = a.betterThan(b, params, nullptr, 0);
    aSurvives = better;
    bSurvives = !better;
  }
  enforceSurvive(data, a, b, aSurvives, bSurvives, params);
}

// Writes the reason for a loss, for traced losers only.
void traceOnConflict(std::ostream& trace, std::shared_ptr<InputDataBase const> const& data, IsotopeClusterBase& loser,
                     IsotopeClusterBase& winner, bool notAdded, DeisotopingParameters const& params) {
  if (!loser.m_traceId) return;
  trace << (notAdded ? ">>>>>>>>> don't add isotope-cluster " : ">>>>>>>>> delete isotope cluster ") << loser.m_id
        << ", conflicting with cluster " << winner.m_id << ":\n";
  winner.print(data, trace, 3);
  double o1 = 0.0, o2 = 0.0;
  loser.computeOverlap(winner, o1, o2);
  trace << "   overlap cluster " << loser.m_id << ": " << o1 << '\n';
  trace << "   overlap cluster " << winner.m_id << ": " << o2 << '\n';
  // Called for the comparison it writes to the trace; the result is not used.
  loser.betterThan(winner, params, &trace, 6);
  plotIsotopeCluster(data, winner.makeIsotopeClusterToPlot(data), std::to_string(*loser.m_traceId) + "_3_superior__",
                     std::nullopt, false);
  // The winner takes over the trace id, so that its own later conflicts are traced as well. An id
  // it already has is kept.
  if (!winner.m_traceId) winner.m_traceId = loser.m_traceId;
}

// Returns false, with the list unchanged, as soon as a kept cluster survives and the new one does
// not.
bool updateIsotopeClusters(std::shared_ptr<InputDataBase const> const& data, IsotopeClusterList& list,
                           std::shared_ptr<IsotopeCluster> const& cluster, DeisotopingParameters const& params,
                           std::ostream& trace) {
  std::vector<std::size_t> losers;
  for (std::size_t i = 0; i < list.size(); ++i) {
    bool existingSurvives = false, newSurvives = false;
    compareClusters(*data, *list[i], *cluster, existingSurvives, newSurvives, params);
    // A pair in which neither survives counts against the kept cluster only; the new one goes on
    // to the next comparison.
    if (!existingSurvives) {
      losers.push_back(i);
    } else if (!newSurvives) {
      traceOnConflict(trace, data, *cluster, *list[i], true, params);
      return false;
    }
  }
  // The indices ascend, so erasing from the back keeps the remaining ones valid: with losers 1 and
  // 3, erasing 1 first would move 3 to index 2.
  for (auto it = losers.rbegin(); it != losers.rend(); ++it) {
    traceOnConflict(trace, data, *list[*it], *cluster, false, params);
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(*it));
  }
  list.push_back(cluster);
  return true;
}

namespace {

/// Whether input cluster `id` is taken for a part of a compound in the tree other than `self`.
bool explainedByTree(InputDataBase const& data, IsotpClusterTreeBase const& tree, std::uint64_t id,
                     IsotopeCluster const* self, DeisotopingParameters const& params, WrittenCompound& written) {
  if (id >= data.clusters.size() || data.clusters[id] == nullptr) {
    throwLogic("in partOfTreeCompound: member " + std::to_string(id) + " is not an input cluster");
  }
  // The tolerance is taken at the member's own centroid and serves both the search box and the
  // final test.
  double const tolerance = params.massToleranceAt(data.clusters[id]->getMzCentroid());
  for (IsotpClusterTreeValue const& hit : tree.getIntersecting(tailSearchBox(data, id, tolerance))) {
    auto* present = dynamic_cast<IsotopeCluster*>(hit.m_cluster.get());
    // The cluster under test may already be in the tree and must not explain itself.
    if (present == nullptr || present == self) continue;
    Match& m = present->match;
    m.calcMembership();
    written.charge = present->m_charge;
    written.rt = present->m_rtInterval;
    // `written` is the caller's buffer, used again for each hit, so the members of the previous
    // compound have to go first.
    written.members.clear();
    for (std::size_t i = 0; i < m.members.size() && i < m.components.size(); ++i) {
      // Only pattern positions that are members and have a component are passed on.
      if (!m.members[i] || !m.components[i]) continue;
      // The scale maps the data onto the pattern.
      float const expected = m.scaleIntensities > 0.0 ? static_cast<float>(m.pattern[i] / m.scaleIntensities) : 0.0f;
      written.members.push_back({m.components[i]->id, m.components[i]->intensity, expected});
    }
    if (seedPartOfWritten(data, id, written, tolerance)) return true;
  }
  return false;
}

}  // namespace

bool partOfTreeCompound(InputDataBase const& data, IsotpClusterTreeBase const& tree, IsotopeCluster& cluster,
                        DeisotopingParameters const& params) {
  ensureMembers(cluster);
  std::vector<ComponentData> const& own = cluster.match.memberComponents;
  // Without this return an empty cluster would have no strongest member to dereference.
  if (own.empty()) return false;
  WrittenCompound written;
  auto const strongest = std::max_element(own.begin(), own.end(), [](ComponentData const& a, ComponentData const& b) {
    return a.intensity < b.intensity;
  });
  if (explainedByTree(data, tree, strongest->id, &cluster, params, written)) return true;
  return std::all_of(own.begin(), own.end(), [&](ComponentData const& c) {
    return explainedByTree(data, tree, c.id, &cluster, params, written);
  });
}

// Builds the box under which a cluster is searched and stored in the tree, slightly widened on
// each axis it has; mobility may be absent.
Box3D treeBoxOf(InputDataBase const& data, IsotopeCluster& cluster) {
  ensureMembers(cluster);
  Box3D box = getComponentsBox(data, cluster.match.memberComponents, true, false);
  constexpr double kWiden = 1e-5;
  widen(box.rt, kWiden);
  box.mz.lower -= kWiden;
  box.mz.upper += kWiden;
  if (box.mobility) widen(*box.mobility, kWiden);
  return box;
}

void updateIsotopeClusters(std::shared_ptr<InputDataBase const> const& data, IsotpClusterTreeBase& tree,
                           std::shared_ptr<IsotopeCluster> const& cluster, DeisotopingParameters const& params,
                           std::ostream& trace) {
  // One box serves both the conflict search and the insertion.
  Box3D const box = treeBoxOf(*data, *cluster);
  updateIsotopeClusters(data, tree, cluster, box, params, trace);
}

// Compares the new cluster only with those whose boxes intersect `box`, whereas the list version
// goes through all entries. A refused cluster leaves the tree unchanged, and the caller is not
// told.
void updateIsotopeClusters(std::shared_ptr<InputDataBase const> const& data, IsotpClusterTreeBase& tree,
                           std::shared_ptr<IsotopeCluster> const& cluster, Box3D const& box,
                           DeisotopingParameters const& params, std::ostream& trace, RetiredClusters* retired) {
  std::vector<IsotpClusterTreeValue> const hits = tree.getIntersecting(box);
  // Points into `hits`, which therefore must not change until the removals are done.
  std::vector<IsotpClusterTreeValue const*> losers;
  for (IsotpClusterTreeValue const& hit : hits) {
    if (!hit.m_cluster) throwLogic("in updateIsotopeClusters: tree entry without cluster");
    // The reference cast throws std::bad_cast for an entry of another cluster type.
    IsotopeCluster& present = dynamic_cast<IsotopeCluster&>(*hit.m_cluster);
    bool presentSurvives = false, newSurvives = false;
    compareClusters(*data, present, *cluster, presentSurvives, newSurvives, params);
    if (!presentSurvives) {
      losers.push_back(&hit);
    } else if (!newSurvives) {
      traceOnConflict(trace, data, *cluster, present, true, params);
      return;
    }
  }
  for (IsotpClusterTreeValue const* hit : losers) {
    traceOnConflict(trace, data, *hit->m_cluster, *cluster, false, params);
    tree.remove(*hit);
    // Hands removed clusters to a caller that wants to keep them; null means that nobody collects
    // them.
    if (retired != nullptr) retired->push_back(hit->m_cluster);
  }
  // Inserted last, after all losers are gone.
  tree.insert(cluster, box);
}

}  // namespace qarn::algorithm::cluster_deisotoping::deisotoping2015
