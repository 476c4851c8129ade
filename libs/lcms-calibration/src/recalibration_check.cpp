#include <lcms-calibration/detail/recalibration_check.hpp>

#include <lcms-calibration/detail/calibrant_windows.hpp>

#include <calibration-core/transformation/i_calibration_transformator.hpp>

#include <algorithm>
#include <cmath>
#include <optional>

namespace qarn::algorithm::details_lcmscalibration {

namespace {

/// Collects the absolute errors (ppm) of calibrant peaks under both calibrations.
class ErrorTally {
 public:
  void add(double reference, double storedMz, double recalibratedMz) {
    double const stored = std::abs(storedMz - reference) / reference * 1e6;
    double const recalibrated = std::abs(recalibratedMz - reference) / reference * 1e6;
    if (!std::isfinite(stored) || std::isnan(recalibrated)) return;
    stored_.push_back(stored);
    recalibrated_.push_back(recalibrated);
  }

  MedianCalibrantErrors medians() {
    MedianCalibrantErrors result;
    result.peaks = stored_.size();
    if (result.peaks == 0) return result;
    result.stored = median(stored_);
    result.recalibrated = median(recalibrated_);
    return result;
  }

 private:
  static double median(std::vector<double>& values) {
    std::sort(values.begin(), values.end());
    std::size_t const n = values.size();
    return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
  }

  std::vector<double> stored_;
  std::vector<double> recalibrated_;
};

/// Relative distance (ppm) of `mz` from `reference`.
double ppmFrom(double mz, double reference) { return std::abs(mz - reference) / reference * 1e6; }

/// The most intense peak with lower <= m/z < upper strictly between the intensity threshold and
/// the saturation of `criteria` (the rule of the calibrant selection) that reads `reference`
/// within `identifyPpm` under the stored calibration (its m/z) or under `trafo` (the m/z of its
/// index): a peak identified as the calibrant the same way under both calibrations, so that both
/// are judged on the same peaks. Sample and noise peaks elsewhere in the search window are not
/// calibrants and would decide the comparison by where a shift happens to move them.
std::optional<std::size_t> identifiedCalibrant(LCMSPeaklist const& peaks, ClosedInterval<double> const& window,
                                               double reference, double identifyPpm,
                                               fixedSelectionCriteria const& criteria,
                                               calibration::ICalibrationTransformator const& trafo) {
  auto const& mz = peaks.getColumn<tags::MZ>();
  auto const& index = peaks.getColumn<tags::Index>();
  auto const& intensity = peaks.getColumn<tags::Intensity>();
  auto const first = static_cast<std::size_t>(std::lower_bound(mz.begin(), mz.end(), window.lower) - mz.begin());
  auto const last = static_cast<std::size_t>(std::lower_bound(mz.begin(), mz.end(), window.upper) - mz.begin());
  if (last <= first || last > intensity.size() || last > index.size()) return std::nullopt;
  std::optional<std::size_t> best;
  for (std::size_t i = first; i < last; ++i) {
    double const v = intensity[i];
    if (!(v > criteria.intensityThreshold && v < criteria.saturationIntensity)) continue;
    if (best && !(intensity[i] > intensity[*best])) continue;
    if (ppmFrom(mz[i], reference) <= identifyPpm || ppmFrom(trafo.DIndexToMass(index[i]), reference) <= identifyPpm)
      best = i;
  }
  return best;
}

/// The row of `in` at retention time `rt`, or the number of rows.
std::size_t spectrumAt(LCMSSpectrumTable const& in, double rt) {
  auto const& rts = in.getColumn<tags::RT>();
  auto const at = std::lower_bound(rts.begin(), rts.end(), static_cast<float>(rt));
  if (at == rts.end() || static_cast<double>(*at) != rt) return rts.size();
  return static_cast<std::size_t>(at - rts.begin());
}

}  // namespace

MedianCalibrantErrors fittedCalibrantErrors(LCMSSpectrumTable const& in, std::vector<CalibrantPeakTable> const& tables,
                                            std::vector<double> const& referenceList,
                                            std::vector<TrafoPtr> const& perSpectrum) {
  ErrorTally tally;
  for (std::size_t k = 0; k < tables.size() && k < referenceList.size(); ++k) {
    CalibrantPeakTable const& table = tables[k];
    auto const& rt = table.getColumn<tags::RT>();
    auto const& mz = table.getColumn<tags::MZ>();
    auto const& index = table.getColumn<tags::Index>();
    for (std::size_t r = 0; r < table.size(); ++r) {
      if (std::isnan(mz[r])) continue;
      std::size_t const spectrum = spectrumAt(in, rt[r]);
      if (spectrum >= perSpectrum.size() || !perSpectrum[spectrum]) continue;
      tally.add(referenceList[k], mz[r], perSpectrum[spectrum]->DIndexToMass(index[r]));
    }
  }
  return tally.medians();
}

double identificationTolerancePpm(MedianCalibrantErrors const& fitted) {
  double const fromFit = kIdentificationResiduals * fitted.recalibrated;
  return std::isfinite(fromFit) ? std::max(kFewestIdentificationPpm, fromFit) : kFewestIdentificationPpm;
}

MedianCalibrantErrors outerCalibrantErrors(LCMSSpectrumTable const& in, std::uint64_t first,
                                           std::uint64_t last, std::vector<double> const& referenceList,
                                           fixedSelectionCriteria const& criteria, MassTolerance<double> const& tolerance,
                                           double identifyPpm, std::vector<TrafoPtr> const& perSpectrum) {
  std::vector<ClosedInterval<double>> windows;
  intervalsForReferencePeaks(referenceList, tolerance, windows);
  auto const& lists = in.getColumn<tags::Peaklist>();
  std::size_t const n = std::min(lists.size(), perSpectrum.size());
  std::uint64_t const minimalBlock = std::max<std::uint64_t>(criteria.minimalNumberOfMatchingSpectra, 1);

  struct Found {
    std::size_t spectrum;
    std::size_t peak;
  };
  ErrorTally tally;
  std::size_t massesFound = 0;
  std::vector<Found> found;
  found.reserve(n);
  for (std::size_t k = 0; k < referenceList.size(); ++k) {
    found.clear();
    for (std::size_t i = 0; i < n; ++i) {
      if ((i >= first && i <= last) || !perSpectrum[i]) continue;
      if (auto const best =
              identifiedCalibrant(lists[i], windows[k], referenceList[k], identifyPpm, criteria, *perSpectrum[i]))
        found.push_back({i, *best});
    }
    bool any = false;
    // Only runs of consecutive spectra of the minimal length count.
    for (std::size_t s = 0; s < found.size();) {
      std::size_t e = s + 1;
      while (e < found.size() && found[e].spectrum == found[e - 1].spectrum + 1) ++e;
      if (e - s >= minimalBlock) {
        any = true;
        for (std::size_t f = s; f < e; ++f) {
          auto const& peaks = lists[found[f].spectrum];
          std::size_t const p = found[f].peak;
          tally.add(referenceList[k], peaks.getColumn<tags::MZ>()[p],
                    perSpectrum[found[f].spectrum]->DIndexToMass(peaks.getColumn<tags::Index>()[p]));
        }
      }
      s = e;
    }
    if (any) ++massesFound;
  }
  if (massesFound < criteria.minimalNumberOfCalibrants) return {};
  return tally.medians();
}

}  // namespace qarn::algorithm::details_lcmscalibration
