#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace qarn::algorithm {

namespace CalibrationCharacteristicsEnums {

/// The events of a mobility calibration; the names are the processing events raised.
struct ProcessingEventsMobility {
  enum events : std::int32_t {
    NoReferenceMZLists = 0,
    NoReferenceCCSLists = 1,
    NoReferenceChargeLists = 2,
    NotEnoughCalibrants = 3,
    CalibrantRegionTooSmall = 4,
    ReferenceListsDontMatch = 5,
    UnsupportedCalibrationStrategy = 6,
    WeirdCalibrationData = 7,
    MultipleMobilityTrafosUnsupported = 8,
    FitTooBad = 9,
    Exception = 10
  };

  /// The event's name; the empty text for a value outside 0 to 10.
  static std::string toString(events value);
};

}  // namespace CalibrationCharacteristicsEnums

/// What a mobility calibration did: success, the calibrant retention-time range, the fit's
/// standard deviation, one row per reference ion and the events raised, in order.
struct CalibrationCharacteristicsMobility {
  /// One reference ion. The last three values are valid only when `found`.
  struct MobilityCalibrant {
    double refOneOverK0 = 0.0;
    double refMz = 0.0;
    int refCharge = 0;
    bool found = false;
    double oldOneOverK0 = 0.0;
    double corrOneOverK0 = 0.0;
    double intensity = 0.0;

    bool operator==(MobilityCalibrant const&) const = default;
  };

  bool successfulCalibration = false;
  /// Bias-corrected relative standard deviation of the accepted fit in 1/K0 (NaN when unknown).
  double standardDeviation = std::numeric_limits<double>::quiet_NaN();
  std::vector<MobilityCalibrant> calibrants;
  /// Retention times of the first and last calibrant frame, s.
  double rtBegin = std::numeric_limits<double>::quiet_NaN();
  double rtEnd = std::numeric_limits<double>::quiet_NaN();
  std::vector<CalibrationCharacteristicsEnums::ProcessingEventsMobility::events> events;

  /// The report: a header, the success flag, the range, the deviation, a table of the calibrants
  /// and one line per event; every line ends with a newline.
  std::string toString() const;
};

}  // namespace qarn::algorithm
