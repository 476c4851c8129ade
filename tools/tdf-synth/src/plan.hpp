#pragma once

#include <tdfsynth/mobility_calibration.hpp>
#include <tdfsynth/options.hpp>

#include <synthcommon/tof_calibration.hpp>
#include <synthcommon/truth.hpp>

#include <cstdint>
#include <vector>

namespace tdfsynth::detail {

/// Streams of the random numbers; each frame draws from its own stream.
inline constexpr std::uint64_t kPlanStream = 1;
inline constexpr std::uint64_t kFrameStream = 2;
inline constexpr std::uint64_t kKeyStream = 3;
inline constexpr std::uint64_t kShapeStream = 4;

struct FramePlan {
  std::uint32_t id = 0;
  double time = 0.0;
  int msmsType = 0;
  int scanMode = 0;
  std::uint32_t segment = 1;
  bool calibration = false;     ///< frame of the calibration segment
  std::uint32_t parent = 0;     ///< MS/MS: the MS1 frame of its cycle
  double t1 = 0.0;
  double t2 = 0.0;
  double g = 1.0;               ///< temperature-compensation factor
  std::vector<std::uint32_t> precursors;  ///< MS/MS: indices into Plan::precursors
};

/// An ion species with an isotope envelope and a mobility profile over scans.
struct Species {
  std::uint32_t isoOffset = 0;      ///< into Plan::isoMz / isoFraction / isoSigma
  std::uint32_t isoCount = 0;
  std::uint32_t firstScan = 0;      ///< first scan of the mobility weights
  std::uint32_t weightOffset = 0;   ///< into Plan::mobilityWeights
  std::uint32_t weightCount = 0;
};

struct FeaturePlan {
  Species species;
  double amplitude = 0.0;   ///< expected counts divided by the elution normaliser
  double rtApex = 0.0;
  double rtSigma = 0.0;
};

struct PrecursorPlan {
  std::uint32_t feature = 0;        ///< index into Plan::features
  std::uint32_t scanBegin = 0;
  std::uint32_t scanEnd = 0;
  std::uint32_t fragmentOffset = 0; ///< into Plan::fragments
  std::uint32_t fragmentCount = 0;
};

struct FragmentPlan {
  std::uint32_t isoOffset = 0;
  std::uint32_t isoCount = 0;
  double share = 0.0;  ///< fragment counts per unit of the precursor's MS1 counts
};

/// Everything decided before the first frame is built. Frames are built from it alone, so any
/// frame can be built on any thread, in any order, with the same result.
struct Plan {
  Options options;
  int polaritySign = 1;
  synthcommon::TofCalibration trueMz;
  synthcommon::TofCalibration storedMz;
  MobilityCalibration trueMobility;
  MobilityCalibration storedMobility;
  std::vector<double> scanOneOverK0;  ///< true 1/K0 of every scan

  std::vector<FramePlan> frames;
  std::vector<std::uint32_t> mainMs1Frames;  ///< indices of the MS1 frames that carry features

  std::vector<FeaturePlan> features;  ///< same order as truth.features (ascending apex)
  std::vector<Species> calibrants;    ///< same order as truth.calibrants
  std::vector<PrecursorPlan> precursors;
  std::vector<FragmentPlan> fragments;

  std::vector<double> isoMz;
  std::vector<double> isoFraction;
  std::vector<double> isoSigma;       ///< peak standard deviation in index bins
  std::vector<double> isoTau;         ///< time constant of the peak's tail in index bins (0: none)
  std::vector<float> mobilityWeights;

  double maxRtReach = 0.0;            ///< largest 4 sigma of any feature
  std::uint32_t damageFrame = 0;      ///< frame id the damage switches hit (0 = none)

  synthcommon::Truth truth;  ///< without frame statistics and observed intensities
};

Plan makePlan(const Options& options);

/// The mobility profile of a species around a 1/K0 apex, appended to the plan's pools, with peaks
/// of the given resolving power (0: the options') and a tail of tailFactor standard deviations.
Species addSpecies(Plan& plan, const synthcommon::Envelope& envelope, double oneOverK0, double sigma,
                   double resolvingPower = 0.0, double tailFactor = 0.0);

}  // namespace tdfsynth::detail
