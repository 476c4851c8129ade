/*
 * Grows Gaussian clusters from randomly sampled points over several generations and returns the
 * finished ones followed by those still being worked on. Each generation draws seeds, drops those
 * that conflict with existing clusters, and then repeats update, conflict resolution and stamping.
 * A converged cluster that survives the conflicts writes its modelled height into maxVal of the
 * points around it and moves to the result. Later updates read maxVal to leave out points that a
 * finished cluster explains better, so the container is changed by the run.
 */
#include <lcms-clustering/detail/tims_clustering_3d/clustering_3d_loop.hpp>

#include <lcms-clustering/detail/tims_clustering_3d/bucket_container.hpp>
#include <lcms-clustering/detail/tims_clustering_3d/check_tuning.hpp>
#include <lcms-clustering/detail/tims_clustering_3d/cluster_3d.hpp>
#include <lcms-clustering/detail/tims_clustering_3d/fast_exp.hpp>
#include <lcms-clustering/detail/tims_clustering_3d/progress_reporter.hpp>
#include <lcms-clustering/detail/tims_clustering_3d/resolve_conflicts.hpp>
#include <lcms-clustering/detail/tims_clustering_3d/update_cluster_task.hpp>

#include <qarn/logging/logger.hpp>
#include <qarn/logging/logger_stream.hpp>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace qarn::algorithm::timsclustering {

namespace loop_detail {
namespace {

/// Update iterations of generation g: lround(iterationsMultiplier * c(g)), c = 15, 14, 12, 11,
/// then 8; none when that is 0 or less.
long iterationsOf(int g, double multiplier) {
  static constexpr int factors[] = {15, 14, 12, 11};
  int const c = g < 4 ? factors[g] : 8;
  // With a multiplier of 0.5, generation 0 gets lround(7.5) = 8 iterations and generation 4 gets
  // 4.
  long const n = std::lround(multiplier * c);
  return n > 0 ? n : 0;
}

/// Sampling modulus of generation g: samplingFactor * samplingFactorMultiplier^(numGenerations
/// - g - 1), truncated (saturated at 2^64 - 1).
std::uint64_t samplingModulus(Clustering3DParam const& p, int g) {
  // With samplingFactor 10, multiplier 2 and 3 generations the moduli are 40, 20 and 10: seeding
  // gets denser and the last generation uses samplingFactor itself.
  double const n = p.samplingFactor * std::pow(p.samplingFactorMultiplier, p.numGenerations - g - 1);
  // Casting a double of 2^64 or more to a 64-bit integer is undefined, so the limit is applied
  // before the cast.
  if (n >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
  // The negated comparison also catches NaN. The result must not be 0, because the caller uses it
  // as a divisor.
  if (!(n >= 1.0)) return 1;  // ruled out by the tuning check of the driver
  return static_cast<std::uint64_t>(n);
}

/// A cluster whose mean ± one standard deviation meets the trace box, or whose id is traceId.
bool isTraced(Cluster3D const& c, Clustering3DParam const& p) {
  if (p.doTraceRect) {
    Rect3D const box = gaussianWindow(c, 1.0);
    // Two intervals overlap when each starts no later than the other ends; touching edges count as
    // a hit.
    if (p.traceRt1 >= box.rt0 && box.rt1 >= p.traceRt0 && p.traceMob1 >= box.mob0 && box.mob1 >= p.traceMob0 &&
        p.traceMz1 >= box.mz0 && box.mz1 >= p.traceMz0)
      return true;
  }
  return isTracedId(c.id, p.traceId);
}

}  // namespace

double millisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace loop_detail

std::vector<Cluster3D> clustering3d(BucketContainer& container, FastExp const& fastExp,
                                    Clustering3DParam const& p, ProgressReporter const& progress,
                                    logging::Logger& logger) {
  using namespace loop_detail;
  using Clock = std::chrono::steady_clock;
  std::vector<Cluster3D> result;
  if (p.numGenerations < 1) return result;
  auto const start = Clock::now();
  bool const debug = logger.isEnabled(logging::Level::DEBUG);
  bool const tracing = p.traceId >= 0 || p.doTraceRect;

  std::vector<Cluster3D> working;
  std::vector<Cluster3D> seeds;
  std::vector<Cluster3D> next;
  // One grid serves the whole run, because resolveScratch keeps bucket keys from call to call and
  // those keys mean nothing in a grid of another shape.
  BucketGrid const resolveGrid(container.maxRt, container.maxMob, container.maxMz, p.resolveBuckSizeRt,
                               p.resolveBuckSizeMob, p.resolveBuckSizeMz);
  requireDistinctKeys(resolveGrid, "resolveBuckSizeRt, resolveBuckSizeMob, resolveBuckSizeMz");
  ClusterIndex conflicts;
  ResolveScratch resolveScratch;
  std::mt19937 engine(static_cast<std::uint32_t>(p.seed));
  unsigned long idCounter = 0;
  // These times add up over all generations, so the figures logged after a generation include the
  // earlier ones.
  double tInit = 0, tResolve = 0, tSort = 0, tUpdate = 0, tStamp = 0;

  long total = 0;
  // Counts the iterations of all generations in advance as the denominator for progress. If the
  // sum is 0, no iteration runs and the division by it is never reached.
  for (int g = 0; g < p.numGenerations; ++g) total += iterationsOf(g, p.iterationsMultiplier);
  long done = 0;

  float const sdRt = static_cast<float>(p.initRtSd);
  float const sdMob = static_cast<float>(p.initMobSd);
  float const sdMz = static_cast<float>(p.initMzSd);
  float const invRt = inverseVariance(p.initRtSd);
  float const invMob = inverseVariance(p.initMobSd);
  float const invMz = inverseVariance(p.initMzSd);
  double const norm = gaussianNorm(sdRt, sdMob, sdMz);

  for (int g = 0; g < p.numGenerations; ++g) {
    if (debug)
      logging::LoggerStream(logger, logging::Level::DEBUG) << " ############## generation " << g << " ##############";
    auto t0 = Clock::now();
    std::uint64_t const modulus = samplingModulus(p, g);
    seeds.clear();
    // Expects one seed per modulus points and adds 10 percent headroom for random variation.
    seeds.reserve(static_cast<std::size_t>(static_cast<double>(container.numPoints) * 1.1 / static_cast<double>(modulus)));
    std::string traceText;
    for (Bucket const& b : container.buckets) {
      for (Point3D const& pt : b.points) {
        // One number is drawn for each point, taken or not, so the choice of seeds depends on the
        // seed value and the order of the points alone. With modulus 40, about one point in 40
        // starts a cluster.
        std::uint64_t const r = engine();
        if (r % modulus != 0) continue;
        Cluster3D& c = seeds.emplace_back();
        c.id = idCounter++;
        c.sumg = 1;
        c.sumgy = pt.intensity;
        c.aggregateIndex = -1;
        // In generation 0 this run has not stamped any point yet, so seeds can compete at once.
        // Later seeds start as New: their first update only measures their sums, which gives
        // scale1 a value based on all nearby points before it is compared with maxVal.
        c.state = g == 0 ? Cluster3D::Active : Cluster3D::New;
        c.rt = pt.rt;
        c.mob = pt.mob;
        c.mz = pt.mz;
        c.sdRt = sdRt;
        c.sdMob = sdMob;
        c.sdMz = sdMz;
        c.invVarRt = invRt;
        c.invVarMob = invMob;
        c.invVarMz = invMz;
        double const y = pt.intensity;
        c.scale1 = static_cast<float>(y * norm);
        // scale2 is the rank in conflicts: of two clusters too close together, the one with the
        // higher value stays.
        c.scale2 = static_cast<float>(norm * std::pow(y, p.sumgyPow));
        if (isTraced(c, p)) traceText += "\n" + c.getDescription();
      }
    }
    tInit += millisecondsSince(t0);
    if (!traceText.empty())
      logging::LoggerStream(logger, logging::Level::DEBUG) << "\nINIT TRACED CLUSTERS:" << traceText;

    t0 = Clock::now();
    // Only seeds can be dropped here. Finished and working clusters are the fixed lists and win
    // against a seed whatever its scale2.
    resolveConflicts(&result, &working, seeds, conflicts, resolveGrid, logger, p.initConflictScaleSd, p.traceId,
                     resolveScratch, p.parallel);
    tResolve += millisecondsSince(t0);
    // After this swap the conflict index still holds pointers to the former working clusters. They
    // are not followed again, because the next resolveConflicts call empties those lists first.
    seeds.insert(seeds.end(), working.begin(), working.end());
    working.swap(seeds);

    long const iterations = iterationsOf(g, p.iterationsMultiplier);
    for (long i = 0; i < iterations; ++i) {
      if (tracing) {
        logging::LoggerStream(logger, logging::Level::DEBUG) << "######### iteration " << i;
        std::string text;
        for (Cluster3D const& c : working)
          if (isTraced(c, p)) text += "\n" + c.getDescription();
        if (!text.empty()) logging::LoggerStream(logger, logging::Level::DEBUG) << "\nTRACED CLUSTERS:" << text;
      }
      t0 = Clock::now();
      // The previous conflict step left the clusters ordered by scale2. Each update changes just
      // its own cluster, so this order does not alter results; it puts clusters of similar m/z
      // into the same range of work.
      sortClustersLowMzFirst(working);
      tSort += millisecondsSince(t0);

      t0 = Clock::now();
      // The update reads maxVal but does not write it. Stamping waits until the parallel loop has
      // ended, so all clusters of an iteration see the same values.
      UpdateClusterTask const task(working, container, fastExp, p);
      if (p.parallel && !working.empty())
        tbb::parallel_for(tbb::blocked_range<std::size_t>(0, working.size(), 1), task, tbb::auto_partitioner());
      else
        task(tbb::blocked_range<std::size_t>(0, working.size()));
      tUpdate += millisecondsSince(t0);

      t0 = Clock::now();
      // Runs before stamping, so a converged cluster that loses a conflict leaves no trace in
      // maxVal. The working clusters are the candidates themselves here, hence no second fixed
      // list.
      resolveConflicts(&result, nullptr, working, conflicts, resolveGrid, logger, p.conflictScaleSd, p.traceId,
                       resolveScratch, p.parallel);
      tResolve += millisecondsSince(t0);

      t0 = Clock::now();
      for (Cluster3D& c : working) {
        if (c.state != Cluster3D::Converged) continue;
        double const scale1 = c.scale1;
        // maxVal keeps the greatest height of the finished clusters at a point. If one reaches 50
        // there, a later cluster with height 30 no longer counts that point. The loop is serial
        // because neighbouring clusters can stamp the same point.
        scanBox(container, gaussianWindow(c, p.scaleSdWide), [&](Point3D& pt) {
          float const v = static_cast<float>(scale1 * fastExp(gaussianDistance2(pt, c)));
          if (v > pt.maxVal) pt.maxVal = v;
        });
        c.state = Cluster3D::Finished;
      }
      tStamp += millisecondsSince(t0);

      next.clear();
      // Finished clusters are only ever appended to result. The growing index in resolveScratch
      // depends on this: it registers new entries and does not look at old ones again.
      for (Cluster3D const& c : working) {
        if (c.state == Cluster3D::Finished)
          result.push_back(c);
        else
          next.push_back(c);
      }
      working.swap(next);

      ++done;
      if (progress.callback) progress.report(static_cast<double>(done) / static_cast<double>(total));
    }

    if (debug) {
      logging::LoggerStream(logger, logging::Level::DEBUG) << "times after generation " << g << ":";
      logging::LoggerStream(logger, logging::Level::DEBUG) << "   time init: " << tInit;
      logging::LoggerStream(logger, logging::Level::DEBUG) << "   in iterations loop: ";
      logging::LoggerStream(logger, logging::Level::DEBUG) << "      time resolve: " << tResolve;
      logging::LoggerStream(logger, logging::Level::DEBUG) << "      time sort: " << tSort;
      logging::LoggerStream(logger, logging::Level::DEBUG) << "      time update cluster: " << tUpdate;
      logging::LoggerStream(logger, logging::Level::DEBUG) << "      time update maxVal: " << tStamp;
      logging::LoggerStream(logger, logging::Level::DEBUG) << "   time all so far: " << millisecondsSince(start);
    }
  }
  // Clusters that have not converged by the last iteration are returned too, and their state still
  // tells them apart from Finished ones.
  result.insert(result.end(), working.begin(), working.end());
  return result;
}

}  // namespace qarn::algorithm::timsclustering
