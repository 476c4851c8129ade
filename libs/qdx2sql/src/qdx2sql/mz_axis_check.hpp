#pragma once

#include <calibration-core/transformation/i_calibration_transformator.hpp>

#include <string>

namespace qarn::io::qdx2sql {

/// Highest m/z a usable spectrum calibration gives its first index: beyond it every m/z of the
/// spectrum lies beyond any acquired range.
inline constexpr double kHighestUsableMz = 1.0e5;

/// Empty when `trafo` maps the indices 0 and 1 to finite, distinct m/z, the smaller at most
/// kHighestUsableMz; otherwise the end of a sentence saying what it does instead ("maps the
/// indices 0 and 1 to ..."), naming the time-of-flight fields of implausible magnitude (else all of
/// them) as the cause. Numbers are written in at most six significant digits.
///
/// The m/z of index 0 may be small (a long time-of-flight axis starts far below its acquired
/// range) and the first indices may descend (a time delay below c0): neither is refused; fields
/// that make them so for any index (a time base or c1 that is not positive) are refused where the
/// stored calibration is read.
std::string mzAxisProblem(const qarn::calibration::ICalibrationTransformator* trafo);

/// `value` in at most six significant digits ("94.4758", "1e+300").
std::string shortNumber(double value);

}  // namespace qarn::io::qdx2sql
