#pragma once

#include <calibration-core/transformation/i_calibration_transformator.hpp>
#include <process-frames/mobilogram_analysis.hpp>
#include <qarn/diag/throw.hpp>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace qarn::algorithm::lcms_calibration {

/// The definition with every m/z bound replaced by its raw index: the transformation's
/// fractional raw index of the bound, truncated toward zero (beyond the range of I it is clamped
/// to it; a bound without a raw index throws std::invalid_argument).
template <class I>
MobilogramDefinition<I> toIndex(MobilogramDefinition<double> const& definition,
                                calibration::ICalibrationTransformator const& trafo) {
  auto convert = [&](double mz) {
    double const d = std::trunc(trafo.MassToDIndex(mz));
    if (std::isnan(d)) QARN_THROW(std::invalid_argument("toIndex(): an m/z bound has no raw index"));
    if (d <= static_cast<double>(std::numeric_limits<I>::lowest())) return std::numeric_limits<I>::lowest();
    if (d >= static_cast<double>(std::numeric_limits<I>::max())) return std::numeric_limits<I>::max();
    return static_cast<I>(d);
  };
  MobilogramDefinition<I> result;
  result.calculationType = definition.calculationType;
  result.lowerBounds.reserve(definition.lowerBounds.size());
  result.upperBounds.reserve(definition.upperBounds.size());
  for (double const m : definition.lowerBounds) result.lowerBounds.push_back(convert(m));
  for (double const m : definition.upperBounds) result.upperBounds.push_back(convert(m));
  return result;
}

}  // namespace qarn::algorithm::lcms_calibration
