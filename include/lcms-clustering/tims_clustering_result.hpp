#pragma once

#include <datastructures/attribute.hpp>
#include <datastructures/table_c.hpp>
#include <datastructures/tags.hpp>

#include <cstdint>

namespace qarn::algorithm::timsclustering {

/// The raw peaks of one output cluster: m/z, mobility (1/K0), retention time (s), intensity.
using ClusterPeakType =
    TableC<AttributeList<Attribute<tags::MZ, double>, Attribute<tags::Mobility, float>, Attribute<tags::RT, float>,
                         Attribute<tags::Intensity, float>>>;

/// The cluster table of the ion-mobility clustering node, one row per cluster: identifier,
/// QualityFactor (the parent cluster's identifier after segmentation or splitting, else -1),
/// m/z and mobility centroids, retention time of the most intense peak, that peak's
/// intensity, and the cluster's raw peaks.
using TimsClusteringResultType =
    TableC<AttributeList<Attribute<tags::ID, std::int64_t>, Attribute<tags::QualityFactor, std::int64_t>,
                         Attribute<tags::MZ, double>, Attribute<tags::RT, double>, Attribute<tags::Mobility, double>,
                         Attribute<tags::Intensity, double>, Attribute<tags::Peaklist, ClusterPeakType>>>;

}  // namespace qarn::algorithm::timsclustering
