/*
 * Reads the lock-mass recalibration parameters and tests masses against the active reference list,
 * which ExtractFromBlob sets to a copy of the list in the file.
 */
#include <calibrator-ami-reader/lock_mass_recalibration_params.hpp>

#include "record_reading.hpp"

#include <qarn/binaryio/primitives.hpp>

#include <cstdint>

namespace qarn::io::ami_reader {

void CDAMethodMSLockMassRecalibrationParams::ExtractFromBlob(binaryio::IBinaryBase& in) {
  auto const version = records::readHead(in, records::lockMassParamsTag(), {{0, 1}, {0, 2}, {0, 3}, {1, 0}});
  in >> value1;
  fileReferenceMassList.ExtractFromBlob(in);
  // Set before the copy below, so that the active list carries the flag too.
  fileReferenceMassList.isSet = true;
  activeReferenceMassList = fileReferenceMassList;
  if (records::is(version, 0, 2) || records::is(version, 0, 3)) {
    bool dropped = false;
    in >> dropped;
  }
  // Version 0.3 has both this part and the flag above, 1.0 only this one; for 0.1 and 0.2 value2
  // keeps its earlier value.
  if (records::is(version, 0, 3) || records::is(version, 1, 0)) {
    std::int32_t dropped = 0;
    in >> value2 >> dropped;
  }
}

bool CDAMethodMSLockMassRecalibrationParams::IsMassInLockMassRange(double mass) const {
  for (auto const& entry : activeReferenceMassList.referenceMasses) {
    // Both ends are inclusive: for mass 500 with a start of 0.5 and an end of 1, 499.5 to 501
    // match.
    if (entry.mass - LockMassRangeStart <= mass && mass <= entry.mass + LockMassRangeEnd) return true;
  }
  return false;
}

bool operator==(CDAMethodMSLockMassRecalibrationParams const& a, CDAMethodMSLockMassRecalibrationParams const& b) {
  if (&a == &b) return true;
  return a.value1 == b.value1 && a.activeReferenceMassList == b.activeReferenceMassList && a.value2 == b.value2;
}

}  // namespace qarn::io::ami_reader
