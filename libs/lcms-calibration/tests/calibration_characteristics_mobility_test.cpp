/*
 * Pins the text form of the mobility calibration record and of its event codes by comparing whole
 * strings, so a change in spacing, precision or line order fails a test. The record is filled by
 * direct assignment and no calibration runs; toString() alone turns the fields into the report.
 */
#include <lcms-calibration/calibration_characteristics_mobility.hpp>

#include <gtest/gtest.h>

#include <string>

namespace qarn::algorithm {
namespace {

using Events = CalibrationCharacteristicsEnums::ProcessingEventsMobility;

TEST(ProcessingEventsMobility, NamesByValue) {
  EXPECT_EQ(Events::toString(Events::NoReferenceMZLists), "NoReferenceMZLists");
  EXPECT_EQ(Events::toString(Events::NotEnoughCalibrants), "NotEnoughCalibrants");
  EXPECT_EQ(Events::toString(Events::UnsupportedCalibrationStrategy), "UnsupportedCalibrationStrategy");
  EXPECT_EQ(Events::toString(Events::MultipleMobilityTrafosUnsupported), "MultipleMobilityTrafosUnsupported");
  EXPECT_EQ(Events::toString(Events::Exception), "Exception");
  EXPECT_EQ(static_cast<int>(Events::FitTooBad), 9);
  // A code without a name gives an empty string instead of throwing, and so does a negative one.
  EXPECT_EQ(Events::toString(static_cast<Events::events>(11)), "");
  EXPECT_EQ(Events::toString(static_cast<Events::events>(-1)), "");
}

TEST(CalibrationCharacteristicsMobility, DefaultReport) {
  // Numbers nobody has set are NaN and print as nan; the table header appears even without rows.
  CalibrationCharacteristicsMobility const c;
  EXPECT_EQ(c.toString(),
            "Mobility Calibration Characteristics:\n"
            "successfulCalibration: no\n"
            "calibrant RT range: [nan,nan] s\n"
            "standardDeviation (bias corr) [1/k0]: nan\n"
            "Calibrants: \n"
            "found      refMz  refCharge  ref1/K0  old1/K0  corr1/K0  intensity\n"
            "\n");
}

TEST(CalibrationCharacteristicsMobility, ReportWithRowsAndEvents) {
  CalibrationCharacteristicsMobility c;
  c.successfulCalibration = true;
  c.rtBegin = 120.5;
  c.rtEnd = 181.25;
  c.standardDeviation = 0.00123456789;
  // The initializer order is not the print order: 0.99165 is the reference 1/K0, printed fourth as
  // 0.992, while 622.029 is the m/z, printed second with four decimals.
  c.calibrants.push_back({0.99165, 622.029, 1, true, 0.95, 0.9917, 123456.7});
  // With found false the line stops after the reference 1/K0, so the three zeros do not show up as
  // measurements.
  c.calibrants.push_back({1.38, 1221.9906, -2, false, 0, 0, 0});
  c.events = {Events::FitTooBad, Events::NotEnoughCalibrants};
  EXPECT_EQ(c.toString(),
            "Mobility Calibration Characteristics:\n"
            "successfulCalibration: yes\n"
            "calibrant RT range: [120.5,181.25] s\n"
            "standardDeviation (bias corr) [1/k0]: 0.00123457\n"
            "Calibrants: \n"
            "found      refMz  refCharge  ref1/K0  old1/K0  corr1/K0  intensity\n"
            " [x]    622.0290          1    0.992    0.950     0.992     123457\n"
            " [ ]   1221.9906         -2    1.380\n"
            "\n"
            "Processing Event: FitTooBad\n"
            "Processing Event: NotEnoughCalibrants\n");
}

}  // namespace
}  // namespace qarn::algorithm
