/*
 * Compares, shifts, prints and reads back a record of two numbers, the time delay and the time
 * base. Two methods move the origin of the index, and both change the delay and leave the base
 * alone. The text writer and reader share one field order, delay then base, so a change to one
 * needs the same change to the other.
 */
#include "constants/tof/calibration_constants_physical_tof.hpp"

#include "utilities/constants_text.hpp"

#include <calibration-core/utilities/remembered_cast.hpp>

#include <boost/pointer_cast.hpp>

#include <cmath>
#include <sstream>
#include <utility>
#include <vector>

namespace qarn::calibration::Constants {

CalibrationConstantsPhysicalTOF::CalibrationConstantsPhysicalTOF(double timeDelay, double timeBase)
    : timeBase_(timeBase), timeDelay_(timeDelay) {}

std::unique_ptr<ICloneable> CalibrationConstantsPhysicalTOF::Clone() const {
  return std::make_unique<CalibrationConstantsPhysicalTOF>(*this);
}

bool CalibrationConstantsPhysicalTOF::Equals(ICalibrationConstantsPhysicalPtr const& other) const {
  auto const tof = rememberedPointerCast<ICalibrationConstantsPhysicalTOF>(other);
  if (!tof) return false;
  return detail::equalWithinTolerance(GetTimeDelay(), tof->GetTimeDelay()) &&
         detail::equalWithinTolerance(GetTimeBase(), tof->GetTimeBase());
}

void CalibrationConstantsPhysicalTOF::AdaptRawIndexTransform(double raw, double /*rawSecond*/) {
  double const delay = GetTimeDelay();
  double const base = GetTimeBase();
  // Whole grid steps from the delay to the raw value, truncated toward zero. Kept in double so a
  // step count beyond the int range stays defined; within it the result is the same.
  double const steps = std::trunc((raw - delay) / base);
  if (!std::isfinite(steps)) return;
  // With delay 10 and base 2, raw 15 gives 2 steps and grid 14. Raw 5 gives -2.5, truncated to -2,
  // so grid is 6, above raw, and the second correction below lowers it to 4.
  double grid = delay + steps * base;
  if (raw - 1e-8 > grid + base) grid = grid + base;
  if (grid > raw + 1e-8) grid = grid - base;
  SetTimeDelay(grid);
}

// Index 0 afterwards gives the raw value that indexOffset gave before: delay 10, base 2 and offset
// 3 make the delay 16.
void CalibrationConstantsPhysicalTOF::AssimilateIndexOffset(double indexOffset) {
  SetTimeDelay(indexOffset * GetTimeBase() + GetTimeDelay());
}

std::string CalibrationConstantsPhysicalTOF::ToString() const {
  std::ostringstream os;
  os << "\tCalibrationConstantsPhysicalTOF[ time delay = " << GetTimeDelay() << ", time base = " << GetTimeBase() << "] \n";
  return os.str();
}

void CalibrationConstantsPhysicalTOF::SerializeToString(std::string& text) const {
  std::ostringstream os;
  os.precision(18);
  os << GetTimeDelay() << ' ' << GetTimeBase() << ' ';
  text += os.str();
}

ConstantsReadResult CalibrationConstantsPhysicalTOF::DeserializeFromStringChecked(std::string text) {
  std::istringstream is(text);
  std::vector<double> v(2, 0.0);
  bool const complete = detail::readNumbers(is, v);
  // Stored before the completeness test, so a failed read also replaces the earlier values.
  SetTimeDelay(v[0]);
  SetTimeBase(v[1]);
  if (!complete) return {std::move(text), false};
  return {detail::restOfLine(is), true};
}

}  // namespace qarn::calibration::Constants
