#pragma once

#include <cluster-deisotoping/assignment/precursor_assignment.hpp>

#include <cstddef>

namespace qarn::algorithm::cluster_deisotoping {

class InputDataBase;
struct DeisotopingParameters;

/// Where a compound tails (or fronts) the LC-MS trace clustering can cut the weak end of its
/// traces into clusters of their own (and the raster clustering of ion-mobility data an ion's
/// elution into pieces a few frames apart, or its monoisotopic peak in two halves of one m/z
/// range), and the search reads them as a feature of their own: one
/// that takes the compound's monoisotopic cluster with remnants for its other isotopes, or one
/// of remnants only, sharing some of the compound's clusters or none. Each such feature is
/// merged into the compound's feature (the retention-time and m/z intervals joined, the feature
/// itself left out of `selection`; the clusters that were its own are members of no feature):
/// - a feature whose monoisotopic cluster is the monoisotopic cluster of a more intense feature
///   of the same charge: a cluster is the monoisotopic cluster of one feature of a charge at most
///   (in LC-MS data wherever the two features' monoisotopic m/z lie: a near-isobar's isotope read
///   into a feature pulls its m/z off that cluster's);
/// - in ion-mobility data, a feature of the same charge whose other clusters are all a more
///   intense feature's and whose monoisotopic cluster is the other half of that feature's
///   monoisotopic peak, cut in m/z by the clustering: at its m/z within the deisotoping
///   tolerance, at its mobility, over the same elution (overlapping by more than a quarter of
///   the shorter one);
/// - in LC-MS data, a feature (of any charge) whose other clusters are all a more intense
///   feature's and whose monoisotopic cluster is a sliver beside that feature's monoisotopic
///   trace (side by side as above, lasting at most a quarter of it): stray centroids of the line
///   read with the feature's own isotopes; so is such a sliver of the same charge that shares one
///   of the feature's isotope clusters, whatever its other clusters, and one of the same charge
///   within twice the tolerance that shares one of them and whose other clusters are all the
///   feature's or continue them (see below; a tailing compound's scattered rising edge);
/// - a feature (of any charge) with its monoisotopic m/z within the deisotoping tolerance of a
///   more intense feature's, whose monoisotopic cluster is that feature's or continues it, and
///   each of whose other clusters is one of that feature's or continues one of them: a cluster
///   continues another when it lies at its m/z within twice the tolerance (a remnant's few counts
///   scatter), at its mobility where the clusters have a mobility axis (each one's apex inside the
///   other's mobility trace at half its height: an ion of that m/z apart in mobility is another
///   ion; and the feature holding at most a quarter of the taking feature's intensity: a piece
///   is the weak end of an elution), overlaps it in retention time by at most a quarter of the shorter of the two (more,
///   and they are two ions side by side) and meets the taking feature's retention-time interval
///   widened by half of it on either side (a piece may reach beyond: a trace cut into several
///   pieces), in LC-MS data for a piece of the same charge also where the gap between its
///   monoisotopic cluster and the feature's is covered by the monoisotopic cluster of a feature
///   of that charge more intense than the taking one, within twice the tolerance of the mean
///   monoisotopic m/z of the two (a near-isobar whose line took the weak one's peaks where it
///   peaks); in LC-MS data a piece of the same charge may also hold clusters of a feature more
///   intense than itself (a near-isobar's isotope trace read into the piece), or slivers beside
///   one of the taking feature's isotope traces (within twice the tolerance, lasting at most a
///   quarter of it: its own weak line beside a trace shared with a near-isobar), where another of its
///   isotope clusters continues one of that feature's, and one two or more of whose isotope
///   clusters continue that feature's may hold as many others that do not (weak isotopes the
///   feature lacks);
/// - a feature of the same charge (in LC-MS data also of a charge that divides the feature's:
///   its isotopes land on every few isotopes of the compound) whose monoisotopic cluster
///   continues a more intense feature's and that shares one of its isotope clusters, whatever its
///   other clusters: an isotope trace is one ion's, so the two are pieces of one compound cut in
///   retention time (the piece may hold an isotope the compound lacks, or a weak one that
///   scattered further).
/// The most intense such feature takes it (ties: the earlier in `selection`), at the end of a
/// chain the strongest. The first `assigned` features of `selection` (those assigned to
/// precursors, whose positions `assignments` holds) take remnants; one of them is taken only by
/// a stronger assigned feature: with a mobility axis one that every precursor holding it holds as
/// well (one ion that a precursor was assigned twice, for example both halves of its
/// monoisotopic peak), in LC-MS data any (one compound, one feature), its precursors then holding
/// the taker in its place (once). It leaves the selection and `assignments`, whose later
/// positions move up by one. Without `assignments`
/// the assigned features are never taken. Where an assigned feature is such a piece of a
/// stronger feature of its charge that is not assigned, that feature moves into the assigned
/// one's place (the intervals joined), each stronger feature to the first assigned piece of it.
/// In LC-MS data a feature without a known monoisotopic cluster (its weak monoisotopic peak found
/// none) is such a piece of a more intense feature of its charge with its monoisotopic m/z within
/// the tolerance (known monoisotopic cluster or not) where its clusters are that feature's or
/// continue them, by the counts of an LC-MS piece above (at least one of them; clusters of a
/// stronger feature, slivers beside, and weak isotopes the feature lacks as allowed there); it
/// takes no feature with a known monoisotopic cluster. In ion-mobility data a feature without a
/// known monoisotopic cluster is left as it is.
/// Returns the number of features merged or moved; a logic error for an empty entry, a member
/// outside the input or an assigned position at or past `assigned`.
std::size_t mergeContinuedFeatures(InputDataBase const& input, ClusterList& selection, std::size_t assigned,
                                   DeisotopingParameters const& params, PrecursorMap* assignments = nullptr);

}  // namespace qarn::algorithm::cluster_deisotoping
