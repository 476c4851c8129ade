#pragma once

// Temperature compensation of time-of-flight calibrations. A compensated calibration carries, in
// its functional constants, the temperatures at which its coefficients hold, one correction factor
// per temperature (ppm per degree) and a compensation mode. These functions read that information,
// attach it to a plain TOF1 or TOF2 transformation, and re-express a calibration for the
// temperatures measured with a spectrum. They never change what they are given; each result is new
// and owned by the caller.

#include <calibration-core/interfaces/constants/functional.hpp>
#include <calibration-core/interfaces/constants/functional_temperaturecompensation.hpp>
#include <calibration-core/interfaces/constants/physical.hpp>
#include <calibration-core/transformation/i_calibration_transformator.hpp>

#include <memory>
#include <optional>
#include <vector>

namespace qarn::calibration {

/// The temperature-compensation data of a calibration.
struct TemperatureCompensationInfo {
  /// Reference temperatures, one per sensor.
  std::vector<double> temperatures;
  /// Correction factor of each temperature, ppm per degree, same order.
  std::vector<double> correctionFactors;
  /// The constants' compensation mode (ENUM_TEMPERATURE_COMPENSATION_MODE, 0 to 3).
  int compensationMode = 0;

  /// Same lengths, elements equal in order (exactly; a NaN is never equal) and equal modes.
  friend bool operator==(TemperatureCompensationInfo const&, TemperatureCompensationInfo const&) = default;
};

/// The information of the transformation's functional constants; empty when it has none or they
/// are not temperature-compensated (do not carry compensation data). A stored mode outside 0 to 3
/// throws std::runtime_error "ICalibrationConstantsFunctionalTemperatureCompensation::
/// compensationModeFromInt: No such compensation mode: " and the mode.
std::optional<TemperatureCompensationInfo> getTemperatureCompensationInfo(ICalibrationTransformator const& transformator);

/// As getTemperatureCompensationInfo; without information throws std::runtime_error "Transformator
/// has no temperature-compensation information".
TemperatureCompensationInfo getTemperatureCompensationInfoRequired(ICalibrationTransformator const& transformator);

/// A transformation like the given one (createTransformatorLike: physical constants, index offset,
/// measurement mode, HPC correction and index bounds kept) whose functional constants carry the
/// information: a TOF1 model (strategy 1 or 9) gets compensated TOF1 constants (strategy 9), a TOF2
/// model (12 or 13) compensated TOF2 constants (13), with the same coefficients, the info's
/// temperatures, factors and mode (not checked) and calibration mode -1.
///
/// Errors, in this order: no functional constants: std::invalid_argument "need non-null functional
/// constants"; constants already compensated and `replace` false: std::runtime_error "Already
/// contains temp-comp info."; another strategy: std::runtime_error "Cannot add
/// temperature-compensation info to a transformator of strategy <id>.".
std::unique_ptr<ICalibrationTransformator> addTemperatureCompensationInfo(ICalibrationTransformator const& transformator,
                                                                          TemperatureCompensationInfo const& info, bool replace);

/// New functional constants for the spectrum temperatures: with
/// G = 1 + (sum over the sensors of (reference - spectrum temperature) * factor) / 1e6, A1, A2 and
/// (TOF2) A3 are divided by G, A0 and dm kept; c1 = 1e12 / (A1 / G). The result is compensated TOF1
/// (strategy 1 or 9) or TOF2 (12 or 13) constants holding the spectrum temperatures as its new
/// reference, the given factors, mode 1 for one temperature and 3 for more, calibration mode -1. A
/// TOF1 mass at a fixed flight time becomes G times the old one.
///
/// Checks, in this order, before anything is made (std::runtime_error unless said otherwise):
/// "Number of reference temperatures (n) must match number of compensation factors (m).";
/// "Number of reference temperatures (n) must match number of spectrum temperatures (m).";
/// a strategy other than 1, 9, 12, 13: "Unexpected strategy ID <id>."; constants without the
/// interface of their strategy: std::bad_cast; no temperatures: "Number of temperatures must be > 0.".
std::unique_ptr<ICalibrationConstantsFunctionalTemperatureCompensation> performTemperatureCompensation(
    ICalibrationConstantsFunctional const& functional, std::vector<double> const& referenceTemperatures,
    std::vector<double> const& correctionFactors, std::vector<double> const& spectrumTemperatures);

/// The same with the reference temperatures and factors of the constants themselves, which must be
/// temperature-compensated, else std::invalid_argument "Reference functional constants must have
/// temperature-compensation info.".
std::unique_ptr<ICalibrationConstantsFunctionalTemperatureCompensation> performTemperatureCompensation(
    ICalibrationConstantsFunctional const& functional, std::vector<double> const& spectrumTemperatures);

/// A transformation like the given one (createTransformatorLike) with its functional constants
/// compensated for the spectrum temperatures (from their own reference temperatures and factors),
/// with `physical` or, when null, the given transformation's physical constants, and without a
/// measurement mode. No functional constants: std::runtime_error "Reference transformator needs
/// non-null functional constants"; then the errors of the constants overload.
std::unique_ptr<ICalibrationTransformator> performTemperatureCompensation(ICalibrationTransformator const& transformator,
                                                                          std::vector<double> const& spectrumTemperatures,
                                                                          ICalibrationConstantsPhysicalPtr const& physical);

/// The same from the reference temperatures and factors given.
std::unique_ptr<ICalibrationTransformator> performTemperatureCompensation(ICalibrationTransformator const& transformator,
                                                                          std::vector<double> const& referenceTemperatures,
                                                                          std::vector<double> const& correctionFactors,
                                                                          std::vector<double> const& spectrumTemperatures,
                                                                          ICalibrationConstantsPhysicalPtr const& physical);

}  // namespace qarn::calibration
