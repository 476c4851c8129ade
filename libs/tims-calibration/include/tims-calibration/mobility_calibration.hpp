#pragma once

#include <tims-calibration/i_transformator.hpp>
#include <tims-calibration/linear_voltage_ramp.hpp>
#include <tims-calibration/weird_input_data.hpp>

#include <memory>
#include <tuple>
#include <vector>

namespace qarn::calibration::tims {

// Fits of the mobility model K0 = c0 + c1 / x (x the voltage magnitude) to calibrants: ions of
// known 1/K0 whose peaks were found at some voltage or scan number. Exact values and positions
// are paired by index. Invalid arguments throw std::invalid_argument, data that admit no
// sensible fit WeirdInputData. Every fit logs its inputs and results at TRACE on
// "qarn.calibration.tims".

/// Least-squares line K0 = c0 + c1 * (1 / voltage); returns (c0, c1) with c1 > 0.
std::tuple<double, double> calibrateVoltageBasedLinear(std::vector<double> const& exactOneOverK0,
                                                       std::vector<double> const& voltages);

/// The fit above and the calibrated range: c0, c1, vmin, vmax, always accepted by `setCoefficients`.
std::vector<double> calibrateVoltageBasedLinearWithBoundaries(std::vector<double> const& exactOneOverK0,
                                                              std::vector<double> const& voltages);

/// A new transformation on `ramp` and `transitTime` fitted to calibrants found at `scanNumbers`.
std::unique_ptr<ILinearVoltageRampBasedTransformator> calibrateVoltageBasedLinear(
    LinearVoltageRamp const& ramp, double transitTime, std::vector<double> const& exactOneOverK0,
    std::vector<double> const& scanNumbers);

/// The same on the ramp and transit time of `oldTransformator` (strategy 2; std::bad_cast
/// otherwise); its coefficients play no part.
std::unique_ptr<ILinearVoltageRampBasedTransformator> calibrateVoltageBasedLinear(
    ITransformator const& oldTransformator, std::vector<double> const& exactOneOverK0,
    std::vector<double> const& scanNumbers);

}  // namespace qarn::calibration::tims
