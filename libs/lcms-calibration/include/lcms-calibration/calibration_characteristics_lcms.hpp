#pragma once

#include <lcms-calibration/calibration_characteristics_enums.hpp>
#include <lcms-calibration/lcms_calibration_tables.hpp>

#include <calibration-core/transformation/i_calibration_transformator.hpp>

#include <datastructures/closed_interval.hpp>

#include <qarn/logging/level.hpp>
#include <qarn/logging/logger.hpp>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qarn::algorithm {

/// The diagnostics of one LC-MS m/z recalibration: success, model, quality at the calibrants, the
/// calibrants found and how they moved, the difference from the linear calibration over the
/// calibrant range, and the events. A plain value, copied member-wise.
struct CalibrationCharacteristicsLCMS {
  bool successfulCalibration = false;
  bool temperatureCompensated = false;
  double standardDeviationPpm = std::numeric_limits<double>::quiet_NaN();
  double standardDeviationDa = std::numeric_limits<double>::quiet_NaN();
  /// Per found calibrant, in reference-list order.
  std::vector<double> stdDevAvgCalibrantMz;
  std::vector<double> refPeakMz;
  /// Every reference m/z of the list used, found or not.
  std::vector<double> referenceMz;
  std::vector<double> oldPeakMz;
  std::vector<double> newPeakMz;
  std::vector<double> newPeakMzDeviationALC;
  /// Per calibrant group with a found calibrant, in ascending group id.
  std::vector<double> peakGroupDeviationDa;
  std::vector<double> peakGroupDeviationPpm;
  std::vector<std::uint64_t> peakGroupIds;
  std::vector<double> largestPeakIntensity;
  /// 200 masses over the calibrant range and the new-minus-linear deviation at each.
  std::vector<double> calibrationMasses;
  std::vector<double> calibrationFunctionDeviation;
  /// Segment-free mode: per found calibrant, its RT window and measured RT (present together).
  std::optional<std::vector<ClosedInterval<float>>> expectedRetentionTimeInterval;
  std::optional<std::vector<double>> measuredRetentionTime;
  std::int32_t bestReferencePeakListIndex = -1;
  std::vector<CharacteristicsPeakTable> calibrantPeakTables;
  /// Outside the enumerations until set, so that reports of early exits print empty names.
  CalibrationCharacteristicsEnums::CalibrationModel::model calibrationModel =
      static_cast<CalibrationCharacteristicsEnums::CalibrationModel::model>(-1);
  CalibrationCharacteristicsEnums::PeakMatchingConstraints::constraints peakMatchingConstraints =
      static_cast<CalibrationCharacteristicsEnums::PeakMatchingConstraints::constraints>(-1);
  std::vector<CalibrationCharacteristicsEnums::ProcessingEvents::events> processingEvents;

  /// The lowest and highest retention time of all calibrant peaks; (largest double, its negative)
  /// without any.
  std::pair<double, double> getRTRangeOfCalibrants() const;

  /// The text report, every line but the first and the empty one after the calibrants prefixed.
  std::string logCalibrationCharacteristics(std::string prefix) const;
  /// The report as one log statement of `level` (built whether or not the level is enabled).
  void logCalibrationCharacteristics(qarn::logging::Logger& logger, qarn::logging::Level::type level,
                                     std::string const& prefix) const;
};

}  // namespace qarn::algorithm

namespace qarn::algorithm::details_lcmscalibration {

/// Fills the calibration values of `record` from the averaged calibrants (rows with a NaN m/z have
/// none), the new and the linear transformation. The bias-corrected standard deviations divide by
/// the residual degrees of freedom: the number of found calibrants minus the model's coefficients.
/// `reportedCount` is what the fit reported (its degrees of freedom) and is used only when the
/// model is outside the model table.
void characterizeCalibration(qarn::logging::Logger& logger, std::vector<double> const& referenceList,
                             std::vector<std::int32_t> const* groupIds, std::vector<CalibrantPeakTable> const& calibrants,
                             AveragedCalibrantTable const& averaged,
                             qarn::calibration::ICalibrationTransformatorPtr const& calibrated,
                             qarn::calibration::ICalibrationTransformatorPtr const& linear, std::uint64_t reportedCount,
                             CalibrationCharacteristicsEnums::CalibrationModel::model model,
                             CalibrationCharacteristicsLCMS& record);

/// The intensity-weighted deviation of every calibrant group from the record's found calibrants;
/// `positions` are the reference positions of the found calibrants.
void groupAttributeCalculation(std::vector<std::int32_t> const& groupIds, std::vector<std::size_t> const& positions,
                               CalibrationCharacteristicsLCMS& record);

/// DEBUG report of the deviations of the found calibrants; changes nothing.
void ReportAndCalculateAdditionalCharacteristics(qarn::logging::Logger& logger, std::vector<double> const& newMz,
                                                 std::vector<double> const& oldMz, std::vector<double> const& referenceMz,
                                                 std::vector<double> const& standardDeviations);

}  // namespace qarn::algorithm::details_lcmscalibration
