#pragma once

// Fixtures of the calibrator tests: time-of-flight constants from plain numbers, flight times of
// reference masses through a known model, calibration data records and a view of a fitted
// transformation's constants.

#include "model_test_support.hpp"

#include <calibration-core/calibration/calibration_factory.hpp>
#include <calibration-core/factories/tof2_constants_factory.hpp>
#include <calibration-core/factories/tof_constants_factory.hpp>
#include <calibration-core/factories/transformator_factories.hpp>
#include <calibration-core/interfaces/constants/functional_tof1.hpp>
#include <calibration-core/interfaces/constants/functional_tof2.hpp>

#include <boost/pointer_cast.hpp>

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

namespace qarn::calibration::test {

using V = std::vector<double>;

/// Reference m/z values of a typical calibrant mix.
inline V const kReferenceMasses{118.09, 322.05, 622.03, 922.01, 1221.99, 1521.97, 2121.93};

/// The first n reference masses.
inline V firstMasses(std::size_t n) { return V(kReferenceMasses.begin(), kReferenceMasses.begin() + static_cast<std::ptrdiff_t>(n)); }

/// Time-of-flight constants: t = c0 + k x + c2 x^2 + c3 x^3 with k = sqrt(1e12 / C1) and
/// x = sqrt(m + dm) (sqrt(m) for TOF1).
struct Tof {
  double c0 = 150.0, C1 = 4e5, c2 = 0.0, c3 = 0.0, dm = 0.0;
};

inline ICalibrationConstantsFunctionalPtr tof1Of(Tof k) { return createCalibrationConstantsFunctionalTOF1(k.c0, k.C1, k.c2); }
inline ICalibrationConstantsFunctionalPtr tof2Of(Tof k) {
  return createCalibrationConstantsFunctionalTOF2(k.c0, k.C1, k.c2, k.c3, k.dm);
}

/// The instrument grid of the calibration data: 2 us delay, 0.25 ns per sample.
inline constexpr double kDelay = 2000.0;
inline constexpr double kBase = 0.25;

inline ICalibrationTransformatorPtr modelOf(ICalibrationConstantsFunctionalPtr const& f) {
  return ICalibrationTransformatorPtr(createTransformator(f, createCalibrationConstantsPhysicalTOF(kDelay, kBase)).release());
}

/// The model's flight times of the masses.
inline V flightTimes(ICalibrationConstantsFunctionalPtr const& f, V const& masses) {
  V raw;
  modelOf(f)->MassToRaw(masses, raw);
  return raw;
}

inline ICalibrationDataTOFPtr tofData(V const& raw, V const& ref, ICalibrationConstantsFunctionalPtr const& fallback = {},
                                      V const& weights = {}) {
  ICalibrationDataTOFPtr data = createCalibrationDataTOF(raw, ref, kDelay, kBase);
  data->SetFallbackFunctionalConstants(fallback);
  data->SetWeights(weights);
  return data;
}

/// The constants of a fitted time-of-flight transformation (TOF1 ones with c3 = dm = 0).
struct Fitted {
  double c0 = 0, C1 = 0, c2 = 0, c3 = 0, dm = 0;
  int calibMode = 0;
  int strategy = 0;
};

inline Fitted fittedOf(ICalibrationTransformatorPtr const& t) {
  Fitted r;
  if (!t) {
    ADD_FAILURE() << "no transformation";
    return r;
  }
  auto const f = t->GetFunctionalConstants();
  r.calibMode = f->GetCalibMode();
  r.strategy = t->GetStrategyID();
  if (auto const k2 = boost::dynamic_pointer_cast<ICalibrationConstantsFunctionalTOF2>(f)) {
    r = {k2->GetC0(), k2->GetC1(), k2->GetC2(), k2->GetC3(), k2->GetDM(), r.calibMode, r.strategy};
  } else if (auto const k1 = boost::dynamic_pointer_cast<ICalibrationConstantsFunctionalTOF1>(f)) {
    r = {k1->GetC0(), k1->GetC1(), k1->GetC2(), 0.0, 0.0, r.calibMode, r.strategy};
  } else {
    ADD_FAILURE() << "not time-of-flight constants";
  }
  return r;
}

inline ICalibrationModePtr modeOf(int id) { return createCalibrationMode(static_cast<ICalibrationMode::ModeId>(id)); }

}  // namespace qarn::calibration::test
