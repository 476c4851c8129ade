#pragma once

#include <qarn/io/timsfeature/feature_file_tags.hpp>

#include <datastructures/attribute.hpp>
#include <datastructures/closed_interval.hpp>
#include <datastructures/table_c.hpp>
#include <datastructures/table_r.hpp>
#include <datastructures/tags.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

/// The input types of TimsFeatureWriter. Producer ids (cluster, feature, precursor numbers) go
/// into the entity tables as they are; every reference between rows of the file is translated
/// into a row id by the writer.
namespace qarn::io::timsfeature {

namespace detail {
using qarn::algorithm::Attribute;
using qarn::algorithm::AttributeList;
using qarn::algorithm::ClosedInterval;
namespace tags = qarn::algorithm::tags;
}  // namespace detail

/// The raw peaks of one cluster: one row per peak.
using RawPeakTable = qarn::algorithm::TableC<detail::AttributeList<
    detail::Attribute<detail::tags::MZ, double>, detail::Attribute<detail::tags::RT, double>,
    detail::Attribute<detail::tags::Mobility, double>, detail::Attribute<detail::tags::Intensity, double>>>;

/// MS1 isotope clusters: `ID` is the producer's cluster id; `Peaklist` holds the raw peaks,
/// written only when the caller asks for them.
using ClusterTable = qarn::algorithm::TableC<detail::AttributeList<
    detail::Attribute<detail::tags::ID, std::int64_t>, detail::Attribute<detail::tags::MZ, double>,
    detail::Attribute<ClusterInterval<detail::tags::MZ>, detail::ClosedInterval<double>>,
    detail::Attribute<detail::tags::RT, double>,
    detail::Attribute<ClusterInterval<detail::tags::RT>, detail::ClosedInterval<double>>,
    detail::Attribute<detail::tags::Mobility, double>,
    detail::Attribute<ClusterInterval<detail::tags::Mobility>, detail::ClosedInterval<double>>,
    detail::Attribute<detail::tags::Intensity, double>, detail::Attribute<PeakCount, std::int64_t>,
    detail::Attribute<detail::tags::Peaklist, RawPeakTable>>>;

/// The clusters of one feature: `ID` is a producer cluster id of the current analysis.
using FeatureClusterMappingTable = qarn::algorithm::TableC<
    detail::AttributeList<detail::Attribute<detail::tags::ID, std::int64_t>,
                          detail::Attribute<detail::tags::Intensity, double>, detail::Attribute<MonoisotopicFlag, bool>>>;

/// Deisotoped features, row-wise: `ID` is the producer's feature id.
using FeatureTable = qarn::algorithm::TableR<detail::AttributeList<
    detail::Attribute<detail::tags::ID, std::int64_t>, detail::Attribute<detail::tags::MZ, double>,
    detail::Attribute<ClusterInterval<detail::tags::MZ>, detail::ClosedInterval<double>>,
    detail::Attribute<detail::tags::RT, double>,
    detail::Attribute<ClusterInterval<detail::tags::RT>, detail::ClosedInterval<double>>,
    detail::Attribute<detail::tags::Mobility, double>,
    detail::Attribute<ClusterInterval<detail::tags::Mobility>, detail::ClosedInterval<double>>,
    detail::Attribute<detail::tags::Intensity, double>, detail::Attribute<detail::tags::Charge, std::int32_t>,
    detail::Attribute<FeatureClusterMapping, FeatureClusterMappingTable>>>;

/// One MS/MS peak list: `ID` is the peak's id within the list, named by the charge states.
using MsmsPeakTable = qarn::algorithm::TableC<
    detail::AttributeList<detail::Attribute<detail::tags::ID, std::uint64_t>, detail::Attribute<detail::tags::MZ, double>,
                          detail::Attribute<detail::tags::Intensity, double>>>;

/// Charge states found by MS/MS deconvolution; the two index columns name `ID`s of the
/// accompanying MsmsPeakTable.
using ChargeStateTable = qarn::algorithm::TableC<detail::AttributeList<
    detail::Attribute<detail::tags::MZ, double>, detail::Attribute<detail::tags::Intensity, double>,
    detail::Attribute<detail::tags::Charge, std::int32_t>,
    detail::Attribute<MonoIsotopicPeakIndex, std::optional<std::uint64_t>>,
    detail::Attribute<PeakIndex, std::vector<std::uint64_t>>>>;

/// Precursor number to the producer ids of the features it was assigned to.
using PrecursorFeatureAssignment = std::map<std::uint64_t, std::vector<std::uint64_t>>;

/// One processing parameter: name (key) and value text.
using ProcessingParameter = std::pair<std::string, std::string>;

}  // namespace qarn::io::timsfeature
