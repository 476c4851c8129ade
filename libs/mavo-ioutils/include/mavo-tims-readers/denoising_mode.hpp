#pragma once

#include <denoising/tims_online_denoising_parameters.hpp>

#include <string>

namespace qarn::io::mavo {

/// The settings of the frame reader's online denoising: four presets and the custom values.
enum class DenoisingMode { original = 0, external = 1, niceClustering = 2, sensitive = 3, custom = 4 };

/// The mode of its exact, case-sensitive name ("original", "external", "niceClustering",
/// "sensitive", "custom"); any other text throws std::runtime_error "Invalid denoising mode: <text>".
DenoisingMode fromString(std::string const& text);

/// The mode's name.
std::string toString(DenoisingMode mode);

/// The preset parameters of a mode; the custom mode has none and throws std::invalid_argument.
qarn::algorithm::TimsOnlineDenoisingParameters presetParameters(DenoisingMode mode);

}  // namespace qarn::io::mavo
