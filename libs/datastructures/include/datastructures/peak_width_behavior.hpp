#pragma once

#include <string>

namespace qarn::algorithm {

/// Peak-width model.
struct PeakWidthBehavior {
  enum type : int { constantResolution = 1, constantWidth = 2, ftmw = 3 };

  /// "constantResolution", "constantWidth", "ftmw"; any other value throws std::runtime_error
  /// "Unexpected PeakWidthBehavior.".
  static std::string toString(type behavior);
};

}  // namespace qarn::algorithm
