#pragma once

#include <chemicaltools/isotopepatterns/pattern_folding.hpp>

#include "number_text.hpp"

#include <qarn/diag/throw.hpp>

#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <string>

namespace qarn::algorithm::chemicaltools_detail {

/// Points of an equidistant axis over `steps` steps (the span over the step, at least 0): the
/// span rounded to whole steps plus one. More than `maxProfilePoints` points, or a span that is
/// not a number, throws `std::runtime_error` naming `operation`, so that no request can ask for
/// unbounded memory.
inline std::size_t equidistantPointCount(double steps, char const* operation) {
  double const rounded = std::floor(steps + 0.5) + 1.0;
  if (!(rounded <= static_cast<double>(maxProfilePoints))) {
    QARN_THROW(std::runtime_error(std::string(operation) + ": an axis of " + seventeenDigits(rounded) +
                                  " points exceeds the limit of " + std::to_string(maxProfilePoints) + " points"));
  }
  return static_cast<std::size_t>(rounded);
}

}  // namespace qarn::algorithm::chemicaltools_detail
