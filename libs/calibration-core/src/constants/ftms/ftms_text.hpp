#pragma once

// Reading helpers shared by the Fourier-transform constants records.

#include <istream>
#include <sstream>
#include <string>

namespace qarn::calibration::detail {

/// One int by formatted extraction; false (and 0) when the word is missing, is no number or lies
/// outside the int range.
inline bool readInt(std::istream& is, int& value) {
  int v = 0;
  if (!(is >> v)) {
    value = 0;
    return false;
  }
  value = v;
  return true;
}

/// The calibration mode and the FTMS raw mode from the front of the physical part of an FTMS text
/// (size, calibration mode, raw mode, ...), without consuming it. False when the three ints are not
/// all there; then neither output is touched.
inline bool peekPhysicalModes(std::string const& physicalPart, int& calibMode, int& rawMode) {
  std::istringstream is(physicalPart);
  int size = 0;
  int mode = 0;
  int raw = 0;
  if (!readInt(is, size) || !readInt(is, mode) || !readInt(is, raw)) return false;
  calibMode = mode;
  rawMode = raw;
  return true;
}

}  // namespace qarn::calibration::detail
