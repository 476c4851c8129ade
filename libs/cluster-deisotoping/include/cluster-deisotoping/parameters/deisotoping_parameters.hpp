#pragma once

#include <cluster-deisotoping/parameters/correlation_criterion.hpp>
#include <cluster-deisotoping/parameters/feature_interval_method.hpp>
#include <cluster-deisotoping/parameters/pattern_parameters.hpp>

#include <lcms-calibration/mass_tolerance_unit.hpp>

#include <cstdint>
#include <string>

namespace qarn::logging {
class Logger;
}
namespace qarn::mavo {
class IParameterSet;
}

namespace qarn::algorithm::cluster_deisotoping {

/// Every setting of cluster deisotoping: the isotope-pattern model (the inherited pattern
/// parameters), the search, the correlation and quality criteria, precursor enforcement and
/// assignment, feature intervals and areas, and the debugging switches.
///
/// The deisotoping node declares the keys with `getDef`, fills one record per body with `set` and
/// hands it read-only to every algorithm. Each member is set by the key of the same name; float
/// members take the double value of their key narrowed to single precision.
struct DeisotopingParameters : PatternParameters {
  // Search and criteria.
  double minCorrelation = 0.8;
  std::uint64_t minPointsInCommon = 3;
  std::int32_t smallMoleculesAllowedGaps = 1;
  std::int32_t minNumClusters = 3;
  std::int32_t minNumClusters_enforce = 2;
  std::int32_t maxIsotopes = 10;
  double fineStructureMassTolerance = 0.015;
  bool reportFineStructure = false;
  MassToleranceUnit::Type massToleranceUnit = MassToleranceUnit::Da;
  double absoluteAbundanceThreshold = 0.0;
  double precursorAssignmentThreshold = 0.6;
  double isotopePatternCoverage = 0.95;
  double maxClusterOverlap = 0.5;
  /// The share of its pattern, scaled on its first peak, that each later member of a two-isotope
  /// reading of the lighter ion of an interleaved charge z / 2z pair must hold for the reading to
  /// be taken out of the shared peaks.
  double interleavedShortReadingShare = 0.5;
  bool multiAssignment = true;
  double assignment_minFraction = 0.6;
  double corOverErrThreshold = 3.0;
  double minCorrelatedFraction = 0.75;
  bool enforcePrecursor = true;
  double minExistFraction = 0.75;
  std::int32_t minNumErrorIsotopes = 1;
  bool includeAllZeros = false;
  std::int32_t maxNumEssential = 5;
  bool storeMonoisotopicPeaks = false;
  bool useIsotopePatternCoverage = true;
  float scaleToDetectThresh = 2.0f;
  float scaleToCorThresh = 5.0f;
  CorrelationCriterion correlationCriterion = CorrelationCriterion::CorEssentialFraction;
  std::int32_t maxNumCor = 2;
  float detectionThreshold = 0.0f;
  std::int32_t minSeedClusterLength = 2;
  /// Ion-mobility key only.
  std::int32_t minNumRawPeaks = 0;
  double compareScaleI = 1.0;
  float saturationFraction = 0.8f;
  /// Fixed, no key: plateau factor of the saturation handling.
  double saturationPlateauFraction = 0.9;

  // Intervals, areas, assignment and output.
  bool areaIntensity = false;
  FeatureIntervalMethod featureIntervalMethod = FeatureIntervalMethod::BoundingBox;
  float featureIntervalFwhmScale = 2.0f;
  float areaCalculationScale = 1.0f;
  float areaCalculationIntervalFactor = 0.5f;
  bool areaCalculationNormalization = false;
  /// Fixed, no key: precursor assignment always applies its monoisotopic-overlap condition.
  bool checkMonoisotopicOverlap = true;
  /// Ion-mobility key only.
  float mobilityTolerance_ = 0.0f;
  /// Bit pattern of the int key (-1 sets every bit).
  std::uint32_t hashMask = 0xFFFFFFFFu;
  float isotopeThreshold = -1.0f;
  float isotopeThreshold2 = 0.2f;
  bool assignConflicting = true;
  /// Fixed, no key: precursor candidates are ordered by intensity alone.
  bool intensityOnlyCandidateOrder = true;
  bool assignmentFwhm = false;
  bool isolationCenterInFwhm = false;
  bool isolationMzInFeatureInterval = false;
  bool timsOutputRawData = false;
  bool monoisotopicRequired = false;

  // Debugging.
  bool debugTraceRequested = false;
  std::int32_t debugTraceCharge = 1;
  double debugTraceMz = 0.0;
  double debugTraceRt = 0.0;
  /// Ion-mobility key only.
  float debugTraceMob = 0.0f;
  double debugTraceMzTol = 0.01;
  double debugTraceRtTol = 0.0;
  bool plotClusters = false;
  bool plotAssignedClusters = false;
  bool showPlots = false;
  double plotRegionRtLower = 0.0;
  double plotRegionRtUpper = 0.0;
  double plotRegionMobLower = 0.0;
  double plotRegionMobUpper = 0.0;
  double plotRegionMzLower = 0.0;
  double plotRegionMzUpper = 0.0;
  bool deltaPlotting = false;

  // Switches and the search tolerance.
  bool newDeisotoping = false;
  bool experimentalSwitch = false;
  double massTolerance = 0.007;

  /// Every member at its default. The charge range is [1, 5] here while the definition declares
  /// chargeMax 3, so a record that went through `set` with defaults has [1, 3].
  DeisotopingParameters() = default;

  /// Declares every key with description, default, required flag and constraint, in the fixed
  /// order; the three keys of ion-mobility data (mobilityTolerance_, debugTraceMob,
  /// minNumRawPeaks) only with `ionMobility`.
  static void getDef(qarn::mavo::IParameterSet& definition, bool ionMobility);

  /// Reads every declared key back (the mobility keys only with `ionMobility`; without it those
  /// members keep their values), converting the words of the text keys. Refuses, naming the
  /// key: chargeMin above chargeMax, minNumClusters or minNumClusters_enforce below 1, a
  /// patternMzStep, mzRangesWindowSize, mzRangesTreeStep or mzRangesIntervalsStep that is not a
  /// positive finite number, and a non-finite mzRangesStart or mzRangesEnd. Caps
  /// minNumClusters_enforce at minNumClusters with a warning on `logger`.
  void set(qarn::mavo::IParameterSet const& parameters, bool ionMobility, qarn::logging::Logger& logger);

  /// The whole record (fixed members excepted) as one line:
  /// "deisotoping parameters: { substance class: peptides, chargeRange: [1,3], ... }".
  std::string toString() const;

  /// The search's m/z tolerance at m/z `mz` in Da: `massTolerance` itself, or that many ppm of
  /// `mz` when the unit is ppm.
  double massToleranceAt(double mz) const {
    return massToleranceUnit == MassToleranceUnit::ppm ? massTolerance * mz / 1e6 : massTolerance;
  }

  /// A hook for comparison runs; changes nothing.
  void activateExperimental() {}

  /// "CorEssentialFraction", "CorThreshExpected", "CorThreshReal", "CorThreshRealAndExpected";
  /// any other word throws std::logic_error "unknown correlation criterion".
  static CorrelationCriterion stringToCorCrit(std::string const& word);
  /// "BoundingBox", "FWHM"; any other word throws std::logic_error "unknown RT interval method".
  static FeatureIntervalMethod stringToMethod(std::string const& word);

  bool operator==(DeisotopingParameters const&) const = default;
};

}  // namespace qarn::algorithm::cluster_deisotoping
