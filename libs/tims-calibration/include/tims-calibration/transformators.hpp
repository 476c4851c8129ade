#pragma once

#include <tims-calibration/i_transformator.hpp>
#include <tims-calibration/linear_voltage_ramp.hpp>

#include <memory>
#include <vector>

namespace qarn::calibration::tims {

/// Strategy 1: 1/K0 = intercept + slope * scan number (voltage = 42 * 1/K0).
std::unique_ptr<ITransformator> makeScanNumberLinearTransformator(double intercept, double slope);

/// Strategy 2 on `ramp` with the coefficients c0, c1, vmin, vmax (checked as by `setCoefficients`).
std::unique_ptr<ILinearVoltageRampBasedTransformator> makeLvrTransformatorLinear(LinearVoltageRamp const& ramp,
                                                                                 double transitTime, double c0,
                                                                                 double c1, double vmin, double vmax);
/// The same with the coefficients as a vector of four values.
std::unique_ptr<ILinearVoltageRampBasedTransformator> makeLvrTransformator(LinearVoltageRamp const& ramp,
                                                                           double transitTime,
                                                                           std::vector<double> const& coefficients);
/// The same on the dummy ramp of the polarity, transit time 0.
std::unique_ptr<ILinearVoltageRampBasedTransformator> makeLvrTransformatorDummyRamp(
    std::vector<double> const& coefficients, bool negative);

/// False for different strategies; for strategy 2 the equality of the ramp views; any other common
/// strategy throws std::runtime_error.
bool operator==(ITransformator const& a, ITransformator const& b);
bool operator!=(ITransformator const& a, ITransformator const& b);

/// Equal ramps, transit times, significant scan-number ranges and coefficients (exact comparison,
/// so a NaN never compares equal).
bool operator==(ILinearVoltageRampBasedTransformator const& a, ILinearVoltageRampBasedTransformator const& b);
bool operator!=(ILinearVoltageRampBasedTransformator const& a, ILinearVoltageRampBasedTransformator const& b);

/// A new transformation with the same parameters; strategy 2 only (std::runtime_error otherwise).
std::unique_ptr<ITransformator> clone(ITransformator const& transformator);

/// The strategy-2 view of a transformation; throws std::bad_cast when it has none.
ILinearVoltageRampBasedTransformator const& asLinearVoltageRampBased(ITransformator const& transformator);

}  // namespace qarn::calibration::tims
