#pragma once

// Scaling of a time-of-flight calibration's m/z axis: the calibration that reads every index at
// `factor` times the m/z of the given one, with the given one's model, temperatures, index offset,
// measurement mode and HPC correction. It is how a correction fitted against one spectrum's
// calibration is carried onto a neighbour whose own calibration differs from it by a scale (the
// drift a temperature change leaves), in a form the calibration database stores as it stores the
// given calibration.

#include <calibration-core/transformation/i_calibration_transformator.hpp>

#include <memory>

namespace qarn::calibration {

/// True when scaledMassTransformator can scale transformations of this strategy (the TOF1 and TOF2
/// models, plain or temperature-compensated: 1, 9, 12, 13).
bool massScalingSupported(int strategy);

/// A new transformation like `transformator` (createTransformatorLike) whose functional constants
/// have A1, A2 and (TOF2) A3 divided by `factor`, A0 and dm kept, the calibration mode and any
/// temperature-compensation data copied: a TOF1 m/z at a fixed flight time becomes `factor` times
/// the old one. A factor that is not a positive finite number throws std::invalid_argument, a
/// strategy outside massScalingSupported std::invalid_argument naming it; the given transformation
/// is not changed.
std::unique_ptr<ICalibrationTransformator> scaledMassTransformator(ICalibrationTransformator const& transformator,
                                                                   double factor);

}  // namespace qarn::calibration
