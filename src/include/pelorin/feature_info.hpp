#pragma once

#include <pelorin/feature_vocabulary.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The feature record of the result service: one feature with its member clusters, or one entry of
// an MS/MS spectrum with its isotope peaks. Plain values: copying a record copies its texts,
// optionals and sub-records deeply.
namespace qarn::pelorin::processing::medivar::common::features {

/// A free annotation of a record, such as "M" for the monoisotopic member of a feature.
struct FeatureAnnotation {
  std::wstring text;

  friend bool operator==(FeatureAnnotation const&, FeatureAnnotation const&) = default;
};

/// A closed range of values, lower and upper bound included.
struct ValueRange {
  double lower = 0.0;
  double upper = 0.0;

  friend bool operator==(ValueRange const&, ValueRange const&) = default;
};

/// The extent of a feature. `reservedRange` is a range this system never fills.
struct FeatureRanges {
  std::optional<ValueRange> mzRange;
  std::optional<ValueRange> rtRange;
  std::optional<ValueRange> reservedRange;
  std::optional<ValueRange> mobilityRange;

  friend bool operator==(FeatureRanges const&, FeatureRanges const&) = default;
};

/// Three values of a record slot that this system never fills.
struct ReservedTriple {
  std::int64_t first = 0;
  std::int64_t second = 0;
  std::int64_t third = 0;

  friend bool operator==(ReservedTriple const&, ReservedTriple const&) = default;
};

/// One feature, member cluster, charge-state entry or peak, in the result service's field order.
/// The `reserved` fields are slots of the record that this system leaves empty.
struct FeatureInfo {
  std::optional<std::int32_t> id;
  double mz = 0.0;
  std::optional<std::int64_t> reserved3;
  /// Retention time, seconds.
  std::optional<float> rt;
  double intensity = 0.0;
  /// 1/K0.
  std::optional<float> mobility;
  FeatureType type;
  std::optional<std::int32_t> reserved8;
  std::optional<double> area;
  std::optional<std::int64_t> reserved10;
  std::optional<std::int32_t> charge;
  IntensityType intensityType;
  /// The member clusters of a feature, or the isotope peaks of a charge-state entry.
  std::vector<FeatureInfo> members;
  std::optional<FeatureAnnotation> annotation;
  std::optional<ReservedTriple> reserved15;
  std::optional<FeatureRanges> ranges;

  friend bool operator==(FeatureInfo const&, FeatureInfo const&) = default;
};

/// The records of one MS/MS spectrum, or of any other list of features.
using FeatureList = std::vector<FeatureInfo>;

}  // namespace qarn::pelorin::processing::medivar::common::features
