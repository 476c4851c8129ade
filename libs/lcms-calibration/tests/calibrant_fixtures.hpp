#pragma once

// Calibrant points of known time-of-flight models: flight times of reference masses through a
// TOF1 or TOF2 transformation on a 2 us / 0.25 ns grid, packed into calibration data records.

#include <calibration-core/calibration/calibration_factory.hpp>
#include <calibration-core/factories/tof2_constants_factory.hpp>
#include <calibration-core/factories/tof_constants_factory.hpp>
#include <calibration-core/factories/transformator_factories.hpp>

#include <cmath>
#include <cstddef>
#include <vector>

namespace qarn::algorithm::test {

using calibration::ICalibrationDataHPCPtr;
using calibration::ICalibrationTransformatorPtr;

inline constexpr double kDelay = 2000.0;
inline constexpr double kBase = 0.25;

/// A TOF2 transformation t = c0 + k sqrt(m + dm) + c2 (m + dm) + c3 (m + dm)^1.5 on the grid.
inline ICalibrationTransformatorPtr tof2Model(double c0 = 150.0, double c1 = 4e5, double c2 = 0.0, double c3 = 0.0,
                                              double dm = 0.0) {
  return ICalibrationTransformatorPtr(
      calibration::createTransformator(calibration::createCalibrationConstantsFunctionalTOF2(c0, c1, c2, c3, dm),
                                       calibration::createCalibrationConstantsPhysicalTOF(kDelay, kBase))
          .release());
}

/// A TOF1 transformation on the grid.
inline ICalibrationTransformatorPtr tof1Model(double c0 = 150.0, double c1 = 4e5, double c2 = 0.002) {
  return ICalibrationTransformatorPtr(
      calibration::createTransformator(calibration::createCalibrationConstantsFunctionalTOF1(c0, c1, c2),
                                       calibration::createCalibrationConstantsPhysicalTOF(kDelay, kBase))
          .release());
}

/// n reference masses spread evenly over [low, high].
inline std::vector<double> spreadMasses(std::size_t n, double low = 150.0, double high = 2000.0) {
  std::vector<double> masses;
  for (std::size_t i = 0; i < n; ++i) masses.push_back(low + (high - low) * static_cast<double>(i) / static_cast<double>(n - 1));
  return masses;
}

/// Calibration data of the masses through the model; `ppmError(m)` shifts each mass before its
/// flight time is taken.
template <class Error>
ICalibrationDataHPCPtr calibrantData(ICalibrationTransformatorPtr const& model, std::vector<double> const& masses,
                                     Error ppmError) {
  std::vector<double> raw;
  for (double const m : masses) raw.push_back(model->MassToRaw(m * (1.0 + ppmError(m) * 1e-6)));
  return calibration::createCalibrationDataHPC(raw, masses, kDelay, kBase);
}

inline ICalibrationDataHPCPtr calibrantData(ICalibrationTransformatorPtr const& model, std::vector<double> const& masses) {
  return calibrantData(model, masses, [](double) { return 0.0; });
}

}  // namespace qarn::algorithm::test
