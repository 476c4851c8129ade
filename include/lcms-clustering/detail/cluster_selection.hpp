/*
 * Scores the clusters that admit a peak and keeps a running choice of the one the peak should
 * join. The caller builds a ClusterSelection for one peak and passes its candidates to offer() in
 * turn; the last candidate that returned true is the choice. The best score so far lives in the
 * object and is never reset, so an object used for a second peak would measure it against the
 * first peak's scores. Ties make the order of the calls matter: largest() keeps the earlier
 * candidate, smallestOrLast() and nearestCentroidDistance() take the later one.
 */
#pragma once

#include <lcms-clustering/detail/clustering_parameters.hpp>
#include <lcms-clustering/detail/throw_functions.hpp>

#include <qarn/logging/logger.hpp>

#include <boost/math/distributions/normal.hpp>

#include <cmath>
#include <limits>

namespace qarn::algorithm::timsclustering {

/// Density of N(mean, sd) at x. An sd that is not positive and finite, or a mean or x that is
/// not a number, throws std::domain_error.
inline double normalDensity(double mean, double sd, double x) {
  return boost::math::pdf(boost::math::normal_distribution<double>(mean, sd), x);
}

/// True when the selection type names a rule (0 to 12 and 14).
inline bool isFeasibleSelectionType(std::int32_t type) { return type >= 0 && type <= 14 && type != 13; }

/// Normalised squared distance of a peak to a cluster's centroid, plus an intensity term by
/// `mode`; a smallest-score rule: when best >= score, best becomes score and the result is true.
template <class TCluster>
bool nearestCentroidDistance(TCluster const& c, typename TCluster::TimsPeak const& p, double& best,
                             IntensityMode mode, ClusteringParameters const& params) {
  double const cMz = c.mzStat.mean;
  double const cMob = c.mobStat.mean;
  // Both differences are negative-width ratios whose sign vanishes in the square. With limits
  // 500.00 to 500.02, mean 500.01 and a peak at 500.015, dm is 0.25 and adds 0.0625. A cluster of
  // zero width adds 0 here instead of dividing by zero, however far the peak lies.
  double const dm = c.mzMin == c.mzMax ? 0.0 : (cMz - p.mz) / (c.mzMin - c.mzMax);
  double const db = c.mobMin == c.mobMax ? 0.0 : (cMob - p.mobility) / (c.mobMin - c.mobMax);
  double const dr =
      c.rtMin == c.rtMax ? 0.0 : (c.rtStat.mean - static_cast<double>(p.indexRt)) / (c.rtMin - c.rtMax);
  double e = 0.0;
  if (mode == Density) {
    double const t = std::fabs(normalDensity(cMz, params.mzDistance, p.mz) - p.intensity) / c.maxI +
                     std::fabs(normalDensity(cMob, params.mobilityDistance, p.mobility) - p.intensity) / c.maxI;
    e = t * t;
  } else if (mode == PeakHeight) {
    double const t = 1 - 1 / c.maxI;
    e = t * t;
  }
  double const score = e + (dm * dm + db * db + dr * dr);
  // A NaN score fails this test, so it leaves best untouched.
  if (best >= score) {
    best = score;
    return true;
  }
  return false;
}

/// The running choice among the admitted candidates of one peak, by the table's selection type.
/// offer() returns true when the candidate becomes the current choice.
template <class TCluster>
class ClusterSelection {
public:
  using Peak = typename TCluster::TimsPeak;

  ClusterSelection(ClusteringParameters const& params, logging::Logger& logger)
      : params_(params), logger_(logger), type_(params.selectionType) {
    // Largest-score rules must be listed here: from the default start, the greatest double,
    // largest() would refuse every finite score. Starting at 0 also means that a candidate scoring
    // 0 is not chosen.
    if (type_ == MaxPeakIntensity || type_ == MaxSumIntensity || type_ == MaxMzMobilityDensity ||
        type_ == MaxMzDensity || type_ == MaxMzDensityLargeClusters || type_ == MaxMeanIntensity)
      best_ = 0.0;
  }

  bool offer(TCluster const& c, Peak const& p) {
    switch (type_) {
      case NearestToTolerance: return smallestOrLast(std::fabs(c.mzStat.mean - params_.mzTolerance));
      case MaxPeakIntensity: return largest(c.maxI);
      case MaxSumIntensity: return largest(c.sumI);
      case IntensityPrediction: {
        double const score = std::fabs(normalDensity(c.mzStat.mean, params_.mzSigma, p.mz) * c.sumI - p.intensity);
        if (score < best_) {
          best_ = score;
          return true;
        }
        return false;
      }
      case MaxMzMobilityDensity:
        return largest(normalDensity(c.mzStat.mean, params_.mzSigma, p.mz) *
                       normalDensity(c.mobStat.mean, params_.mobilitySigma, p.mobility) * c.sumI);
      case MaxMzDensity: return largest(normalDensity(c.mzStat.mean, params_.mzSigma, p.mz) * c.sumI);
      case MaxMzDensityLargeClusters:
        // Both scales compete for the same best_. With mzSigma 0.005 the density at the centroid
        // is about 79.8, so 11 peaks with sumI 1000 score about 79800, while a cluster of 10 peaks
        // scores just its maxI.
        return largest(c.peaks.size() > 10 ? normalDensity(c.mzStat.mean, params_.mzSigma, p.mz) * c.sumI : c.maxI);
      case NearestMzLimits: {
        // Zero anywhere inside the limits, so among several clusters that span the peak the last
        // one offered wins.
        double const d = p.mz < c.mzMin ? c.mzMin - p.mz : (p.mz > c.mzMax ? p.mz - c.mzMax : 0.0);
        return smallestOrLast(d);
      }
      case NearestMzCentroid: return smallestOrLast(std::fabs(c.mzStat.mean - p.mz));
      case InsideLimitsOrNearest: {
        // Returns without touching best_ or bestMobility_, so later candidates outside their
        // limits are still compared with the distances stored before.
        if (c.mzMin <= p.mz && p.mz <= c.mzMax && c.mobMin <= p.mobility && p.mobility <= c.mobMax) return true;
        double const dm = std::fabs(c.mzStat.mean - p.mz);
        double const db = std::fabs(c.mobStat.mean - p.mobility);
        // Both distances must be no larger than the stored pair; a candidate nearer in m/z but
        // farther in mobility is refused.
        if (dm <= best_ && db <= bestMobility_) {
          best_ = dm;
          bestMobility_ = db;
          return true;
        }
        return false;
      }
      case NearestNormalizedCentroid: return nearestCentroidDistance(c, p, best_, None, params_);
      case NearestNormalizedCentroidDensity: return nearestCentroidDistance(c, p, best_, Density, params_);
      case NearestNormalizedCentroidHeight: return nearestCentroidDistance(c, p, best_, PeakHeight, params_);
      case MaxMeanIntensity: return largest(c.sumI / static_cast<double>(c.peaks.size()));
      default: break;
    }
    // The constructor accepts any type, so an infeasible one surfaces at the first offer().
    logging::LoggerStream(logger_, logging::Level::ERROR) << "TimsUniqueTable::insert(): infeasible ClusterSelectionType";
    throwRuntime("TimsUniqueTable::insert(): infeasible ClusterSelectionType");
  }

private:
  bool largest(double score) {
    if (score > best_) {
      best_ = score;
      return true;
    }
    return false;
  }
  bool smallestOrLast(double score) {
    if (score <= best_) {
      best_ = score;
      return true;
    }
    return false;
  }

  // Held by reference, so the parameters and the logger must outlive this object; the selection
  // type is copied once at construction.
  ClusteringParameters const& params_;
  logging::Logger& logger_;
  std::int32_t type_;
  double best_ = std::numeric_limits<double>::max();
  double bestMobility_ = std::numeric_limits<double>::max();
};

}  // namespace qarn::algorithm::timsclustering
