/*
 * Declares the settings of the TIMS clustering, reads them from a parameter set into a
 * TimsClusteringParameters, prints them as one log line and carries part of them over into
 * ClusteringParameters. Declaration and reading are tied together by the name strings alone, so a
 * rename has to be made on both sides. The bool that the reader returns says whether the splitting
 * size was read, which is what the line builder takes as its last argument. The final translation
 * expands the single heuristic number into window, selection and reach fields. The functions keep
 * no state of their own; everything passes through their arguments.
 */
#include <lcms-clustering/tims_clustering_parameters.hpp>

#include <lcms-calibration/mass_tolerance_unit.hpp>
#include <lcms-clustering/detail/clustering_parameters.hpp>
#include <lcms-clustering/detail/throw_functions.hpp>

#include <parameters/bounds.hpp>
#include <parameters/i_parameterset.hpp>
#include <parameters/values_constraint.hpp>
#include <qarn/logging/logger.hpp>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace qarn::algorithm::timsclustering {

// Registers the settings with help text, default and, for the numbers and the unit, a constraint.
// In the bool entries the third argument is the default and the fourth a separate flag, so "true,
// false" means a default of true. The type of each default has to fit the type that
// readTimsClusteringParameters asks for: 20 is an int, 2.0 a double.
void declareTimsClusteringParameters(mavo::IParameterSet& d) {
  namespace bounds = mavo::bounds;
  // Zero is allowed but negative counts are not, which matters because
  // applyTimsClusteringParameters turns minClusterSize and minClusterLength into unsigned sizes.
  auto const count = bounds::integer(0, bounds::kLargestInt);
  d.addParameter("clustering3d", "experimental algorithm: iterative clustering in 3D", false, false);
  // The default mzTolerance of 0.03 is meant together with Da. Nothing here rescales it, so
  // choosing ppm alone would give 0.03 ppm; the tolerance has to be set along with the unit.
  d.addParameter("mzToleranceUnit", "unit for mzTolerance", std::string("Da"), false,
                 std::make_shared<mavo::ValuesConstraint<std::string>>(std::vector<std::string>{"Da", "ppm"}));
  d.addParameter("minClusterSize", "minimum number of peaks a cluster must have", 20, true, count);
  d.addParameter("minClusterLength", "minimum length in index rt a cluster must have", 1, false, count);
  d.addParameter("minMaxSplitFactor", "threshold for deepness of valleys for splitting (min. quotient peak/valley)",
                 1.3, false, bounds::nonNegative());
  d.addParameter("minMaxSplitDelta",
                 "threshold for deepness of valleys for splitting (min. difference between peak and valley)", 0.0,
                 false, bounds::nonNegative());
  d.addParameter("minMaxSplitDeltaFactor", "factor used for calculating threshold", 2.0, false, bounds::nonNegative());
  d.addParameter("minClusterSizeSplitting", "minimum number of peaks for clusterSplitting", 20, false, count);
  d.addParameter("calculateSplitDelta", "do cluster specific calculation of minMaxSplitDelta splitting", false, false);
  d.addParameter("doMzCleanup", "do cleanup (ensure single peak per RT)", true, false);
  d.addParameter("doSplitting", "do cluster splitting", false, false);
  d.addParameter("dbscanSegmentation", "perform dbscan for cluster segmentation", false, false);
  d.addParameter("checkSplitting", "check and characterize potential cluster splittings", true, false);
  // The limits apply to the bare number and are the same whether mzToleranceUnit is Da or ppm.
  d.addParameter("mzTolerance", "mz distance to avgMz in a cluster", 0.03, false,
                 bounds::real(kNarrowestMzTolerance, kWidestMzTolerance));
  // Unlike mzTolerance, this has a lower limit of exactly 0. Heuristics 0 to 3 do not pass it on
  // to the clustering, and 8 puts mzTolerance in its place.
  d.addParameter("mzDistance", "maximum mz distance of peaks in a cluster", 0.006, false,
                 bounds::real(0.0, kWidestMzTolerance));
  // Scan and frame distances; clusters stay open (and are searched) as long as the frame
  // distance lets them take peaks.
  d.addParameter("mobilityDistance", "mobility distance of peaks in a cluster", 2.0, false, bounds::real(0.0, 1e5));
  d.addParameter("rtDistanceInFrames", "rt distance of peaks in a cluster", 2.0, false, bounds::real(0.0, 1000.0));
  d.addParameter("dbscanEps",
                 "radius epsilon value for dbscan, initially it is set to 0.0 and thus the normalized variant using "
                 "the radius is disabled",
                 0.0, false, bounds::nonNegative());
  d.addParameter("dbscanMinSize", "number of samples in radius for dbscan", 3, false,
                 bounds::integer(1, bounds::kLargestInt));
  d.addParameter("mzDbscanEps", "mz epsilon value for dbscan", 0.006, false, bounds::nonNegative());
  d.addParameter("mobDbscanEps", "mobility epsilon value for dbscan", 3.0, false, bounds::nonNegative());
  d.addParameter("rtDbscanEps", "rt epsilon value for dbscan", 2.0, false, bounds::nonNegative());
  d.addParameter("useIntensities", "consider intensities in dbscan", false, false);
  // The constraint starts at the smallest int, so a number such as -3 or 99 is accepted here and
  // ends up with the behaviour of 0 in applyTimsClusteringParameters instead of being rejected.
  d.addParameter("clusteringHeuristic",
                 "how a peak picks among the open clusters that admit it (default 8: the m/z and mobility limits "
                 "widened by mzTolerance and mobilityDistance, so that an ion whose raw peaks are wider than "
                 "mzTolerance or tail stays one cluster; the largest summed intensity wins): 0 the m/z centroid "
                 "within mzTolerance and the mobility limits widened by mobilityDistance; 1 mobility centroid within mobilityDistance instead of the limits; 2 largest "
                 "m/z density times summed intensity; 3 best intensity prediction; 4 m/z and mobility limits "
                 "widened by mzDistance and mobilityDistance instead of the centroid window; 5 = 2 with the limits "
                 "of 4; 6 largest m/z and mobility density times summed intensity, limits of 4; 7 = 3 with the "
                 "limits of 4; 8 limits of 4 widened by mzTolerance instead of mzDistance; 9 largest mean "
                 "intensity, limits of 4; 10 nearest normalised centroid, limits of 4; 11 = 10 plus a density "
                 "term; 12 = 10 plus a peak-height term; any other value: 0",
                 kDefaultClusteringHeuristic, false,
                 bounds::integer(std::numeric_limits<int>::min(), bounds::kLargestInt));
  d.addParameter("writeClusters",
                 "write all raw peaks and their cluster id into a file. The file names are output into the log file.",
                 false, false);
  d.addParameter("mzSplitSeparation",
                 "split a closed cluster in two where its raw peaks form two m/z populations (the best cut of the "
                 "intensity-weighted m/z distribution) whose means lie at least this many pooled within-population "
                 "standard deviations apart; each piece is split again the same way (0: no split)",
                 kDefaultMzSplitSeparation, false, bounds::real(0.0, 1000.0));
  d.addParameter("mzSplitMinDistance", "the m/z distance (Da) the means of two m/z populations must lie apart at least",
                 kDefaultMzSplitMinDistance, false, bounds::real(0.0, kWidestMzTolerance));
  // Two shares of one total cannot both exceed one half, hence the upper limit of 0.5, at which
  // only an even division passes. The same holds for the other split shares below.
  d.addParameter("mzSplitMinShare",
                 "the share of a cluster's summed intensity each of two m/z populations must hold at least (each "
                 "also holds at least minClusterSize peaks)",
                 kDefaultMzSplitMinShare, false, bounds::real(0.0, 0.5));
  d.addParameter("mzSplitProfileSeparation",
                 "the smaller separation (in pooled within-population standard deviations) of two m/z populations "
                 "that splits a cluster where the populations also elute or drift apart (see mzSplitProfileShift)",
                 kDefaultMzSplitProfileSeparation, false, bounds::real(0.0, 1000.0));
  d.addParameter("mzSplitProfileShift",
                 "the pooled standard deviations the mean frames or mean mobilities of two m/z populations lie apart "
                 "for mzSplitProfileSeparation to split them (0: only mzSplitSeparation splits)",
                 kDefaultMzSplitProfileShift, false, bounds::real(0.0, 1000.0));
  d.addParameter("mzSplitFarSeparation",
                 "where the best cut finds no split: the separation (in pooled within-population standard deviations) "
                 "at which a weak m/z population holding mzSplitFarMinShare of the intensity or more is split off a "
                 "strong one (0: no such split)",
                 kDefaultMzSplitFarSeparation, false, bounds::real(0.0, 1000.0));
  d.addParameter("mzSplitFarMinShare",
                 "the share of a cluster's summed intensity each side of a split by mzSplitFarSeparation holds at "
                 "least",
                 kDefaultMzSplitFarMinShare, false, bounds::real(0.0, 0.5));
  d.addParameter("halvesProfileMatch",
                 "merge two closed clusters whose m/z centroids lie within mzTolerance (or halvesMzWidthReach), whose "
                 "mean frames and mean "
                 "mobilities lie within this many pooled standard deviations of each other and whose raw peaks "
                 "together form one m/z population (see mzSplitSeparation): the halves of one ion that the clustering "
                 "opened side by side (0: no merge)",
                 kDefaultHalvesProfileMatch, false, bounds::real(0.0, 1000.0));
  d.addParameter("halvesMzWidthReach",
                 "the halves of halvesProfileMatch may also lie apart by up to this many intensity-weighted m/z "
                 "standard deviations of the wider of the two clusters: the flanks of an ion whose raw peaks are "
                 "wider than mzTolerance open clusters of their own farther away (0: mzTolerance only)",
                 kDefaultHalvesMzWidthReach, false, bounds::real(0.0, 100.0));
  d.addParameter("mzWidthReach",
                 "with the limits windows (clusteringHeuristic 4 to 12), a cluster admits a peak only when the peak "
                 "lies closer to the cluster's m/z centroid than this many of the cluster's own intensity-weighted "
                 "m/z standard deviations, or than mzTolerance where that is farther, and never farther than "
                 "mzReachLimit: the reach follows the width of the ion the cluster holds, the same to both sides "
                 "(0: no such bound, the m/z bins searched decide)",
                 kDefaultMzWidthReach, false, bounds::real(0.0, 100.0));
  d.addParameter("mzReachLimit",
                 "the farthest reach of mzWidthReach, in ppm of the peak's m/z (the open clusters of that range "
                 "are searched for every peak)",
                 kDefaultMzReachLimit, false, bounds::real(0.0, 10000.0));
  d.addParameter("mzFlankRatio",
                 "with mzWidthReach, a closing cluster is dropped rather than handed over when an open cluster at "
                 "least 1 / mzFlankShare times as intense adjoins it in m/z (their raw peaks' m/z ranges within "
                 "mzTolerance of each other), spans its frames, matches its mean frame and mobility within "
                 "halvesProfileMatch pooled standard deviations, and the half of its m/z range that faces that "
                 "cluster holds at least this many times the intensity of its other half: the far flank or tail of "
                 "the open cluster's ion that the reach cut off, whose isotopes would make a ghost feature beside "
                 "the ion (a second ion makes a bump whose halves hold about as much) (0: never dropped)",
                 kDefaultMzFlankRatio, false, bounds::real(0.0, 1000.0));
  // With a share of 0.2 the open cluster must be at least 1 / 0.2 = 5 times as intense. A share of
  // 0 has no such quotient, and applyTimsClusteringParameters then turns the drop off.
  d.addParameter("mzFlankShare",
                 "the greatest share of the adjoining open cluster's summed intensity that a cluster dropped by "
                 "mzFlankRatio holds",
                 kDefaultMzFlankShare, false, bounds::real(0.0, 1.0));
  // As an example of a side's error, a weighted m/z standard deviation of 0.004 Da with 16
  // effective peaks gives 0.004 / 4 = 0.001 Da. The more peaks a side holds, the smaller the m/z
  // shift that can count as a split.
  d.addParameter("elutionSplitSeparation",
                 "split a closed cluster in two at the deepest valley of its chromatogram (summed intensity per frame, "
                 "lightly smoothed) where the intensity-weighted m/z means of the frames before and after it lie at "
                 "least this many standard errors apart (a side's error: its weighted m/z standard deviation over the "
                 "square root of its effective number of peaks): two ions a few mDa apart that elute one after the "
                 "other; each piece is split again the same way (0: no split)",
                 kDefaultElutionSplitSeparation, false, bounds::real(0.0, 1000.0));
  d.addParameter("elutionSplitMinDistance",
                 "the m/z distance (Da) the means of the two sides of an elution valley must lie apart at least",
                 kDefaultElutionSplitMinDistance, false, bounds::real(0.0, kWidestMzTolerance));
  // If the greatest smoothed intensities on the two sides are 1000 and 400 and the ratio is 0.5,
  // the valley may reach at most 0.5 * 400 = 200. The weaker side sets the limit.
  d.addParameter("elutionSplitValleyRatio",
                 "the fraction of the smaller of the two greatest smoothed intensities before and after an elution "
                 "valley that the valley's smoothed intensity must not exceed for elutionSplitSeparation to split "
                 "there (0: no split)",
                 kDefaultElutionSplitValleyRatio, false, bounds::real(0.0, 1.0));
  d.addParameter("elutionSplitMinShare",
                 "the share of a cluster's summed intensity each side of an elution valley must hold at least (each "
                 "also holds at least minClusterSize peaks)",
                 kDefaultElutionSplitMinShare, false, bounds::real(0.0, 0.5));
  d.addParameter("mzWidthSplitFactor",
                 "split a closed cluster in two whose intensity-weighted m/z standard deviation exceeds one ion's by "
                 "this factor and which two ions of one ion's width explain clearly better than one (one ion's "
                 "relative m/z width is the median of the clusters of mzWidthSplitMinPeaks peaks or more that close "
                 "together; 0: no split)",
                 kDefaultMzWidthSplitFactor, false, bounds::real(0.0, 1000.0));
  d.addParameter("mzWidthSplitMinSeparation",
                 "the single-ion m/z standard deviations the two fitted ions of mzWidthSplitFactor lie apart at least",
                 kDefaultMzWidthSplitMinSeparation, false, bounds::real(0.0, 1000.0));
  d.addParameter("mzWidthSplitMinShare",
                 "the share of a cluster's intensity each of the two fitted ions of mzWidthSplitFactor holds at least "
                 "(each piece also holds at least minClusterSize peaks)",
                 kDefaultMzWidthSplitMinShare, false, bounds::real(0.0, 0.5));
  // A smaller value is stricter: if one ion leaves a misfit of 400 and the ratio is 0.5, the two
  // fitted ions together may leave at most 200.
  d.addParameter("mzWidthSplitMisfitRatio",
                 "the share of the misfit of one ion (the summed absolute difference between the m/z histogram and "
                 "one Gaussian of one ion's width) that the two fitted ions of mzWidthSplitFactor leave at most",
                 kDefaultMzWidthSplitMisfitRatio, false, bounds::real(0.0, 1.0));
  // Here 0 lifts the limit and so allows more splits, whereas 0 in mzWidthSplitFactor turns the
  // whole split off.
  d.addParameter("mzWidthSplitProfileShift",
                 "the pooled standard deviations the mean frames or mean mobilities of the two pieces of "
                 "mzWidthSplitFactor may lie apart at most: the two ions co-elute and co-drift (0: no limit)",
                 kDefaultMzWidthSplitProfileShift, false, bounds::real(0.0, 1000.0));
  d.addParameter("mzWidthSplitMinPeaks",
                 "the peaks a cluster holds at least to take part in one ion's m/z width and to be split by "
                 "mzWidthSplitFactor",
                 kDefaultMzWidthSplitMinPeaks, false, count);
  // The lower limit is 1 because a median width needs at least one cluster to be taken from.
  d.addParameter("mzWidthSplitMinClusters",
                 "the clusters of mzWidthSplitMinPeaks peaks or more that must close together for one ion's m/z "
                 "width to be measured from them; fewer split nothing",
                 kDefaultMzWidthSplitMinClusters, false, bounds::integer(1, bounds::kLargestInt));
}

// Reduces the unit name to a single question, whether mzTolerance is given in ppm. The constraint
// on mzToleranceUnit already narrows the names to Da and ppm; the check here handles a name that
// MassToleranceUnit::fromString maps to points.
bool readMzToleranceInPpm(std::string const& unit, logging::Logger& logger) {
  MassToleranceUnit::Type const type = MassToleranceUnit::fromString(unit);
  if (type == MassToleranceUnit::points) {
    // The message goes to the log before the exception is raised, so it is recorded even where a
    // caller handles the exception quietly.
    logging::LoggerStream(logger, logging::Level::ERROR) << "Unexpected mass-tolerance unit.";
    throwInvalidArgument("Unexpected mass-tolerance unit.");
  }
  // A false result means "not ppm"; it does not confirm that the type was Da.
  return type == MassToleranceUnit::ppm;
}

// Copies the settings into p and hands the unit name back separately, because p itself keeps only
// the ppm flag. The result is true when minClusterSizeSplitting was read, and
// timsClusteringParametersLine expects it as withSplittingSize. Settings that belong to a
// switched-off step are not read, so a p that is used again keeps the values of an earlier call in
// those members.
bool readTimsClusteringParameters(mavo::IParameterSet const& s, TimsClusteringParameters& p, std::string& unit,
                                  logging::Logger& logger) {
  p.mzTolerance = s.getParameterValue<double>("mzTolerance");
  unit = s.getParameterValue<std::string>("mzToleranceUnit");
  // This throws for an unusable unit. By then mzTolerance and unit are already overwritten, while
  // the other members of p still hold their earlier values.
  p.mzToleranceInPpm = readMzToleranceInPpm(unit, logger);
  p.clustering3d = s.getParameterValue<bool>("clustering3d");
  p.minClusterSize = s.getParameterValue<int>("minClusterSize");
  p.minClusterLength = s.getParameterValue<int>("minClusterLength");
  p.mzTolerance = s.getParameterValue<double>("mzTolerance");
  p.mzDistance = s.getParameterValue<double>("mzDistance");
  p.mobilityDistance = s.getParameterValue<double>("mobilityDistance");
  p.rtDistanceInFrames = s.getParameterValue<double>("rtDistanceInFrames");
  p.clusteringHeuristic = s.getParameterValue<int>("clusteringHeuristic");
  p.doSplitting = s.getParameterValue<bool>("doSplitting");
  // The thresholds for valleys are read only when splitting is on. Code that uses them has to
  // check doSplitting first, since otherwise they hold whatever p came with.
  if (p.doSplitting) {
    p.minMaxSplitFactor = s.getParameterValue<double>("minMaxSplitFactor");
    p.minMaxSplitDelta = s.getParameterValue<double>("minMaxSplitDelta");
    p.minMaxSplitDeltaFactor = s.getParameterValue<double>("minMaxSplitDeltaFactor");
    p.calculateSplitDelta = s.getParameterValue<bool>("calculateSplitDelta");
  }
  p.dbscanSegmentation = s.getParameterValue<bool>("dbscanSegmentation");
  // The same rule as for doSplitting: these members are meaningful only while dbscanSegmentation
  // is true.
  if (p.dbscanSegmentation) {
    p.dbscanEps = s.getParameterValue<double>("dbscanEps");
    p.dbscanMinSize = s.getParameterValue<int>("dbscanMinSize");
    p.mzDbscanEps = s.getParameterValue<double>("mzDbscanEps");
    p.mobDbscanEps = s.getParameterValue<double>("mobDbscanEps");
    p.rtDbscanEps = s.getParameterValue<double>("rtDbscanEps");
    p.useIntensities = s.getParameterValue<bool>("useIntensities");
  }
  // Either switch is enough to make the splitting size relevant, so it is read once for both and
  // not inside one of the two blocks above.
  bool const splittingSize = p.doSplitting || p.dbscanSegmentation;
  if (splittingSize) {
    p.minClusterSizeSplitting = s.getParameterValue<int>("minClusterSizeSplitting");
    // The size is capped at minClusterSize, which therefore has to be read earlier. With
    // minClusterSize 10 and a splitting size of 20 the result is 10; with minClusterSize 30 it
    // stays 20.
    if (p.minClusterSizeSplitting > p.minClusterSize) p.minClusterSizeSplitting = p.minClusterSize;
  }
  p.writeClusters = s.getParameterValue<bool>("writeClusters");
  // From here on the values are taken over unconditionally, including a zero that switches a step
  // off. Interpreting the zero is left to whoever uses p, as applyTimsClusteringParameters does
  // for mzFlankShare.
  p.mzSplitSeparation = s.getParameterValue<double>("mzSplitSeparation");
  p.mzSplitMinDistance = s.getParameterValue<double>("mzSplitMinDistance");
  p.mzSplitMinShare = s.getParameterValue<double>("mzSplitMinShare");
  p.mzSplitProfileSeparation = s.getParameterValue<double>("mzSplitProfileSeparation");
  p.mzSplitProfileShift = s.getParameterValue<double>("mzSplitProfileShift");
  p.mzSplitFarSeparation = s.getParameterValue<double>("mzSplitFarSeparation");
  p.mzSplitFarMinShare = s.getParameterValue<double>("mzSplitFarMinShare");
  p.halvesProfileMatch = s.getParameterValue<double>("halvesProfileMatch");
  p.halvesMzWidthReach = s.getParameterValue<double>("halvesMzWidthReach");
  p.mzWidthReach = s.getParameterValue<double>("mzWidthReach");
  p.mzReachLimit = s.getParameterValue<double>("mzReachLimit");
  p.mzFlankRatio = s.getParameterValue<double>("mzFlankRatio");
  p.mzFlankShare = s.getParameterValue<double>("mzFlankShare");
  p.elutionSplitSeparation = s.getParameterValue<double>("elutionSplitSeparation");
  p.elutionSplitMinDistance = s.getParameterValue<double>("elutionSplitMinDistance");
  p.elutionSplitValleyRatio = s.getParameterValue<double>("elutionSplitValleyRatio");
  p.elutionSplitMinShare = s.getParameterValue<double>("elutionSplitMinShare");
  p.mzWidthSplitFactor = s.getParameterValue<double>("mzWidthSplitFactor");
  p.mzWidthSplitMinSeparation = s.getParameterValue<double>("mzWidthSplitMinSeparation");
  p.mzWidthSplitMinShare = s.getParameterValue<double>("mzWidthSplitMinShare");
  p.mzWidthSplitMisfitRatio = s.getParameterValue<double>("mzWidthSplitMisfitRatio");
  p.mzWidthSplitProfileShift = s.getParameterValue<double>("mzWidthSplitProfileShift");
  p.mzWidthSplitMinPeaks = s.getParameterValue<int>("mzWidthSplitMinPeaks");
  p.mzWidthSplitMinClusters = s.getParameterValue<int>("mzWidthSplitMinClusters");
  return splittingSize;
}

// Builds the text from p as it stands after reading, so it shows the capped splitting size and not
// the one that was entered. The line ends with writeClusters; the settings for m/z splits, elution
// splits, merging and flanks are not part of it. A new setting has to be added here by hand to
// show up.
std::string timsClusteringParametersLine(TimsClusteringParameters const& p, std::string const& unit,
                                         bool withSplittingSize) {
  // A stream prints a bool as 1 or 0 by default. The fields passed through this helper read true
  // or false, while clustering3d and calculateSplitDelta appear as digits.
  auto const word = [](bool b) { return b ? "true" : "false"; };
  std::ostringstream os;
  os << "TimsClustering::setParameters: {"
     << "clustering3d=" << p.clustering3d << ", "
     << "minClusterSize=" << p.minClusterSize << ", "
     << "minClusterLength=" << p.minClusterLength << ", "
     << "mzTolerance=" << p.mzTolerance << ", mzToleranceUnit=" << unit << ","
     << "mzDistance=" << p.mzDistance << ", "
     << "mobilityDistance=" << p.mobilityDistance << ", "
     << "rtDistanceInFrames=" << p.rtDistanceInFrames << ", "
     << "clusteringHeuristic=" << p.clusteringHeuristic << ", "
     << "doSplitting=" << word(p.doSplitting);
  // The nested group is printed under the same condition under which its members were read, so
  // values left over from earlier do not get into the log. The dbscan group below follows the same
  // pattern.
  if (p.doSplitting)
    os << "splitting parameters {"
       << "minMaxSplitFactor=" << p.minMaxSplitFactor << ","
       << "minMaxSplitDelta=" << p.minMaxSplitDelta << ","
       << "minMaxSplitDeltaFactor=" << p.minMaxSplitDeltaFactor << ","
       << "calculateSplitDelta=" << p.calculateSplitDelta << "}, ";
  else
    os << ", ";
  os << "dbscanSegmentation=" << word(p.dbscanSegmentation);
  if (p.dbscanSegmentation)
    os << "dbScan parameters {"
       << "dbscanEps=" << p.dbscanEps << ", "
       << "dbscanMinSize=" << p.dbscanMinSize << ", "
       << "mzDbscanEps=" << p.mzDbscanEps << ", "
       << "mobDbscanEps=" << p.mobDbscanEps << ", "
       << "rtDbscanEps=" << p.rtDbscanEps << ", "
       << "useIntensities=" << word(p.useIntensities) << "}, ";
  else
    os << ", ";
  // The flag has to be the result of readTimsClusteringParameters for the same p; a true from
  // elsewhere could print a size that was never read.
  if (withSplittingSize) os << "minClusterSizeSplitting=" << p.minClusterSizeSplitting << ", ";
  os << "writeClusters=" << word(p.writeClusters) << "}";
  return os.str();
}

// Sets the fields common to all heuristics first and then those that the chosen heuristic needs.
// Fields it does not need are left alone, so c should arrive with its defaults: if the same object
// were used for heuristic 4 and then for 1, windowMode would still be 4.
void applyTimsClusteringParameters(ClusteringParameters& c, TimsClusteringParameters const& p,
                                   logging::Logger& logger) {
  c.mzTolerance = p.mzTolerance;
  c.mzToleranceInPpm = p.mzToleranceInPpm;
  c.mobilityDistance = p.mobilityDistance;
  c.rtDistanceInFrames = p.rtDistanceInFrames;
  // The value is widened while still signed and then made unsigned, which leaves counts from 0
  // upwards unchanged. A negative count would turn into a huge size that no cluster reaches; the
  // constraint at the declaration keeps such values out.
  c.minClusterSize = static_cast<std::size_t>(static_cast<std::int64_t>(p.minClusterSize));
  c.minClusterLength = static_cast<std::size_t>(static_cast<std::int64_t>(p.minClusterLength));
  // This applies to every heuristic, so it has to stay ahead of the early returns below.
  c.sortByIntensity = true;

  int const h = p.clusteringHeuristic;
  // Heuristic 0 and numbers outside 1 to 12, such as -3 or 13, stop here and keep the window and
  // selection that c came with. The "default" in the message means this fallback, not the default
  // value declared for clusteringHeuristic.
  if (h < 1 || h > 12) {
    logging::LoggerStream(logger, logging::Level::INFO)
        << "TimsClustering<Map>::setClusteringParameters(): set default clustering heuristic";
    return;
  }
  logging::LoggerStream(logger, logging::Level::DEBUG)
      << "TimsClustering<Map>::setClusteringParameters(): set heuristic " << h;
  // The fixed widths shared by the density and intensity prediction selections, that is heuristics
  // 2, 3, 5, 6 and 7. The lambda writes straight into c, and the other heuristics leave both
  // widths untouched.
  auto const densities = [&c] {
    c.mzSigma = 0.005;
    c.mobilitySigma = 5.0;
  };
  // Heuristics 1 to 3 are completed here and return, so they never get the limits windows, the
  // width reach or the flank settings that follow. A break instead of a return would switch them
  // to windowMode 4.
  switch (h) {
    case 1:
      // The mobility distance serves twice in this case: it was already stored as mobilityDistance
      // above, and here it also becomes the tolerance around the mobility centroid, counted in
      // scans.
      c.mobilityTolerance = p.mobilityDistance;
      c.mobilityToleranceInScans = true;
      c.mobilityCheckMode = 0;
      return;
    case 2:
      c.selectionType = MaxMzDensity;
      densities();
      return;
    case 3:
      c.selectionType = IntensityPrediction;
      densities();
      return;
    default: break;
  }
  // 4 to 12: the m/z and mobility limits windows.
  c.windowMode = 4;
  // This is the only difference between 4 and 8. With the declared defaults in Da, a peak 0.02
  // beyond a cluster's m/z limit is within the 0.03 of heuristic 8 but outside the 0.006 of
  // heuristic 4.
  c.mzDistance = h == 8 ? p.mzTolerance : p.mzDistance;
  c.mzWidthReach = p.mzWidthReach;
  c.mzReachLimitPpm = p.mzReachLimit;
  // The ratio is forced to 0, which means never dropped, when the share is 0, because the
  // intensity condition rests on 1 / mzFlankShare. With a share above 0 the configured ratio is
  // passed on as it is.
  c.flankRatio = p.mzFlankShare > 0 ? p.mzFlankRatio : 0.0;
  c.flankShare = p.mzFlankShare;
  // One setting feeds two decisions: halvesProfileMatch governs the merging of closed halves and
  // also how closely a flank must match the open cluster. Tuning it for one changes the other.
  c.flankProfileMatch = p.halvesProfileMatch;
  // Only the way a winner is picked among the admitting clusters is still open. Heuristics 4 and 8
  // reach the default branch and keep the selectionType that c came with.
  switch (h) {
    case 5:
      c.selectionType = MaxMzDensity;
      densities();
      break;
    case 6:
      c.selectionType = MaxMzMobilityDensity;
      densities();
      break;
    case 7:
      c.selectionType = IntensityPrediction;
      densities();
      break;
    case 9: c.selectionType = MaxMeanIntensity; break;
    case 10: c.selectionType = NearestNormalizedCentroid; break;
    case 11: c.selectionType = NearestNormalizedCentroidDensity; break;
    case 12:
      c.selectionType = NearestNormalizedCentroidHeight;
      // Heuristic 12 is the only one that sets this limit; for the others the field keeps its
      // earlier value.
      c.selectionLimit = 100.0;
      break;
    default: break;
  }
}

}  // namespace qarn::algorithm::timsclustering
