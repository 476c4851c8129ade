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
  /// Fewest frames (rtMax - rtMin + 1) a closed cluster needs to be handed over.
  std::size_t minClusterLength = 1;
  /// m/z-dependent tolerance; copied with the record, never called by the table or clusterer.
  std::function<double(double)> mzToleranceFunction;

  /// The centroid m/z window and bins that mzTolerance and mzToleranceInPpm describe.
  MzWindow mzWindow() const { return MzWindow::of(mzTolerance, mzToleranceInPpm); }
};

}  // namespace qarn::algorithm::timsclustering
