#pragma once

#include <cluster-deisotoping/deisotoping2015/isotope_cluster.hpp>

#include <memory>
#include <ostream>
#include <vector>

namespace qarn::algorithm::cluster_deisotoping {
class IsotpClusterTreeBase;
}

// Who survives when isotope clusters of the 2015 search explain the same signal: first among the
// clusters of one seed (its candidate list, one per charge), then between the seed's survivors and
// the clusters of earlier seeds in the tree. A pair conflicts when the member intensity they share
// exceeds `maxClusterOverlap` of either; the better match wins. Input clusters that an MS/MS
// precursor enforces add a rule: a cluster that passed only through enforcement survives only by
// holding an enforced input cluster its rival lacks, and (with `assignConflicting`, for rivals of
// different m/z or charge) the loser survives as well when it holds such a cluster.
//
// Every comparison of a new cluster comes before any change, so a failure leaves the list or the
// tree as it was (only the clusters' lazy caches may have been filled).
namespace qarn::algorithm::cluster_deisotoping::deisotoping2015 {

using IsotopeClusterList = std::vector<std::shared_ptr<IsotopeCluster>>;

/// Offers `cluster` to a seed's candidate list: it loses (the list unchanged) at the first listed
/// cluster that survives their comparison while it does not; otherwise every listed cluster that
/// lost goes and it is appended. Returns whether it was appended.
bool updateIsotopeClusters(std::shared_ptr<InputDataBase const> const& data, IsotopeClusterList& list,
                           std::shared_ptr<IsotopeCluster> const& cluster, DeisotopingParameters const& params,
                           std::ostream& trace);

/// Small molecules: whether the most intense member of `cluster`, or every member, is taken for a
/// part of a compound in the tree (seedPartOfWritten), so that `cluster` is no compound of its own
/// and is not offered.
/// (A match's seed need not be its most intense member: a weak seed two isotopes above a written
/// compound's tail reads that tail as its own.)
bool partOfTreeCompound(InputDataBase const& data, IsotpClusterTreeBase const& tree, IsotopeCluster& cluster,
                        DeisotopingParameters const& params);

/// Offers `cluster` to the tree: compared with every entry whose box meets its box (the members'
/// boxes with their m/z reduced to the centroid, widened by 1e-5), it is not inserted at the first
/// entry that survives while it does not; otherwise the entries that lost are removed and it is
/// inserted with that box. An entry of another search generation is a std::bad_cast.
void updateIsotopeClusters(std::shared_ptr<InputDataBase const> const& data, IsotpClusterTreeBase& tree,
                           std::shared_ptr<IsotopeCluster> const& cluster, DeisotopingParameters const& params,
                           std::ostream& trace);

/// Clusters taken out of a tree, held so that they can be freed elsewhere.
using RetiredClusters = std::vector<std::shared_ptr<IsotopeClusterBase>>;

/// The same with the cluster's tree box given (as `treeBoxOf` makes it), so that the box can be
/// made ahead, on another thread, while the tree is busy with earlier clusters. With `retired`,
/// the entries removed are appended to it, so that the caller decides where they are freed.
void updateIsotopeClusters(std::shared_ptr<InputDataBase const> const& data, IsotpClusterTreeBase& tree,
                           std::shared_ptr<IsotopeCluster> const& cluster, Box3D const& box,
                           DeisotopingParameters const& params, std::ostream& trace,
                           RetiredClusters* retired = nullptr);

/// The box under which `cluster` is looked up in and inserted into the tree: its members' boxes
/// with their m/z reduced to the centroid, widened by 1e-5 on every axis (the member list made
/// first where it is missing). It depends on the cluster and the input only.
Box3D treeBoxOf(InputDataBase const& data, IsotopeCluster& cluster);

/// Decides whether `a` (the cluster already present) and `b` (the new one) survive each other. A
/// tie in quality makes `a` lose.
void compareClusters(InputDataBase const& data, IsotopeCluster& a, IsotopeCluster& b, bool& aSurvives,
                     bool& bSurvives, DeisotopingParameters const& params);

/// Turns losers into survivors (never the reverse) where they hold an enforced input cluster
/// that the other lacks; when both lose and each holds all enforced input clusters of the
/// other, the better one survives.
void enforceSurvive(InputDataBase const& data, IsotopeCluster& a, IsotopeCluster& b, bool& aSurvives,
                    bool& bSurvives, DeisotopingParameters const& params);

/// Whether `a`'s members include an enforced input cluster (`hasEnforced`) and whether `b`'s
/// members include every enforced member of `a` (`allInB`; the walk stops at the first one
/// missing).
void checkEnforce(InputDataBase const& data, IsotopeCluster& a, IsotopeCluster& b, bool& hasEnforced, bool& allInB);

/// The conflict trace of a traced loser (nothing when `loser` has no trace identifier): the
/// winner, both overlaps and the quality comparison; the winner takes over the loser's trace
/// identifier when it has none.
void traceOnConflict(std::ostream& trace, std::shared_ptr<InputDataBase const> const& data, IsotopeClusterBase& loser,
                     IsotopeClusterBase& winner, bool notAdded, DeisotopingParameters const& params);

}  // namespace qarn::algorithm::cluster_deisotoping::deisotoping2015
