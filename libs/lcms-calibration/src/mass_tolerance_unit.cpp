/*
 * Converts mass tolerance units to and from their text names; matching is exact and
 * case-sensitive, so "da" throws.
 */
#include <lcms-calibration/mass_tolerance_unit.hpp>

#include <qarn/diag/throw.hpp>

#include <stdexcept>

namespace qarn::algorithm {

MassToleranceUnit::Type MassToleranceUnit::fromString(std::string const& text) {
  if (text == "ppm") return ppm;
  if (text == "Da") return Da;
  if (text == "points") return points;
  QARN_THROW(std::runtime_error("ToleranceUnit::fromString: There is no tolerance unit " + text));
}

std::string MassToleranceUnit::toString(Type unit) {
  switch (unit) {
    case ppm:
      return "ppm";
    case Da:
      return "Da";
    case points:
      return "points";
  }
  // Reached only for values other than the three enumerators above; unlike fromString, this does
  // not throw.
  return "??";
}

}  // namespace qarn::algorithm
