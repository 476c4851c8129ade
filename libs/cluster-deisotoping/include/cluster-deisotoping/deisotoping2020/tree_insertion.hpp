#pragma once

#include <cluster-deisotoping/deisotoping2020/isotope_cluster.hpp>

#include <memory>
#include <ostream>
#include <vector>

namespace qarn::algorithm::cluster_deisotoping {
class IsotpClusterTreeBase;
}

// Which of a seed's isotope clusters enters the tree, and which clusters already there leave for
// it. Clusters whose boxes meet conflict when the explained intensity they share exceeds
// `maxClusterOverlap` of either; the preferred one survives. Input clusters that an MS/MS
// precursor enforces are protected: a cluster holding one its rival lacks survives.
namespace qarn::algorithm::cluster_deisotoping::deisotoping2020 {

using IsotopeClusterList = std::vector<std::shared_ptr<IsotopeCluster>>;

/// Puts `clusters` in order of preference and inserts the first that the tree accepts; the
/// others are dropped. The order is built by repeated linear scans (the preference is not
/// transitive, so it cannot drive a sort): next comes the winner of a left-to-right scan of the
/// remaining clusters, in which a challenger replaces the current best when it is better than
/// it; of clusters of equal preference the earlier in the list (created first) comes first.
void tryTreeInsertMultiple(std::shared_ptr<InputDataBase const> const& input, IsotpClusterTreeBase& tree,
                           IsotopeClusterList& clusters, DeisotopingParameters const& parameters,
                           std::ostream& trace);

/// Offers one cluster to the tree: every entry its widened member box meets is compared with
/// it; it is rejected (the tree untouched) at the first entry that survives while it does not;
/// otherwise the entries that lost are removed and it is inserted. Returns whether it was.
bool tryTreeInsert(std::shared_ptr<InputDataBase const> const& input, IsotpClusterTreeBase& tree,
                   std::shared_ptr<IsotopeCluster> const& cluster, DeisotopingParameters const& parameters,
                   std::ostream& trace);

/// Small molecules: whether input cluster `seed` is taken for a part of a compound in the tree
/// (seedPartOfWritten), so that it seeds no compound of its own.
bool seedPartOfTreeCompound(InputDataBase const& input, IsotpClusterTreeBase const& tree, std::uint64_t seed,
                            DeisotopingParameters const& parameters);

/// The box a cluster is stored with: its members' boxes (m/z reduced to the centroid) united and
/// widened by 1e-5 on every side.
Box3D treeBox(InputDataBase const& input, IsotopeCluster const& cluster);

/// Whether the existing cluster and the new one each survive the other.
void compareClusters(InputDataBase const& input, IsotopeCluster& existing, IsotopeCluster& added,
                     bool& keepExisting, bool& keepNew, DeisotopingParameters const& parameters);

/// Turns a loser back into a survivor where it holds an enforced input cluster its rival lacks.
void enforceSurvive(InputDataBase const& input, IsotopeCluster& existing, IsotopeCluster& added,
                    bool& keepExisting, bool& keepNew, DeisotopingParameters const& parameters);

/// Whether `x` holds an enforced input cluster, and whether `y` holds every enforced one of `x`.
void checkEnforce(InputDataBase const& input, IsotopeCluster const& x, IsotopeCluster const& y, bool& hasEnforced,
                  bool& allInOther);

}  // namespace qarn::algorithm::cluster_deisotoping::deisotoping2020
