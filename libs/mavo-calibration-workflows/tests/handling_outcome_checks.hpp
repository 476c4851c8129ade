#pragma once

// Checks of what a calibration handling workflow hands on, shared by the LC-MS and ion-mobility
// handling tests: the keep path passes the description and its calibration choice on as given;
// the recalibration path reports the state it has just written.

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

}  // namespace qarn::mavo_calibration::test
