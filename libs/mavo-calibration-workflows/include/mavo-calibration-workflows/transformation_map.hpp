#pragma once

#include <calibration-core/transformation/i_calibration_transformator.hpp>

#include <map>

namespace qarn::mavo_calibration {

/// The recalibrated m/z transformation of every spectrum (or frame) of a run, keyed by its
/// retention time in seconds, ascending; for equal retention times the first spectrum wins.
using TransformationMap = std::map<double, qarn::calibration::ICalibrationTransformatorPtr>;

}  // namespace qarn::mavo_calibration
