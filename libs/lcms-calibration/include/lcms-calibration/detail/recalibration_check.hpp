#pragma once

#include <lcms-calibration/lcms_calibration_tables.hpp>
#include <lcms-calibration/mass_tolerance.hpp>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

// The check a recalibration passes before it replaces the stored calibrations: on the calibrant
// peaks it was fitted to, and on the calibrants found in the rest of the run, its median m/z error
// must not exceed that of the stored calibrations.
namespace qarn::algorithm::details_lcmscalibration {

/// Median absolute m/z errors (ppm) of a set of calibrant peaks against their reference masses,
/// under the stored calibrations (the peaks' m/z) and under the new per-spectrum transformations
/// (the m/z of their indices). NaN without peaks.
struct MedianCalibrantErrors {
  double stored = std::numeric_limits<double>::quiet_NaN();
  double recalibrated = std::numeric_limits<double>::quiet_NaN();
  std::size_t peaks = 0;

  /// True without peaks, else when the new median does not exceed the stored one.
  bool noWorse() const { return peaks == 0 || !(recalibrated > stored); }
};

/// The errors of the peaks of `tables` (table k holds the peaks of reference mass k, each row from
/// the spectrum of its retention time), with `perSpectrum` holding one new transformation per row
/// of `in`. Rows whose spectrum is not found, and NaN rows, are left out.
MedianCalibrantErrors fittedCalibrantErrors(LCMSSpectrumTable const& in, std::vector<CalibrantPeakTable> const& tables,
                                            std::vector<double> const& referenceList,
                                            std::vector<TrafoPtr> const& perSpectrum);

/// The identification tolerance of the calibrants outside the calibration segment grows with the
/// median residual of the fit at its own calibrant peaks by this factor ...
inline constexpr double kIdentificationResiduals = 4.0;
/// ... and is at least so many ppm.
inline constexpr double kFewestIdentificationPpm = 2.0;

/// The tolerance (ppm) within which a peak outside the calibration segment reads a reference mass
/// to be taken for its calibrant: from the fit's residuals at its own calibrants (`fitted`), not
/// the search window, which holds sample and noise peaks tens of ppm away.
double identificationTolerancePpm(MedianCalibrantErrors const& fitted);

/// The errors of the calibrants identified outside the spectra [first, last]: per spectrum and
/// reference mass the most intense peak in the tolerance window between the intensity threshold
/// and the saturation of `criteria` that reads the reference mass within `identifyPpm` under the
/// stored calibration or the new one (so that both are judged on the same peaks), kept when it
/// occurs in at least "minimalNumberOfMatchingSpectra" consecutive spectra. They count only when peaks of at least "minimalNumberOfCalibrants" reference
/// masses are found (a set that could calibrate), so that stray peaks in the windows of a run
/// without calibrants outside its segment do not decide; else no peaks are reported.
MedianCalibrantErrors outerCalibrantErrors(LCMSSpectrumTable const& in, std::uint64_t first,
                                           std::uint64_t last, std::vector<double> const& referenceList,
                                           fixedSelectionCriteria const& criteria, MassTolerance<double> const& tolerance,
                                           double identifyPpm, std::vector<TrafoPtr> const& perSpectrum);

}  // namespace qarn::algorithm::details_lcmscalibration
