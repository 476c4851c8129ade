#pragma once

// Synthetic LC-MS spectrum tables with known truth: one TOF2 transformation shared by every row,
// noise peaks, and reference peaks with a known m/z error planted in a block of spectra. Also
// used by the benchmark of the calibrant selection.

#include <lcms-calibration/lcms_calibration_tables.hpp>

#include <calibration-core/factories/tof2_constants_factory.hpp>
#include <calibration-core/factories/tof_constants_factory.hpp>
#include <calibration-core/factories/transformator_factories.hpp>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <numeric>
#include <random>
#include <utility>
#include <vector>

namespace qarn::algorithm::test {

struct SyntheticRun {
  std::size_t spectra = 60;
  double rtStep = 1.0;               ///< seconds between spectra; the first at rtStep
  std::size_t noisePeaks = 40;       ///< per spectrum, uniform in [lowMz, highMz]
  double lowMz = 100.0, highMz = 2500.0;
  float noiseIntensity = 2000.f;     ///< noise peaks get up to this intensity
  std::vector<double> references;    ///< masses planted in the block
  double ppmError = 2.0;             ///< the planted peaks sit at m * (1 + ppmError e-6)
  std::size_t blockFirst = 20, blockLast = 39;
  /// Intensity of reference position k in spectrum i (inside the block); 0 plants nothing.
  std::function<float(std::size_t i, std::size_t k)> intensity = [](std::size_t, std::size_t) { return 1e5f; };
  /// When set, the m/z error in ppm of reference position k in spectrum i (instead of ppmError).
  std::function<double(std::size_t i, std::size_t k)> errorPpm;
  std::uint64_t seed = 7;
};

inline calibration::ICalibrationTransformatorPtr syntheticTransformator() {
  return calibration::ICalibrationTransformatorPtr(
      calibration::createTransformator(calibration::createCalibrationConstantsFunctionalTOF2(150.0, 4e5, 0.002, 0.0, 0.0),
                                       calibration::createCalibrationConstantsPhysicalTOF(2000.0, 0.25))
          .release());
}

/// Appends the peaks (m/z, intensity) to `peaks` in ascending m/z with the transformation's index.
inline LCMSPeaklist peaklistOf(std::vector<std::pair<double, float>> mzIntensity,
                               calibration::ICalibrationTransformatorPtr const& t) {
  std::sort(mzIntensity.begin(), mzIntensity.end());
  std::vector<double> mz, index;
  std::vector<float> intensity;
  mz.reserve(mzIntensity.size());
  for (auto const& [m, i] : mzIntensity) {
    mz.push_back(m);
    index.push_back(t ? t->MassToDIndex(m) : m);
    intensity.push_back(i);
  }
  return LCMSPeaklist(std::move(mz), std::move(index), std::move(intensity));
}

inline LCMSSpectrumTable makeRun(SyntheticRun const& run) {
  auto const t = syntheticTransformator();
  std::mt19937_64 rng(run.seed);
  std::uniform_real_distribution<double> mzNoise(run.lowMz, run.highMz);
  std::uniform_real_distribution<float> intensityNoise(10.f, run.noiseIntensity);
  LCMSSpectrumTable table;
  table.reserve(run.spectra);
  std::vector<std::pair<double, float>> peaks;
  for (std::size_t i = 0; i < run.spectra; ++i) {
    peaks.clear();
    for (std::size_t p = 0; p < run.noisePeaks; ++p) peaks.emplace_back(mzNoise(rng), intensityNoise(rng));
    if (i >= run.blockFirst && i <= run.blockLast)
      for (std::size_t k = 0; k < run.references.size(); ++k) {
        float const v = run.intensity(i, k);
        double const ppm = run.errorPpm ? run.errorPpm(i, k) : run.ppmError;
        if (v > 0.f) peaks.emplace_back(run.references[k] * (1.0 + ppm * 1e-6), v);
      }
    table.push_back(LCMSSpectrumTable::row_type(static_cast<float>(run.rtStep * static_cast<double>(i + 1)), i, i + 1,
                                                peaklistOf(peaks, t), t));
  }
  return table;
}

/// Reference masses spread over [low, high].
inline std::vector<double> referenceMasses(std::size_t n, double low = 150.0, double high = 2200.0) {
  std::vector<double> masses;
  for (std::size_t k = 0; k < n; ++k)
    masses.push_back(low + (high - low) * static_cast<double>(k) / static_cast<double>(n - 1) + 0.0371 * static_cast<double>(k));
  return masses;
}

}  // namespace qarn::algorithm::test
