#pragma once

#include <calibration-table-writer/trafo_data.hpp>

#include <calibration-core/interfaces/constants/functional_tof1.hpp>
#include <calibration-core/interfaces/constants/functional_tof2.hpp>
#include <calibration-core/transformation/decorators/i_calibration_transformator_hpc.hpp>
#include <calibration-core/transformation/i_calibration_transformator.hpp>
#include <tims-calibration/i_transformator.hpp>

#include <optional>

// The rows of calibrations in the coefficient tables of the calibration database.
//
// m/z transformations (ModelType, then the values from the first value column on):
//   1  time of flight, first generation (strategy 1 or 9, without HPC correction or with it off):
//      c0, c1, c2, 0.0, 0.0; second generation (strategy 12 or 13): c0, c1, c2, c3, dm
//   2  first-generation time of flight with an HPC correction that is on: c0, c1, c2, then of the
//      HPC polynomial c0, c2, global minimum mass, global maximum mass, the number n of its
//      coefficients (integer) and the n coefficients
//   3  ion trap (strategy 2): c0, c1, c2, begin raw mass, measurements per raw mass
//   4  FTMS with FTMS04 functional constants: calibration mode (integer), beta, frequency high,
//      FTMS raw mode (integer), frequency low, frequency width, size (integer)
//   5  FTMS with FTMS1356 functional constants: calibration mode (integer), alpha, beta, frequency
//      high, FTMS raw mode (integer), frequency low, frequency width, size (integer)
// Time-of-flight records may start with the time base and delay (withDigitizerColumns) and with the
// two reference temperatures and two correction factors (withDigitizerColumns or isReference), each
// list padded with 0.0 to two entries.
//
// Mobility transformations: ModelType 2 (linear voltage ramp): ndelay, ncycles (integers), vstart,
// vend, transit time, polynomial degree (integer), c0, c1, vmin, vmax.
namespace qarn::io::calibration {

/// The record the calibration writer stores: without digitizer columns, with the temperature
/// columns for a reference. Time-of-flight transformations set `constants` to their digitizer
/// constants (before anything else is checked); other models leave it as it was.
///
/// Errors: std::invalid_argument "m/z transformator strategy %d not supported yet." (strategies
/// other than 1, 2, 3, 9, 12, 13), "tof m/z transformator strategy %d not supported yet.",
/// "No FTMS functional constants available.", "No TOF1 functional constants available." and
/// "No TOF2 functional constants available." (time-of-flight strategies whose functional constants
/// are of another kind); std::runtime_error "ICR as reference trafo is not supported.", "No TOF
/// physical constants available.", "Temperature-compensated trafo can't have more than two
/// temperatures.", "Reference trafo must have as many coeffs as temperatures.", "TOF2+HPC not
/// supported.", "No Halvery functional constants available.", "No Halvery pysical constants
/// available." and "No FTMS pysical constants available.".
TrafoData makeMzTrafoData(qarn::calibration::ICalibrationTransformator const& transformator, bool isReference,
                          std::optional<DigitizerConstants>& constants);
/// The general form.
TrafoData makeMzTrafoData(qarn::calibration::ICalibrationTransformator const& transformator, bool isReference,
                          bool withDigitizerColumns, std::optional<DigitizerConstants>& constants);
/// The general form with the digitizer columns; the constants are dropped.
TrafoData makeMzTrafoData(qarn::calibration::ICalibrationTransformator const& transformator, bool isReference);

/// The time-of-flight part of makeMzTrafoData: appends to `record`.
void makeMzTrafoDataTof(qarn::calibration::ICalibrationTransformator const& transformator, bool isReference,
                        bool withDigitizerColumns, TrafoData& record, std::optional<DigitizerConstants>& constants);
void makeMzTrafoDataTof1(TrafoData& record, qarn::calibration::ICalibrationConstantsFunctionalTOF1 const& constants);
void makeMzTrafoDataTof1Hpc(TrafoData& record, qarn::calibration::ICalibrationConstantsFunctionalTOF1 const& constants,
                            qarn::calibration::ICalibrationTransformatorHPC const& hpc);
void makeMzTrafoDataTof2(TrafoData& record, qarn::calibration::ICalibrationConstantsFunctionalTOF2 const& constants);
void makeMzTrafoDataHalvery(qarn::calibration::ICalibrationTransformator const& transformator, TrafoData& record);
void makeMzTrafoDataFtms(qarn::calibration::ICalibrationTransformator const& transformator, TrafoData& record);

/// Strategy 2 through its linear-voltage-ramp side (std::bad_cast when it has none); any other
/// strategy throws std::invalid_argument "mobility transformator strategy %d not supported yet.".
TrafoData makeMobTrafoData(qarn::calibration::tims::ITransformator const& transformator);
TrafoData makeMobTrafoData(qarn::calibration::tims::ILinearVoltageRampBasedTransformator const& transformator);

}  // namespace qarn::io::calibration
