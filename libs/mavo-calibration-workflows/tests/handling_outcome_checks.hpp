#pragma once

// Checks of what a calibration handling workflow hands on, shared by the LC-MS and ion-mobility
// handling tests: the keep path passes the description and its calibration choice on as given;
// the recalibration path reports the state it has just written.

#include "write_calibration_support.hpp"

#include <mavo-calibration-workflows/calibration_result.hpp>

#include <ioutils/ms_input_info.hpp>
#include <calibration-reader/calibration_state_selector.hpp>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace qarn::mavo_calibration::test {

/// The keep path: the description of `fileName` with the given selector (or none), a result
/// that asked for no recalibration and used the stored state or else the instrument calibration.
inline void expectKeptAsGiven(qarn::io::mavo::MsInputInfo const& info, CalibrationResult const& result,
                              std::string const& fileName,
                              std::optional<qarn::io::calibration::CalibrationStateSelector> const& selector) {
  EXPECT_EQ(info.fileName, fileName);
  EXPECT_EQ(info.calibrationStateSelector.has_value(), selector.has_value());
  if (selector) {
    EXPECT_EQ(info.calibrationStateSelector->stateKey(), selector->stateKey());
  }
  EXPECT_FALSE(result.recalibrationRequested);
  EXPECT_EQ(result.usedExistingCalibrationState, selector.has_value());
  EXPECT_EQ(result.usedInstrumentCalibration, !selector.has_value());
}

/// The recalibration path: a result that asked for the recalibration, used neither the stored
/// state nor the instrument calibration, and selects the state `stateKey`.
inline void expectRecalibratedInto(CalibrationResult const& result, std::string const& stateKey) {
  EXPECT_TRUE(result.recalibrationRequested);
  EXPECT_FALSE(result.usedInstrumentCalibration);
  EXPECT_FALSE(result.usedExistingCalibrationState);
  ASSERT_TRUE(result.calibrationStateSelector);
  EXPECT_EQ(result.calibrationStateSelector->stateKey(), stateKey);
}

/// The recalibration path of one acquisition: `calibrationFile` holds one state, which the
/// description (still of `fileName`) and the result select, with `mzMappings` m/z and
/// `mobilityMappings` mobility transformations; the m/z recalibration succeeded.
inline void expectOneNewStateSelected(qarn::io::mavo::MsInputInfo const& info, CalibrationResult const& result,
                                      std::string const& calibrationFile, std::string const& fileName, long long mzMappings,
                                      long long mobilityMappings) {
  SqlFile file(calibrationFile);
  ASSERT_EQ(file.count("CalibrationState"), 1);
  std::string const key = file.value("SELECT Key FROM CalibrationState");
  ASSERT_TRUE(info.calibrationStateSelector);
  EXPECT_EQ(info.calibrationStateSelector->stateKey(), key);
  EXPECT_EQ(info.fileName, fileName);
  EXPECT_EQ(file.count("FrameMzCalibrationMapping"), mzMappings);
  EXPECT_EQ(file.count("TimsCalibrationMapping"), mobilityMappings);

  ASSERT_NO_FATAL_FAILURE(expectRecalibratedInto(result, key));
  ASSERT_TRUE(result.lcmsDiagnostics);
  EXPECT_TRUE(result.lcmsDiagnostics->calibrationCharacteristics.successfulCalibration);
}

/// One of several acquisitions recalibrated together: the description and the result select the
/// state of its own `calibrationFile`, and the first calibrant's error before the recalibration
/// was `ppmError` (within 0.3 ppm).
inline void expectOwnStateAndError(qarn::io::mavo::MsInputInfo const& info, CalibrationResult const& result,
                                   std::string const& calibrationFile, double ppmError) {
  ASSERT_TRUE(info.calibrationStateSelector);
  SqlFile file(calibrationFile);
  EXPECT_EQ(info.calibrationStateSelector->stateKey(), file.value("SELECT Key FROM CalibrationState"));
  ASSERT_TRUE(result.calibrationStateSelector);
  EXPECT_EQ(result.calibrationStateSelector->stateKey(), info.calibrationStateSelector->stateKey());
  ASSERT_TRUE(result.lcmsDiagnostics);
  auto const& c = result.lcmsDiagnostics->calibrationCharacteristics;
  ASSERT_FALSE(c.oldPeakMz.empty());
  EXPECT_NEAR((c.oldPeakMz[0] - c.refPeakMz[0]) / c.refPeakMz[0] * 1e6, ppmError, 0.3);
}

}  // namespace qarn::mavo_calibration::test
