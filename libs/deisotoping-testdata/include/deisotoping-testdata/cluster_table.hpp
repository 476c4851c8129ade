#pragma once

#include <cluster-deisotoping/deisotoping_tables.hpp>

#include <opencv2/core/mat.hpp>

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

// Generated ion-mobility clustering outputs (the table the deisotoping input takes), for the
// tests and benchmarks of deisotoping: one cluster per isotope trace of generated features, with
// Gaussian retention-time × mobility profiles of one or several humps, ghost copies at small m/z
// offsets, intensity and m/z noise and a heavy-tailed distribution of cluster sizes; with the
// truth of every cluster. Reproducible from a seed.
namespace qarn::testdata {

using algorithm::cluster_deisotoping::TimsInputClusterTable;
using algorithm::cluster_deisotoping::TimsInputPeakList;

/// The acquisition's grid, shared by every cluster: frame times ascending, scan mobilities
/// descending from scan to scan.
struct AcquisitionGrid {
  std::size_t frames = 600;
  float firstRt = 10.0f;
  float secondsPerFrame = 0.1f;
  std::size_t scans = 400;
  float mobilityHigh = 1.45f;
  float mobilityLow = 0.65f;

  float frameRt(std::size_t frame) const;
  float scanMobility(std::size_t scan) const;
};

/// One Gaussian hump of a cluster's profile, in grid units: the apex frame and scan (fractional)
/// with their standard deviations, and the apex intensity.
struct Hump {
  double apexFrame = 0.0;
  double rtSigma = 1.0;
  double apexScan = 0.0;
  double scanSigma = 1.0;
  double apexIntensity = 0.0;
};

/// The signal of one cluster: an m/z and the humps whose sum is its intensity.
struct ClusterShape {
  double mz = 0.0;
  std::vector<Hump> humps;
};

/// The noise of the generated peaks.
struct PeakNoise {
  /// Peaks below this intensity are not reported.
  double detectionFloor = 10.0;
  /// Relative intensity scatter (standard deviation).
  double intensityJitter = 0.05;
  /// Relative m/z scatter (standard deviation, ppm).
  double mzJitterPpm = 2.0;
};

/// The peak list of a cluster of `shape`: one peak per frame and scan within 3.5 standard
/// deviations of a hump (and on the grid) whose intensity, the sum of the humps times 1 + jitter,
/// reaches the floor; in the order the deisotoping store needs (ascending retention time, a
/// frame's peaks by descending mobility).
TimsInputPeakList makePeakList(ClusterShape const& shape, AcquisitionGrid const& grid, PeakNoise const& noise,
                               std::mt19937_64& random);

/// What a generated cluster holds.
enum class ClusterKind : std::uint8_t {
  /// One hump.
  Plain,
  /// Several humps at one m/z (co-eluting species that the rasterisation should split).
  Humped,
  /// A weaker copy of another cluster at a small m/z offset (which deghosting should remove).
  Ghost,
};

std::string toString(ClusterKind kind);

/// The truth of one generated cluster (row of the table).
struct GeneratedCluster {
  ClusterKind kind = ClusterKind::Plain;
  /// The feature and isotope it traces.
  std::uint32_t feature = 0;
  std::uint32_t isotope = 0;
  ClusterShape shape;
  /// A ghost: the row of the cluster it copies; -1 otherwise.
  std::int64_t ghostOf = -1;
  std::size_t peaks = 0;
};

/// What to generate.
struct ClusterTableSpec {
  /// Rows of the table, ghosts included (the last feature may give fewer isotopes).
  std::size_t clusters = 1000;
  AcquisitionGrid grid;
  PeakNoise noise;
  double mzLow = 300.0;
  double mzHigh = 1500.0;
  /// Widths, log-normal in grid units: the medians, the spread of their logarithm and caps. With
  /// the intensities they give the heavy tail of cluster sizes.
  double rtSigmaMedian = 1.5;
  double scanSigmaMedian = 2.0;
  double sigmaLogSpread = 0.6;
  double maxRtSigma = 15.0;
  double maxScanSigma = 15.0;
  /// Apex intensities of the most abundant isotope: Pareto from `intensityMin` × floor with tail
  /// index `intensityTail`, capped at `intensityMax` × floor.
  double intensityMin = 3.0;
  double intensityTail = 1.2;
  double intensityMax = 1e5;
  /// Share of features whose clusters hold 2 to `maxHumps` humps, 2.5 to 4 standard deviations
  /// apart along retention time or mobility or both, of 0.3 to 1 times the first one's height.
  double humpedFraction = 0.1;
  int maxHumps = 3;
  /// Share of clusters followed by a ghost copy: the same humps times a ratio in [ghostRatioMin,
  /// ghostRatioMax] at an m/z offset drawn from `ghostOffsets`.
  double ghostFraction = 0.0;
  std::vector<double> ghostOffsets{-0.1, -0.05, 0.05, 0.1};
  double ghostRatioMin = 0.05;
  double ghostRatioMax = 0.25;
  /// Clusters (and ghosts) with fewer peaks above the floor are not kept: the clustering reports
  /// no such clusters.
  std::size_t minPeaks = 3;
  std::uint64_t seed = 1;
};

/// A generated table with its truth.
struct ClusterTable {
  TimsInputClusterTable table;
  /// One entry per row.
  std::vector<GeneratedCluster> clusters;
  std::size_t peakCount = 0;
};

/// Generates the table: features of random charge, m/z, place and size, each giving one cluster
/// per isotope of its envelope that has `minPeaks` peaks, and the ghosts right after their
/// sources. Rows carry ID = row
/// number and the apex values of their first hump. Deterministic for a given spec on one
/// platform.
ClusterTable makeClusterTable(ClusterTableSpec const& spec);

/// An image of rows × columns (32-bit float) holding the sum of the humps, with frames as rows
/// and scans as columns (no noise, no floor).
cv::Mat humpImage(int rows, int columns, std::vector<Hump> const& humps);

}  // namespace qarn::testdata
