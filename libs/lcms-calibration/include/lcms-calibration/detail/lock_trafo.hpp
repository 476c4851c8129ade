#pragma once

#include <datastructures/calibration_transformator_fwd.hpp>

#include <calibration-core/transformation/i_calibration_transformator.hpp>

namespace qarn::algorithm::lcms_calibration_detail {

/// The correction of one spectrum: the lock m/z, where the spectrum's transformation puts the lock
/// peak (0 when nothing is known), and the strength of the correction (0 to 1).
struct LockMassParameter {
  double referenceMz = 0.0;
  double measuredMz = 0.0;
  double strength = 0.0;
};

/// (1 - s) a + s b, exactly a at s = 0. A strength outside [0, 1] (or not a number) throws
/// std::out_of_range "Strength out of range.".
double applyStrength(double a, double b, double s);

/// A new transformation like `transformator` whose base model moves the lock peak from
/// `measuredMz` towards `referenceMz` by the strength: TOF1 and TOF2 models (also temperature
/// compensated) through c1, FTMS models through their high frequency. HPC corrections are kept and
/// not corrected; the first transformation with one is reported once per run through `warnHpc`.
/// Other strategies, or constants not of the strategy's kind, throw std::runtime_error "Don't know
/// how to apply lock-mass calibration to transformator strategy " and the strategy number.
TrafoPtr lockTrafo(qarn::calibration::ICalibrationTransformator const& transformator, LockMassParameter const& parameter,
                   bool& warnHpc);

}  // namespace qarn::algorithm::lcms_calibration_detail
