#pragma once

/// Column tags of the tables handed to the ".features" writer, beside the shared tags of
/// qarn::algorithm::tags.
namespace qarn::io::timsfeature {

/// The extent of a cluster or feature in one dimension (a ClosedInterval<double>): the lower
/// bound goes to the "<dimension>_lower" column, the upper bound to "<dimension>_upper".
template <class Tag>
struct ClusterInterval {};

/// Number of raw peaks of a cluster as its producer counted them.
struct PeakCount {};

/// The nested table of the clusters that make up a feature.
struct FeatureClusterMapping {};

/// True for the cluster that is the feature's monoisotopic peak.
struct MonoisotopicFlag {};

/// Optional id (in the MS/MS peak table) of a charge state's monoisotopic peak.
struct MonoIsotopicPeakIndex {};

/// Ids (in the MS/MS peak table) of the peaks of a charge state.
struct PeakIndex {};

}  // namespace qarn::io::timsfeature
