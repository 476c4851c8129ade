#pragma once

#include <datastructures/tags.hpp>

#include <cstddef>

namespace qarn::algorithm::utils {

/// A remarkable point of a sampled curve: a maximum, a minimum, a zero crossing or a border point.
struct CharacteristicPoint {
  kindOfCharacteristicPoint kind = kindOfCharacteristicPoint::border;
  /// Position on the x axis (fractional for refined extrema).
  double x = 0.0;
  /// Curve value at x (interpolated for extrema); for zero crossings the slope there.
  double y = 0.0;
  /// The sample the point belongs to.
  std::size_t index = 0;

  bool operator==(CharacteristicPoint const&) const = default;
};

}  // namespace qarn::algorithm::utils
