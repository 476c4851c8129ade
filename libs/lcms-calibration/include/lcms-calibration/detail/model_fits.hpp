#pragma once

#include <lcms-calibration/calibration_characteristics_enums.hpp>

#include <calibration-core/calibration/i_calibration_data.hpp>
#include <calibration-core/transformation/i_calibration_transformator.hpp>

#include <qarn/logging/logger.hpp>

#include <cstdint>
#include <utility>
#include <vector>

// Fits of the calibration models to calibrant points. A fit never throws for a failed fit: it
// logs the calibrator's error text followed by a sentence naming the fit at ERROR and returns
// false; its outputs are written only on success.
namespace qarn::algorithm::details_lcmscalibration {

using CalibrationModel = CalibrationCharacteristicsEnums::CalibrationModel;

/// The smallest minimal calibrant count of the listed models; 1000 for an empty list. A value
/// above 11 throws the error of CalibrationModel::minimalNumberOfCalibrants.
std::uint64_t minimalNumberOfCalibrants(std::vector<CalibrationModel::model> const& models);

/// 1 for a Fourier-transform transformation, 0 for everything else (an empty pointer too).
int typeOfTransformer(qarn::calibration::ICalibrationTransformatorPtr const& transformator);

/// TOF2 fits: linear (mode 3, n - 2 degrees of freedom, model 0 / 1 by the minimal flag),
/// quadratic (mode 19, n - 3, model 2 / 3), enhanced quadratic (mode 15, n - 4, model 4 / 5) and
/// enhanced cubic (mode 16, n - 5, model 6). On success the temperature-compensation flag is set.
bool TOF_LinearCalibration(qarn::logging::Logger& logger, std::uint64_t n,
                           qarn::calibration::ICalibrationDataHPCPtr const& data, bool minimal,
                           CalibrationModel::model& model, qarn::calibration::ICalibrationTransformatorPtr& transformator,
                           std::uint64_t& degreesOfFreedom, bool& temperatureCompensation);
bool TOF_QuadraticCalibration(qarn::logging::Logger& logger, std::uint64_t n,
                              qarn::calibration::ICalibrationDataHPCPtr const& data, bool minimal,
                              CalibrationModel::model& model,
                              qarn::calibration::ICalibrationTransformatorPtr& transformator,
                              std::uint64_t& degreesOfFreedom, bool& temperatureCompensation);
bool TOF_EnhQuadraticCalibration(qarn::logging::Logger& logger, std::uint64_t n,
                                 qarn::calibration::ICalibrationDataHPCPtr const& data, bool minimal,
                                 CalibrationModel::model& model,
                                 qarn::calibration::ICalibrationTransformatorPtr& transformator,
                                 std::uint64_t& degreesOfFreedom, bool& temperatureCompensation);
bool TOF_EnhCubicCalibration(qarn::logging::Logger& logger, std::uint64_t n,
                             qarn::calibration::ICalibrationDataHPCPtr const& data, CalibrationModel::model& model,
                             qarn::calibration::ICalibrationTransformatorPtr& transformator,
                             std::uint64_t& degreesOfFreedom, bool& temperatureCompensation);

/// The linear first-generation time-of-flight fit (TOF1 calibrator, mode 11).
bool LinearTOFTransformer(qarn::logging::Logger& logger, qarn::calibration::ICalibrationDataHPCPtr const& data,
                          qarn::calibration::ICalibrationTransformatorPtr& transformator);

/// The HPC fit: the order range is clamped to 6..10 and to n - 4, the variable-order fit chooses
/// the order; model = order + 1 on success. `transformator` receives the variable-order result (an
/// empty one too); model and degrees of freedom are written only on success.
bool TOF_HPCCalibration(qarn::logging::Logger& logger, std::uint64_t lowestOrder, std::uint64_t highestOrder,
                        std::uint64_t n, std::vector<double> const& standardDeviations,
                        qarn::calibration::ICalibrationDataHPCPtr const& data, CalibrationModel::model& model,
                        qarn::calibration::ICalibrationTransformatorPtr& transformator,
                        std::uint64_t& degreesOfFreedom);

/// Fits every order of the range (skipping orders whose fit throws a runtime error) and returns
/// the fit of the order with the smallest AIC (ties to the lower order); empty, with the outputs
/// unchanged, when fewer than 6 standard deviations are given or no order could be fitted.
/// Exceptions other than runtime errors propagate.
qarn::calibration::ICalibrationTransformatorPtr HPCCalibrationWithVariableOrder(
    qarn::logging::Logger& logger, std::pair<std::uint64_t, std::uint64_t> orders,
    qarn::calibration::ICalibrationDataHPCPtr const& data, std::vector<double> standardDeviations,
    std::uint64_t& chosenOrder, std::uint64_t& degreesOfFreedom);

/// Replaces a fitted TOF2 transformation by one with the same coefficients on default
/// temperature-compensated TOF2 constants and the same physical constants. False (ERROR line, the
/// transformation unchanged) when that cannot be built.
bool tempCompTOF2Transformer(qarn::logging::Logger& logger,
                             qarn::calibration::ICalibrationTransformatorPtr& transformator);

}  // namespace qarn::algorithm::details_lcmscalibration
