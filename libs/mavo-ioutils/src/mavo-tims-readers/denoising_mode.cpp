/*
 * Converts denoising modes to and from their names through one shared table, and gives the preset
 * parameters belonging to a mode. Unknown names or values throw instead of falling back to a
 * default.
 */
#include <mavo-tims-readers/denoising_mode.hpp>

#include <qarn/diag/throw.hpp>

#include <array>
#include <stdexcept>
#include <utility>

namespace qarn::io::mavo {

namespace {

// Both conversions search this table, so a new mode needs an entry here and, if it has a preset, a
// case in presetParameters.
constexpr std::array<std::pair<char const*, DenoisingMode>, 5> kNames{{
    {"original", DenoisingMode::original},
    {"external", DenoisingMode::external},
    {"niceClustering", DenoisingMode::niceClustering},
    {"sensitive", DenoisingMode::sensitive},
    {"custom", DenoisingMode::custom},
}};

}  // namespace

DenoisingMode fromString(std::string const& text) {
  for (auto const& [name, mode] : kNames) {
    // Compares the whole text with case, so "Original" is refused.
    if (text == name) return mode;
  }
  QARN_THROW(std::runtime_error("Invalid denoising mode: " + text));
}

std::string toString(DenoisingMode mode) {
  for (auto const& [name, m] : kNames) {
    if (m == mode) return name;
  }
  QARN_THROW(std::invalid_argument("Unknown denoising mode " + std::to_string(static_cast<int>(mode))));
}

qarn::algorithm::TimsOnlineDenoisingParameters presetParameters(DenoisingMode mode) {
  namespace presets = qarn::algorithm::timsDenoisingPresets;
  switch (mode) {
    case DenoisingMode::original:
      return presets::original;
    case DenoisingMode::external:
      return presets::external;
    case DenoisingMode::niceClustering:
      return presets::niceClustering;
    case DenoisingMode::sensitive:
      return presets::sensitive;
    // custom has no preset, so it leaves the switch and reaches the throw.
    case DenoisingMode::custom:
      break;
  }
  // For a value outside the table toString throws first, with its own message.
  QARN_THROW(std::invalid_argument("The denoising mode " + toString(mode) + " has no preset parameters."));
}

}  // namespace qarn::io::mavo
