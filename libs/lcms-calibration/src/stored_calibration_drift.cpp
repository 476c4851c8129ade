/*
 * Keeps the differences between the calibrations stored with the spectra when one newly fitted
 * calibration replaces them. The stored calibrations are compared at the indices of the averaged
 * calibrants, which gives one m/z factor per spectrum relative to the mean of the calibrant
 * spectra. The fitted calibration is then scaled by each factor. An empty list of factors means
 * that there is nothing to carry over.
 */
#include <lcms-calibration/detail/stored_calibration_drift.hpp>

#include <calibration-core/transformation/mass_scaling.hpp>

#include <qarn/logging/logger_stream.hpp>

#include <cmath>

namespace qarn::algorithm::details_lcmscalibration {

using qarn::logging::Level;
using qarn::logging::LoggerStream;

namespace {

/// Largest relative difference of two calibrations still taken as one calibration.
constexpr double kSameCalibration = 1e-9;

// Zero is refused too, since these masses serve as divisors.
bool usable(double mz) { return std::isfinite(mz) && mz > 0.0; }

}  // namespace

std::vector<double> calibrantProbeIndices(AveragedCalibrantTable const& averaged) {
  std::vector<double> probes;
  auto const& mz = averaged.getColumn<tags::MZ>();
  auto const& index = averaged.getColumn<tags::Index>();
  // Skips calibrants without a measurement, whose rows setAverageReferenceAt fills with NaN.
  for (std::size_t r = 0; r < averaged.size(); ++r)
    if (!std::isnan(mz[r]) && std::isfinite(index[r])) probes.push_back(index[r]);
  return probes;
}

// A factor is the mean over the probes of the spectrum's m/z divided by the calibrant spectra's
// mean m/z: 500.005 against 500.000 gives 1.00001. A null transformator or an unusable mass
// discards the whole result, not just that spectrum.
std::vector<double> storedCalibrationScales(LCMSSpectrumTable const& in, std::vector<std::uint64_t> const& calibrantSpectra,
                                            std::vector<double> const& probeIndices) {
  auto const& trafos = in.getColumn<tags::Trafo>();
  std::size_t const n = trafos.size();
  if (probeIndices.empty() || calibrantSpectra.empty() || n == 0) return {};
  std::size_t const k = probeIndices.size();
  std::vector<double> segment(k, 0.0);
  for (std::uint64_t const j : calibrantSpectra) {
    if (j >= n || !trafos[j]) return {};
    for (std::size_t p = 0; p < k; ++p) segment[p] += trafos[j]->DIndexToMass(probeIndices[p]);
  }
  for (double& mz : segment) {
    mz /= static_cast<double>(calibrantSpectra.size());
    if (!usable(mz)) return {};
  }
  std::vector<double> scales(n, 1.0);
  bool drifting = false;
  for (std::size_t i = 0; i < n; ++i) {
    if (!trafos[i]) return {};
    // Neighbours sharing one transformator object need no new evaluation, and drifting was already
    // decided at the first of them.
    if (i > 0 && trafos[i] == trafos[i - 1]) {
      scales[i] = scales[i - 1];
      continue;
    }
    double sum = 0.0;
    for (std::size_t p = 0; p < k; ++p) {
      double const mz = trafos[i]->DIndexToMass(probeIndices[p]);
      if (!usable(mz)) return {};
      sum += mz / segment[p];
    }
    scales[i] = sum / static_cast<double>(k);
    if (std::abs(scales[i] - 1.0) > kSameCalibration) drifting = true;
  }
  if (!drifting) return {};
  return scales;
}

std::optional<std::vector<TrafoPtr>> carryOntoStoredCalibrations(qarn::logging::Logger& logger, TrafoPtr const& calibrated,
                                                                 std::vector<double> const& scales) {
  if (!calibrated || !qarn::calibration::massScalingSupported(calibrated->GetStrategyID())) {
    LoggerStream(logger, Level::INFO) << "the spectra carry calibrations of their own, but the fitted model (strategy "
                                      << (calibrated ? calibrated->GetStrategyID() : -1)
                                      << ") cannot be carried onto them; all spectra take the fitted calibration";
    return std::nullopt;
  }
  std::vector<TrafoPtr> result;
  result.reserve(scales.size());
  for (std::size_t i = 0; i < scales.size(); ++i) {
    // Exact comparison is enough here, as storedCalibrationScales copies the factor for shared
    // transformators; such neighbours share one scaled object again.
    if (i > 0 && scales[i] == scales[i - 1]) {
      result.push_back(result.back());
      continue;
    }
    result.emplace_back(qarn::calibration::scaledMassTransformator(*calibrated, scales[i]).release());
  }
  return result;
}

}  // namespace qarn::algorithm::details_lcmscalibration
