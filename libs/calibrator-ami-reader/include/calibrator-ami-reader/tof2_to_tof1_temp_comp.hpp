#pragma once

#include <calibration-core/transformation/i_calibration_transformator.hpp>

namespace qarn::calibration {

/// A temperature-compensated second-generation time-of-flight calibrator as a first-generation one:
/// c0, c1 and c2 carried over (c3 and the mass shift dropped), the temperatures, correction factors
/// and compensation mode kept, the source's physical constants, no measurement mode. False, with
/// `converted` untouched, for a source without second-generation constants carrying temperature
/// compensation, or without physical constants.
bool TOF2ToTOF1TempCompTransformator(ICalibrationTransformatorPtr source, ICalibrationTransformatorPtr& converted);

}  // namespace qarn::calibration
