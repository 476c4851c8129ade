/*
 * Holds offset a0 and slope a1 of a linear raw axis and adjusts the offset when the axis is
 * cropped or its index shifted. The slope is fixed at construction. Reading and writing leave the
 * text untouched, so these calls can stand in a sequence with other records.
 */
#include "constants/linear/calibration_constants_physical_linear.hpp"

#include "utilities/constants_text.hpp"

#include <boost/pointer_cast.hpp>

#include <sstream>
#include <utility>

namespace qarn::calibration::Constants {

CalibrationConstantsPhysicalLinear::CalibrationConstantsPhysicalLinear(double a0, double a1) : a0_(a0), a1_(a1) {}

std::unique_ptr<ICloneable> CalibrationConstantsPhysicalLinear::Clone() const {
  return std::make_unique<CalibrationConstantsPhysicalLinear>(*this);
}

bool CalibrationConstantsPhysicalLinear::Equals(ICalibrationConstantsPhysicalPtr const& other) const {
  auto const linear = boost::dynamic_pointer_cast<ICalibrationConstantsPhysicalLinear>(other);
  if (!linear) return false;
  return detail::equalWithinTolerance(GetA0(), linear->GetA0()) && detail::equalWithinTolerance(GetA1(), linear->GetA1());
}

// The new start is taken as given, without moving it onto the old grid: 2.37 gives a0 = 2.37, and
// -0.5 gives 0.
void CalibrationConstantsPhysicalLinear::AdaptRawIndexTransform(double raw, double /*rawSecond*/) { a0_ = raw < 0 ? 0.0 : raw; }

// Index 0 takes over the raw value that index `indexOffset` had: a0 = 2, a1 = 0.1 and offset 3
// give 2.3.
void CalibrationConstantsPhysicalLinear::AssimilateIndexOffset(double indexOffset) { a0_ = a0_ + indexOffset * a1_; }

std::string CalibrationConstantsPhysicalLinear::ToString() const {
  std::ostringstream os;
  os << "\tCalibrationConstantsPhysicalLinear[ a0 = " << GetA0() << ", a1 = " << GetA1() << "] \n";
  return os.str();
}

void CalibrationConstantsPhysicalLinear::SerializeToString(std::string&) const {}

ConstantsReadResult CalibrationConstantsPhysicalLinear::DeserializeFromStringChecked(std::string text) {
  return {std::move(text), true};
}

}  // namespace qarn::calibration::Constants
