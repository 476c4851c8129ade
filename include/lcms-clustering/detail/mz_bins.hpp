#pragma once

#include <cstddef>
#include <limits>

namespace qarn::algorithm::timsclustering {

/// Truncates a bin number to an unsigned integer, clamped at 0 below (negative values and NaN)
/// and at the largest size_t above, so that no m/z value gives an undefined conversion.
inline std::size_t clampedBin(double v) {
  constexpr double top = 18446744073709551616.0;  // 2^64
  if (!(v > 0)) return 0;
  if (v >= top) return std::numeric_limits<std::size_t>::max();
  return static_cast<std::size_t>(v);
}

/// Bin of an m/z value x: (x - tolerance) / tolerance, truncated and clamped.
inline std::size_t mzBin(double x, double tolerance) { return clampedBin((x - tolerance) / tolerance); }

/// First bin searched for a peak at mz: the bins from searchLowBin to searchHighBin hold every
/// cluster whose centroid lies within the tolerance of mz.
inline std::size_t searchLowBin(double mz, double tolerance) {
  return clampedBin((mz - tolerance - tolerance) / tolerance);
}

/// Last bin searched for a peak at mz.
inline std::size_t searchHighBin(double mz, double tolerance) {
  return clampedBin((mz + tolerance - tolerance) / tolerance);
}

/// The centroid m/z window of the open-cluster table and the bins that list its clusters.
///
/// Absolute: a peak at x admits centroids closer than `tolerance` (m/z units) and the bins are
/// `tolerance` wide (mzBin, searchLowBin, searchHighBin). Relative: the tolerance is in ppm and
/// the window at x is x / 1e6 * tolerance; the bins have the width of the window at m/z 1000 and
/// a peak searches every bin its own window reaches, however many that is, so that a wide window
/// at high m/z never misses a candidate.
struct MzWindow {
  /// m/z units, or ppm when `relative`.
  double tolerance = 0.03;
  bool relative = false;
  /// Width of one bin (m/z units).
  double binWidth = 0.03;
  /// The bins searched for a peak at mz also cover every centroid closer than mz / 1e6 times
  /// this (0: the window alone), for clusters that reach farther than the window.
  double reachPpm = 0.0;

  static constexpr double ppmBinReferenceMz = 1000.0;

  static MzWindow absolute(double tolerance) { return MzWindow{tolerance, false, tolerance, 0.0}; }
  static MzWindow ppm(double tolerance) {
    return MzWindow{tolerance, true, ppmBinReferenceMz / 1e6 * tolerance, 0.0};
  }
  static MzWindow of(double tolerance, bool relative) { return relative ? ppm(tolerance) : absolute(tolerance); }

  /// Half-width of the window around a peak at mz.
  double halfWidth(double mz) const { return relative ? mz / 1e6 * tolerance : tolerance; }
  /// The farthest reach of a cluster's centroid from a peak at mz: the window, or the reach of
  /// reachPpm where that is wider.
  double reach(double mz) const {
    double const h = halfWidth(mz);
    if (!(reachPpm > 0)) return h;
    double const r = mz / 1e6 * reachPpm;
    return r > h ? r : h;
  }
  /// Bin of a cluster centroid x.
  std::size_t bin(double x) const { return mzBin(x, binWidth); }
  /// The bins from lowBin(mz) to highBin(mz) hold every cluster whose centroid lies within the
  /// reach of mz: the bin of a centroid grows with the centroid.
  std::size_t lowBin(double mz) const { return clampedBin((mz - reach(mz) - binWidth) / binWidth); }
  std::size_t highBin(double mz) const { return clampedBin((mz + reach(mz) - binWidth) / binWidth); }
};

}  // namespace qarn::algorithm::timsclustering
