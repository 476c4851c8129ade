/*
 * Stores where an ion-trap raw axis begins and how many measurements fall into one raw unit, and
 * moves that beginning when the axis is cropped or its index shifted. Both moves change only the
 * begin value b, so the spacing 1 / m stays. The linear view is computed from b and m on request
 * and follows each change.
 */
#include "constants/halvery/calibration_constants_physical_halvery.hpp"

#include "utilities/constants_text.hpp"

#include <boost/pointer_cast.hpp>

#include <cmath>
#include <sstream>
#include <utility>
#include <vector>

namespace qarn::calibration::Constants {

CalibrationConstantsPhysicalHalvery::CalibrationConstantsPhysicalHalvery(double beginRawMass, double measurementsPerRawMass)
    : beginRawMass_(beginRawMass), measurementsPerRawMass_(measurementsPerRawMass) {}

std::unique_ptr<ICloneable> CalibrationConstantsPhysicalHalvery::Clone() const {
  return std::make_unique<CalibrationConstantsPhysicalHalvery>(*this);
}

// A record that offers only the linear view fails the cast and is unequal, even if its A0 and A1
// match.
bool CalibrationConstantsPhysicalHalvery::Equals(ICalibrationConstantsPhysicalPtr const& other) const {
  auto const trap = boost::dynamic_pointer_cast<ICalibrationConstantsPhysicalHalvery>(other);
  if (!trap) return false;
  return detail::equalWithinTolerance(GetMeasurementsPerRawMass(), trap->GetMeasurementsPerRawMass()) &&
         detail::equalWithinTolerance(GetBeginRawMass(), trap->GetBeginRawMass());
}

void CalibrationConstantsPhysicalHalvery::AdaptRawIndexTransform(double raw, double /*rawSecond*/) {
  double const m = GetMeasurementsPerRawMass();
  double const b = GetBeginRawMass();
  // Whole measurements from b to the raw value, truncated toward zero; kept in double so that a
  // count beyond the int range stays defined.
  double const k = std::trunc(m * raw - b);
  // Reached with a NaN or infinite product, for instance from a NaN raw value; adding it would
  // destroy b.
  if (!std::isfinite(k)) return;
  double n = b + k;
  // Truncation rounds negative counts up, and division can round either way, so the result is
  // checked on both sides. With m = 10, b = 5, raw = 2.37 the count is 18 and n = 23, giving
  // raw(0) = 2.3. With b = 5.5, raw = 0.2 the count is -3 and n = 2.5; 0.25 lies above 0.2, so n
  // drops to 1.5.
  if (raw > (n + 1) / m) n = n + 1;
  if (n / m > raw) n = n - 1;
  SetBeginRawMass(n);
}

void CalibrationConstantsPhysicalHalvery::AssimilateIndexOffset(double indexOffset) {
  SetBeginRawMass(GetBeginRawMass() + indexOffset);
}

std::string CalibrationConstantsPhysicalHalvery::ToString() const {
  std::ostringstream os;
  os << "\tCalibrationConstantsPhysicalHalvery[ measurements per raw mass = " << GetMeasurementsPerRawMass()
     << ", begin raw mass = " << GetBeginRawMass() << "] \n";
  return os.str();
}

void CalibrationConstantsPhysicalHalvery::SerializeToString(std::string& text) const {
  std::ostringstream os;
  os.precision(18);
  os << GetBeginRawMass() << ' ' << GetMeasurementsPerRawMass() << ' ';
  text += os.str();
}

ConstantsReadResult CalibrationConstantsPhysicalHalvery::DeserializeFromStringChecked(std::string text) {
  std::istringstream is(text);
  std::vector<double> v(2, 0.0);
  bool const complete = detail::readNumbers(is, v);
  // The old b and m are overwritten even when the read fails, so a caller that needs them must
  // keep a copy.
  SetBeginRawMass(v[0]);
  SetMeasurementsPerRawMass(v[1]);
  if (!complete) return {std::move(text), false};
  return {detail::restOfLine(is), true};
}

}  // namespace qarn::calibration::Constants
