#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qarn::algorithm::CalibrationCharacteristicsEnums {

/// The calibration models of the m/z recalibration. The values are stored in diagnostics records;
/// the names are those of the "calibrationModels" parameter and of the calibration report.
struct CalibrationModel {
  enum model : std::int32_t {
    LinearMinimalPeaks = 0,
    Linear = 1,
    QuadraticMinimalPeaks = 2,
    Quadratic = 3,
    EnhancedQuadraticMinimalPeaks = 4,
    EnhancedQuadratic = 5,
    EnhancedCubic = 6,
    HPCDegree6 = 7,
    HPCDegree7 = 8,
    HPCDegree8 = 9,
    HPCDegree9 = 10,
    HPCDegree10 = 11
  };

  /// The display name of a model; the empty text for a value outside 0 to 11.
  static std::string toString(model value);

  /// The model of an exact display name. Any other text throws std::runtime_error
  /// "CalibrationModel::fromString: " + text + "is not a valid calibration model. Allowed modes
  /// are ..." (thrown without stack trace).
  static model fromString(std::string const& text);

  /// The smallest number of calibrants the model can be fitted with. A value above 11 throws
  /// std::runtime_error "CalibrationModel::minimalNumberOfCalibrants: unsupported calibration mode
  /// requested " (thrown without stack trace).
  static std::uint64_t minimalNumberOfCalibrants(model value);

  /// The number of coefficients the model fits (2 for the linear models up to 11 for HPC degree
  /// 10; the Fourier-transform linear and quadratic models fit 2 and 3 as well); 0 for a value
  /// outside 0 to 11.
  static std::uint64_t numberOfCoefficients(model value);
};

/// The calibrant-matching pass of the calibrant selection that succeeded.
struct PeakMatchingConstraints {
  enum constraints : std::int32_t {
    BasePeakCalibrantAndNormalMZTolerance = 0,
    NoBasePeakCalibrantAndNormalMZTolerance = 1,
    BasePeakCalibrantAndEnlargedMZTolerance = 2,
    NoBasePeakCalibrantAndEnlargedMZTolerance = 3
  };

  /// The report name; the empty text for a value outside 0 to 3.
  static std::string toString(constraints value);
};

/// The events of an LC-MS m/z recalibration; the names are the processing events raised.
struct ProcessingEvents {
  enum events : std::int32_t {
    CalibrantSpectraRTWindowInvalid = 0,
    NoReferenceMZLists = 1,
    NotEnoughCalibrants = 2,
    CalibrationNotPossibleForNumericalReasons = 3,
    TemperatureCompensationNotPossible = 4,
    ReferenceMZListsGroupIDMismatch = 5,
    ReferenceMzToRtMissmatch = 6,
    ReferenceRtMissMatch = 7,
    NoReferenceRtLists = 8
  };

  /// The event's name; the empty text for a value outside 0 to 8.
  static std::string toString(events value);
};

}  // namespace qarn::algorithm::CalibrationCharacteristicsEnums
