#pragma once

#include <datastructures/attribute.hpp>
#include <datastructures/table_c.hpp>
#include <datastructures/tags.hpp>

#include <cstdint>
#include <optional>

namespace qarn::zvx {

/// Bool column of an isotope table: the row is the feature's monoisotopic cluster.
struct MonoisotopicFlag {};

/// The isotopes of a feature, one row per member cluster: its m/z, its isotope intensity and
/// whether it is the monoisotopic member.
using IsotopeTable = qarn::algorithm::TableC<qarn::algorithm::AttributeList<
    qarn::algorithm::Attribute<qarn::algorithm::tags::MZ, double>,
    qarn::algorithm::Attribute<qarn::algorithm::tags::Intensity, float>,
    qarn::algorithm::Attribute<MonoisotopicFlag, bool>>>;

/// The peaks of a feature's monoisotopic cluster: retention time and intensity.
using MonoisotopicPeaksTable = qarn::algorithm::TableC<qarn::algorithm::AttributeList<
    qarn::algorithm::Attribute<qarn::algorithm::tags::RT, float>,
    qarn::algorithm::Attribute<qarn::algorithm::tags::Intensity, float>>>;

/// The peaks around a feature's isotope positions: m/z and intensity.
using FineStructurePeaksTable = qarn::algorithm::TableC<qarn::algorithm::AttributeList<
    qarn::algorithm::Attribute<qarn::algorithm::tags::MZ, double>,
    qarn::algorithm::Attribute<qarn::algorithm::tags::Intensity, float>>>;

/// The detail of one feature. A plain value that owns all its tables; copying copies them.
struct FeatureMoreInfo {
  /// 1 when the feature was kept only under the relaxed acceptance near MS/MS precursors, else 0.
  std::int32_t enforced = 0;
  /// One row per member cluster, in the member order of the isotope cluster.
  IsotopeTable isotopes;
  /// The monoisotopic cluster's peaks; the converter always engages it (possibly empty).
  std::optional<MonoisotopicPeaksTable> monoisotopicPeaks;
  /// The fine-structure peaks; engaged only when there is at least one.
  std::optional<FineStructurePeaksTable> fineStructurePeaks;

  bool operator==(FeatureMoreInfo const&) const = default;
};

}  // namespace qarn::zvx
