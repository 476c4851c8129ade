/*
 * Declares, reads and prints the settings of the isotope cluster search. getDef registers the
 * keys, taking many defaults from a default-constructed record and the rest from literals; set
 * converts the values into fields, turning words into enum values and two charges into one
 * interval. Rules that involve two keys cannot be expressed as a range of one key, so set enforces
 * them: the charge range must not be inverted, and minNumClusters_enforce is lowered to
 * minNumClusters. toString prints the record, using helpers that mirror the word parsers at the
 * end. Keys, accepted words and both directions of the word conversion have to be changed
 * together.
 */
#include <cluster-deisotoping/parameters/deisotoping_parameters.hpp>

#include "parameter_checks.hpp"

#include <parameters/i_parameterset.hpp>
#include <parameters/bounds.hpp>
#include <parameters/values_constraint.hpp>
#include <qarn/diag/throw.hpp>
#include <qarn/logging/logger.hpp>
#include <qarn/logging/logger_stream.hpp>

#include <limits>
#include <locale>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace qarn::algorithm::cluster_deisotoping {
namespace {

using qarn::mavo::IConstraint;
using qarn::mavo::ValuesConstraint;

using namespace qarn::mavo::bounds;
namespace bounds = qarn::mavo::bounds;

/// The averagine patterns are built in buckets up to chargeMax × mzRangesEnd, patternMzStep
/// apart, under the pattern factory's process-wide lock: these bounds keep them to 20000
/// buckets (a few seconds), each pattern below 100 kDa.
constexpr double kLargestPatternMz = 10000.0;
// The worst case follows from the limits: charge 10 times m/z 10000 gives a mass of 100000, and
// steps of 5 divide that into 20000 buckets. Halving this constant, or doubling the largest
// charge, would double the count.
constexpr double kSmallestPatternStep = 5.0;
/// The steps and windows of the small-molecule pattern ranges.
constexpr double kSmallestRangeStep = 0.1;
/// The isotope search tolerance (Da or ppm): windows around every expected isotope position.
constexpr double kNarrowestIsotopeTolerance = 1e-5;
// One range serves both units, since the constraint on massTolerance does not know which unit is
// selected. The lower end above zero keeps out a window of no width; at the upper end, 100 ppm at
// m/z 1000 is 0.1 Da.
constexpr double kWidestIsotopeTolerance = 100.0;
/// Counts of isotope positions (the largest maxIsotopes).
constexpr int kMaxIsotopes = 100;

// The next three helpers return the general constraint type, so the calls in getDef can mix them
// with oneOf.
std::shared_ptr<IConstraint const> intRange(int lo, int hi) { return integer(lo, hi); }
std::shared_ptr<IConstraint const> nonNegativeDouble() { return nonNegative(); }
std::shared_ptr<IConstraint const> count() { return integer(0, bounds::kLargestInt); }

// Builds a constraint that admits just the listed words. The list is taken by value and moved, so
// the constraint owns its words and the caller's temporary may vanish. The words must be the ones
// that set can convert; a word added here but not in the parser passes the definition and then
// fails in set.
std::shared_ptr<IConstraint const> oneOf(std::vector<std::string> words) {
  return std::make_shared<ValuesConstraint<std::string> const>(std::move(words));
}

// Reverse of stringToCorCrit, with the same spelling, so a printed word can be given back as a
// parameter value. The switch has no default label, which lets compilers that check enum switches
// report an enumerator without a case.
char const* correlationCriterionName(CorrelationCriterion c) {
  switch (c) {
    case CorrelationCriterion::CorEssentialFraction:
      return "CorEssentialFraction";
    case CorrelationCriterion::CorThreshExpected:
      return "CorThreshExpected";
    case CorrelationCriterion::CorThreshReal:
      return "CorThreshReal";
    case CorrelationCriterion::CorThreshRealAndExpected:
      return "CorThreshRealAndExpected";
  }
  // Reached only when the value equals none of the enumerators above, for example after a cast
  // from an integer. The return gives the function a defined result on that path.
  return "";
}

// Reverse of stringToMethod, built like correlationCriterionName: one case per method, in the
// spelling that getDef accepts.
char const* featureIntervalMethodName(FeatureIntervalMethod m) {
  switch (m) {
    case FeatureIntervalMethod::BoundingBox:
      return "BoundingBox";
    case FeatureIntervalMethod::FWHM:
      return "FWHM";
  }
  return "";
}

}  // namespace

// Registers the keys, their defaults and their limits. Limits here concern one key at a time; how
// two keys relate is settled in set. Three keys exist only with ion mobility, so the same flag has
// to be passed to set.
void DeisotopingParameters::getDef(qarn::mavo::IParameterSet& def, bool ionMobility) {
  // A default-constructed record serves as the source of defaults, so changing a member
  // initialiser also changes the registered default wherever d is used below. Where a literal
  // stands instead, the two are independent and have to be edited separately.
  DeisotopingParameters const d;
  def.addParameter("substanceClass",
                   "Substance in sample: 'peptides', 'glycans', 'small molecules' or 'oligonucleotides'",
                   std::string("peptides"), true,
                   oneOf({"peptides", "glycans", "small molecules", "oligonucleotides"}));
  def.addParameter("chargeMin", "minimum charge allowed for deconvolution results.", 1, true, intRange(1, 10));
  // The definition's default differs from the record's (5): a record read from the parameter
  // set searches charges 1 to 3 unless chargeMax is given.
  def.addParameter("chargeMax", "largest charge state searched", 3, true, intRange(1, 10));
  // The default is wrapped in std::string because set asks for a std::string under this key,
  // whereas a bare literal is an array of char. The other word parameters do the same.
  def.addParameter("polarity", "ion polarity of the acquisition", std::string("positive"), true,
                   oneOf({"positive", "negative"}));
  def.addParameter("maxIsotopePatternError", "maximum error in isotope pattern fitting", d.maxIsotopePatternError,
                   false, nonNegative());
  def.addParameter("isotopePatternsFile",
                   "small molecules: path to file with table: 6 x M/Z and 6 isotope intensities",
                   d.isotopePatternsFile, false);
  // Zero is permitted for the start and the end, as they are positions. The window and the steps
  // below have a lower limit above zero, because they are used to advance.
  def.addParameter("mzRangesStart",
                   "isotope pattern model starts here (small molecules as well as averagine model)", 50.0, false,
                   real(0.0, kLargestPatternMz));
  def.addParameter("mzRangesEnd", "isotope pattern model ends here (only averagine model)", 2000.0, false,
                   real(0.0, kLargestPatternMz));
  // With a window of 50 and a tree step of 20, a range that starts at 50 covers 50 to 100, the
  // next 70 to 120 and the one after 90 to 140, so neighbours share 30. A step no larger than the
  // window keeps neighbouring ranges from leaving gaps.
  def.addParameter("mzRangesWindowSize",
                   "small molecules: isotope patterns are computed for overlapping ranges of this size (a pattern "
                   "search is done over one range)",
                   50.0, false, real(kSmallestRangeStep, kLargestPatternMz));
  def.addParameter("mzRangesTreeStep", "small molecules: MZ step from one isotope pattern range to the next", 20.0,
                   false, real(kSmallestRangeStep, kLargestPatternMz));
  def.addParameter("mzRangesIntervalsStep",
                   "small molecules: for calculating MZ isotope search intervals. step from one MZ range to the next",
                   10.0, false, real(kSmallestRangeStep, kLargestPatternMz));
  // With the default chargeMax of 3 and mzRangesEnd of 2000, the buckets run up to 6000, and a
  // step of 50 yields 120 of them. A smaller step gives finer patterns at the price of more
  // buckets to build.
  def.addParameter("patternMzStep", "MZ step for averagine patterns", 50.0, false,
                   real(kSmallestPatternStep, kLargestPatternMz));
  // Relative to the largest peak: with a maximum of 1000, the default 0.05 stands for 50.
  def.addParameter("halogenDelta",
                   "used to filter for halogen-like patterns (forbidden for charge >=2). Fraction of max. peak.", 0.05,
                   false, fraction());
  def.addParameter("elementsLower", "additional elements for isotope pattern computation: min. number",
                   std::string(), false);
  def.addParameter("elementsUpper", "additional elements for isotope pattern computation: max. number",
                   std::string(), false);
  // The range is that of a correlation coefficient. At -1 the criterion admits any pair of
  // clusters whose correlation can be computed, and at 1 only a perfect match passes.
  def.addParameter("minCorrelation",
                   "clusters must have at least this correlation to be part of the same isotope group.",
                   d.minCorrelation, false, real(-1.0, 1.0));
  def.addParameter("minPointsInCommon",
                   "minimum number of RT points that clusters must have in common for calculation of correlation", 3,
                   false, count());
  // The braces turn the field into an int and refuse a narrowing conversion at compile time. If
  // the field were given a wider type, this line would stop compiling instead of silently cutting
  // the default, and set reads the key back as int.
  def.addParameter("smallMoleculesAllowedGaps", "maximum number of gaps when substanceClass is SmallMolecules",
                   int{d.smallMoleculesAllowedGaps}, false, integer(0, kMaxIsotopes));
  def.addParameter("minNumClusters", "minimum number of clusters in an isotope cluster", int{d.minNumClusters},
                   false, integer(1, bounds::kLargestInt));
  def.addParameter("maxIsotopes", "look for at most so many isotopes", int{d.maxIsotopes}, false,
                   intRange(1, kMaxIsotopes));
  // The number has no unit of its own; massToleranceUnit below decides how it is read. At m/z
  // 1000, a value of 0.01 is a window of 0.01 Da, but only 0.00001 Da when the unit is ppm.
  // Switching the unit therefore calls for a new number as well.
  def.addParameter("massTolerance", "massTolerance to find isotopes (applied to mean MZ of input clusters)",
                   d.massTolerance, true, real(kNarrowestIsotopeTolerance, kWidestIsotopeTolerance));
  def.addParameter("fineStructureMassTolerance",
                   "within this tolerance range around isotope positions peaks are reported",
                   d.fineStructureMassTolerance, false, real(0.0, kWidestIsotopeTolerance));
  // Position -1 lies one isotope before the first one of the feature. With maxIsotopes at 10 the
  // reported positions run from -1 to 9, which makes eleven.
  def.addParameter("reportFineStructure",
                   "if true, all peaks for positions [-1, maxIsotopes-1] (with pos. 0 first isotope of feature) are "
                   "reported",
                   d.reportFineStructure, false);
  def.addParameter("massToleranceUnit", "unit for mass tolerance", std::string("Da"), true, oneOf({"Da", "ppm"}));
  def.addParameter("absoluteAbundanceThreshold",
                   "Ions must have at least this absolute abundance to be used as seed cluster for a component. "
                   "Default 0.0",
                   d.absoluteAbundanceThreshold, false, nonNegativeDouble());
  def.addParameter("precursorAssignmentThreshold",
                   "for components with higher intensity in mz-window of precursor (relative to max. intensity) "
                   "isotope-clusters are enforced",
                   d.precursorAssignmentThreshold, false, nonNegativeDouble());
  // Peaks are counted from the largest down. For a pattern with shares 0.5, 0.3, 0.15 and 0.05 and
  // a coverage of 0.9, two peaks reach 0.8, so the third is needed as well and brings it to 0.95.
  def.addParameter("isotopePatternCoverage",
                   "fraction of isotope pattern which must be covered (starting from the largest peaks)",
                   d.isotopePatternCoverage, false, fraction());
  // Dividing by the smaller cluster makes the measure strict for short clusters: two shared
  // components between clusters of 4 and 6 give 2 / 4 = 0.5, not 2 / 6.
  def.addParameter("maxClusterOverlap",
                   "maximum overlap between isotope clusters (calculated as number of overlapping essential "
                   "components divided by the minimum size of both clusters)",
                   d.maxClusterOverlap, false, nonNegative());
  // If the pattern scaled on the first peak predicts 400 for a later one, a share of 0.6 asks for
  // at least 240 there. One later peak below its share is enough to leave the short reading in
  // place.
  def.addParameter("interleavedShortReadingShare",
                   "interleaved charge z / 2z envelopes: a reading of the charge-z ion with only two isotopes is "
                   "taken out of the peaks it shares with the 2z ion when every later peak holds at least this "
                   "share of the pattern scaled on its first peak",
                   d.interleavedShortReadingShare, false, fraction());
  def.addParameter("multiAssignment", "is assignment of multiple isotope-clusters to a MSMS precursor possible?",
                   d.multiAssignment, false);
  // Measured against the best candidate and not as an absolute amount: with a largest intensity
  // sum of 2000 and a fraction of 0.7, clusters above 1400 stay candidates.
  def.addParameter("assignment_minFraction",
                   "in assignment: required fraction of max. intensity-sum. Clusters with bigger value are "
                   "candidates for assignment.",
                   d.assignment_minFraction, false, fraction());
  def.addParameter("corOverErrThreshold",
                   "in 'firstBetterThanSecond': used for decision whether matching-error or sum of correlations is "
                   "used to determine better cluster",
                   d.corOverErrThreshold, false, finite());
  def.addParameter("minCorrelatedFraction",
                   "if correlationCriterion is COR_ESSENTIAL_FRACTION: fraction of essential isotopes which must "
                   "correlate",
                   d.minCorrelatedFraction, false, fraction());
  def.addParameter("enforcePrecursor", "enforce features for clusters close to MSMS precursors?", d.enforcePrecursor,
                   false);
  def.addParameter("minExistFraction", "fraction of essential isotopes which must exist", d.minExistFraction, false,
                   fraction());
  def.addParameter("minNumErrorIsotopes", "compute isotope pattern error over at least so many isotope positions",
                   int{d.minNumErrorIsotopes}, false, integer(0, kMaxIsotopes));
  def.addParameter("includeAllZeros", "if true, all empty positions are included in error computation",
                   d.includeAllZeros, false);
  def.addParameter("maxNumEssential",
                   "largest number of essential isotopes; used only when useIsotopePatternCoverage is false",
                   int{d.maxNumEssential}, false, integer(0, kMaxIsotopes));
  // The limit by minNumClusters depends on another key and so cannot be part of this range; set
  // applies it after reading both.
  def.addParameter("minNumClusters_enforce",
                   "minimum number of clusters in an isotope cluster whose seed a precursor enforces (at most "
                   "minNumClusters)",
                   int{d.minNumClusters_enforce}, false, integer(1, bounds::kLargestInt));
  def.addParameter("storeMonoisotopicPeaks", "store peaks of monoisotopic cluster in LcmsIsotopeCluster-objects?",
                   d.storeMonoisotopicPeaks, false);
  def.addParameter("useIsotopePatternCoverage",
                   "when true, the fraction isotopePatternCoverage of the pattern defines the essential isotopes; "
                   "otherwise detectionThreshold or scaleToDetectThresh does",
                   d.useIsotopePatternCoverage, false);
  // With a median apex intensity of 500, the default factor 2.0 puts the threshold at 1000. It has
  // no effect while useIsotopePatternCoverage is true or detectionThreshold is positive.
  def.addParameter("scaleToDetectThresh",
                   "only if detectionThreshold <= 0: intensity threshold is computed as 'scaleToDetectThresh' times "
                   "the median intensity of the cluster apexes",
                   2.0, false, nonNegative());
  // For the same median of 500, the default 5.0 gives a correlation threshold of 2500, so isotopes
  // are expected to correlate only well above the default detection level of 1000.
  def.addParameter("scaleToCorThresh",
                   "if correlationCriterion != COR_ESSENTIAL_FRACTION: correlation threshold is scaleToCorThresh x "
                   "median cluster apex intensity. Higher intensities are expected to correlate (but not more than "
                   "maxNumCor)",
                   5.0, false, nonNegative());
  // A configured value must be one of the four words in the list, in exactly that spelling, since
  // set hands it to stringToCorCrit, which compares whole strings.
  def.addParameter("correlationCriterion",
                   "CorEssentialFraction: 'minCorrelatedFraction' of essential peaks, COR_THRESH_*: compare "
                   "expected and/or measured peaks with threshold (see scaleToCorThresh)",
                   std::string("CorEssentialFraction"), false,
                   oneOf({"CorEssentialFraction", "CorThreshExpected", "CorThreshReal", "CorThreshRealAndExpected"}));
  def.addParameter("maxNumCor",
                   "when correlationCriterion != COR_ESSENTIAL_FRACTION: at most 'maxNumCor' isotopes are expected "
                   "to correlate",
                   int{d.maxNumCor}, false, integer(0, kMaxIsotopes));
  // The range is merely finite, because zero and negative values are meaningful: they pass the
  // decision to scaleToDetectThresh.
  def.addParameter("detectionThreshold",
                   "intensity threshold that decides whether an isotope is essential when useIsotopePatternCoverage "
                   "is false; 0 means that scaleToDetectThresh is used instead",
                   0.0, false, finite());
  def.addParameter("minSeedClusterLength", "minimum size of seed cluster", int{d.minSeedClusterLength}, false, count());
  def.addParameter("compareScaleI",
                   "used as intensity weight in computation of quality measure for isotope clusters (in cluster "
                   "comparison)",
                   d.compareScaleI, false, finite());
  // For a maximum intensity of 1000000, the default 0.8 counts values up to 800000 as not
  // saturated.
  def.addParameter("saturationFraction",
                   "this fraction of the maximum intensity is considered as not saturated (for bigger intensities we "
                   "don't know)",
                   0.8, false, fraction());
  def.addParameter("areaIntensity", "if true, the area under the chromatographic peak is taken as compound intensity",
                   d.areaIntensity, false);
  def.addParameter("featureIntervalMethod",
                   "method for computation of rt and mobility intervals for isotope clusters (BoundingBox, FWHM)",
                   std::string("BoundingBox"), false, oneOf({"BoundingBox", "FWHM"}));
  // At the default of 2.0, a peak with a full width at half maximum of 6 seconds gets a feature
  // interval of 12 seconds.
  def.addParameter("featureIntervalFwhmScale", "scale FWHM interval by this factor to get feature interval", 2.0,
                   false, nonNegative());
  def.addParameter("areaCalculationScale",
                   "scale threshold interval (see areaCalculationIntervalFactor) by this factor for area calculation",
                   1.0, false, nonNegative());
  // The default 0.5 cuts at half of the apex: a maximum of 1000 gives a threshold of 500, and the
  // interval found is then the full width at half maximum. areaCalculationScale above stretches
  // that interval afterwards, and its default of 1.0 leaves it unchanged.
  def.addParameter("areaCalculationIntervalFactor",
                   "for area calculation: scale max. intensity with this factor to derive threshold for interval "
                   "computation",
                   0.5, false, nonNegative());
  def.addParameter("areaCalculationNormalization",
                   "when 'areaIntensity' true: divide area (volume in tims case) by interval length (area in tims "
                   "case)?",
                   d.areaCalculationNormalization, false);
  def.addParameter("debugTraceRequested", "trace detection of expected feature?", d.debugTraceRequested, false);
  // Accepts both signs, unlike chargeMin and chargeMax, which are given as positive numbers with
  // the sign held in polarity.
  def.addParameter("debugTraceCharge", "expected charge", int{d.debugTraceCharge}, false,
                   integer(-bounds::kLargestCharge, bounds::kLargestCharge));
  def.addParameter("debugTraceMz", "expected M/Z", d.debugTraceMz, false, finite());
  def.addParameter("debugTraceRt", "expected retention time", d.debugTraceRt, false, finite());
  def.addParameter("debugTraceMzTol", "M/Z tolerance", d.debugTraceMzTol, false, nonNegative());
  def.addParameter("debugTraceRtTol", "retention time tolerance", d.debugTraceRtTol, false, nonNegative());
  def.addParameter("plotClusters",
                   "plot all detected isotope clusters (effective only where plotting support is built in)",
                   d.plotClusters, false);
  def.addParameter("plotAssignedClusters", "plot isotope clusters which are assigned to MSMS precursors?",
                   d.plotAssignedClusters, false);
  def.addParameter("showPlots", "if true, plots are displayed interactively, otherwise they are saved as image",
                   d.showPlots, false);
  def.addParameter("plotRegionRtLower",
                   "lower retention time (seconds) of the region whose clusters are plotted; above 0 switches the "
                   "region plot on (effective only where plotting support is built in)",
                   d.plotRegionRtLower, false, finite());
  def.addParameter("plotRegionRtUpper",
                   "upper retention time (seconds) of the plotted region (see plotRegionRtLower)",
                   d.plotRegionRtUpper, false, finite());
  def.addParameter("plotRegionMobLower",
                   "lower mobility (1/K0) of the plotted region; the region plot spans retention time and m/z only",
                   d.plotRegionMobLower, false, finite());
  def.addParameter("plotRegionMobUpper",
                   "upper mobility (1/K0) of the plotted region; the region plot spans retention time and m/z only",
                   d.plotRegionMobUpper, false, finite());
  def.addParameter("plotRegionMzLower",
                   "lower m/z of the plotted region (see plotRegionRtLower)",
                   d.plotRegionMzLower, false, finite());
  def.addParameter("plotRegionMzUpper",
                   "upper m/z of the plotted region (see plotRegionRtLower)",
                   d.plotRegionMzUpper, false, finite());
  def.addParameter("deltaPlotting",
                   "for debugging: run the search a second time on a copy of the parameters and plot both results "
                   "against each other; the output stays that of the first search",
                   d.deltaPlotting, false);
  // Covers the full int range so that any pattern of 32 bits can be entered; a mask with its top
  // bit set has to be written as a negative number. The default -1 has all bits set and masks
  // nothing out.
  def.addParameter("hashMask", "for debugging: used to mask out contributions in result hash computation", -1,
                   false, integer(std::numeric_limits<int>::min(), bounds::kLargestInt));
  // The default is negative on purpose of the rule in the description: any value up to 0 leaves
  // the absolute limit in charge, so a range starting above 0 would remove the off position.
  def.addParameter("isotopeThreshold",
                   "relative threshold for incorporation of non-essential isotopes into feature. if <= 0, not used "
                   "(abs. threshold maxIsotopePatternError used).",
                   -1.0, false, finite());
  // At 0.2 and a seed intensity of 1000, an isotope counts as a member of the pattern above 200.
  // Unlike isotopeThreshold, its description names no value that switches it off.
  def.addParameter("isotopeThreshold2",
                   "share of the seed's intensity above which an isotope counts as a pattern member in the pattern "
                   "fit of the newer search (see newDeisotoping)",
                   0.2, false, finite());
  // The description ends with a blank.
  def.addParameter("assignConflicting", "if true, features which are assigned to precursors may be conflicting ",
                   d.assignConflicting, false);
  def.addParameter("assignmentFwhm",
                   "assignment precondition: if true, the FWHM of a feature (rt+mobility) must overlap with isolation "
                   "window",
                   d.assignmentFwhm, false);
  def.addParameter("isolationCenterInFwhm",
                   "assignment precondition: if true, the center of the isolation window must lie within the feature "
                   "FWHM (rt+mobility)",
                   d.isolationCenterInFwhm, false);
  def.addParameter("isolationMzInFeatureInterval",
                   "assignment precondition: if true, the M/Z center of the isolation window must lie within the "
                   "feature interval",
                   d.isolationMzInFeatureInterval, false);
  def.addParameter("timsOutputRawData", "only if true, raw data points are written to result data structure",
                   d.timsOutputRawData, false);
  def.addParameter("monoisotopicRequired", "if true the monoisotopic isotope must exist", d.monoisotopicRequired,
                   false);
  // These three keys are read by set under the same flag. The remaining keys after the block
  // belong to both modes.
  if (ionMobility) {
    def.addParameter("mobilityTolerance_",
                     "maximum difference of mobility centroids between isotopes. Set only for string type clusters!",
                     0.0, false, nonNegative());
    def.addParameter("debugTraceMob", "expected mobility", 0.0, false, finite());
    def.addParameter("minNumRawPeaks", "minimum number of raw data points in seed cluster", int{d.minNumRawPeaks},
                     false, count());
  }
  def.addParameter("newDeisotoping",
                   "use the newer (2020) deisotoping search instead of the default (2015) one",
                   d.newDeisotoping, false);
  def.addParameter("experimentalSwitch",
                   "reserved for experiments: read and printed, no step of the search acts on it",
                   d.experimentalSwitch, false);
}

// Fills the record key by key and then reconciles the values that depend on each other. Fields are
// assigned as they are read, so when a word is rejected partway, the ones before it have already
// changed; a caller that needs the old state has to keep a copy. The logger receives a warning
// when minNumClusters_enforce is lowered.
void DeisotopingParameters::set(qarn::mavo::IParameterSet const& ps, bool ionMobility, qarn::logging::Logger& logger) {
  auto getInt = [&](char const* key) { return ps.getParameterValue<int>(key); };
  auto getDouble = [&](char const* key) { return ps.getParameterValue<double>(key); };
  // Real numbers are registered as double, so float fields are read as double and narrowed here.
  auto getFloat = [&](char const* key) { return static_cast<float>(ps.getParameterValue<double>(key)); };
  auto getBool = [&](char const* key) { return ps.getParameterValue<bool>(key); };
  auto getString = [&](char const* key) { return ps.getParameterValue<std::string>(key); };

  substanceClass = SubstanceClass::fromString(getString("substanceClass"));
  // Both charges go into locals first, so they can be compared before chargeRange is replaced.
  int const chargeMax = getInt("chargeMax");
  int const chargeMin = getInt("chargeMin");
  // Every reader walks the charges from lower to upper, both included; an inverted range would
  // fail only deep inside the first search.
  if (chargeMin > chargeMax) {
    detail::refuse("chargeMin", "chargeMin (" + std::to_string(chargeMin) + ") is greater than chargeMax (" +
                                    std::to_string(chargeMax) + ")");
  }
  // Built with two arguments, a Boost discrete_interval is right-open: for charges 1 to 3, upper()
  // returns 3, but the library's own membership and size functions leave 3 out, and equal charges
  // count as an empty interval. The bounds therefore have to be read through lower() and upper()
  // and both be treated as included.
  chargeRange = boost::icl::discrete_interval<int>(chargeMin, chargeMax);
  // Every word other than "positive" becomes -1, so it is the word list in getDef that keeps
  // misspellings from being taken for negative mode.
  polarity = getString("polarity") == "positive" ? 1 : -1;
  maxIsotopePatternError = getDouble("maxIsotopePatternError");
  isotopePatternsFile = getString("isotopePatternsFile");
  // The pattern sources step through m/z windows and buckets with these values; a step that is
  // not positive, or an end that is not finite, would never finish.
  mzRangesStart = detail::finiteFloat(ps, "mzRangesStart");
  mzRangesEnd = detail::finiteFloat(ps, "mzRangesEnd");
  // The next four values must be above zero as well as finite, while start and end above only need
  // to be finite.
  mzRangesWindowSize = detail::positiveFiniteFloat(ps, "mzRangesWindowSize");
  mzRangesTreeStep = detail::positiveFiniteFloat(ps, "mzRangesTreeStep");
  mzRangesIntervalsStep = detail::positiveFiniteFloat(ps, "mzRangesIntervalsStep");
  patternMzStep = detail::positiveFiniteFloat(ps, "patternMzStep");
  halogenDelta = getFloat("halogenDelta");
  elementsLower = getString("elementsLower");
  elementsUpper = getString("elementsUpper");
  minCorrelation = getDouble("minCorrelation");
  // Sign extension of the int, as the key has always been read.
  minPointsInCommon = static_cast<std::uint64_t>(static_cast<std::int64_t>(getInt("minPointsInCommon")));
  smallMoleculesAllowedGaps = getInt("smallMoleculesAllowedGaps");
  // An isotope cluster holds at least one cluster; a smaller minimum stops the search.
  minNumClusters = detail::atLeast(ps, "minNumClusters", 1);
  maxIsotopes = getInt("maxIsotopes");
  massTolerance = getDouble("massTolerance");
  fineStructureMassTolerance = getDouble("fineStructureMassTolerance");
  reportFineStructure = getBool("reportFineStructure");
  // Must be read together with massTolerance, whose number is stored above without conversion to a
  // common unit.
  massToleranceUnit = MassToleranceUnit::fromString(getString("massToleranceUnit"));
  absoluteAbundanceThreshold = getDouble("absoluteAbundanceThreshold");
  precursorAssignmentThreshold = getDouble("precursorAssignmentThreshold");
  isotopePatternCoverage = getDouble("isotopePatternCoverage");
  maxClusterOverlap = getDouble("maxClusterOverlap");
  interleavedShortReadingShare = getDouble("interleavedShortReadingShare");
  multiAssignment = getBool("multiAssignment");
  assignment_minFraction = getDouble("assignment_minFraction");
  corOverErrThreshold = getDouble("corOverErrThreshold");
  minCorrelatedFraction = getDouble("minCorrelatedFraction");
  enforcePrecursor = getBool("enforcePrecursor");
  minExistFraction = getDouble("minExistFraction");
  minNumErrorIsotopes = getInt("minNumErrorIsotopes");
  includeAllZeros = getBool("includeAllZeros");
  maxNumEssential = getInt("maxNumEssential");
  // Only the lower limit is applied here. The upper one, minNumClusters, follows at the end of the
  // method, after both values are known to be at least 1.
  minNumClusters_enforce = detail::atLeast(ps, "minNumClusters_enforce", 1);
  storeMonoisotopicPeaks = getBool("storeMonoisotopicPeaks");
  useIsotopePatternCoverage = getBool("useIsotopePatternCoverage");
  scaleToDetectThresh = getFloat("scaleToDetectThresh");
  scaleToCorThresh = getFloat("scaleToCorThresh");
  // The words are turned into enum values once, here, so later code compares enumerators and not
  // strings. An unknown word ends the method with an exception from the parser.
  correlationCriterion = stringToCorCrit(getString("correlationCriterion"));
  maxNumCor = getInt("maxNumCor");
  detectionThreshold = getFloat("detectionThreshold");
  minSeedClusterLength = getInt("minSeedClusterLength");
  compareScaleI = getDouble("compareScaleI");
  saturationFraction = getFloat("saturationFraction");
  areaIntensity = getBool("areaIntensity");
  featureIntervalMethod = stringToMethod(getString("featureIntervalMethod"));
  featureIntervalFwhmScale = getFloat("featureIntervalFwhmScale");
  areaCalculationScale = getFloat("areaCalculationScale");
  areaCalculationIntervalFactor = getFloat("areaCalculationIntervalFactor");
  areaCalculationNormalization = getBool("areaCalculationNormalization");
  debugTraceRequested = getBool("debugTraceRequested");
  debugTraceCharge = getInt("debugTraceCharge");
  debugTraceMz = getDouble("debugTraceMz");
  debugTraceRt = getDouble("debugTraceRt");
  debugTraceMzTol = getDouble("debugTraceMzTol");
  debugTraceRtTol = getDouble("debugTraceRtTol");
  plotClusters = getBool("plotClusters");
  plotAssignedClusters = getBool("plotAssignedClusters");
  showPlots = getBool("showPlots");
  plotRegionRtLower = getDouble("plotRegionRtLower");
  plotRegionRtUpper = getDouble("plotRegionRtUpper");
  plotRegionMobLower = getDouble("plotRegionMobLower");
  plotRegionMobUpper = getDouble("plotRegionMobUpper");
  plotRegionMzLower = getDouble("plotRegionMzLower");
  plotRegionMzUpper = getDouble("plotRegionMzUpper");
  deltaPlotting = getBool("deltaPlotting");
  // The conversion to unsigned is modular and keeps the bits: -1 becomes 4294967295, which is also
  // the number that toString prints.
  hashMask = static_cast<std::uint32_t>(getInt("hashMask"));
  isotopeThreshold = getFloat("isotopeThreshold");
  isotopeThreshold2 = getFloat("isotopeThreshold2");
  assignConflicting = getBool("assignConflicting");
  assignmentFwhm = getBool("assignmentFwhm");
  isolationCenterInFwhm = getBool("isolationCenterInFwhm");
  isolationMzInFeatureInterval = getBool("isolationMzInFeatureInterval");
  timsOutputRawData = getBool("timsOutputRawData");
  monoisotopicRequired = getBool("monoisotopicRequired");
  // Without ion mobility these fields keep their previous values, the defaults in a fresh record,
  // and toString prints them all the same.
  if (ionMobility) {
    mobilityTolerance_ = getFloat("mobilityTolerance_");
    debugTraceMob = getFloat("debugTraceMob");
    minNumRawPeaks = getInt("minNumRawPeaks");
  }
  newDeisotoping = getBool("newDeisotoping");
  experimentalSwitch = getBool("experimentalSwitch");

  // Seeds enforced by a precursor may get by with fewer clusters than others, never with more.
  // With 3 against a minNumClusters of 2, the warning is written and the value becomes 2. As
  // minNumClusters went through atLeast with 1, lowering to it respects that limit too.
  if (minNumClusters_enforce > minNumClusters) {
    qarn::logging::LoggerStream(logger, qarn::logging::Level::WARN)
        << "minNumClusters_enforce (" << minNumClusters_enforce << ") > minNumClusters (" << minNumClusters
        << "), set minNumClusters_enforce to " << minNumClusters;
    // Comes after the message, which would otherwise show the lowered value in place of the
    // configured one.
    minNumClusters_enforce = minNumClusters;
  }
}

// Puts the record on one line in a fixed number format. The fields for ion mobility are printed in
// either mode, and text values such as isotopePatternsFile are inserted without quotes, so a comma
// inside one looks like a field separator. Flags print as 1 or 0.
std::string DeisotopingParameters::toString() const {
  std::ostringstream s;
  // Keeps the decimal point and leaves out digit grouping whatever the global locale is; under
  // another locale, 2000 could be printed as 2,000.
  s.imbue(std::locale::classic());
  auto const widened = [](float v) { return static_cast<double>(v); };
  s << "deisotoping parameters: { substance class: " << SubstanceClass::toString(substanceClass)
    << ", chargeRange: [" << chargeRange.lower() << "," << chargeRange.upper() << "]"
    << ", polarity: " << (polarity > 0 ? "positive" : "negative")
    << ", maxIsotopePatternError: " << maxIsotopePatternError << ", isotopePatternsFile: " << isotopePatternsFile
    << ", mzRangesStart: " << widened(mzRangesStart) << ", mzRangesEnd: " << widened(mzRangesEnd)
    << ", mzRangesWindowSize: " << widened(mzRangesWindowSize) << ", mzRangesTreeStep: " << widened(mzRangesTreeStep)
    << ", mzRangesIntervalsStep: " << widened(mzRangesIntervalsStep)
    << ", patternMzStep: " << widened(patternMzStep) << ", halogenDelta: " << widened(halogenDelta)
    << ", elementsLower: " << elementsLower << ", elementsUpper: " << elementsUpper
    << ", minCorrelation: " << minCorrelation << ", minPointsInCommon: " << minPointsInCommon
    << ", smallMoleculesAllowedGaps: " << smallMoleculesAllowedGaps << ", minNumClusters: " << minNumClusters
    << ", maxIsotopes: " << maxIsotopes << ", massTolerance: " << massTolerance << " "
    << MassToleranceUnit::toString(massToleranceUnit)
    << ", fineStructureMassTolerance: " << fineStructureMassTolerance
    << ", reportFineStructure: " << reportFineStructure << ", mobilityTolerance_: " << widened(mobilityTolerance_)
    << ", absoluteAbundanceThreshold: " << absoluteAbundanceThreshold
    << ", precursorAssignmentThreshold: " << precursorAssignmentThreshold
    << ", isotopePatternCoverage: " << isotopePatternCoverage << ", maxClusterOverlap: " << maxClusterOverlap
    << ", interleavedShortReadingShare: " << interleavedShortReadingShare
    << ", multiAssignment: " << multiAssignment << ", assignment_minFraction: " << assignment_minFraction
    << ", corOverErrThreshold: " << corOverErrThreshold << ", minCorrelatedFraction: " << minCorrelatedFraction
    << ", enforcePrecursor: " << enforcePrecursor << ", minExistFraction: " << minExistFraction
    << ", minNumErrorIsotopes: " << minNumErrorIsotopes << ", includeAllZeros: " << includeAllZeros
    << ", maxNumEssential: " << maxNumEssential << ", minNumClusters_enforce: " << minNumClusters_enforce
    << ", storeMonoisotopicPeaks: " << storeMonoisotopicPeaks
    << ", useIsotopePatternCoverage: " << useIsotopePatternCoverage
    << ", scaleToDetectThresh: " << widened(scaleToDetectThresh) << ", scaleToCorThresh: " << widened(scaleToCorThresh)
    << ", correlationCriterion: " << correlationCriterionName(correlationCriterion) << ", maxNumCor: " << maxNumCor
    << ", detectionThreshold: " << widened(detectionThreshold) << ", minSeedClusterLength: " << minSeedClusterLength
    << ", minNumRawPeaks: " << minNumRawPeaks << ", compareScaleI: " << compareScaleI
    << ", saturationFraction: " << widened(saturationFraction) << ", areaIntensity: " << areaIntensity
    << ", featureIntervalMethod: " << featureIntervalMethodName(featureIntervalMethod)
    << ", featureIntervalFwhmScale: " << widened(featureIntervalFwhmScale)
    << ", areaCalculationScale: " << widened(areaCalculationScale)
    << ", areaCalculationIntervalFactor: " << widened(areaCalculationIntervalFactor)
    << ", areaCalculationNormalization: " << areaCalculationNormalization
    << ", debugTraceRequested: " << debugTraceRequested << ", debugTraceCharge: " << debugTraceCharge
    << ", debugTraceMz: " << debugTraceMz << ", debugTraceRt: " << debugTraceRt
    << ", debugTraceMob: " << widened(debugTraceMob) << ", debugTraceMzTol: " << debugTraceMzTol
    << ", debugTraceRtTol: " << debugTraceRtTol << ", plotClusters: " << plotClusters
    << ", plotAssignedClusters: " << plotAssignedClusters << ", showPlots: " << showPlots
    << ", plotRegionRtLower: " << plotRegionRtLower << ", plotRegionRtUpper: " << plotRegionRtUpper
    << ", plotRegionMobLower: " << plotRegionMobLower << ", plotRegionMobUpper: " << plotRegionMobUpper
    << ", plotRegionMzLower: " << plotRegionMzLower << ", plotRegionMzUpper: " << plotRegionMzUpper
    << ", deltaPlotting: " << deltaPlotting << ", hashMask: " << hashMask
    << ", isotopeThreshold: " << widened(isotopeThreshold) << ", isotopeThreshold2: " << widened(isotopeThreshold2)
    << ", assignConflicting: " << assignConflicting << ", assignmentFwhm: " << assignmentFwhm
    << ", isolationCenterInFwhm: " << isolationCenterInFwhm
    << ", isolationMzInFeatureInterval: " << isolationMzInFeatureInterval
    << ", timsOutputRawData: " << timsOutputRawData << ", monoisotopicRequired: " << monoisotopicRequired
    << ", newDeisotoping: " << newDeisotoping << ", experimentalSwitch: " << experimentalSwitch << "}";
  return s.str();
}

// Compares the whole word, with upper and lower case distinct. The spellings have to agree with
// the oneOf list in getDef and with correlationCriterionName.
CorrelationCriterion DeisotopingParameters::stringToCorCrit(std::string const& word) {
  if (word == "CorEssentialFraction") return CorrelationCriterion::CorEssentialFraction;
  if (word == "CorThreshExpected") return CorrelationCriterion::CorThreshExpected;
  if (word == "CorThreshReal") return CorrelationCriterion::CorThreshReal;
  if (word == "CorThreshRealAndExpected") return CorrelationCriterion::CorThreshRealAndExpected;
  // There is no fallback criterion, so a word that passes the definition without a branch here is
  // reported at once and does not select some other criterion unnoticed.
  QARN_THROW(std::logic_error("unknown correlation criterion"));
}

// Same scheme as stringToCorCrit, for the two interval methods: exact words, and an exception for
// anything else. A new method needs its word here, in featureIntervalMethodName and in the list in
// getDef.
FeatureIntervalMethod DeisotopingParameters::stringToMethod(std::string const& word) {
  if (word == "BoundingBox") return FeatureIntervalMethod::BoundingBox;
  if (word == "FWHM") return FeatureIntervalMethod::FWHM;
  QARN_THROW(std::logic_error("unknown RT interval method"));
}

}  // namespace qarn::algorithm::cluster_deisotoping
