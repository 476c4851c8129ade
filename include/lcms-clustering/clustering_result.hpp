#pragma once

#include <lcms-clustering/detail/qmr_style_trace_clustering.hpp>

#include <datastructures/attribute.hpp>
#include <datastructures/table_c.hpp>
#include <datastructures/tags.hpp>

namespace qarn::algorithm {

namespace detail {

/// The peak table of one LC-MS cluster row for a map type and an additional per-peak attribute.
template <class LcmsMap, class AdditionalAttributeTag>
struct ClusterUnderlyingPeaksType;

/// Without an additional attribute: m/z, retention time of the peak's spectrum, intensity.
template <class LcmsMap>
struct ClusterUnderlyingPeaksType<LcmsMap, clustering::EmptyAttributeTag> {
  using type = TableC<AttributeList<Attribute<tags::MZ, double>, Attribute<tags::RT, float>,
                                    Attribute<tags::Intensity, float>>>;
};

}  // namespace detail

/// The LC-MS cluster table, one row per cluster: m/z, retention time and intensity of the
/// cluster's most intense peak, the cluster's peaks, and the potential split positions (peak
/// positions within the row) when splitting was only checked.
template <class LcmsMap, class AdditionalAttributeTag = clustering::EmptyAttributeTag>
using LcmsClusteringResult =
    TableC<AttributeList<Attribute<tags::MZ, double>, Attribute<tags::RT, float>, Attribute<tags::Intensity, float>,
                         Attribute<tags::Peaklist,
                                   typename detail::ClusterUnderlyingPeaksType<LcmsMap, AdditionalAttributeTag>::type>,
                         Attribute<CharacteristicPoints, characteristic_points_type>>>;

}  // namespace qarn::algorithm
