// Recalibration on a calibration segment of a run whose spectra carry calibrations of their own
// that drift over the run: the fitted correction is carried onto each spectrum's own calibration,
// and a recalibration that reads the calibrants worse than the stored calibrations is not used.

#include "log_capture.hpp"
#include "recording_parameter_set.hpp"
#include "synthetic_spectra.hpp"

#include <lcms-calibration/calibration_characteristics_lcms.hpp>
#include <lcms-calibration/lcms_calibration.hpp>

#include <calibration-core/transformation/mass_scaling.hpp>

#include <mavo/nodes/processing_event.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace qarn::algorithm {
namespace {

using Body = LCMSCalibration<LCMSSpectrumTable, LCMSSpectrumTable, CalibrationCharacteristicsLCMS>;

std::vector<double> const kRefs = test::referenceMasses(8);
/// Calibrants in spectra 10 to 49 (retention times 11 to 50 s); the segment holds spectra 10 to 19.
constexpr std::size_t kBlockFirst = 10, kBlockLast = 49;
constexpr double kSegmentStart = 10.5, kSegmentEnd = 20.5;

/// The run of test::makeRun whose spectrum i has its own calibration, the shared one scaled by
/// 1 + drift(i) ppm; the peaks keep their m/z (each spectrum's calibration reads them right) and
/// take the index of their m/z under their spectrum's calibration.
LCMSSpectrumTable driftingRun(std::function<double(std::size_t)> const& driftPpm,
                              std::function<double(std::size_t, std::size_t)> const& errorPpm) {
  test::SyntheticRun r;
  r.references = kRefs;
  r.blockFirst = kBlockFirst;
  r.blockLast = kBlockLast;
  r.errorPpm = errorPpm;
  LCMSSpectrumTable table = test::makeRun(r);
  TrafoPtr const shared = test::syntheticTransformator();
  for (std::size_t i = 0; i < table.size(); ++i) {
    TrafoPtr const own(calibration::scaledMassTransformator(*shared, 1.0 + driftPpm(i) * 1e-6).release());
    table.getColumn<tags::Trafo>()[i] = own;
    auto& peaks = table.getColumn<tags::Peaklist>()[i];
    for (std::size_t p = 0; p < peaks.size(); ++p)
      peaks.getColumn<tags::Index>()[p] = own->MassToDIndex(peaks.getColumn<tags::MZ>()[p]);
  }
  return table;
}

struct Outcome {
  std::string event = "(none)";
  LCMSSpectrumTable out;
  CalibrationCharacteristicsLCMS record;
  std::string log;
};

Outcome recalibrate(LCMSSpectrumTable const& in) {
  test::RecordingParameterSet set;
  Body::getParameterDefinition(set);
  set.set("refMZ", std::vector<std::vector<double>>{kRefs});
  set.set("rawMassTolerance", 10.0);
  set.set("rawMassToleranceUnit", std::string("ppm"));
  set.set("retentionTimeInSecondsStart", kSegmentStart);
  set.set("retentionTimeInSecondsEnd", kSegmentEnd);
  Body body;
  body.setParameters(set);
  Outcome o;
  o.log = test::capturedLog([&] {
    try {
      body.process(in, in.getColumn<tags::Trafo>().front(), o.out, o.record);
    } catch (mavo::ProcessingEvent const& e) {
      o.event = e.getName();
    }
  });
  return o;
}

/// The m/z error (ppm) of the peak nearest to `mass` in a spectrum.
double errorPpm(LCMSSpectrumTable const& t, std::size_t spectrum, double mass) {
  auto const& mz = t.getRow(spectrum).get<tags::Peaklist>().getColumn<tags::MZ>();
  double best = 1e9;
  for (double const m : mz)
    if (std::abs(m - mass) < std::abs(best - mass)) best = m;
  return (best - mass) / mass * 1e6;
}

TEST(StoredCalibrationDrift, TheFittedCorrectionIsCarriedOntoEachSpectrumsOwnCalibration) {
  // Up to 30 ppm of drift over the run, and a 2 ppm error of every stored calibration.
  LCMSSpectrumTable const in = driftingRun([](std::size_t i) { return 0.5 * static_cast<double>(i); },
                                           [](std::size_t, std::size_t) { return 2.0; });
  Outcome const o = recalibrate(in);
  // The spectra carry no temperatures: the event still follows the complete output.
  EXPECT_EQ(o.event, "TemperatureCompensationNotPossible") << o.log;
  EXPECT_TRUE(o.record.successfulCalibration);
  ASSERT_EQ(o.out.size(), in.size());
  auto const& stored = in.getColumn<tags::Trafo>();
  auto const& recalibrated = o.out.getColumn<tags::Trafo>();
  // New calibration of spectrum i = one correction composed with its stored calibration: the ratio
  // of the two is the same in every spectrum, at every index.
  std::size_t const inSegment = 15;
  for (std::size_t i = 0; i < in.size(); ++i) {
    ASSERT_TRUE(recalibrated[i]);
    EXPECT_NE(recalibrated[i].get(), stored[i].get());
    for (double const index : {4000.0, 20000.0, 60000.0}) {
      double const correction = recalibrated[inSegment]->DIndexToMass(index) / stored[inSegment]->DIndexToMass(index);
      EXPECT_NEAR(recalibrated[i]->DIndexToMass(index) / stored[i]->DIndexToMass(index), correction, 1e-10)
          << "spectrum " << i << " index " << index;
    }
  }
  // Far from the segment (15 ppm of drift away) the calibrants read right.
  for (double const mass : kRefs) {
    EXPECT_NEAR(errorPpm(in, 45, mass), 2.0, 0.5) << mass;
    EXPECT_NEAR(errorPpm(o.out, 45, mass), 0.0, 0.5) << mass;
    EXPECT_NEAR(errorPpm(o.out, 15, mass), 0.0, 0.5) << mass;
  }
}

TEST(StoredCalibrationDrift, ARecalibrationWorseOutsideTheSegmentKeepsTheStoredCalibration) {
  // The segment's calibrants read 5 ppm high, those after it right: a correction of the segment
  // would spoil the rest of the run.
  LCMSSpectrumTable const in =
      driftingRun([](std::size_t i) { return 0.2 * static_cast<double>(i); },
                  [](std::size_t i, std::size_t) { return i >= 10 && i <= 19 ? 5.0 : 0.0; });
  Outcome const o = recalibrate(in);
  EXPECT_EQ(o.event, "(none)") << o.log;
  EXPECT_FALSE(o.record.successfulCalibration);
  EXPECT_TRUE(o.out == in);
  for (std::size_t i = 0; i < in.size(); ++i)
    EXPECT_EQ(o.out.getColumn<tags::Trafo>()[i].get(), in.getColumn<tags::Trafo>()[i].get());
  EXPECT_NE(o.log.find("[WARN ] qarn.algorithm.LcmsCalibration: the recalibration reads the calibrants with a larger "
                       "median m/z error than the stored calibration, which is kept: on the "),
            std::string::npos)
      << o.log;
  EXPECT_NE(o.log.find(" calibrant peaks outside the calibration segment "), std::string::npos) << o.log;
}

}  // namespace
}  // namespace qarn::algorithm
