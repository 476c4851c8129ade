#pragma once

#include <zorvex/feature_finder.hpp>
#include <zorvex/feature_more_info.hpp>

#include <datastructures/attribute.hpp>
#include <datastructures/table_r.hpp>
#include <datastructures/tags.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

// The compact feature tables of one acquisition: one row per isotope cluster of the deisotoping
// result, the row at position k having the feature ID k.
namespace qarn::zvx {

/// The retention-time extent of a feature.
struct RtInfo {
  float lower = 0.0f;  ///< lower bound of the retention-time interval
  float upper = 0.0f;  ///< upper bound of the retention-time interval
  float fwhm = 0.0f;   ///< full width at half maximum of the retention-time peak

  bool operator==(RtInfo const&) const = default;
};

/// The mobility extent of an ion-mobility feature.
struct MobilityInfo {
  float lower = 0.0f;
  float upper = 0.0f;

  bool operator==(MobilityInfo const&) const = default;
};

/// Column tags of the feature tables beside the shared ones.
struct RtInfoTag {};
struct MobilityInfoTag {};
struct FeatureInfoTag {};

namespace feature_tables_detail {
using qarn::algorithm::Attribute;
using qarn::algorithm::AttributeList;
namespace tags = qarn::algorithm::tags;
}  // namespace feature_tables_detail

/// The ion-mobility feature table. Mobility is 0 and MobilityInfo {0, 0} for a feature without
/// mobility; Area is empty when deisotoping computed none.
using MiniFeatures4d = qarn::algorithm::TableR<feature_tables_detail::AttributeList<
    feature_tables_detail::Attribute<feature_tables_detail::tags::ID, std::uint64_t>,
    feature_tables_detail::Attribute<feature_tables_detail::tags::MZ, double>,
    feature_tables_detail::Attribute<feature_tables_detail::tags::RT, float>,
    feature_tables_detail::Attribute<feature_tables_detail::tags::Mobility, float>,
    feature_tables_detail::Attribute<feature_tables_detail::tags::Intensity, float>,
    feature_tables_detail::Attribute<feature_tables_detail::tags::Area, std::optional<float>>,
    feature_tables_detail::Attribute<feature_tables_detail::tags::Charge, int>,
    feature_tables_detail::Attribute<RtInfoTag, RtInfo>,
    feature_tables_detail::Attribute<MobilityInfoTag, MobilityInfo>,
    feature_tables_detail::Attribute<FeatureInfoTag, FeatureMoreInfo>>>;

/// The LC-MS feature table: the ion-mobility one without Mobility and MobilityInfoTag.
using MiniFeatures3d = qarn::algorithm::TableR<feature_tables_detail::AttributeList<
    feature_tables_detail::Attribute<feature_tables_detail::tags::ID, std::uint64_t>,
    feature_tables_detail::Attribute<feature_tables_detail::tags::MZ, double>,
    feature_tables_detail::Attribute<feature_tables_detail::tags::RT, float>,
    feature_tables_detail::Attribute<feature_tables_detail::tags::Intensity, float>,
    feature_tables_detail::Attribute<feature_tables_detail::tags::Area, std::optional<float>>,
    feature_tables_detail::Attribute<feature_tables_detail::tags::Charge, int>,
    feature_tables_detail::Attribute<RtInfoTag, RtInfo>,
    feature_tables_detail::Attribute<FeatureInfoTag, FeatureMoreInfo>>>;

using MiniFeature4d = MiniFeatures4d::row_type;
using MiniFeature3d = MiniFeatures3d::row_type;

/// The feature table of a finder variant.
template <class FF>
struct MiniFeaturesOf;
template <>
struct MiniFeaturesOf<FeatureFinder3d> {
  using type = MiniFeatures3d;
};
template <>
struct MiniFeaturesOf<FeatureFinder4d> {
  using type = MiniFeatures4d;
};
template <class FF>
using MiniFeatures = typename MiniFeaturesOf<FF>::type;

/// Precursor number -> the IDs (row indices of the feature table made from the same deisotoping
/// result) of the features assigned to it, in deisotoping's order.
using TriggerPrecursorAssignmentMap = std::map<std::uint64_t, std::vector<std::uint64_t>>;

}  // namespace qarn::zvx
