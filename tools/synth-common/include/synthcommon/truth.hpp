#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace synthcommon {

/// Kinds of planted features, as written in the truth's Kind column.
inline constexpr const char* kKindRegular = "regular";
inline constexpr const char* kKindMobilityPair = "mobility-pair";
inline constexpr const char* kKindInterleaved = "interleaved";
inline constexpr const char* kKindWeak = "weak";
inline constexpr const char* kKindDense = "dense";

/// One isotope envelope: peak k at mz[k] holding fraction[k] of the envelope's counts.
struct Envelope {
  std::vector<double> mz;
  std::vector<double> fraction;
};

/// A feature planted in the MS1 frames (or spectra).
struct FeatureTruth {
  std::uint32_t id = 0;
  std::string kind;
  std::uint32_t group = 0;          ///< features planted together (pairs) share it; 0 = alone
  double monoisotopicMz = 0.0;      ///< true m/z of isotope peak 0
  int charge = 1;                   ///< always positive; the polarity is the acquisition's
  double neutralMass = 0.0;
  double rtApex = 0.0;              ///< seconds
  double rtSigma = 0.0;             ///< seconds (Gaussian standard deviation)
  double oneOverK0Apex = 0.0;       ///< true 1/K0 (V s / cm^2)
  double oneOverK0Sigma = 0.0;
  double scanApex = 0.0;            ///< fractional scan of the apex under the true mobility calibration
  double intensity = 0.0;           ///< expected total counts over all frames, scans and isotopes
  std::uint64_t observedIntensity = 0;  ///< counts actually planted (Poisson draws inside the bins)
  /// Expected counts in the feature's apex bin (best case: apex frame, apex scan, strongest
  /// isotope, peak centred in its bin) over the mean count of a noise peak; 0 when not known.
  double signalToNoise = 0.0;
  /// Of the observed counts, those on centroid lines whose counts are mostly this feature's: the
  /// rest went into lines of a stronger neighbour (a near-isobar, a noise peak) closer than the
  /// centroiding tells apart. 0 when the generator does not count it.
  std::uint64_t ownLineIntensity = 0;
  Envelope isotopes;
};

/// A fragment ion of a precursor.
struct FragmentTruth {
  std::uint32_t id = 0;
  std::uint32_t precursor = 0;
  double monoisotopicMz = 0.0;
  int charge = 1;
  double neutralMass = 0.0;
  double intensity = 0.0;  ///< expected counts per MS/MS frame when the precursor elutes at its apex
  Envelope isotopes;
};

/// A fragmented precursor (QUELF or auto-MS/MS).
struct PrecursorTruth {
  std::uint32_t id = 0;
  std::uint32_t feature = 0;
  std::string mode;                  ///< "quelf" or "auto"
  std::uint32_t parentFrame = 0;     ///< the MS1 frame of the cycle it was chosen in
  double monoisotopicMz = 0.0;       ///< true
  double storedMonoisotopicMz = 0.0; ///< as written in the store (read with its own calibration)
  int charge = 1;
  std::int64_t scanNumBegin = 0;     ///< fragments occupy scans [begin, end)
  std::int64_t scanNumEnd = 0;
  double scanNumber = 0.0;           ///< apex scan
  double oneOverK0 = 0.0;            ///< true
  double isolationMz = 0.0;          ///< true
  double storedIsolationMz = 0.0;
  double isolationWidth = 0.0;
  double collisionEnergy = 0.0;
  std::vector<std::uint32_t> frames; ///< MS/MS frames that fragment it, ascending
};

/// A calibrant ion of the calibration segment and its reference values.
struct CalibrantTruth {
  std::uint32_t id = 0;
  std::string name;
  double mz = 0.0;                   ///< true (reference) m/z of isotope peak 0
  int charge = 1;
  double oneOverK0 = 0.0;            ///< true (reference) 1/K0
  double ccs = 0.0;                  ///< CCS (A^2) from 1/K0 at 305 K in N2 (28.0134 Da)
  double storedMz = 0.0;             ///< m/z that the store's own calibration gives
  double storedOneOverK0 = 0.0;      ///< 1/K0 that the store's own calibration gives
  double intensity = 0.0;            ///< expected counts per calibration frame
  Envelope isotopes;
};

/// One calibration state written to calibration.sqlite.
struct CalibrationStateTruth {
  std::int64_t id = 0;
  std::string key;
  std::string source;
  bool hasFrameCalibrators = false;
  bool completeWithMobility = false;     ///< complete for a selector that knows mobility data
  bool completeWithoutMobility = false;  ///< complete for a selector without mobility data
  double mzShiftPpm = 0.0;               ///< m/z read with this state minus true, in ppm of true
  double mobilityShiftPercent = 0.0;     ///< 1/K0 read with this state over true, in percent
};

/// One frame (or spectrum) as written.
struct FrameTruth {
  std::uint32_t id = 0;
  double time = 0.0;
  int msmsType = 0;
  std::uint32_t segment = 1;
  bool iccActive = false;            ///< IMSICC_Active of the frame's property group
  double t1 = 0.0;
  double t2 = 0.0;
  double temperatureFactor = 1.0;    ///< G of the frame's temperature compensation
  std::int64_t timsId = -1;          ///< block offset; -1 for a NULL TimsId
  std::uint64_t blockSize = 0;
  std::uint64_t numPeaks = 0;
  std::uint64_t summedIntensity = 0;
  std::uint64_t maxIntensity = 0;
  std::uint64_t noiseIntensity = 0;
  std::uint64_t featureIntensity = 0;
  std::uint64_t fragmentIntensity = 0;
  std::uint64_t calibrantIntensity = 0;
};

/// A planted fault.
struct DamageTruth {
  std::string kind;
  std::uint32_t frame = 0;
  std::string detail;
};

/// Everything the generator planted, kept in memory by `generate` and written beside the ".d"
/// directory (format: tools/synth-common/README.md).
struct Truth {
  std::vector<std::pair<std::string, std::string>> info;
  std::vector<FeatureTruth> features;
  std::vector<PrecursorTruth> precursors;
  std::vector<FragmentTruth> fragments;
  std::vector<CalibrantTruth> calibrants;
  std::vector<CalibrationStateTruth> calibrationStates;
  std::vector<FrameTruth> frames;
  std::vector<DamageTruth> damage;

  /// The Info value of a key; throws std::out_of_range when absent.
  const std::string& infoValue(const std::string& key) const;
};

}  // namespace synthcommon
