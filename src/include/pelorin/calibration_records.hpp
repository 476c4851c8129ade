#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The calibration-result record of the result service: what the calibration of one analysis did,
// with the statistics of the m/z and the mobility recalibration and the lock-mass traces. Plain
// values; every text is a wide text holding UTF-16 code units.
namespace qarn::pelorin::processing::medivar::common::calibration {

/// The deviation of the new calibration function from the linear one at one mass.
struct CalibrationFunctionDeviationInfo {
  double mass = 0.0;
  double deviation = 0.0;

  friend bool operator==(CalibrationFunctionDeviationInfo const&, CalibrationFunctionDeviationInfo const&) = default;
};

/// One found m/z calibrant. The two `reserved` members are slots this system leaves empty.
struct MassCalibrationDataInfo {
  std::wstring label;
  /// The calibrant's averaged measured m/z (with the calibration the data was read with).
  double averagedMass = 0.0;
  double referenceMass = 0.0;
  double oldMass = 0.0;
  double newMass = 0.0;
  double newDeviation = 0.0;
  double largestIntensity = 0.0;
  std::optional<double> reserved1;
  std::optional<double> reserved2;

  friend bool operator==(MassCalibrationDataInfo const&, MassCalibrationDataInfo const&) = default;
};

/// The reference ion of a mobility calibrant.
struct MobilityReferenceInfo {
  double referenceMz = 0.0;
  double referenceOneOverK0 = 0.0;
  std::int32_t charge = 0;

  friend bool operator==(MobilityReferenceInfo const&, MobilityReferenceInfo const&) = default;
};

/// One found mobility calibrant.
struct MobilityCalibrationDataInfo {
  std::wstring label;
  double referenceOneOverK0 = 0.0;
  double oldOneOverK0 = 0.0;
  double correctedOneOverK0 = 0.0;
  double intensity = 0.0;
  std::optional<MobilityReferenceInfo> reference;

  friend bool operator==(MobilityCalibrationDataInfo const&, MobilityCalibrationDataInfo const&) = default;
};

/// The statistics of an m/z recalibration.
struct LcMsCalibrationStatisticsInfo {
  std::wstring label;
  /// The names of the calibration's events, concatenated without separator (failed calibrations).
  std::wstring failureEvents;
  double standardDeviationPpm = 0.0;
  double standardDeviationDa = 0.0;
  /// First and last retention time of the calibrants, seconds.
  std::optional<std::pair<double, double>> calibrantRtRange;
  std::optional<std::int32_t> bestReferenceListIndex;
  std::wstring calibrationModel;
  bool successful = false;
  std::vector<CalibrationFunctionDeviationInfo> calibrationFunctionDeviations;
  std::vector<MassCalibrationDataInfo> massCalibrationData;
};

/// The statistics of a mobility recalibration.
struct MobilityCalibrationStatisticsInfo {
  std::wstring label;
  std::wstring failureEvents;
  double standardDeviation = 0.0;
  std::optional<std::pair<double, double>> calibrantRtRange;
  std::optional<std::int32_t> bestReferenceListIndex;
  std::wstring calibrationModel;
  bool successful = false;
  std::vector<MobilityCalibrationDataInfo> mobilityCalibrationData;
};

/// Where along the run the lock mass was found: per spectrum its retention time (seconds) and the
/// found m/z minus the lock m/z (Da; NaN where it was not found).
struct MassPositionChromatogram {
  std::vector<float> retentionTimes;
  std::vector<double> massDeviations;
};

/// One lock-mass trace.
struct LockMassCalibrationInfo {
  /// Share of the spectra in which the lock mass was found, percent.
  double percentFound = 0.0;
  double lockMz = 0.0;
  std::optional<MassPositionChromatogram> chromatogram;
};

/// The calibration result of one analysis.
struct CalibrationResult {
  bool usedInstrumentCalibration = false;
  bool recalibrationRequested = false;
  bool usedExistingCalibrationState = false;
  /// The key of the calibration state that applies; empty without one.
  std::wstring calibrationStateId;
  bool recalibrationSuccessful = false;
  std::optional<LcMsCalibrationStatisticsInfo> lcmsStatistics;
  std::optional<MobilityCalibrationStatisticsInfo> mobilityStatistics;
  std::vector<LockMassCalibrationInfo> lockMassCalibrations;
};

}  // namespace qarn::pelorin::processing::medivar::common::calibration
