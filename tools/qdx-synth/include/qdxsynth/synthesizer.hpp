#pragma once

#include <qdxsynth/mz_axis.hpp>
#include <qdxsynth/options.hpp>
#include <qdxsynth/variable_tables.hpp>

#include <synthcommon/truth.hpp>

#include <cstdint>
#include <memory>
#include <vector>

namespace qdxsynth {

namespace detail {
struct Plan;
}

/// One planned spectrum.
struct SpectrumDescription {
  std::uint32_t id = 0;
  double rt = 0.0;                  ///< seconds, as the extra file stores it (whole time ticks)
  std::uint8_t msLevel = 0;         ///< 0 = MS1, 1 = MS/MS
  std::uint8_t polarity = 0;        ///< 0 = positive, 1 = negative
  std::uint8_t acquisitionMode = 1;
  std::uint8_t scanMode = 0;        ///< 0 = MS1, 2 = MS/MS
  std::uint32_t segment = 1;
  bool calibration = false;         ///< in the calibration segment
  std::uint32_t parent = 0;         ///< MS/MS: the MS1 spectrum of its cycle
  std::uint32_t precursor = 0;      ///< MS/MS: truth precursor id (0 = none)
  double t1 = 0.0;                  ///< recorded temperatures
  double t2 = 0.0;
  bool line = false;                ///< has a line block
  bool profile = false;             ///< has a scan (profile) block
};

/// The lines of a line spectrum before they are narrowed to the block's storage format.
struct LinePeaks {
  std::vector<double> position;   ///< fractional index of the raw axis
  std::vector<double> intensity;
  std::vector<double> width;      ///< FWHM in index units
  std::vector<double> area;
  std::vector<double> snr;
};

/// The planned acquisition of a set of options, decided before anything is written. Tests of
/// readers use it to get the exact content of a spectrum and the calibrations without reading
/// the files.
class Synthesizer {
 public:
  /// Validates the options (std::invalid_argument) and plans the acquisition.
  explicit Synthesizer(const Options& options);
  ~Synthesizer();
  Synthesizer(Synthesizer&&) noexcept;
  Synthesizer& operator=(Synthesizer&&) noexcept;

  const Options& options() const;
  /// Features, precursors, fragments and calibrants as planned; spectrum statistics and observed
  /// intensities are filled in only by `generate`.
  const synthcommon::Truth& plannedTruth() const;
  std::uint32_t spectrumCount() const;
  SpectrumDescription spectrum(std::uint32_t id) const;
  /// The planned MS/MS line spectra in retention-time order, ties by id: the order in which the
  /// cache lists them.
  std::vector<SpectrumDescription> msmsLineSpectra() const;

  /// The lines of spectrum `id` (1-based) and its profile (counts per index point; empty without
  /// a profile block), exactly as the generator builds them.
  LinePeaks linePeaks(std::uint32_t id) const;
  std::vector<double> profile(std::uint32_t id) const;

  /// The calibration that placed the ions and the acquisition's own (shifted) one.
  const MzAxis& trueAxis() const;
  const MzAxis& storedAxis() const;
  /// m/z of a fractional index of spectrum `id` read with the spectrum's own calibration.
  double storedIndexToMz(std::uint32_t id, double index) const;
  /// The calibration blob of spectrum `id` (extra file and spectrum condition).
  std::vector<std::uint8_t> spectrumCalibrationBlob(std::uint32_t id) const;
  /// The reference calibration blobs of the analysis header, one per polarity of the MS1 spectra.
  std::vector<std::vector<std::uint8_t>> referenceCalibrationBlobs() const;
  const std::vector<VariableDeclaration>& variableDeclarations() const;
  /// The spectrum the damage switches hit (0 = none).
  std::uint32_t damagedSpectrum() const;

  const detail::Plan& plan() const { return *plan_; }

 private:
  std::unique_ptr<detail::Plan> plan_;
};

}  // namespace qdxsynth
