#pragma once

#include <math-base/hash_combine.hpp>
#include <lcms-clustering/detail/running_statistic.hpp>
#include <lcms-clustering/detail/throw_functions.hpp>

#include <qarn/logging/logger.hpp>

#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace qarn::algorithm::timsclustering {

using qarn::math::hashCombine;
using qarn::math::hashCombineValue;

/// One ion-mobility cluster: its raw peaks and, per dimension, intensity-weighted running
/// statistics with m/z and mobility limits of two standard deviations around the mean, clipped
/// to the values seen. Grows one peak at a time (updateInsert); whoever accumulates a peak also
/// appends it to `peaks`, so that both describe the same peaks.
///
/// Every construction and every copy takes a fresh id from one process-wide atomic counter (or
/// from the source of the thread's ClusterIdScope); a move keeps the id. A record is used by one
/// thread at a time.
class TimsCluster {
public:
  /// One raw peak; `indexRt` is the ordinal of its frame within the clustered frame table. The
  /// mobility (the scan's 1/K0) and the intensity are the frame table's single-precision values,
  /// held as they are: every computation promotes them to double, as it did the same values held
  /// in double precision, in 24 bytes a peak instead of 32.
  struct TimsPeak {
    std::uint32_t indexRt = 0;
    float mobility = 0.0f;
    double mz = 0.0;
    float intensity = 0.0f;

    bool operator==(TimsPeak const&) const = default;
  };
  static_assert(sizeof(TimsPeak) == 24);

  enum SeparationDimension { MZ = 0, Mobility = 1, RT = 2 };

  std::int64_t id;
  std::int64_t parentId = -1;
  double maxI = 0.0;
  double sumI = 0.0;
  double mzObservedMin = 0.0;
  double mzObservedMax = 0.0;
  double mobObservedMin = 0.0;
  double mobObservedMax = 0.0;
  RunningStatistic mzStat;
  RunningStatistic mobStat;
  RunningStatistic rtStat;
  double mzMin = 0.0;
  double mzMax = 0.0;
  double mobMin = 0.0;
  double mobMax = 0.0;
  double rtMin = 0.0;
  double rtMax = 0.0;
  std::vector<TimsPeak> peaks;

  TimsCluster();
  TimsCluster(TimsCluster const& other);
  TimsCluster(TimsCluster&& other) noexcept;

  /// Takes over everything of `other`, its id and peaks included, like the move constructor.
  TimsCluster& operator=(TimsCluster&& other) noexcept;
  TimsCluster& operator=(TimsCluster const&) = delete;

  virtual ~TimsCluster();

  /// Accumulates one peak into the statistics, observed ranges, limits and intensities. A peak
  /// of intensity 0 or below (or not a number) is logged at ERROR and rejected with
  /// std::runtime_error; the cluster is then unchanged.
  // Inline: called per peak by the open-cluster table.
  void updateInsert(TimsPeak p) {
    if (!(p.intensity > 0)) {
      if (logger().isEnabled(logging::Level::ERROR))
        logging::LoggerStream(logger(), logging::Level::ERROR)
            << "Empty TimsPeak: { IndexRT=" << p.indexRt << ", mobility=" << p.mobility << ", mz=" << p.mz
            << ", I=" << p.intensity << "}";
      throwRuntime("TimsCluster<TMap,Tpeak>::updateInsert(): empty peak");
    }
    double const w = p.intensity;
    double const rt = static_cast<double>(p.indexRt);
    mzStat.add(p.mz, w);
    mobStat.add(p.mobility, w);
    rtStat.add(rt, w);

    if (p.mz < mzObservedMin) mzObservedMin = p.mz;
    if (p.mz > mzObservedMax) mzObservedMax = p.mz;
    double const mzSd = std::sqrt(mzStat.variance);
    mzMin = std::max(mzStat.mean - 2 * mzSd, mzObservedMin);
    mzMax = std::min(mzStat.mean + 2 * mzSd, mzObservedMax);

    if (p.mobility < mobObservedMin) mobObservedMin = p.mobility;
    if (p.mobility > mobObservedMax) mobObservedMax = p.mobility;
    double const mobSd = std::sqrt(mobStat.variance);
    mobMin = std::max(mobStat.mean - 2 * mobSd, mobObservedMin);
    mobMax = std::min(mobStat.mean + 2 * mobSd, mobObservedMax);

    if (rtMin > rt) rtMin = rt;
    if (rt > rtMax) rtMax = rt;

    if (p.intensity > maxI) maxI = p.intensity;
    sumI += p.intensity;
  }

  /// Resets the limits and observed range of one dimension to the empty state (minimum at the
  /// largest finite double, maximum at its negative). Any other value: ERROR log and
  /// std::runtime_error "TimsCluster::resetLimits(): infeasible SeparationDimension".
  void resetLimits(SeparationDimension dimension);

  /// The weighted mean of m/z or mobility; for RT the mean of the frame ordinals.
  double getCentroid(SeparationDimension dimension) const {
    switch (dimension) {
      case MZ: return mzStat.mean;
      case Mobility: return mobStat.mean;
      default: return rtStat.mean;
    }
  }

  /// Fingerprint for trace output: maxI, sumI, the five (min, max) pairs, the number of peaks.
  std::uint64_t getHash() const;

  /// Text form with 19 significant digits: summary fields, then one line per peak.
  std::string toString() const;

  /// Zeroes the statistics, resets the limits of all three dimensions and accumulates every peak
  /// again in order. maxI and sumI are left as they are.
  void recomputeStatistics();

  /// The process-wide id counter; starts at 0 and is never reset.
  static std::atomic<std::uint64_t>& getIdCounter();

  /// The logger "qarn.algorithm.clustering.tims.cluster" shared by all cluster records. Tests
  /// may replace the handle while no cluster is in use on another thread.
  static logging::Logger& logger();

private:
  static std::int64_t nextId();

  TimsCluster(TimsCluster const& other, std::int64_t newId);
  TimsCluster(TimsCluster const& other, std::int64_t sameId, std::vector<TimsPeak>&& movedPeaks) noexcept;

  void assignNumbers(TimsCluster const& o) noexcept;
};

}  // namespace qarn::algorithm::timsclustering
