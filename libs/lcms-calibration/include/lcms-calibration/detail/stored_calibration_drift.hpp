#pragma once

#include <lcms-calibration/lcms_calibration_tables.hpp>

#include <qarn/logging/logger.hpp>

#include <cstdint>
#include <optional>
#include <vector>

// Spectra that carry calibrations of their own, drifting over the run as the instrument's
// temperature changes, keep that drift when the run is recalibrated on a calibration segment: the
// correction fitted on the segment is carried onto each spectrum's own calibration.
namespace qarn::algorithm::details_lcmscalibration {

/// The m/z scale of every spectrum's own calibration against the mean calibration of the
/// calibrant spectra: per spectrum the mean, over the probe indices, of its m/z divided by the mean
/// m/z of the calibrant spectra at that index. Spectra that share a transformation object share
/// their entry. Empty when no spectrum differs from the calibrant spectra by more than 1e-9 (the
/// spectra share one calibration), or there are no probe indices or calibrant spectra, or an m/z is
/// not a positive finite number.
std::vector<double> storedCalibrationScales(LCMSSpectrumTable const& in, std::vector<std::uint64_t> const& calibrantSpectra,
                                            std::vector<double> const& probeIndices);

/// One transformation per spectrum: the fitted one with its m/z axis scaled by the spectrum's
/// entry of `scales` (see storedCalibrationScales), so that spectrum i reads the fitted correction
/// composed with its own calibration; spectra with equal scales share one object. Empty (with an
/// INFO line) when the fitted model's m/z axis cannot be scaled.
std::optional<std::vector<TrafoPtr>> carryOntoStoredCalibrations(qarn::logging::Logger& logger, TrafoPtr const& calibrated,
                                                                 std::vector<double> const& scales);

/// The indices of the averaged calibrants (those with a number), the probes of storedCalibrationScales.
std::vector<double> calibrantProbeIndices(AveragedCalibrantTable const& averaged);

}  // namespace qarn::algorithm::details_lcmscalibration
