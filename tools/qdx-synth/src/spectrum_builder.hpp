#pragma once

#include "plan.hpp"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace qdxsynth::detail {

/// Counts drawn for each kind of ion of one spectrum.
struct Tally {
  std::uint64_t noise = 0;
  std::uint64_t features = 0;
  std::uint64_t fragments = 0;
  std::uint64_t calibrants = 0;
};

/// One spectrum as its blocks hold it: centroided lines (sorted by position, in index units of
/// the raw axis) and the profile over the whole axis.
struct BuiltSpectrum {
  std::vector<double> position;   ///< fractional index
  std::vector<double> intensity;  ///< counts
  std::vector<double> width;      ///< FWHM in index units
  std::vector<double> area;
  std::vector<double> snr;
  std::vector<double> profile;    ///< counts per index point (empty without a profile block)
  Tally tally;
  std::vector<std::pair<std::uint32_t, std::uint64_t>> perFeature;  ///< feature index, counts
  /// Feature index and counts of the feature's ions on a centroid line whose counts are mostly
  /// that feature's (one entry per such line).
  std::vector<std::pair<std::uint32_t, std::uint64_t>> ownLines;
  double tic = 0.0;
  double maxIntensity = 0.0;
};

/// Builds spectra from the plan. One builder per thread; it keeps its buffers between spectra.
/// The result depends on the plan and the spectrum alone (each spectrum draws from its own random
/// stream), never on the thread or the order.
class SpectrumBuilder {
 public:
  explicit SpectrumBuilder(const Plan& plan) : plan_(plan) {}
  void build(const SpectrumPlan& spectrum, BuiltSpectrum& out);

 private:
  struct Ion {
    double index = 0.0;  ///< centroid, with the scatter of its drawn counts
    double count = 0.0;
    double sigma = 0.0;  ///< peak standard deviation in index units
    std::uint8_t source = 0;
    std::uint32_t owner = 0;
  };
  void addSpecies(const Species& s, double expectedTotal, double g, std::uint8_t source, std::uint32_t owner);
  void addNoise(const SpectrumPlan& spectrum, double meanPeaks);
  void centroid(BuiltSpectrum& out) const;
  /// Records the feature that owns more than half of the `count` counts of the line made of the
  /// ions [first, last), if any, in out.ownLines.
  void ownerOfLine(std::size_t first, std::size_t last, double count, BuiltSpectrum& out) const;
  void renderProfile(BuiltSpectrum& out) const;

  const Plan& plan_;
  synthcommon::Rng rng_{0};
  std::vector<Ion> ions_;
};

/// Sources of the drawn ions.
inline constexpr std::uint8_t kSourceNoise = 0;
inline constexpr std::uint8_t kSourceFeature = 1;
inline constexpr std::uint8_t kSourceFragment = 2;
inline constexpr std::uint8_t kSourceCalibrant = 3;

}  // namespace qdxsynth::detail
