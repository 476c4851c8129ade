#pragma once

#include <cluster-deisotoping/geometry.hpp>
#include <cluster-deisotoping/isotope_cluster_base.hpp>
#include <cluster-deisotoping/memory/memory_allocator.hpp>
#include <cluster-deisotoping/records/cluster_plot_records.hpp>

#include <datastructures/precursor_info.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace qarn::logging {
class Logger;
}

// Which isotope clusters of a run belong to which MS/MS precursor, and the final list of clusters:
// the assigned ones first (each once), then every other cluster that is neither enforced nor in
// conflict with a better or an assigned one.
namespace qarn::algorithm::cluster_deisotoping {

class InputDataBase;
class IsotpClusterTreeBase;
struct DeisotopingParameters;

using ClusterList = std::vector<std::shared_ptr<IsotopeClusterBase>>;
/// Precursor number -> positions in the result list, in the order assigned.
using PrecursorMap = std::map<std::uint64_t, std::vector<std::uint64_t>>;
/// Cluster identifier -> position in the result list, for the assigned clusters.
using ClusterPositionMap = std::map<std::uint64_t, std::uint64_t>;
/// A candidate with its intensity inside the precursor window.
using ClusterAndIntensity = std::pair<std::shared_ptr<IsotopeClusterBase>, double>;

/// Assigns every precursor its clusters and lists each assigned cluster once at the end of
/// `result` (positions continue from its size), recording the positions per precursor and per
/// cluster. Precursors with QUELF information and those of LC-MS data are assigned by intensity
/// in the window; auto-MS/MS precursors of ion-mobility data by the mobilogram of their raster
/// clusters; auto-MS/MS precursors of ion-mobility input without raster clusters (string
/// clusters, which have no mobilogram images) by intensity as well. Of rival readings of the same
/// peaks chosen for one precursor only one is assigned (withoutRivals); the others then lose the
/// final selection to it. A reading that rivals the reading of an ion some precursor names
/// (namedReadings) is assigned to no precursor chosen by intensity.
void selectAssignedClusters(std::shared_ptr<InputDataBase const> const& input,
                            std::vector<PrecursorInfo> const& precursors,
                            std::shared_ptr<IsotpClusterTreeBase const> const& tree, ClusterList& result,
                            PrecursorMap& precursorMap, ClusterPositionMap& positions,
                            DeisotopingParameters const& params, qarn::logging::Logger& logger);

/// The chosen clusters of one precursor (strongest in the window first, as the selections order
/// them) without rival readings of the same peaks, which cannot both be right: a cluster with the
/// monoisotopic peak cluster of an earlier kept one (the same ion read with another charge) is
/// left out; a cluster that overlaps kept ones by more than `maxClusterOverlap` (either measure)
/// is left out unless it is better (betterThan) than each of them, when it takes the place of the
/// first of them and the others go. The rest keep their order.
ClusterList withoutRivals(ClusterList const& chosen, DeisotopingParameters const& params);

/// Appends every cluster of the tree that is not enforced, not assigned and does not lose
/// against an overlapping cluster (a better one, or any assigned one); a winner's conflicts are
/// decided and not considered again.
void selectClusters(std::shared_ptr<IsotpClusterTreeBase const> const& tree, ClusterList& result,
                    DeisotopingParameters const& params, ClusterPositionMap const& positions);

/// Whether an isotope cluster reads the ion that the acquisition names for the precursor: the
/// same charge magnitude and a monoisotopic m/z within `massTolerance` of the precursor's. False
/// when the precursor gives no charge or no monoisotopic m/z.
bool readsThePrecursorsIon(IsotopeClusterBase const& cluster, PrecursorInfo const& precursor,
                           DeisotopingParameters const& params);

/// Identifiers of the isotope clusters that read the ion some precursor names (readsThePrecursorsIon
/// among the candidates in its window), over the precursors chosen by intensity in the window.
using NamedReadings = std::set<std::uint64_t>;
NamedReadings namedReadings(std::shared_ptr<InputDataBase const> const& input,
                            std::vector<PrecursorInfo> const& precursors, IsotpClusterTreeBase const& tree,
                            DeisotopingParameters const& params);

/// The candidates without those that rival (the same monoisotopic peak cluster, or an overlap
/// above `maxClusterOverlap`) a candidate that reads a named ion (the precursor's own, or one of
/// `named`, that another precursor names) while not reading one themselves; all of them when none
/// reads a named ion. The rest keep their order.
std::vector<ClusterAndIntensity> withoutRivalsOfThePrecursorsIon(std::vector<ClusterAndIntensity> const& candidates,
                                                                 PrecursorInfo const& precursor,
                                                                 DeisotopingParameters const& params,
                                                                 NamedReadings const& named = NamedReadings{});

/// The clusters of one precursor by intensity in its window, strongest first: with
/// `multiAssignment` every one from the strongest down to `assignment_minFraction` of it, else
/// the strongest alone. Rivals of a reading of a named ion (the precursor's own, as the acquisition
/// names it, or one of `named`) are left out first (withoutRivalsOfThePrecursorsIon): a reading
/// that takes in a neighbour's peaks has more intensity in the window than the ion's own reading.
ClusterList selectClustersForPrecursor(std::shared_ptr<InputDataBase const> const& input,
                                       std::shared_ptr<IsotpClusterTreeBase const> const& tree,
                                       DeisotopingParameters const& params, qarn::logging::Logger& logger,
                                       PrecursorInfo const& precursor, NamedReadings const& named = NamedReadings{});

/// The clusters of one auto-MS/MS precursor of ion-mobility data, chosen by the mobilogram.
ClusterList selectClustersAutoMsms(std::shared_ptr<InputDataBase const> const& input,
                                   std::shared_ptr<IsotpClusterTreeBase const> const& tree,
                                   DeisotopingParameters const& params, qarn::logging::Logger& logger,
                                   PrecursorInfo const& precursor, std::shared_ptr<MemoryAllocator> const& allocator);

/// The clusters in the precursor window that meet the assignment conditions, with their member
/// intensity in the window (each member capped at its explained or own intensity); only those
/// above 1e-5.
std::vector<ClusterAndIntensity> getClustersAndIntensInPrecursorWin(std::shared_ptr<InputDataBase const> const& input,
                                                                    IsotpClusterTreeBase const& tree,
                                                                    PrecursorInfo const& precursor,
                                                                    DeisotopingParameters const& params);

/// The clusters in the precursor window that meet the assignment conditions, in query order.
ClusterList getClustersInPrecursorWindow(std::shared_ptr<InputDataBase const> const& input,
                                         IsotpClusterTreeBase const& tree, PrecursorInfo const& precursor,
                                         DeisotopingParameters const& params);

/// The monoisotopic overlap and, as switched on, the isolation centre in the FWHM, the window's
/// m/z centre in the feature's m/z interval and the FWHM overlap; bounds included.
bool assignmentConditions(IsotopeClusterBase const& cluster, InputDataBase const& input, Box3D const& window,
                          DeisotopingParameters const& params);
bool monoisotopicOverlap(InputDataBase const& input, IsotopeClusterBase const& cluster, Box3D const& window);
bool isIsolationCenterInFwhm(IsotopeClusterBase const& cluster, Box3D const& window);
bool fwhmOverlap(IsotopeClusterBase const& cluster, Box3D const& window);

/// ", rt: " lower, ", mz: [lower, upper]" and, with mobility, ", mob: [lower, upper]".
std::string getWinStr(Box3D const& window);

/// Logs at TRACE every untraced cluster of the tree with a member at the traced position.
void debugTraceFinal(std::shared_ptr<InputDataBase const> const& input, IsotpClusterTreeBase const& tree,
                     qarn::logging::Logger& logger, DeisotopingParameters const& params);

/// The plot records of the tree's clusters (in `getAll` order) or of the given clusters.
std::vector<IsotopeClusterToPlot> convertToPlotClusters(std::shared_ptr<InputDataBase const> const& input,
                                                        IsotpClusterTreeBase const& tree);
std::vector<IsotopeClusterToPlot> convertToPlotClusters(std::shared_ptr<InputDataBase const> const& input,
                                                        ClusterList const& clusters);

}  // namespace qarn::algorithm::cluster_deisotoping
