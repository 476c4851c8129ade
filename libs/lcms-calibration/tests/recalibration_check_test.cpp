// The check of a recalibration against the stored calibrations outside the calibration segment:
// only peaks identified as calibrants count, and both calibrations are judged on the same peaks.
#include <lcms-calibration/detail/recalibration_check.hpp>

#include "synthetic_spectra.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace qarn::algorithm::details_lcmscalibration {
namespace {

std::vector<double> const kReferences = {222.098745, 622.02896, 922.009798, 1221.990637, 1521.971475};

/// What the spectra outside the segment hold near each reference mass.
struct Outside {
  /// The peak's true m/z: the reference mass this many ppm off (a calibrant at 0).
  double truePpm = 0.0;
  /// The stored calibration reads every m/z this many ppm high.
  double storedPpm = 0.0;
  /// The new calibration reads every m/z this many ppm high.
  double recalibratedPpm = 0.0;
};

/// 40 spectra, the segment 0..9; every spectrum holds one strong peak near each reference
/// mass as `o` describes. Peaks are stored with the stored reading as their m/z and an index that
/// the shared transformation maps to the new reading.
LCMSSpectrumTable runOf(Outside const& o) {
  auto const t = test::syntheticTransformator();
  LCMSSpectrumTable table;
  for (std::size_t i = 0; i < 40; ++i) {
    std::vector<double> mz, index;
    std::vector<float> intensity;
    for (double const reference : kReferences) {
      double const truth = reference * (1.0 + o.truePpm * 1e-6);
      mz.push_back(truth * (1.0 + o.storedPpm * 1e-6));
      index.push_back(t->MassToDIndex(truth * (1.0 + o.recalibratedPpm * 1e-6)));
      intensity.push_back(1e5f);
    }
    table.push_back(LCMSSpectrumTable::row_type(static_cast<float>(i + 1), i, i + 1,
                                                LCMSPeaklist(std::move(mz), std::move(index), std::move(intensity)), t));
  }
  return table;
}

fixedSelectionCriteria criteria() {
  fixedSelectionCriteria c;
  c.intensityThreshold = 5000.0;
  c.saturationIntensity = 1e9;
  c.minimalNumberOfCalibrants = 3;
  c.minimalNumberOfMatchingSpectra = 3;
  return c;
}

MedianCalibrantErrors outerOf(LCMSSpectrumTable const& run, double identifyPpm) {
  std::vector<TrafoPtr> perSpectrum;
  for (std::size_t i = 0; i < run.size(); ++i) perSpectrum.push_back(test::syntheticTransformator());
  return outerCalibrantErrors(run, 0, 9, kReferences, criteria(), MassTolerance<double>{MassToleranceUnit::Da, 0.2},
                              identifyPpm, perSpectrum);
}

TEST(OuterCalibrantCheck, OnlyPeaksIdentifiedAsCalibrantsJudgeTheRecalibration) {
  struct Case {
    std::string what;
    Outside outside;
    std::size_t peaks;  // 0: no evidence, the comparison does not decide
    bool noWorse;
  };
  std::vector<Case> const cases = {
      // Sample peaks 45 ppm below every reference mass; stored calibrations 20 ppm high bring
      // them closer, which must not count against a recalibration that removed the 20 ppm.
      {"unrelated peaks a shift moves closer", {-45.0, 20.0, 0.0}, 0, true},
      {"unrelated peaks a shift moves away", {45.0, 20.0, 0.0}, 0, true},
      // Calibrants outside the segment, judged on the same peaks under both calibrations.
      {"calibrants that the recalibration reads right", {0.0, 20.0, 0.0}, 150, true},
      {"calibrants that the stored calibration reads right", {0.0, 0.0, 25.0}, 150, false},
      {"calibrants 8 ppm low under the stored calibration", {0.0, -8.0, 0.5}, 150, true},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    MedianCalibrantErrors const e = outerOf(runOf(c.outside), 3.0);
    EXPECT_EQ(e.peaks, c.peaks);
    EXPECT_EQ(e.noWorse(), c.noWorse);
    if (c.peaks > 0) {
      EXPECT_NEAR(e.stored, std::abs(c.outside.storedPpm), 0.05);
      EXPECT_NEAR(e.recalibrated, std::abs(c.outside.recalibratedPpm), 0.05);
    }
  }
}

TEST(OuterCalibrantCheck, TheIdentificationToleranceFollowsTheFitsResiduals) {
  MedianCalibrantErrors fitted;
  EXPECT_DOUBLE_EQ(identificationTolerancePpm(fitted), kFewestIdentificationPpm);  // no fit figures
  fitted.peaks = 20;
  fitted.recalibrated = 0.002;
  EXPECT_DOUBLE_EQ(identificationTolerancePpm(fitted), kFewestIdentificationPpm);
  fitted.recalibrated = 1.5;
  EXPECT_DOUBLE_EQ(identificationTolerancePpm(fitted), kIdentificationResiduals * 1.5);
  // A calibrant 5 ppm off under both calibrations is identified at 6 ppm, not at 3.
  Outside const off{5.0, 0.0, 0.0};
  EXPECT_EQ(outerOf(runOf(off), 3.0).peaks, 0u);
  EXPECT_EQ(outerOf(runOf(off), 6.0).peaks, 150u);
}

}  // namespace
}  // namespace qarn::algorithm::details_lcmscalibration
