/*
 * Turns four signed 64-bit settings into the unsigned 32-bit fields of the denoising parameters.
 * Each value passes the same range check, which reports the key of a value that does not fit.
 */
#include <denoising/tims_online_denoising_parameters.hpp>

#include <mavo/nodes/processing_event.hpp>
#include <qarn/diag/throw.hpp>

#include <cstdint>
#include <limits>
#include <string>

namespace qarn::algorithm {

std::uint32_t checkedTimsDenoisingValue(std::int64_t value, std::string const& key) {
  // The range is tested before narrowing: 4294967295 passes, while 4294967296 would wrap to 0 in
  // the cast.
  if (value < 0 || value > static_cast<std::int64_t>(std::numeric_limits<std::uint32_t>::max()))
    QARN_THROW(mavo::ProcessingEvent("InvalidParameters", key + " must be a non-negative 32-bit value, got " +
                                                              std::to_string(value)));
  return static_cast<std::uint32_t>(value);
}

// Values are checked in parameter order, so with several bad ones the first is reported. All four
// share a type, so swapped arguments still compile.
TimsOnlineDenoisingParameters customTimsDenoisingParameters(std::int64_t xTolerance, std::int64_t scanNrTolerance,
                                                            std::int64_t frameNrTolerance, std::int64_t minimalFrequency) {
  TimsOnlineDenoisingParameters p;
  p.xTolerance = checkedTimsDenoisingValue(xTolerance, timsDenoisingKeys::xTolerance);
  p.scanNrTolerance = checkedTimsDenoisingValue(scanNrTolerance, timsDenoisingKeys::scanNrTolerance);
  p.frameNrTolerance = checkedTimsDenoisingValue(frameNrTolerance, timsDenoisingKeys::frameNrTolerance);
  p.minimalFrequency = checkedTimsDenoisingValue(minimalFrequency, timsDenoisingKeys::minimalFrequency);
  return p;
}

}  // namespace qarn::algorithm
