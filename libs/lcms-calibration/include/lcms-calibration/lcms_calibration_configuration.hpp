#pragma once

#include <lcms-calibration/calibration_characteristics_enums.hpp>
#include <lcms-calibration/lcms_calibration_tables.hpp>
#include <lcms-calibration/mass_tolerance.hpp>

#include <mavo/nodes/i_algorithm_callback.hpp>
#include <parameters/i_parameterset.hpp>

#include <qarn/logging/logger.hpp>

#include <cstdint>
#include <limits>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace qarn::algorithm {

namespace lcmscalibration_internal {
/// Default of "rawMassToleranceUnit".
inline constexpr char defaultRawMassToleranceUnit[] = "Da";
}  // namespace lcmscalibration_internal

/// The configuration of the m/z recalibration body: its parameters, their reading and checks,
/// its events and its one-line text form. Shared by every instance of LCMSCalibration.
class LCMSCalibrationConfiguration {
public:
  using CalibrationModel = CalibrationCharacteristicsEnums::CalibrationModel;

  LCMSCalibrationConfiguration();

  /// Declares the sixteen parameters of the body, in this order: rawMassTolerance,
  /// rawMassToleranceUnit, segmentFreeLowerRtBoundaries, segmentFreeUpperRtBoundaries,
  /// segmentFreeCalibration, segmentFreePeakIntensityCutoff, segmentFreeMedianFilterMultiplicator,
  /// refMZ, refMZGroupID, retentionTimeInSecondsStart, retentionTimeInSecondsEnd,
  /// intensityThreshold, saturationIntensity, minimalNumberOfMatchingSpectra,
  /// minimalFrequencyOfCalibrants, calibrationModels.
  static void getParameterDefinition(qarn::mavo::IParameterSet& definition);

  /// The events the body raises during processing (the two shape events of segment-free mode are
  /// raised while configuring and are not among them).
  static void getEventList(std::set<std::string>& events);

  /// Reads and checks the parameters. An unknown model name throws std::runtime_error; a negative
  /// minimalFrequencyOfCalibrants or minimalNumberOfMatchingSpectra throws std::invalid_argument
  /// naming the key; in segment-free mode RT boundary lists whose shape does not fit throw the
  /// processing events "ReferenceMzToRtMissmatch" or "ReferenceRtMissMatch".
  void setParameters(qarn::mavo::IParameterSet const& parameters);

  /// The configuration as one line (without the segment-free settings).
  std::string parametersToString() const;

  /// For the segment-free mode: per reference list, the (first, last) spectrum of the RT window of
  /// every reference mass. Empty when the run is cancelled or a window lies outside the run.
  std::vector<std::vector<std::pair<std::uint64_t, std::uint64_t>>> getSpectraIndicesFromRtRanges(
      qarn::logging::Logger& logger, std::span<float const> rt) const;

  /// The first and last calibrant spectrum of the run. Throws the processing events
  /// "NoReferenceMZLists", "ReferenceMZListsGroupIDMismatch", "CalibrantSpectraRTWindowInvalid"
  /// and "NotEnoughCalibrants"; a cancellation ends the call without touching `range`.
  void determineCalibrantSpectra(LCMSSpectrumTable const& spectra, std::pair<std::int32_t, std::int32_t>& range) const;

  /// The selection limits of this configuration.
  fixedSelectionCriteria selectionCriteria() const;

  /// Set by the node before every call; polled for cancellation. Not owned.
  void setAlgorithmCallbackInfo(qarn::mavo::IAlgorithmCallback* callback) { callback_ = callback; }
  qarn::mavo::IAlgorithmCallback* algorithmCallback() const { return callback_; }

  MassTolerance<double> const& massTolerance() const { return massTolerance_; }
  std::vector<std::vector<double>> const& referenceMassLists() const { return refMZ_; }
  std::vector<std::vector<int>> const& referenceGroupIds() const { return refMZGroupID_; }
  double retentionTimeStart() const { return rtStart_; }
  double retentionTimeEnd() const { return rtEnd_; }
  double intensityThreshold() const { return intensityThreshold_; }
  double saturationIntensity() const { return saturationIntensity_; }
  std::vector<CalibrationModel::model> const& calibrationModels() const { return models_; }
  int minimalFrequencyOfCalibrants() const { return minimalFrequency_; }
  int minimalNumberOfMatchingSpectra() const { return minimalSpectra_; }
  std::vector<std::vector<float>> const& upperRtBoundaries() const { return upperRt_; }
  std::vector<std::vector<float>> const& lowerRtBoundaries() const { return lowerRt_; }
  bool segmentFreeCalibration() const { return segmentFree_; }
  double medianFilterMultiplicator() const { return medianFilterMultiplicator_; }
  double peakIntensityCutoff() const { return peakIntensityCutoff_; }
  qarn::logging::Logger& logger() const { return logger_; }

private:
  MassTolerance<double> massTolerance_{MassToleranceUnit::Da, std::numeric_limits<double>::quiet_NaN()};
  std::vector<std::vector<double>> refMZ_;
  std::vector<std::vector<int>> refMZGroupID_;
  double rtStart_ = 0.0;
  double rtEnd_ = 0.0;
  double intensityThreshold_ = 0.0;
  double saturationIntensity_ = 0.0;
  std::vector<CalibrationModel::model> models_;
  int minimalFrequency_ = 0;
  int minimalSpectra_ = 0;
  std::vector<std::vector<float>> upperRt_;
  std::vector<std::vector<float>> lowerRt_;
  bool segmentFree_ = false;
  double medianFilterMultiplicator_ = 0.0;
  double peakIntensityCutoff_ = 0.0;
  qarn::mavo::IAlgorithmCallback* callback_ = nullptr;
  mutable qarn::logging::Logger logger_;
};

}  // namespace qarn::algorithm
