#pragma once

#include <cstdint>
#include <string>

namespace qarn::algorithm {

/// Neighbourhood rule of the ion-mobility online denoiser: a peak survives when at least
/// `minimalFrequency` peaks (itself included) lie within `xTolerance` TOF indices and
/// `scanNrTolerance` scans of it, in its own frame and the `frameNrTolerance` frames on each side.
struct TimsOnlineDenoisingParameters {
  /// Largest TOF-index distance at which two peaks count as neighbours.
  std::uint32_t xTolerance = 3;
  /// Largest scan-number distance at which two peaks count as neighbours.
  std::uint32_t scanNrTolerance = 20;
  /// Frames on each side of a frame that take part in its denoising; 0 denoises frames alone.
  std::uint32_t frameNrTolerance = 2;
  /// Neighbours (the peak itself included) a peak needs to survive.
  std::uint32_t minimalFrequency = 20;

  bool operator==(TimsOnlineDenoisingParameters const&) const = default;
};

/// The named settings of the denoiser.
namespace timsDenoisingPresets {
inline constexpr TimsOnlineDenoisingParameters original{3, 20, 2, 20};
inline constexpr TimsOnlineDenoisingParameters external{4, 30, 0, 20};
inline constexpr TimsOnlineDenoisingParameters niceClustering{2, 20, 1, 20};
inline constexpr TimsOnlineDenoisingParameters sensitive{4, 20, 10, 20};
}  // namespace timsDenoisingPresets

/// Keys of the four custom denoising values of the frame reader's parameter tree; the texts of
/// rejected values name them.
namespace timsDenoisingKeys {
inline constexpr char const* xTolerance = "customDenoisingXTolerance";
inline constexpr char const* scanNrTolerance = "customDenoisingScanNrTolerance";
inline constexpr char const* frameNrTolerance = "customDenoisingFrameNrTolerance";
inline constexpr char const* minimalFrequency = "customDenoisingMinimalFrequency";
}  // namespace timsDenoisingKeys

/// One custom value read from the parameter tree as a signed integer, as the unsigned value the
/// denoiser works with. A negative value (or one beyond the unsigned 32-bit range) is rejected
/// with the event "InvalidParameters" naming the key and the value, instead of wrapping round
/// to a huge tolerance.
std::uint32_t checkedTimsDenoisingValue(std::int64_t value, std::string const& key);

/// The four custom values (in the order of the parameter tree) as denoising parameters; see
/// checkedTimsDenoisingValue.
TimsOnlineDenoisingParameters customTimsDenoisingParameters(std::int64_t xTolerance, std::int64_t scanNrTolerance,
                                                            std::int64_t frameNrTolerance, std::int64_t minimalFrequency);

}  // namespace qarn::algorithm
