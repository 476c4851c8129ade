#pragma once

// Synthetic LC-MS maps for the mass recalibration sub-workflow: one TOF2 transformation shared
// by every spectrum, noise peaks, reference peaks with a known m/z error in every spectrum and
// an optional lock-mass peak.

#include <calibration-core/factories/tof2_constants_factory.hpp>
#include <calibration-core/factories/tof_constants_factory.hpp>
#include <calibration-core/factories/transformator_factories.hpp>
#include <datastructures/lcms_map.hpp>

#include <algorithm>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

namespace qarn::mavo_calibration::test {

using qarn::algorithm::LCMSMap;
using qarn::algorithm::Peaklist;
using qarn::algorithm::TrafoPtr;

inline constexpr double kLockMass = 622.02896;

/// Eight reference masses spread over the range of the maps.
inline std::vector<double> referenceMasses() {
  return {150.0371, 443.1234, 736.2097, 1029.296, 1322.3823, 1615.4686, 1908.5549, 2201.6412};
}

struct RunSpec {
  std::size_t spectra = 30;
  float firstRt = 1.f;
  std::uint64_t firstId = 1;
  double referencePpm = 2.0;  ///< error of the planted reference peaks
  double lockPpm = 5.0;       ///< error of the planted lock-mass peak
  std::size_t lockEvery = 1;  ///< the lock-mass peak in every n-th spectrum; 0: none
  std::uint64_t seed = 11;
};

inline TrafoPtr tof2Transformation() {
  return TrafoPtr(qarn::calibration::createTransformator(
                      qarn::calibration::createCalibrationConstantsFunctionalTOF2(150.0, 4e5, 0.002, 0.0, 0.0),
                      qarn::calibration::createCalibrationConstantsPhysicalTOF(2000.0, 0.25))
                      .release());
}

inline LCMSMap makeMap(RunSpec const& spec) {
  TrafoPtr const t = tof2Transformation();
  std::mt19937_64 rng(spec.seed);
  std::uniform_real_distribution<double> mzNoise(100.0, 2500.0);
  std::uniform_real_distribution<float> intensityNoise(10.f, 2000.f);
  LCMSMap map;
  for (std::size_t i = 0; i < spec.spectra; ++i) {
    std::vector<std::pair<double, float>> peaks;
    for (int p = 0; p < 40; ++p) peaks.emplace_back(mzNoise(rng), intensityNoise(rng));
    for (double const m : referenceMasses()) peaks.emplace_back(m * (1.0 + spec.referencePpm * 1e-6), 1e5f);
    if (spec.lockEvery != 0 && i % spec.lockEvery == 0) peaks.emplace_back(kLockMass * (1.0 + spec.lockPpm * 1e-6), 5e4f);
    std::sort(peaks.begin(), peaks.end());
    std::vector<double> mz, index;
    std::vector<float> intensity;
    // As a reader makes them: every m/z is that of its index under the spectrum's transformation.
    for (auto const& [m, v] : peaks) {
      index.push_back(t->MassToDIndex(m));
      mz.push_back(t->DIndexToMass(index.back()));
      intensity.push_back(v);
    }
    map.push_back(LCMSMap::row_type(spec.firstRt + static_cast<float>(i), i, spec.firstId + i,
                                    Peaklist(std::move(mz), std::move(index), std::move(intensity)), t));
  }
  return map;
}

/// The m/z of the peak of `row` nearest to `mass`.
inline double nearestMz(LCMSMap const& map, std::size_t row, double mass) {
  double best = 0.0;
  for (double const m : map.getRow(row).get<qarn::algorithm::tags::Peaklist>().getColumn<qarn::algorithm::tags::MZ>())
    if (std::abs(m - mass) < std::abs(best - mass)) best = m;
  return best;
}

}  // namespace qarn::mavo_calibration::test
