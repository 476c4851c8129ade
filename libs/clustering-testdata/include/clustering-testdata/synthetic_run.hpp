#pragma once

#include <clustering-testdata/frame_table.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qarn::testdata {

/// What a planted feature tests.
enum class FeatureKind : std::uint8_t {
  /// An isolated feature of ordinary strength.
  Plain,
  /// One of two co-eluting features of the same m/z (within a few ppm) whose mobilities lie a
  /// few hundredths apart.
  MobilityTwin,
  /// One of two co-eluting features at the same monoisotopic m/z with charges z and 2z, whose
  /// isotope envelopes interleave.
  Interleaved,
  /// A feature a few times above the detection floor.
  Weak,
  /// A member of a crowd of features within about one m/z unit and a few frames.
  Dense,
  /// One of two co-eluting features of the same charge whose m/z lie `mzNeighbourGap` apart.
  MzNeighbour,
};

std::string toString(FeatureKind kind);

/// One feature of a synthetic run: an isotope envelope with a Gaussian elution profile over
/// frames and a Gaussian mobility profile.
struct SyntheticFeature {
  std::uint32_t id = 0;
  FeatureKind kind = FeatureKind::Plain;
  double monoMz = 0;
  int charge = 1;
  /// Frame row of the elution apex and the elution standard deviation, in frames.
  double apexFrame = 0;
  double rtSigma = 0;
  /// Mobility (1/K0) of the apex and the mobility standard deviation.
  double apexMobility = 0;
  double mobilitySigma = 0;
  /// Intensity of the most abundant isotope at the apex of both profiles.
  double apexIntensity = 0;
  /// Relative abundance of isotope k (the most abundant is 1).
  std::vector<double> isotopeShares;

  double isotopeMz(std::size_t k) const;
};

/// Where a generated peak came from: a feature and its isotope, or noise (feature -1).
struct PeakOrigin {
  std::int32_t feature = -1;
  std::int16_t isotope = -1;
  bool operator==(PeakOrigin const&) const = default;
};

/// Shape of a synthetic run. Counts of planted features are per kind (twins and interleaved
/// features come in pairs; dense features in crowds of `denseCrowdSize`).
struct RunSpec {
  std::size_t frames = 60;
  std::size_t scans = 200;
  float mobilityHigh = 1.45f;
  float mobilityLow = 0.65f;
  double mzLow = 300.0;
  double mzHigh = 1500.0;
  float secondsPerFrame = 0.1f;

  std::size_t plainFeatures = 100;
  std::size_t mobilityTwinPairs = 0;
  std::size_t interleavedPairs = 0;
  std::size_t weakFeatures = 0;
  std::size_t denseCrowds = 0;
  std::size_t denseCrowdSize = 20;
  /// Pairs of co-eluting features `mzNeighbourGap` (Da) apart in m/z, at mobilities of their own.
  std::size_t mzNeighbourPairs = 0;
  double mzNeighbourGap = 0.05;

  /// Elution standard deviation range, in frames.
  double rtSigmaMin = 1.5;
  double rtSigmaMax = 4.0;
  /// Mobility standard deviation range.
  double mobilitySigmaMin = 0.004;
  double mobilitySigmaMax = 0.008;
  /// Apex intensities of ordinary features are log-uniform in [floor * low, floor * high].
  double intensityLow = 30.0;
  double intensityHigh = 3000.0;

  /// Noise peaks per scan (Poisson mean), uniform in m/z, intensity floor + exponential.
  double noisePerScan = 1.0;
  double noiseIntensityMean = 20.0;
  /// Peaks below this intensity are not reported (the denoising floor).
  double detectionFloor = 10.0;
  /// Relative m/z scatter of feature peaks (standard deviation, ppm) and relative intensity
  /// scatter (standard deviation).
  double mzJitterPpm = 2.0;
  double intensityJitter = 0.05;

  std::uint64_t seed = 1;
  /// Keep the origin of every peak (costs 8 bytes per peak).
  bool keepOrigins = true;
};

/// A generated frame table with its truth.
struct SyntheticRun {
  FrameTable table;
  std::vector<SyntheticFeature> features;
  /// Origin of every peak, in table order (frames, their scans, their peaks); empty unless kept.
  std::vector<PeakOrigin> origins;
  std::size_t peakCount = 0;
  std::size_t noisePeakCount = 0;

  /// Mobility of scan s (identical in every frame).
  std::vector<float> scanMobilities;

  /// Origin of the peak of frame row `frame` in the scan of mobility `mobility` at exactly `mz`;
  /// throws std::out_of_range when there is no such peak or origins were not kept.
  PeakOrigin originOf(std::size_t frame, double mobility, double mz) const;

private:
  friend SyntheticRun makeSyntheticRun(RunSpec const& spec);
  /// Position of the first origin of every (frame, scan), frames * scans + 1 entries.
  std::vector<std::size_t> scanStart_;
};

/// Generates a run: every feature, then noise, with peaks of each scan sorted by m/z.
/// Deterministic for a given spec on one platform.
SyntheticRun makeSyntheticRun(RunSpec const& spec);

}  // namespace qarn::testdata
