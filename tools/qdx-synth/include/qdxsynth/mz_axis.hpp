#pragma once

#include <qdxsynth/calibration_blob.hpp>

#include <synthcommon/tof_calibration.hpp>

#include <cstdint>
#include <vector>

namespace qdxsynth {

/// A Fourier-transform m/z calibration with the reciprocal model f = A1 / m + A0 (A1 = the high
/// frequency, A0 = -beta), so m = A1 / (f + beta), and a linear frequency axis: index i has the
/// frequency (frequencyLow + frequencyWidth) + i * step, step = -frequencyWidth / (size - 1) for
/// calibration mode 0 and -frequencyWidth / size for mode 4. Index 0 holds the highest frequency,
/// the lowest m/z.
struct FtmsCalibration {
  double frequencyHigh = 1.0e8;
  double beta = 0.0;
  double frequencyLow = 0.0;
  double frequencyWidth = 1.0;
  std::int32_t size = 2;
  int calibrationMode = 0;

  double step() const;
  double massToIndex(double mz) const;
  double indexToMass(double index) const;
  /// The calibration that reads every m/z (1 + epsilon) times this one's at the same index.
  FtmsCalibration scaled(double epsilon) const;
  FtmsBlobConstants blobConstants() const;
};

/// The index <-> m/z relation of one acquisition's calibration, time-of-flight (first generation
/// linear or quadratic, second generation linear) or Fourier-transform, with its calibration blobs.
/// For time-of-flight calibrations `g` is the temperature-compensation factor of a spectrum
/// (1 + sum of (reference - spectrum temperature) x factor / 1e6); Fourier-transform ones ignore it.
class MzAxis {
 public:
  MzAxis() = default;
  static MzAxis timeOfFlight(const synthcommon::TofCalibration& calibration, int generation,
                             bool temperatureCompensated);
  static MzAxis fourierTransform(const FtmsCalibration& calibration);

  bool isFourierTransform() const { return ftms_; }
  int generation() const { return generation_; }
  bool temperatureCompensated() const { return compensated_; }
  const synthcommon::TofCalibration& tof() const { return tof_; }
  const FtmsCalibration& ftms() const { return ftmsCalibration_; }

  /// Fractional index of an m/z, and the m/z of a fractional index (exact inverses).
  double massToIndex(double mz, double g = 1.0) const;
  double indexToMass(double index, double g = 1.0) const;
  /// d(index) / d(m/z) at an m/z.
  double indexPerMz(double mz, double g = 1.0) const;
  /// The axis that reads every m/z (1 + epsilon) times this one's at the same index.
  MzAxis scaled(double epsilon) const;
  /// Time of flight: the axis whose time delay is `raw` later (an m/z error falling with m/z).
  MzAxis delayed(double raw) const;
  double temperatureFactor(double t1, double t2) const;

  /// The blob of a spectrum recorded at temperatures t1, t2 (constants compensated to them), its
  /// m/z axis scaled by `drift` (time of flight).
  std::vector<std::uint8_t> spectrumBlob(double t1, double t2, double drift = 1.0) const;
  /// The reference blob of a measurement mode (empty for a Fourier-transform calibration, whose
  /// blobs carry no measurement mode).
  std::vector<std::uint8_t> referenceBlob(const MeasurementMode& mode) const;
  /// The constants written for a spectrum recorded at temperatures t1, t2.
  TofBlobConstants tofConstants(double t1, double t2, bool reference, double drift = 1.0) const;

 private:
  bool ftms_ = false;
  int generation_ = 1;
  bool compensated_ = false;
  synthcommon::TofCalibration tof_;
  FtmsCalibration ftmsCalibration_;
};

}  // namespace qdxsynth
