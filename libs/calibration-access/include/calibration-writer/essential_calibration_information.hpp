#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qarn::io::calibration {

/// The descriptive entries of one polarity of a calibration state, written together as the
/// polarity's CalibrationInfo rows, in the order of the fields (each field's key is its name with
/// the first letter in upper case, as "CalibrationDateTime"). A default-made record holds the
/// placeholders the calibration workflows leave where they know nothing better.
struct EssentialCalibrationInformation {
  std::string calibrationDateTime = "1999-01-01T00:00:00.000+02:00";
  std::string calibrationUser = "<unknown>";
  std::string calibrationSoftware = "<unknown>";
  std::string calibrationSoftwareVersion = "<unknown>";
  /// Written as decimal text.
  std::int32_t mzCalibrationMode = 0;
  /// Written with six decimals ("%f").
  double mzStandardDeviationPPM = 0.0;
  std::string referenceMassList = "<unknown>";
  std::string mzCalibrationSpectrumDescription = "<unknown>";
  std::vector<std::string> referenceMassPeakNames;
  std::vector<double> referencePeakMasses;
  std::vector<double> measuredTimesOfFlight;
  std::vector<double> measuredMassPeakIntensities;
  std::vector<double> massesPreviousCalibration;
  std::vector<double> massesCorrectedCalibration;
  std::string mobilityCalibrationDateTime = "1999-02-02T00:00:00.000+02:00";
  std::string mobilityCalibrationUser = "<unknown>";
  /// Written with six decimals ("%f").
  double mobilityStandardDeviationPercent = 0.0;
  std::string referenceMobilityList = "<unknown>";
  std::string calibrationMobilogramDescription = "<unknown>";
  std::vector<std::string> referenceMobilityPeakNames;
  std::vector<double> referencePeakMobilities;
  std::vector<double> measuredTimsVoltages;
  std::vector<double> measuredMobilityPeakIntensities;
  std::vector<double> mobilitiesPreviousCalibration;
  std::vector<double> mobilitiesCorrectedCalibration;
};

/// One lock-mass trace of an LC-MS recalibration: the lock mass (m/z), the percentage (0 to 100)
/// of the trace in which it was found, and per found point the retention time (s) and the found
/// mass minus the lock mass (Da).
struct LockMassCalibrationDiagnostic {
  double lockMass = 0.0;
  float percentFound = 0.0F;
  std::vector<double> retentionTimesInSeconds;
  std::vector<double> massDeviationInDa;
};

}  // namespace qarn::io::calibration
