#pragma once

// Factories of the calibrators, calibration data records and calibration modes. Each returns a new
// object in a shared pointer that owns it; lists are copied.

#include <calibration-core/calibration/i_calibration_data.hpp>
#include <calibration-core/calibration/i_calibration_mode.hpp>
#include <calibration-core/calibration/i_calibrator.hpp>
#include <calibration-core/transformation/i_calibration_transformator.hpp>

#include <vector>

namespace qarn::calibration {

/// The first-generation time-of-flight calibrator (fits TOF1 constants).
ICalibratorPtr createCalibratorTOF();
/// The second-generation time-of-flight calibrator (fits TOF2 constants).
ICalibratorPtr createCalibratorTOF2();
/// The linear calibrator (m = c0 + c1 raw; modes 2 and 3, linear physical constants).
ICalibratorPtr createCalibratorLinear();
/// The ion-trap calibrator (modes 3 and 7, ion-trap physical constants).
ICalibratorPtr createCalibratorHalvery();
/// The HPC calibrator: a TOF1 fit with a high-precision correction polynomial, on HPC data records
/// (any mode; the record's polynomial order chooses the order of the correction).
ICalibratorPtr createCalibratorHPC();
/// The calibrator that can recalibrate the transformation, chosen by its strategy id: 1 the TOF1
/// calibrator, 12 the TOF2 calibrator. Any other strategy (the temperature-compensated 9 and 13
/// too) throws std::invalid_argument "Not implemented yet. Contact MAVO office.".
ICalibratorPtr createCalibrator(ICalibrationTransformator const& transformation);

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
