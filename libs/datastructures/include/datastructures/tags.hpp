#pragma once

#include <cstddef>
#include <utility>
#include <vector>

/// Column keys of the tables. A tag is an empty type; the value type of its column is chosen by
/// the table's attribute list, not by the tag.
namespace qarn::algorithm::tags {

struct MZ {};
struct RT {};
struct Mobility {};
struct Intensity {};
struct Index {};
struct IndexRT {};
struct SpectrumId {};
struct Peaklist {};
struct Frame {};
struct Trafo {};
struct ID {};
struct QualityFactor {};
struct Charge {};
struct Area {};
struct SNR {};
template <class Tag>
struct FWHM {};
template <class Tag>
struct PeakInterval {};
template <class Tag>
struct Mean {};
template <class Tag>
struct StandardDeviation {};

}  // namespace qarn::algorithm::tags

namespace qarn::algorithm {

/// Kind of a characteristic point of a sampled curve. The zero crossings mark where the values
/// change sign (positive: from negative to positive; negative: the other way).
enum class kindOfCharacteristicPoint : int {
  maximum = 0,
  minimum = 1,
  positiveZeroCrossing = 2,
  negativeZeroCrossing = 3,
  border = 4
};

/// Characteristic points attached to a cluster: kind and row index.
struct CharacteristicPoints {};
using characteristic_points_type = std::vector<std::pair<kindOfCharacteristicPoint, unsigned long>>;

struct PredictedMz {};
struct NeutralMass {};

}  // namespace qarn::algorithm
