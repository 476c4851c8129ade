#pragma once

// Second-generation time-of-flight transformations turned into first-generation ones by carrying
// C0, C1 and C2 over; C3 and the mass shift are dropped, nothing is refitted.

#include <calibration-core/transformation/i_calibration_transformator.hpp>

namespace qarn::calibration {

/// True, with `target` replaced by a TOF1 transformation (constants C0, C1, C2 of the source's TOF2
/// constants, the factory's default calibration mode, the source's physical constants), when the
/// source has TOF2 functional constants and physical constants. False otherwise, `target`
/// unchanged. The measurement mode is not carried over.
bool TOF2ToTOF1Transformator(ICalibrationTransformatorPtr source, ICalibrationTransformatorPtr& target);

/// The same for temperature-compensated TOF2 sources: the new TOF1 constants are temperature
/// compensated with the source's temperatures, correction factors and compensation mode, and the
/// result gets the source's measurement mode. False, `target` unchanged, when the source's constants
/// are not TOF2, not temperature-compensated or there are no physical constants.
bool TOF2ToTOF1TempCompTransformatorVar(ICalibrationTransformatorPtr source, ICalibrationTransformatorPtr& target);

}  // namespace qarn::calibration
