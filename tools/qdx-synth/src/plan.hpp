#pragma once

#include "elution.hpp"

#include <qdxsynth/mz_axis.hpp>
#include <qdxsynth/options.hpp>
#include <qdxsynth/variable_tables.hpp>

#include <synthcommon/random.hpp>
#include <synthcommon/truth.hpp>

#include <cstdint>
#include <vector>

namespace qdxsynth::detail {

/// Streams of the random numbers: the plan draws from one, every spectrum from its own.
inline constexpr std::uint64_t kPlanStream = 11;
inline constexpr std::uint64_t kSpectrumStream = 12;
/// The per-feature draws of the peak-shape options (widths, tails, near-isobaric partners).
inline constexpr std::uint64_t kShapeStream = 13;

/// Duration of one time tick of the analysis header (microseconds); retention times are stored
/// as whole ticks.
inline constexpr std::uint32_t kTimeBaseMicroseconds = 100;

/// Acquisition mode of every spectrum (2 for the MS1 spectra a damage switch moves).
inline constexpr std::uint8_t kAcquisitionMode = 1;

struct SpectrumPlan {
  std::uint32_t id = 0;             ///< 1-based, acquisition order
  std::uint64_t ticks = 0;
  double rt = 0.0;                  ///< seconds: ticks x time base x 1e-6
  std::uint8_t msLevel = 0;         ///< 0 = MS1, 1 = MS/MS
  std::uint8_t polarity = 0;        ///< 0 = positive, 1 = negative
  std::uint8_t acquisitionMode = kAcquisitionMode;
  std::uint8_t scanMode = 0;        ///< 0 = MS1, 2 = MS/MS
  std::uint32_t segment = 1;
  bool calibration = false;         ///< spectrum of the calibration segment
  std::uint32_t parent = 0;         ///< MS/MS: id of the MS1 spectrum of its cycle
  std::int64_t precursor = -1;      ///< MS/MS: index into Plan::precursors
  double t1 = 0.0;
  double t2 = 0.0;
  double g = 1.0;                   ///< m/z factor: temperature compensation times drift
  double drift = 1.0;               ///< m/z factor of the calibration drift alone
  bool line = true;
  bool profile = false;
  double acquiredLowMz = 0.0;       ///< acquisition range as the stored calibration reads it
  double acquiredHighMz = 0.0;
  std::uint32_t featureOffset = 0;  ///< into Plan::featureList: features eluting here
  std::uint32_t featureCount = 0;
};

/// An isotope envelope in the plan's pools.
struct Species {
  std::uint32_t isoOffset = 0;
  std::uint32_t isoCount = 0;
};

struct FeaturePlan {
  Species species;
  double amplitude = 0.0;  ///< expected counts divided by the elution normaliser
  double rtApex = 0.0;     ///< elution.rtApex, the order of Plan::features
  Elution elution;
  std::uint8_t polarity = 0;
};

struct CalibrantPlan {
  Species species;
  std::uint8_t polarity = 0;
  std::uint32_t truth = 0;  ///< index into truth.calibrants
};

struct PrecursorPlan {
  std::uint32_t feature = 0;  ///< index into Plan::features
  std::uint32_t fragmentOffset = 0;
  std::uint32_t fragmentCount = 0;
};

struct FragmentPlan {
  Species species;
  double share = 0.0;  ///< counts per unit of the precursor's MS1 amplitude
};

/// Everything decided before the first spectrum is built; spectra are built from it alone, on any
/// thread and in any order, with the same result.
struct Plan {
  Options options;
  MzAxis trueAxis;    ///< places the ions
  MzAxis storedAxis;  ///< the acquisition's own calibration: reads m/z mzShiftPpm high
  std::vector<SpectrumPlan> spectra;
  std::vector<FeaturePlan> features;  ///< same order as truth.features (ascending apex)
  std::vector<CalibrantPlan> calibrants;
  std::vector<PrecursorPlan> precursors;  ///< same order as truth.precursors
  std::vector<FragmentPlan> fragments;    ///< same order as truth.fragments
  std::vector<std::uint32_t> featureList;

  std::vector<double> isoMz;
  std::vector<double> isoFraction;
  std::vector<double> isoSigmaBins;  ///< peak standard deviation in index units
  /// Centroid scatter of one count in index units: the peak's sigma, or the scatter option's ppm.
  std::vector<double> isoScatterBins;

  double maxRtReach = 0.0;
  std::uint32_t damageSpectrum = 0;  ///< spectrum id the damage switches hit (0 = none)
  std::vector<VariableDeclaration> declarations;

  synthcommon::Truth truth;  ///< without spectrum statistics and observed intensities
};

Plan makePlan(const Options& options);

// Planning steps, in the order makePlan runs them.
void planAxes(Plan& plan);
void planSlots(Plan& plan);
void planFeatures(Plan& plan, synthcommon::Rng& rng);
void planCalibrants(Plan& plan);
void planMsMs(Plan& plan, synthcommon::Rng& rng);
void finishSpectra(Plan& plan);
void planDamageAndInfo(Plan& plan);

/// Polarity sign (+1, -1) of a polarity byte.
inline int polaritySign(std::uint8_t polarity) { return polarity == 1 ? -1 : 1; }
/// FWHM (Th) of a peak at an m/z: m/z over the resolving power, or for Fourier-transform
/// instruments c x m/z^2 with c from the acquisition's variables MW_low and TD.
double fwhmMz(const Plan& plan, double mz);
/// Appends an envelope to the pools.
Species addSpecies(Plan& plan, const synthcommon::Envelope& envelope);
/// Sum of the elution weights of a feature over the MS1 spectra of its polarity (within its reach).
double elutionNormaliser(const Plan& plan, const Elution& elution, std::uint8_t polarity);
/// m/z that the stored calibration reads for an ion of true m/z in a spectrum with factor g.
double storedMz(const Plan& plan, double trueMz, double g = 1.0);

/// Fourier-transform acquisition variables written with every spectrum.
inline constexpr double kFtmsLowMass = 100.0;
inline constexpr std::int32_t kFtmsDataSize = 1048576;

}  // namespace qdxsynth::detail
