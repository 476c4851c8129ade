#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace qdxsynth {

/// Measurement mode of a reference calibration, in the order the blob stores it.
struct MeasurementMode {
  std::uint8_t polarity = 0;
  std::uint8_t acquisitionMode = 0;
  std::uint8_t msmsLevel = 0;
  std::uint8_t scanMode = 0;
};

/// Temperature compensation carried by time-of-flight constants: the temperatures (one per
/// sensor), the correction factors in ppm per degree (reference calibrations only) and the
/// compensation mode (0 to 3).
struct TemperatureCompensation {
  std::vector<double> temperatures;
  std::vector<double> correctionFactors;
  int mode = 3;
};

/// Time-of-flight constants of a calibration blob. First generation: c0, c1, c2 (c3 and dm are
/// not stored); second generation: c0 ... c3 and the mass shift dm.
struct TofBlobConstants {
  int generation = 1;
  double timeDelay = 0.0;
  double timeBase = 1.0;
  double c0 = 0.0;
  double c1 = 1.0;
  double c2 = 0.0;
  double c3 = 0.0;
  double dm = 0.0;
  int calibrationMode = 6;  ///< written in the extension info block
  std::optional<TemperatureCompensation> temperature;
};

/// Fourier-transform constants of a calibration blob (calibration modes 0 and 4 use beta and the
/// high frequency only; 1 and 5 also alpha and tilt).
struct FtmsBlobConstants {
  int calibrationMode = 0;
  double alpha = 0.0;
  double beta = 0.0;
  double frequencyHigh = 0.0;
  bool tilt = false;
  std::int32_t size = 0;
  std::int32_t rawMode = 0;
  double frequencyLow = 0.0;
  double frequencyWidth = 0.0;
};

/// Block types of the legacy calibration blob.
enum class BlobType : std::uint16_t {
  Tof = 1,
  TofTemperatureReference = 2,
  TofTemperature = 3,
  TofReference = 4,
  Tof2 = 9,
  Tof2Temperature = 10,
  Tof2Reference = 11,
  Tof2TemperatureReference = 12,
  Ftms = 0x101
};

/// The calibration blob of a spectrum (no measurement mode): header (block type, extension
/// kind 0), the block record with its arrays, the extension info block and, for first-generation
/// constants with at least two temperatures, the temperature extension. Types 1, 3, 9 or 10.
std::vector<std::uint8_t> tofBlob(const TofBlobConstants& constants);

/// The reference calibration blob of a measurement mode: types 4, 2, 11 or 12, the extension info
/// block with nested mode -1 and, for first-generation constants with at least two temperatures,
/// the reference temperature extension. Temperature-compensated constants need at least one
/// temperature and one correction factor (std::invalid_argument otherwise).
std::vector<std::uint8_t> tofReferenceBlob(const TofBlobConstants& constants, const MeasurementMode& mode);

/// The calibration blob of a Fourier-transform spectrum: type 0x101, its 56-byte record and the
/// extension info block carrying the calibration mode.
std::vector<std::uint8_t> ftmsBlob(const FtmsBlobConstants& constants);

/// The code a first-generation or reference record stores for a compensation mode:
/// 2 -> 0, 1 and 3 -> 1, anything else -> 255.
std::int32_t compensationCode(int mode);

}  // namespace qdxsynth
