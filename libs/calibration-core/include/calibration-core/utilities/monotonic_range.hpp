#pragma once

#include <vigra/polynomial.hxx>

#include <utility>

namespace qarn::calibration {

class ICalibrationTransformator;

/// For a model whose raw value is the polynomial p in x = sqrt(m + dm): the mass range (low, high)
/// around m0 on which p increases strictly. The x range comes from qarn::math::monotonicPolyRange
/// at x0 = sqrt(m0 + dm); a lower x bound below 0 gives the mass -dm, an infinite upper x bound an
/// infinite upper mass. Both ranges are logged at TRACE on "qarn.calibration_core.monotonicPolySqrtRange".
///
/// Throws std::runtime_error "Mass->time mapping not defined for specified value of 'm0'" when
/// m0 + dm < 0, and the monotonic-range error when p does not increase at x0.
std::pair<double, double> monotonicPolyShiftedSqrtRange(vigra::Polynomial<double> const& polynomial, double m0, double dm);

/// The mass range shrunk from both ends until each end survives a MassToRaw followed by a
/// RawToMass of the transformation without an exception (the mass obtained is not compared).
///
/// - Equal ends are returned unchanged.
/// - A failing low end is raised (an infinite one first becomes the largest finite double of its
///   sign) in steps of max(0.1, 1e-5 * |low|) until it survives; passing the high end makes it the
///   high end. The high end is lowered the same way.
/// - A range with an end that is not a number is returned unchanged (no step can move it).
std::pair<double, double> fixRangeRoundtrip(ICalibrationTransformator const& transformator, std::pair<double, double> range);

}  // namespace qarn::calibration
