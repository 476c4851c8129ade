#pragma once

#include <calibration-core/interfaces/i_cloneable.hpp>

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <string>

namespace qarn::calibration {

/// The variant of a calibration fit a calibrator performs, with the category of the fit and the
/// numbers of calibrant points it needs at least and suggests. What an id means for a fit is each
/// calibrator's business; the mode only carries the id and its fixed table entry.
class ICalibrationMode : public virtual ICloneable {
public:
  /// The mode id, stored as a 32-bit integer. Ids 0 to 9 and 11 to 22 are known; 10 and every id
  /// above 22 are not (any int can be held by the type; 23 is the quadratic FTMS recalibration).
  enum ModeId : std::int32_t {
    ID_MODE_HPC = 0,
    ID_MODE_LINEAR_C0 = 1,
    ID_MODE_C1 = 2,
    ID_MODE_LINEAR = 3,
    ID_MODE_ITERATIVE_REGRESSION = 4,
    ID_MODE_QUADRATIC_C0 = 5,
    ID_MODE_QUADRATIC_C1 = 6,
    ID_MODE_QUADRATIC_C1C2C0 = 7,
    ID_MODE_FTMS_8 = 8,
    ID_MODE_FTMS_9 = 9,
    ID_MODE_LINEAR_C0C1 = 11,
    ID_MODE_C0_TIMESHIFT = 12,
    ID_MODE_C1_TIMERATIO = 13,
    ID_MODE_BY_CALIBRANT_COUNT = 14,
    ID_MODE_QUADRATIC_C1_DM = 15,
    ID_MODE_CUBIC_C1_DM = 16,
    ID_MODE_17 = 17,
    ID_MODE_DM = 18,
    ID_MODE_QUADRATIC_STANDARD = 19,
    ID_MODE_LINEAR_C0C1_UNSHIFTED = 20,
    ID_MODE_QUADRATIC_C1_DM0 = 21,
    ID_MODE_CUBIC_C1_DM_OR_LINEAR = 22,
    ID_MODE_FTMS_QUADRATIC_RECALIBRATION = 23,
  };

  virtual ModeId GetModeID() const = 0;
  /// Stores the id and fills its table entry. An unknown id throws std::runtime_error "Unknown
  /// calibration mode" and leaves the mode as it was.
  virtual void SetModeID(ModeId id) = 0;
  /// 1 linear, 3 time of flight, 4 icr/ftms.
  virtual std::int32_t GetCategoryID() const = 0;
  virtual std::string GetCategoryName() const = 0;
  /// Never filled: empty.
  virtual std::string GetModeTechnicalName() const = 0;
  /// Never filled: empty.
  virtual std::string GetModeUserName() const = 0;
  virtual std::uint32_t GetMinimalNumberOfPoints() const = 0;
  virtual std::uint32_t GetSuggestedNumberOfPoints() const = 0;
};

using ICalibrationModePtr = boost::shared_ptr<ICalibrationMode>;

}  // namespace qarn::calibration
