#pragma once

#include <cstdint>
#include <string>

namespace qarn::algorithm {

/// The unit of a mass tolerance. The numeric values are stored in records and passed between
/// algorithms, so they are fixed.
struct MassToleranceUnit {
  enum Type : std::int32_t {
    ppm = 0,    ///< parts per million of the mass
    Da = 1,     ///< absolute m/z units
    points = 2  ///< raw data points (index units)
  };

  /// "ppm", "Da" or "points", exactly (case-sensitive, no trimming). Any other text throws
  /// std::runtime_error "ToleranceUnit::fromString: There is no tolerance unit " followed by the
  /// text.
  static Type fromString(std::string const& text);

  /// The unit's text ("ppm", "Da", "points"); "??" for a value outside the enumeration.
  static std::string toString(Type unit);
};

}  // namespace qarn::algorithm
