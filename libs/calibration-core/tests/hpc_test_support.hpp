#pragma once

// Fixtures of the HPC tests: calibrant spots with flight times of a known TOF1 model and a smooth
// ppm error, and constants records that report a strategy their kind does not have.

#include "calibrator_test_support.hpp"

#include "constants/tof/calibration_constants_functional_tof1.hpp"
#include "constants/tof2/calibration_constants_functional_tof2.hpp"

#include <cmath>
#include <cstddef>
#include <memory>
#include <vector>

namespace qarn::calibration::test {

/// n masses evenly spread over [lo, hi].
inline V spreadMasses(std::size_t n, double lo, double hi) {
  V masses;
  for (std::size_t i = 0; i < n; ++i) masses.push_back(lo + (hi - lo) * static_cast<double>(i) / static_cast<double>(n - 1));
  return masses;
}

/// A smooth mass error of the given amplitude (ppm) that no time-of-flight model absorbs.
inline double smoothErrorPpm(double mass, double amplitude) { return amplitude * std::sin(mass / 400.0); }

/// One spot: the truth's flight times of the reference masses shifted by the smooth error, and the
/// masses a TOF1 model of the `start` constants gives them.
struct Spot {
  V references;
  V raw;
  V masses;
  ICalibrationTransformatorPtr model;
};

inline Spot spotOf(Tof const& truth, V const& references, double amplitude, Tof const& start) {
  Spot s;
  s.references = references;
  ICalibrationTransformatorPtr const t = modelOf(tof1Of(truth));
  for (double m : references) s.raw.push_back(t->MassToRaw(m * (1.0 + smoothErrorPpm(m, amplitude) * 1e-6)));
  s.model = modelOf(tof1Of(start));
  s.model->RawToMass(s.raw, s.masses);
  return s;
}

/// TOF1 constants that claim strategy 7, which no calibrator serves.
class TOF1ConstantsOfStrategy7 : public Constants::CalibrationConstantsFunctionalTOF1 {
public:
  using CalibrationConstantsFunctionalTOF1::CalibrationConstantsFunctionalTOF1;
  std::unique_ptr<ICloneable> Clone() const override { return std::make_unique<TOF1ConstantsOfStrategy7>(*this); }
  int GetStrategyID() const override { return 7; }
};

/// TOF2 constants that claim strategy 13 without being temperature compensated, so that the
/// compensated TOF2-to-TOF1 conversion fails on them.
class UncompensatedTOF2ConstantsOfStrategy13 : public Constants::CalibrationConstantsFunctionalTOF2 {
public:
  using CalibrationConstantsFunctionalTOF2::CalibrationConstantsFunctionalTOF2;
  std::unique_ptr<ICloneable> Clone() const override { return std::make_unique<UncompensatedTOF2ConstantsOfStrategy13>(*this); }
  int GetStrategyID() const override { return 13; }
};

}  // namespace qarn::calibration::test
