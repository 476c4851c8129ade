#pragma once

#include <lcms-clustering/detail/mz_bins.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>

namespace qarn::algorithm::timsclustering {

/// Rule by which the open-cluster table picks one of the clusters whose windows admit a peak.
/// Stored as a 32-bit integer; 13 and values above 14 are rejected when a candidate is met.
enum ClusterSelectionType : std::int32_t {
  NearestToTolerance = 0,
  MaxPeakIntensity = 1,
  MaxSumIntensity = 2,
  IntensityPrediction = 3,
  MaxMzMobilityDensity = 4,
  MaxMzDensity = 5,
  MaxMzDensityLargeClusters = 6,
  NearestMzLimits = 7,
  NearestMzCentroid = 8,
  InsideLimitsOrNearest = 9,
  NearestNormalizedCentroid = 10,
  NearestNormalizedCentroidDensity = 11,
  NearestNormalizedCentroidHeight = 12,
  MaxMeanIntensity = 14,
};

/// Intensity term of the normalised centroid distance; any other value acts as None.
enum IntensityMode : std::int32_t { None = 0, PeakHeight = 1, Density = 3 };

/// Settings of the open-cluster table and the frame-by-frame clusterer. All m/z quantities are
/// absolute (m/z units), except mzTolerance when mzToleranceInPpm is set.
struct ClusteringParameters {
  /// Half-width of the centroid m/z window; width of the m/z bins (see MzWindow).
  double mzTolerance = 0.03;
  /// mzTolerance is in ppm of the peak's m/z instead of m/z units.
  bool mzToleranceInPpm = false;
  /// Half-width of the centroid mobility window (mobility units, or scans when
  /// mobilityToleranceInScans is set and the table knows the scan width).
  double mobilityTolerance = 0.01;
  /// mobilityTolerance counts scans (it took the mobilityDistance value, heuristic 1).
  bool mobilityToleranceInScans = false;
  /// Margin around a cluster's mobility limits, in scans once the table knows the scan width
  /// (else in mobility units); standard deviation of the mobility density of the normalised
  /// centroid distance.
  double mobilityDistance = 2.0;
  /// A cluster closes when the current frame ordinal exceeds its last frame by more than this.
  double rtDistanceInFrames = 2.0;
  /// Margin around a cluster's m/z limits; standard deviation of the m/z density of the
  /// normalised centroid distance.
  double mzDistance = 0.001;
  /// Fewest peaks a closed cluster needs to be handed over.
  std::size_t minClusterSize = 3;
  /// Insert the peaks of a scan by descending intensity (else by descending m/z).
  bool sortByIntensity = true;
  ClusterSelectionType selectionType = MaxSumIntensity;
  /// Standard deviation of the m/z density of selection types 3 to 6.
  double mzSigma = 0.005;
  /// Standard deviation of the mobility density of selection type 4.
  double mobilitySigma = 0.005;
  /// Not consulted by the table or the clusterer.
  double selectionLimit = 100.0;
  /// Not consulted by the table or the clusterer.
  std::int64_t reservedCount = 0;
  /// 2 or 4: m/z limits window; 4: mobility limits window as well; other: centroid m/z window.
  std::int32_t windowMode = 0;
  /// 3: mobility limits window; other: centroid mobility window (unless windowMode is 4).
  std::int32_t mobilityCheckMode = 3;
  /// Not consulted by the table or the clusterer.
  std::int32_t reservedMode = 0;
  /// In window modes 2 and 4, a cluster also admits only the peaks closer to its m/z centroid
  /// than this many of its own intensity-weighted m/z standard deviations, or than the centroid
  /// window (mzTolerance) where that is wider, and never farther than mzReachLimitPpm: the reach
  /// follows the width of the ion the cluster holds, the same to both sides (0: no such bound; the
  /// bins searched then decide how far a cluster reaches).
  double mzWidthReach = 0.0;
  /// The farthest reach of mzWidthReach, in ppm of the peak's m/z; the bins searched for a peak
  /// cover it.
  double mzReachLimitPpm = 0.0;
  /// A closing cluster that adjoins an open one at least 1 / flankShare times as intense in m/z
  /// (their peaks' ranges within the centroid window), lies inside its frames, matches its mean
  /// frame and mobility within flankProfileMatch pooled standard deviations, and whose
  /// intensity falls away from it (the half of its m/z range that faces the open one holds at
  /// least flankRatio times the intensity of the other half) is the far flank or tail of that
  /// cluster's ion, cut off by the width reach: it is dropped rather than handed over. Merged
  /// into the ion, a tail would pull its centroid off the apex; left alone, the flanks of an
  /// ion's isotopes make a ghost feature beside it (0: never; only with mzWidthReach).
  double flankRatio = 0.0;
  double flankShare = 0.1;
  double flankProfileMatch = 0.5;
  /// Fewest frames (rtMax - rtMin + 1) a closed cluster needs to be handed over.
  std::size_t minClusterLength = 1;
  /// m/z-dependent tolerance; copied with the record, never called by the table or clusterer.
  std::function<double(double)> mzToleranceFunction;

  /// The centroid m/z window and bins that mzTolerance and mzToleranceInPpm describe.
  MzWindow mzWindow() const {
    MzWindow w = MzWindow::of(mzTolerance, mzToleranceInPpm);
    if (mzWidthReach > 0 && (windowMode == 2 || windowMode == 4)) w.reachPpm = mzReachLimitPpm;
    return w;
  }
};

}  // namespace qarn::algorithm::timsclustering
