#pragma once

#include <lcms-calibration/temperature_compensation_values.hpp>

#include <calibration-core/transformation/i_calibration_transformator.hpp>

#include <datastructures/tags.hpp>

#include <qarn/logging/logger.hpp>

#include <cstdint>
#include <vector>

// The per-spectrum temperature compensation of a fitted calibration. The operations report a
// compensation that is not possible by an INFO line and false; the caller then keeps the
// uncompensated transformation for every spectrum.
namespace qarn::algorithm::detail_segment_free_calibration {

/// The reference temperatures and correction factors of a temperature-compensated transformation;
/// empty lists for a transformation (or none) without compensation information.
TemperatureCompensationValues getTcFromRefTrafo(qarn::calibration::ICalibrationTransformatorPtr const& transformator);

}  // namespace qarn::algorithm::detail_segment_free_calibration

namespace qarn::algorithm::details_lcmscalibration {

/// One record per transformation: empty for a spectrum without temperature-compensated constants,
/// else its temperatures with the reference's correction factors. False (INFO line) without a
/// reference, for a reference without compensation information, for compensation mode 0 and for
/// temperatures that do not match the factors; records appended before stay. A reference mode
/// outside 0 to 3 throws std::runtime_error.
bool getTemperatureCompensationCoefficientsForSpectra(
    std::vector<qarn::calibration::ICalibrationTransformatorPtr> const& spectrumTransformators,
    qarn::calibration::ICalibrationTransformatorPtr const& reference, std::vector<TemperatureCompensationValues>& values,
    qarn::logging::Logger& logger);

/// The same over the transformation column of a spectrum table.
template <class Table>
bool getTemperatureCompensationCoefficientsForSpectra(Table const& table,
                                                      qarn::calibration::ICalibrationTransformatorPtr const& reference,
                                                      std::vector<TemperatureCompensationValues>& values,
                                                      qarn::logging::Logger& logger) {
  return getTemperatureCompensationCoefficientsForSpectra(table.template getColumn<tags::Trafo>(), reference, values,
                                                          logger);
}

/// The mean temperatures of the selected spectra with the correction factors of record 0. Nothing
/// happens for empty values or indices. An index outside the records, a first record whose lists
/// differ in length, or a selected record with fewer temperatures than the first throws
/// std::runtime_error; `result` is then unchanged.
void getAveragedTemperatures(std::vector<TemperatureCompensationValues> const& values,
                             std::vector<std::uint64_t> indices, TemperatureCompensationValues& result);

/// One transformation per spectrum record, compensated from the reference temperatures to the
/// spectrum's. True for no records. False with an INFO line when the reference or a spectrum does
/// not match the correction factors, or when a compensation fails (for example a reference without
/// temperatures); the transformations made before stay in `corrected`.
bool getTemperatureCorrectedTransformators(qarn::logging::Logger& logger,
                                           qarn::calibration::ICalibrationTransformatorPtr const& transformator,
                                           TemperatureCompensationValues const& reference,
                                           std::vector<TemperatureCompensationValues> const& spectra,
                                           std::vector<qarn::calibration::ICalibrationTransformatorPtr>& corrected);

}  // namespace qarn::algorithm::details_lcmscalibration
