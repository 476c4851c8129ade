/*
 * Checks mobility calibration in two stages: picking at most one peak per reference from its
 * mobilogram, and fitting a new voltage-ramp transformation to the picked peaks. The fit tests
 * place peaks with a known transformation (c1 = 150) and pass a different one (c1 = 157) as the
 * old one, so the right answer is known in advance. Peaks are keyed by the index of their
 * reference in the parallel lists refMZ, refCCS and refCharge, which links the two stages. A fit
 * reports through a characteristics record and a transformator pointer, and the tests pin what
 * each outcome leaves in both.
 */
#include <lcms-calibration/detail/lcms_mobility_calibration_process.hpp>
#include <lcms-calibration/detail/mobility_calibration.hpp>

#include "mobility_fixtures.hpp"

#include <tims-calibration/transformators.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace qarn::algorithm::detail {
namespace {

using Events = CalibrationCharacteristicsEnums::ProcessingEventsMobility;
using Peaks = MobilityCalibration::Peaks;
namespace tims = calibration::tims;

// Fills the three lists in fixture order, so index i names the same ion in each of them and in the
// peak maps.
MobilityCalibrationParameters referenceParameters() {
  MobilityCalibrationParameters p;
  for (auto const& r : test::references()) {
    p.refMZ.push_back(r.mz);
    p.refCCS.push_back(r.ccs);
    p.refCharge.push_back(r.charge);
  }
  return p;
}

TEST(PredictedOneOverK0, MasonSchampInThisSystemsUnits) {
  MobilityCalibrationParameters p;
  p.refMZ = {622.0, 622.0};
  p.refCCS = {203.0, 203.0};
  p.refCharge = {1, -1};
  auto const k = predictedOneOverK0(p);
  ASSERT_EQ(k.size(), 2u);
  // The literal carries five decimals, hence a tolerance of half a unit in the last one. k[0] is
  // then the yardstick for the doubly charged case, which needs no second literal.
  EXPECT_NEAR(k[0], 0.99165, 5e-6);
  EXPECT_EQ(k[0], k[1]);  // the sign of the charge plays no part
  // Doubly charged at twice the m/z: the same mass, half the 1/K0.
  p.refMZ = {311.0};
  p.refCCS = {203.0};
  p.refCharge = {2};
  EXPECT_NEAR(predictedOneOverK0(p)[0], k[0] / 2, 1e-12);
  // A CCS without m/z or charge is refused instead of read past the lists.
  p.refCCS = {203.0, 100.0};
  EXPECT_THROW(predictedOneOverK0(p), std::out_of_range);
}

/// Peaks of the references at the scans where `truth` puts their predicted 1/K0.
Peaks truePeaks(MobilityCalibrationParameters const& p, tims::ITransformator const& truth,
                tims::ITransformator const& old, std::vector<unsigned long> const& keys) {
  auto const predicted = predictedOneOverK0(p);
  Peaks peaks;
  for (auto const key : keys) {
    // The scan comes from the true transformation, but the stored 1/K0 is what the old one reads
    // at that scan, just as a measurement would be before recalibration. Intensities differ by key
    // (key 3 gives 10003), so a result row filled from the wrong peak is noticed.
    double const scan = truth.oneOverK0ToScanNumber(predicted[key]);
    peaks[key] = {1e4 + static_cast<double>(key), scan, old.scanNumberToOneOverK0(scan)};
  }
  return peaks;
}

TEST(MobilityCalibration, FitMovesThePeaksOntoTheirPredictions) {
  auto const p = referenceParameters();
  auto const truth = test::mobilityModel(150.0);
  auto const old = test::mobilityModel(157.0);
  // Reference 2 has no peak. The gap in the middle shows that result rows follow the reference
  // index and not the position in the peak map.
  Peaks const peaks = truePeaks(p, *truth, *old, {0, 1, 3});
  CalibrationCharacteristicsMobility c;
  std::shared_ptr<tims::ITransformator> fitted;
  MobilityCalibration(p).tryCalibration(peaks, c, *old, fitted);
  ASSERT_TRUE(c.successfulCalibration);
  ASSERT_TRUE(fitted);
  EXPECT_TRUE(c.events.empty());
  auto const predicted = predictedOneOverK0(p);
  // There is one row per reference, found or not: the row of reference 2 still carries its
  // predicted 1/K0 and m/z, and only its measured values go unchecked.
  ASSERT_EQ(c.calibrants.size(), 4u);
  for (unsigned long i = 0; i < 4; ++i) {
    auto const& row = c.calibrants[i];
    EXPECT_EQ(row.refOneOverK0, predicted[i]);
    EXPECT_EQ(row.refMz, p.refMZ[i]);
    EXPECT_EQ(row.found, i != 2);
    if (!row.found) continue;
    EXPECT_NEAR(row.corrOneOverK0, predicted[i], 1e-9);
    EXPECT_EQ(row.oldOneOverK0, peaks.at(i).oneOverK0);
    EXPECT_EQ(row.intensity, peaks.at(i).intensity);
  }
  EXPECT_NEAR(c.standardDeviation, 0.0, 1e-9);  // three points, two coefficients
  // The new ramp and transit time are the old ones.
  auto const& lvr = tims::asLinearVoltageRampBased(*fitted);
  EXPECT_EQ(lvr.getVoltageRamp(), test::ramp());
}

// Two peaks fix the two coefficients c0 and c1 exactly and leave no degree of freedom, so the
// deviation is NaN and not 0. The fit still counts as successful.
TEST(MobilityCalibration, TwoPeaksFitWithoutStandardDeviation) {
  auto const p = referenceParameters();
  auto const old = test::mobilityModel(157.0);
  CalibrationCharacteristicsMobility c;
  std::shared_ptr<tims::ITransformator> fitted;
  MobilityCalibration(p).tryCalibration(truePeaks(p, *test::mobilityModel(150.0), *old, {1, 2}), c, *old, fitted);
  EXPECT_TRUE(c.successfulCalibration);
  EXPECT_TRUE(std::isnan(c.standardDeviation));
}

// One peak cannot fix two coefficients. The refusal comes before anything is produced: the pointer
// stays null and no calibrant rows are written, only the event.
TEST(MobilityCalibration, TooFewPeaksLeaveEverythingAlone) {
  auto const p = referenceParameters();
  auto const old = test::mobilityModel(157.0);
  CalibrationCharacteristicsMobility c;
  std::shared_ptr<tims::ITransformator> fitted;
  MobilityCalibration(p).tryCalibration(truePeaks(p, *test::mobilityModel(150.0), *old, {2}), c, *old, fitted);
  EXPECT_FALSE(c.successfulCalibration);
  EXPECT_FALSE(fitted);
  EXPECT_EQ(c.events, (std::vector<Events::events>{Events::NotEnoughCalibrants}));
  EXPECT_TRUE(c.calibrants.empty());
}

// Reference 0 has the smallest predicted 1/K0, so K0 = c0 + c1 / V with a positive c1 puts it at a
// lower voltage, and thus a later scan, than reference 3. Here it sits at scan 100 and reference 3
// at scan 560, the reverse order.
TEST(MobilityCalibration, DataWithoutAFitGiveACopyOfTheOldTransformator) {
  auto const p = referenceParameters();
  auto const old = test::mobilityModel(157.0);
  // The highest 1/K0 found at the lowest voltage: K0 would grow with the voltage (c1 <= 0).
  Peaks const swapped{{0, {1e4, 100.0, 1.3}}, {3, {1e4, 560.0, 0.75}}};
  CalibrationCharacteristicsMobility c;
  std::shared_ptr<tims::ITransformator> fitted;
  MobilityCalibration(p).tryCalibration(swapped, c, *old, fitted);
  EXPECT_FALSE(c.successfulCalibration);
  EXPECT_EQ(c.events, (std::vector<Events::events>{Events::WeirdCalibrationData}));
  ASSERT_TRUE(fitted);
  // The result is a separate object that compares equal to the old one. This differs from too few
  // peaks, where the pointer stays null.
  EXPECT_NE(fitted.get(), old.get());
  EXPECT_TRUE(*fitted == *old);
}

TEST(MobilityCalibration, StandardDeviationCheck) {
  auto p = referenceParameters();
  p.checkStdDev = true;
  auto const truth = test::mobilityModel(150.0);
  auto const old = test::mobilityModel(157.0);
  Peaks peaks = truePeaks(p, *truth, *old, {0, 1, 2, 3});
  // Only the scan number moves; the stored 1/K0 keeps its value. Four peaks against two
  // coefficients leave two degrees of freedom, so the shift must show up as a deviation.
  peaks[1].scanNumber += 15.0;  // one calibrant off its place
  struct Case {
    double maxStdDev;
    bool success;
    std::vector<Events::events> events;
  };
  // The two limits bracket the deviation: 1e-6 lies below it and 1.0 above. A refused fit leaves
  // the pointer null, without falling back to a copy of the old transformator, yet the deviation
  // is still recorded.
  for (Case const& k : {Case{1e-6, false, {Events::FitTooBad}}, Case{1.0, true, {}}}) {
    p.maxStdDev = k.maxStdDev;
    CalibrationCharacteristicsMobility c;
    std::shared_ptr<tims::ITransformator> fitted;
    MobilityCalibration(p).tryCalibration(peaks, c, *old, fitted);
    EXPECT_EQ(c.successfulCalibration, k.success) << k.maxStdDev;
    EXPECT_EQ(c.events, k.events) << k.maxStdDev;
    EXPECT_EQ(static_cast<bool>(fitted), k.success) << k.maxStdDev;
    EXPECT_GT(c.standardDeviation, 1e-6);  // measured in both cases
  }
  // Two points give no deviation: accepted.
  p.maxStdDev = 0.0;
  // checkStdDev is still set and the limit is now 0, so this passes only because an undefined
  // deviation does not count as too large.
  CalibrationCharacteristicsMobility c;
  std::shared_ptr<tims::ITransformator> fitted;
  MobilityCalibration(p).tryCalibration(truePeaks(p, *truth, *old, {0, 3}), c, *old, fitted);
  EXPECT_TRUE(c.successfulCalibration);
}

/// A mobilogram: a Gaussian of the given height at `scan` over 900 scans.
std::vector<int> gaussian(double scan, double height) {
  std::vector<int> m(900, 0);
  for (std::size_t s = 0; s < m.size(); ++s) {
    double const z = (static_cast<double>(s) - scan) / 6.0;
    // The cast cuts the tails to true zeros: at height 1000 values fall below 1 about 22 scans
    // from the apex. The apex reaches the full height only if `scan` is a whole number.
    m[s] = static_cast<int>(height * std::exp(-0.5 * z * z));
  }
  return m;
}

TEST(LcmsMobilityCalibrationProcess, PeakAcceptanceLimits) {
  LcmsMobilityCalibrationProcessParameters p;
  // Assigns the base part only; members added by the derived parameter type keep their defaults.
  static_cast<MobilityCalibrationParameters&>(p) = referenceParameters();
  p.intensityThreshold = 1000.0;
  // 1/K0 linear in the scan number, so the peak positions map to known values.
  auto const mob = tims::makeScanNumberLinearTransformator(1.6, -0.001);
  auto const predicted = predictedOneOverK0(p);
  // Inverts 1/K0 = 1.6 - 0.001 * scan: a predicted 0.99 belongs at about scan 610. The first
  // mobilogram rounds its scan so that its apex is exactly 1000 and meets the threshold without
  // exceeding it.
  double const scan1 = (predicted[1] - 1.6) / -0.001;
  double const scan2 = (predicted[2] * 1.05 - 1.6) / -0.001;  // 5 % off
  std::vector<std::vector<int>> const mobilograms{
      gaussian(std::round((predicted[0] - 1.6) / -0.001), 1000.0),  // apex equals the threshold: rejected
      gaussian(scan1, 5000.0),
      gaussian(scan2, 5000.0),
      std::vector<int>(900, 0)};  // no peak
  LcmsMobilityCalibrationProcess const step(p, nullptr);
  auto const peaks = step.getMobilogramPeaks(mobilograms, *mob);
  // References 1 and 2 remain: the threshold comparison is strict, which drops reference 0, and
  // reference 3 has no signal. The 5 % error of reference 2 is within the default tolerance.
  ASSERT_EQ(peaks.size(), 2u);
  EXPECT_NEAR(peaks.at(1).scanNumber, scan1, 0.05);
  EXPECT_EQ(peaks.at(1).intensity, *std::max_element(mobilograms[1].begin(), mobilograms[1].end()));
  EXPECT_EQ(peaks.at(1).oneOverK0, mob->scanNumberToOneOverK0(peaks.at(1).scanNumber));
  // A deviation exactly at the tolerance is accepted, just above it rejected.
  double const deviation = std::fabs(peaks.at(2).oneOverK0 - predicted[2]) / predicted[2];
  p.relativeOneOverK0Tolerance = deviation;
  EXPECT_EQ(LcmsMobilityCalibrationProcess(p, nullptr).getMobilogramPeaks(mobilograms, *mob).count(2), 1u);
  p.relativeOneOverK0Tolerance = std::nextafter(deviation, 0.0);
  EXPECT_EQ(LcmsMobilityCalibrationProcess(p, nullptr).getMobilogramPeaks(mobilograms, *mob).count(2), 0u);
  p.intensityThreshold = 999.0;  // just below the first apex: now it is taken
  EXPECT_EQ(LcmsMobilityCalibrationProcess(p, nullptr).getMobilogramPeaks(mobilograms, *mob).count(0), 1u);
  EXPECT_TRUE(step.getMobilogramPeaks({}, *mob).empty());
  // More mobilograms than references: refused, not read past the lists.
  auto five = mobilograms;
  five.push_back(gaussian(scan1, 5000.0));
  EXPECT_THROW(step.getMobilogramPeaks(five, *mob), std::out_of_range);
}

TEST(LcmsMobilityCalibrationProcess, EqualHeightsTakeTheFirstPeak) {
  LcmsMobilityCalibrationProcessParameters p;
  static_cast<MobilityCalibrationParameters&>(p) = referenceParameters();
  p.intensityThreshold = 0.0;
  // With these limits neither height nor distance excludes a peak. Scan 300 reads 1.3 and scan 600
  // reads 1.0 against a prediction of about 0.73, deviations of roughly 0.78 and 0.37. The first
  // peak wins although the second is closer, so closeness is no tie-breaker.
  p.relativeOneOverK0Tolerance = 1.0;
  auto const mob = tims::makeScanNumberLinearTransformator(1.6, -0.001);
  std::vector<int> twin = gaussian(300.0, 4000.0);
  auto const second = gaussian(600.0, 4000.0);
  // The apexes are 300 scans, or 50 sigma, apart, so adding them changes neither height.
  for (std::size_t s = 0; s < twin.size(); ++s) twin[s] += second[s];
  std::vector<std::vector<int>> const mobilograms{twin};
  p.refMZ.resize(1);
  p.refCCS.resize(1);
  p.refCharge.resize(1);
  auto const peaks = LcmsMobilityCalibrationProcess(p, nullptr).getMobilogramPeaks(mobilograms, *mob);
  ASSERT_EQ(peaks.size(), 1u);
  EXPECT_NEAR(peaks.at(0).scanNumber, 300.0, 0.05);
}

}  // namespace
}  // namespace qarn::algorithm::detail
