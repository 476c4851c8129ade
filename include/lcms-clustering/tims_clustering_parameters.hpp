#pragma once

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

/// The node parameters of the ion-mobility clustering body as read by setParameters. Fields
/// that were not read (the splitting values without doSplitting, the segmentation values
/// without dbscanSegmentation, minClusterSizeSplitting without either) stay 0 or false.
struct TimsClusteringParameters {
  bool clustering3d = false;
  int minClusterSize = 0;
  int minClusterLength = 0;
  double mzTolerance = 0;
  double mzDistance = 0;
  double mobilityDistance = 0;
  double rtDistanceInFrames = 0;
  double minMaxSplitFactor = 0;
  /// Replaced by the noise-derived value of the last input when calculateSplitDelta is set.
  double minMaxSplitDelta = 0;
  double minMaxSplitDeltaFactor = 0;
  bool calculateSplitDelta = false;
  bool doSplitting = false;
  bool dbscanSegmentation = false;
  double dbscanEps = 0;
  int dbscanMinSize = 0;
  double mzDbscanEps = 0;
  double mobDbscanEps = 0;
  double rtDbscanEps = 0;
  bool useIntensities = false;
  /// Never above minClusterSize.
  int minClusterSizeSplitting = 0;
  int clusteringHeuristic = 0;
  bool writeClusters = false;
  /// mzTolerance is in ppm ("ppm"), else in m/z units ("Da").
  bool mzToleranceInPpm = false;
  /// The split of closed clusters whose raw peaks form two m/z populations (mzSplit* keys; a
  /// separation of 0 switches it off).
  double mzSplitSeparation = 0;
  double mzSplitMinDistance = 0;
  double mzSplitMinShare = 0;
  double mzSplitProfileSeparation = 0;
  double mzSplitProfileShift = 0;
  double mzSplitFarSeparation = 0;
  double mzSplitFarMinShare = 0;
  /// The merge of the two halves of one ion (a profile match of 0 switches it off).
  double halvesProfileMatch = 0;
  /// The halves may also lie apart by this many m/z standard deviations of the wider one (0:
  /// mzTolerance only).
  double halvesMzWidthReach = 0;
  /// The limits windows (heuristics 4 to 12): a cluster admits a peak only within this many of
  /// its own m/z standard deviations of its centroid (at least mzTolerance, at most
  /// mzReachLimit ppm; 0: no such bound).
  double mzWidthReach = 0;
  double mzReachLimit = 0;
  /// With the width reach: a closing cluster beside a stronger open one whose intensity falls
  /// away from it by this ratio, and which holds at most mzFlankShare of its intensity, is the
  /// far flank or tail of its ion and dropped (a ratio of 0: never).
  double mzFlankRatio = 0;
  double mzFlankShare = 0;
  /// The split of closed clusters at an elution valley whose two sides have m/z means apart
  /// (elutionSplit* keys; a separation or valley ratio of 0 switches it off).
  double elutionSplitSeparation = 0;
  double elutionSplitMinDistance = 0;
  double elutionSplitValleyRatio = 0;
  double elutionSplitMinShare = 0;
  /// The split of closed clusters wider in m/z than one ion (mzWidthSplit* keys; a factor of 0
  /// switches it off).
  double mzWidthSplitFactor = 0;
  double mzWidthSplitMinSeparation = 0;
  double mzWidthSplitMinShare = 0;
  double mzWidthSplitMisfitRatio = 0;
  double mzWidthSplitProfileShift = 0;
  int mzWidthSplitMinPeaks = 0;
  int mzWidthSplitMinClusters = 0;
};

/// The m/z tolerance (Da or ppm): the open clusters are listed in m/z bins of this width, so a
/// tolerance near 0 puts every peak into one bin and one beyond the widest lists most clusters in
/// every bin; in both cases the work grows with the square of the peaks.
inline constexpr double kNarrowestMzTolerance = 1e-4;
inline constexpr double kWidestMzTolerance = 100.0;

/// Defaults of the split of clusters that hold two m/z populations.
inline constexpr double kDefaultMzSplitSeparation = 4.0;
inline constexpr double kDefaultMzSplitMinDistance = 0.003;
inline constexpr double kDefaultMzSplitMinShare = 0.05;
inline constexpr double kDefaultMzSplitProfileSeparation = 2.8;
inline constexpr double kDefaultMzSplitProfileShift = 1.0;
inline constexpr double kDefaultMzSplitFarSeparation = 6.0;
inline constexpr double kDefaultMzSplitFarMinShare = 0.01;
inline constexpr double kDefaultHalvesProfileMatch = 0.5;
/// The m/z and mobility limits window widened by mzTolerance: one cluster per ion however wide
/// its raw peaks are in m/z (the centroid window cuts an ion wider than mzTolerance, or tailing,
/// into pieces).
inline constexpr int kDefaultClusteringHeuristic = 8;
inline constexpr double kDefaultHalvesMzWidthReach = 4.0;
/// A cluster reaches 3 of its own m/z standard deviations to either side (a Gaussian peak holds
/// all but 0.3 % of its intensity there), at least mzTolerance: narrow ions keep the 0.03 Da
/// window, wide ones (low resolving power, tailing) keep their flanks, and the reach is the same
/// to both sides, so that no flank is kept on one side and cut on the other.
inline constexpr double kDefaultMzWidthReach = 3.5;
/// A piece of a Gaussian flank or of an exponential tail holds more intensity in the half of its
/// m/z range that faces its ion (measured: 2.4 for the tail piece of a peak at resolving power
/// 25,000 whose tail's time constant is 2.5 sigma, less for short pieces of long tails); a
/// second ion beside the first makes a bump whose two halves hold about as much. At 2 a third
/// of the tail pieces of resolving power 30,000-50,000 were kept (precision 0.92 on tails of
/// 2-3 sigma, 0.98 at 1.25).
inline constexpr double kDefaultMzFlankRatio = 1.25;
/// A cut-off flank or tail holds a few per cent of its ion's intensity (5 % for the tail above).
inline constexpr double kDefaultMzFlankShare = 0.1;
/// 100 ppm: 3 standard deviations of a peak at resolving power 12,000 (0.16 Da at m/z 1600).
inline constexpr double kDefaultMzReachLimit = 100.0;

/// Defaults of the split of clusters at an elution valley.
inline constexpr double kDefaultElutionSplitSeparation = 6.0;
inline constexpr double kDefaultElutionSplitMinDistance = 0.0008;
inline constexpr double kDefaultElutionSplitValleyRatio = 0.9;
inline constexpr double kDefaultElutionSplitMinShare = 0.05;
/// Defaults of the split of clusters wider in m/z than one ion.
/// Off: it takes the median width of a batch's clusters for one ion's, and so cuts every ion
/// wider than the median (ions' widths vary with m/z, resolving power and tailing).
inline constexpr double kDefaultMzWidthSplitFactor = 0.0;
inline constexpr double kDefaultMzWidthSplitMinSeparation = 1.5;
inline constexpr double kDefaultMzWidthSplitMinShare = 0.15;
inline constexpr double kDefaultMzWidthSplitMisfitRatio = 0.7;
inline constexpr double kDefaultMzWidthSplitProfileShift = 1.5;
inline constexpr int kDefaultMzWidthSplitMinPeaks = 50;
inline constexpr int kDefaultMzWidthSplitMinClusters = 30;

/// Declares the node parameters of the body (after the 3D tuning parameters), in this order.
void declareTimsClusteringParameters(mavo::IParameterSet& d);

/// Reads and checks the m/z tolerance unit: "Da" and "ppm" are accepted; "points" is logged at
/// ERROR and rejected with std::invalid_argument "Unexpected mass-tolerance unit."; any other
/// text is rejected with std::runtime_error "ToleranceUnit::fromString: There is no tolerance
/// unit " followed by the text.
bool readMzToleranceInPpm(std::string const& unit, logging::Logger& logger);

/// Reads the node parameters into `p` (already zeroed) in the documented order, so that a
/// failure leaves the values read so far. `unit` receives the unit text; the result tells
/// whether minClusterSizeSplitting was read.
bool readTimsClusteringParameters(mavo::IParameterSet const& s, TimsClusteringParameters& p, std::string& unit,
                                  logging::Logger& logger);

/// The DEBUG line of setParameters.
std::string timsClusteringParametersLine(TimsClusteringParameters const& p, std::string const& unit,
                                         bool withSplittingSize);

/// Fills the clusterer's settings from the node parameters and the heuristic (1 to 12; any
/// other value keeps the default rule). Fields a heuristic does not name keep their values, so
/// a record configured twice keeps what the first heuristic set and the second does not name.
void applyTimsClusteringParameters(ClusteringParameters& c, TimsClusteringParameters const& p,
                                   logging::Logger& logger);

}  // namespace qarn::algorithm::timsclustering
