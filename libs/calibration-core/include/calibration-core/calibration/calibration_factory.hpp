#pragma once

// Factories of the calibration data records and calibration modes. Each returns a new object in a
// shared pointer that owns it; lists are copied.

#include <calibration-core/calibration/i_calibration_data.hpp>
#include <calibration-core/calibration/i_calibration_mode.hpp>

#include <vector>

namespace qarn::calibration {

/// Empty lists and default linear physical constants, or copies of the two lists.
ICalibrationDataPtr createCalibrationData();
ICalibrationDataPtr createCalibrationData(std::vector<double> const& rawValues, std::vector<double> const& referenceMZ);

/// Empty lists, no weights, no fallback constants and default time-of-flight physical constants
/// (time delay 0, time base 1), or the lists and new physical constants (time delay, time base).
ICalibrationDataTOFPtr createCalibrationDataTOF();
ICalibrationDataTOFPtr createCalibrationDataTOF(std::vector<double> const& rawValues, std::vector<double> const& referenceMZ,
                                                double timeDelay, double timeBase);

/// As the time-of-flight records, with polynomial order 0.
ICalibrationDataHPCPtr createCalibrationDataHPC();
ICalibrationDataHPCPtr createCalibrationDataHPC(std::vector<double> const& rawValues, std::vector<double> const& referenceMZ,
                                                double timeDelay, double timeBase);

/// Empty lists and default ion-trap physical constants (begin raw mass 0, measurements per raw mass
/// 1), or the lists and new physical constants (begin raw mass, measurements per raw mass).
ICalibrationDataHalveryPtr createCalibrationDataHalvery();
ICalibrationDataHalveryPtr createCalibrationDataHalvery(std::vector<double> const& rawValues,
                                                        std::vector<double> const& referenceMZ, double beginRawMass,
                                                        double measurementsPerRawMass);

/// A mode without an id (id -1, category 0, point counts 0, empty names): give it one with
/// SetModeID before use.
ICalibrationModePtr createCalibrationMode();
/// A mode for a known id; an unknown one throws std::runtime_error "Unknown calibration mode".
ICalibrationModePtr createCalibrationMode(ICalibrationMode::ModeId id);

}  // namespace qarn::calibration
