/*
 * Turns the outcome of a mobility calibration into readable text. One function maps a processing
 * event to its name; the other writes a heading block, a table with one row per calibrant and one
 * line per recorded event. Rows are built by a printf-style helper that appends to a string, so
 * the widths in its format strings have to stay in step with the column titles written before the
 * loop.
 */
#include <lcms-calibration/calibration_characteristics_mobility.hpp>

#include <array>
#include <cstdio>
#include <sstream>

namespace qarn::algorithm {

namespace CalibrationCharacteristicsEnums {

std::string ProcessingEventsMobility::toString(events value) {
  // The position in this array is the numeric value of the event, so the order must follow the
  // enum: 0 gives "NoReferenceMZLists" and 10 gives "Exception".
  static constexpr std::array<char const*, 11> names{"NoReferenceMZLists",
                                                     "NoReferenceCCSLists",
                                                     "NoReferenceChargeLists",
                                                     "NotEnoughCalibrants",
                                                     "CalibrantRegionTooSmall",
                                                     "ReferenceListsDontMatch",
                                                     "UnsupportedCalibrationStrategy",
                                                     "WeirdCalibrationData",
                                                     "MultipleMobilityTrafosUnsupported",
                                                     "FitTooBad",
                                                     "Exception"};
  auto const i = static_cast<std::int64_t>(value);
  // The signed comparison catches negative values before the cast to an unsigned index; anything
  // outside 0 to 10 yields an empty string.
  if (i < 0 || i >= static_cast<std::int64_t>(names.size())) return {};
  return names[static_cast<std::size_t>(i)];
}

}  // namespace CalibrationCharacteristicsEnums

namespace {

template <class... Args>
void appendFormatted(std::string& out, char const* format, Args... args) {
  char buffer[128];
  int const n = std::snprintf(buffer, sizeof buffer, format, args...);
  if (n < 0) return;
  // snprintf reports the length without the terminating null, so 127 characters still fit the
  // buffer and 128 take the second pass below.
  if (static_cast<std::size_t>(n) < sizeof buffer) {
    out.append(buffer, static_cast<std::size_t>(n));
    return;
  }
  // The extra byte holds the terminating null that snprintf writes; the resize afterwards drops it
  // again.
  std::string wide(static_cast<std::size_t>(n) + 1, '\0');
  std::snprintf(wide.data(), wide.size(), format, args...);
  wide.resize(static_cast<std::size_t>(n));
  out += wide;
}

}  // namespace

std::string CalibrationCharacteristicsMobility::toString() const {
  std::ostringstream s;
  s << "Mobility Calibration Characteristics:\n";
  s << "successfulCalibration: " << (successfulCalibration ? "yes" : "no") << '\n';
  s << "calibrant RT range: [" << rtBegin << ',' << rtEnd << "] s\n";
  s << "standardDeviation (bias corr) [1/k0]: " << standardDeviation << '\n';
  s << "Calibrants: \n";
  s << "found      refMz  refCharge  ref1/K0  old1/K0  corr1/K0  intensity\n";
  for (auto const& c : calibrants) {
    std::string line;
    appendFormatted(line, " [%c]  %10.4f  %9d  %7.3f", c.found ? 'x' : ' ', c.refMz, c.refCharge, c.refOneOverK0);
    // A calibrant that was not found has no measured values, so its row ends after the reference
    // mobility.
    if (c.found) appendFormatted(line, "  %7.3f  %8.3f  %9.0f", c.oldOneOverK0, c.corrOneOverK0, c.intensity);
    s << line << '\n';
  }
  s << '\n';
  for (auto const e : events)
    s << "Processing Event: " << CalibrationCharacteristicsEnums::ProcessingEventsMobility::toString(e) << '\n';
  return s.str();
}

}  // namespace qarn::algorithm
