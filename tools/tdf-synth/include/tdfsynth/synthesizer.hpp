#pragma once

#include <tdfsynth/block_encoding.hpp>
#include <tdfsynth/mobility_calibration.hpp>
#include <tdfsynth/options.hpp>

#include <synthcommon/tof_calibration.hpp>
#include <synthcommon/truth.hpp>

#include <cstdint>
#include <memory>

namespace tdfsynth {

namespace detail {
struct Plan;
}

/// The planned acquisition of a set of options: what every frame holds, decided before anything
/// is written. Tests of readers use it to get the exact peaks of a frame and the calibrations
/// without reading the files.
class Synthesizer {
 public:
  /// Validates the options (std::invalid_argument) and plans the acquisition.
  explicit Synthesizer(const Options& options);
  ~Synthesizer();
  Synthesizer(Synthesizer&&) noexcept;
  Synthesizer& operator=(Synthesizer&&) noexcept;

  const Options& options() const;
  /// Features, precursors, fragments, calibrants and calibration states as planned; frame
  /// statistics and observed intensities are filled in only by `generate`.
  const synthcommon::Truth& plannedTruth() const;
  std::uint32_t frameCount() const;

  /// The peaks of frame `frameId` (1-based) exactly as the binary file holds them (raw counts,
  /// before any intensity normalisation; with Options::zeroPeaks its peaks of intensity 0 too).
  /// For a spectra store the frame has one scan: the profile spectrum, index = profile point.
  FramePeaks framePeaks(std::uint32_t frameId) const;

  /// The calibration that placed the ions and the one written to the store's own tables.
  const synthcommon::TofCalibration& trueMzCalibration() const;
  const synthcommon::TofCalibration& storedMzCalibration() const;
  const MobilityCalibration& trueMobilityCalibration() const;
  const MobilityCalibration& storedMobilityCalibration() const;
  /// The temperature-compensation factor G of a frame.
  double temperatureFactor(std::uint32_t frameId) const;
  /// m/z of a fractional index of a frame read with the store's own calibration, compensated
  /// to the frame's temperatures (what a reader of the instrument calibration must give).
  double storedIndexToMz(std::uint32_t frameId, double index) const;

  const detail::Plan& plan() const { return *plan_; }

 private:
  std::unique_ptr<detail::Plan> plan_;
};

}  // namespace tdfsynth
