#pragma once

#include <calibrator-ami-reader/reference_mass_list.hpp>

#include <qarn/binaryio/ibinary_base.hpp>

namespace qarn::io::ami_reader {

/// The lock-mass recalibration parameters of an acquisition ("CDAMethodMSLockMassRecalibrationParams"
/// 0.1, 0.2, 0.3 or 1.0): two settings and the reference mass list whose masses are the lock masses.
class CDAMethodMSLockMassRecalibrationParams {
public:
  /// The window around a reference mass in which IsMassInLockMassRange holds: 0.75 below, 2.75 above.
  static constexpr double LockMassRangeStart = 0.75;
  static constexpr double LockMassRangeEnd = 2.75;

  CDAMethodMSLockMassRecalibrationParams() = default;
  CDAMethodMSLockMassRecalibrationParams(CDAMethodMSLockMassRecalibrationParams const&) = default;
  CDAMethodMSLockMassRecalibrationParams& operator=(CDAMethodMSLockMassRecalibrationParams const&) = default;
  virtual ~CDAMethodMSLockMassRecalibrationParams() = default;

  /// Reads one parameters record: value 1, the list into the file list (its set flag set, then
  /// copied to the active list), a dropped bool (0.2, 0.3), value 2 and a dropped int32 (0.3,
  /// 1.0). For 0.1 and 0.2 value 2 keeps its value.
  void ExtractFromBlob(binaryio::IBinaryBase& in);

  /// True when some mass m of the active list has m - 0.75 <= mass <= m + 2.75.
  bool IsMassInLockMassRange(double mass) const;

  /// The same object, or value 1, the active lists and value 2 equal (flag and file list not compared).
  friend bool operator==(CDAMethodMSLockMassRecalibrationParams const& a, CDAMethodMSLockMassRecalibrationParams const& b);
  friend bool operator!=(CDAMethodMSLockMassRecalibrationParams const& a, CDAMethodMSLockMassRecalibrationParams const& b) {
    return !(a == b);
  }

  bool flag = false;
  CReferenceMassList activeReferenceMassList;
  CReferenceMassList fileReferenceMassList;
  double value1 = 0.1;
  double value2 = 100.0;
};

}  // namespace qarn::io::ami_reader
