/*
 * Joins neighbouring clusters into aggregates and writes the number of its aggregate into each
 * cluster. Every cluster starts as an aggregate of its own, listed in an order keyed by sumgy and
 * in a bucket grid used to find neighbours. The loop walks the order and folds the visited
 * aggregate into its best-scoring neighbour, which then gets new moments, a new place in the order
 * and further buckets. Absorbed aggregates leave the order but stay in the buckets, marked by a
 * flag. What remains in the order at the end is numbered from 0.
 */
#include <lcms-clustering/detail/tims_clustering_3d/merge_clusters.hpp>

#include <lcms-clustering/detail/throw_functions.hpp>
#include <lcms-clustering/detail/tims_clustering_3d/check_tuning.hpp>
#include <lcms-clustering/detail/tims_clustering_3d/cluster_aggregate.hpp>
#include <lcms-clustering/detail/tims_clustering_3d/resolve_conflicts.hpp>

#include <qarn/logging/logger_stream.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

namespace qarn::algorithm::timsclustering {

namespace {

using MergeBuckets = std::unordered_map<unsigned long, std::vector<ClusterAggregate*>, IdHash>;

/// The bounding box widened by the merge reach (rt and mobility in single precision).
Rect3D mergeBox(ClusterAggregate const& a) {
  // If the gap between two boxes is at most the larger of their reaches, the widened boxes
  // overlap. This is what lets a search through shared buckets find such pairs.
  Rect3D box = a.boundingBox;
  box.rt0 = box.rt0 - a.maxDeltaRt;
  box.rt1 = box.rt1 + a.maxDeltaRt;
  box.mob0 = box.mob0 - a.maxDeltaMob;
  box.mob1 = box.mob1 + a.maxDeltaMob;
  box.mz0 = box.mz0 - static_cast<double>(a.maxDeltaMz);
  box.mz1 = box.mz1 + static_cast<double>(a.maxDeltaMz);
  return box;
}

/// a's Gaussian at b's centre, as a squared distance.
double centreDistance2(ClusterAggregate const& a, ClusterAggregate const& b) {
  double const dRt = static_cast<double>(b.rt - a.rt);
  double const dMob = static_cast<double>(b.mob - a.mob);
  double const dMz = b.mz - a.mz;
  double d = dRt * dRt * static_cast<double>(a.invVarRt);
  d = d + dMob * dMob * static_cast<double>(a.invVarMob);
  return d + dMz * dMz * static_cast<double>(a.invVarMz);
}

/// "[id, id, ]" and "*" for a valid aggregate.
std::string memberList(ClusterAggregate const& a) {
  std::ostringstream os;
  os << "[";
  for (unsigned long id : a.clusterIds) os << id << ", ";
  os << "]" << (a.isValid ? "*" : "");
  return os.str();
}

bool lists(ClusterAggregate const& a, int traceId) {
  return traceId >= 0 &&
         std::find(a.clusterIds.begin(), a.clusterIds.end(), static_cast<unsigned long>(traceId)) != a.clusterIds.end();
}

/// Moment-matched merge of one dimension: new mean and variance (0 when negative).
template <class T>
void mergeDimension(double wA, double wB, T xA, float invVarA, T& xB, float& sdB, float& invVarB) {
  double const a = static_cast<double>(xA), b = static_cast<double>(xB);
  // The weights must add up to 1. Equal weights, means 0 and 2 and variances of 1 give m = 1 and v
  // = 0.5 * 1 + 0.5 * 5 - 1 = 2: the distance between the means widens the result.
  double const m = wA * a + wB * b;
  double v = wA * (1.0 / static_cast<double>(invVarA) + a * a) + wB * (1.0 / static_cast<double>(invVarB) + b * b) -
             m * m;
  // Rounding can push the difference of two large, nearly equal terms below zero, and the square
  // root would then be NaN.
  if (v < 0) v = 0;
  xB = static_cast<T>(m);
  sdB = static_cast<float>(std::sqrt(v));
  invVarB = static_cast<float>(1.0 / v);
}

// After a merge the aggregate is already in some of these lists, so unique prevents a second
// entry. Entries in buckets that the new box no longer covers stay, and the distance test of the
// search sorts them out.
void registerAggregate(BucketGrid const& grid, MergeBuckets& buckets, ClusterAggregate* a, bool unique) {
  grid.forEachKey(grid.getBucketLimits(mergeBox(*a)), [&](std::uint64_t key) {
    auto& list = buckets[key];
    if (!unique || std::find(list.begin(), list.end(), a) == list.end()) list.push_back(a);
  });
}

}  // namespace

unsigned long mergeClusters(std::vector<Cluster3D>& clusters, BucketContainer const& container,
                            FastExp const& fastExp, Clustering3DParam const& param,
                            ProgressReporter const& progress, logging::Logger& logger) {
  sortClustersLowMzFirst(clusters);
  std::vector<ClusterAggregate> aggregates;
  aggregates.reserve(clusters.size());
  for (Cluster3D const& c : clusters) aggregates.emplace_back(c, container, fastExp, param);

  ClusterAggregate::OrderIndex order;
  // The order and the buckets keep pointers into aggregates, so that vector must not grow or be
  // reordered from here on. The handle lets a merge remove an entry from the order without
  // searching for it.
  for (ClusterAggregate& a : aggregates) a.mergeHandle = order.insert({a.sumgy, &a});

  BucketGrid const grid(container.maxRt, container.maxMob, container.maxMz, param.mergeBuckSizeRt,
                        param.mergeBuckSizeMob, param.mergeBuckSizeMz);
  requireDistinctKeys(grid, "mergeBuckSizeRt, mergeBuckSizeMob, mergeBuckSizeMz");
  MergeBuckets buckets(std::max<std::size_t>(clusters.size(), 1));
  for (ClusterAggregate& a : aggregates) registerAggregate(grid, buckets, &a, false);
  progress.report(0.37);

  int const traceId = param.traceId;
  for (auto it = order.begin(); it != order.end();) {
    ClusterAggregate& a = *it->second;
    bool const traced = lists(a, traceId);
    ClusterAggregate* best = nullptr;
    // Starting at the lowest double lets a score of 0 win, so a pair that passed the box test can
    // still merge when its exponentials vanish.
    double bestScore = std::numeric_limits<double>::lowest();
    grid.forEachKey(grid.getBucketLimits(mergeBox(a)), [&](std::uint64_t key) {
      auto const found = buckets.find(key);
      if (found == buckets.end()) return;
      for (ClusterAggregate* b : found->second) {
        // The same aggregate can turn up in several buckets, and absorbed ones are still listed
        // there.
        if (b == &a || b == best || b->absorbed) continue;
        float const dRt = std::max(a.maxDeltaRt, b->maxDeltaRt);
        float const dMob = std::max(a.maxDeltaMob, b->maxDeltaMob);
        double const dMz = std::max(a.maxDeltaMz, b->maxDeltaMz);
        Rect3D const& ba = a.boundingBox;
        Rect3D const& bb = b->boundingBox;
        // Each difference is the gap on one side and is negative when the boxes overlap. The rt
        // ranges 10 to 12 and 13 to 15 have a gap of 1 and pass with dRt of 1 or more.
        bool const near = bb.rt0 - ba.rt1 <= dRt && ba.rt0 - bb.rt1 <= dRt && bb.mob0 - ba.mob1 <= dMob &&
                          ba.mob0 - bb.mob1 <= dMob && bb.mz0 - ba.mz1 <= dMz && ba.mz0 - bb.mz1 <= dMz;
        if (!near) continue;
        // A valid aggregate is folded only into an invalid one with no more sumgy than its own, so
        // two valid ones are not joined. An invalid one may go into any neighbour.
        if (a.isValid && (b->isValid || b->sumgy > a.sumgy)) continue;
        // Each centre is rated under the other's Gaussian, which makes the score the same
        // whichever of the two is visited.
        double const score = fastExp(centreDistance2(a, *b)) * static_cast<double>(a.scale1) *
                             static_cast<double>(b->scale1) * fastExp(centreDistance2(*b, a));
        if (score > bestScore) {
          bestScore = score;
          best = b;
        }
      }
    });
    if (!best) {
      if (traced)
        logging::LoggerStream(logger, logging::Level::DEBUG) << "traced cluster in aggregate: no merge candidate found";
      ++it;
      continue;
    }
    ClusterAggregate& b = *best;
    if (traced || lists(b, traceId))
      logging::LoggerStream(logger, logging::Level::DEBUG) << "merge: " << memberList(a) << " + " << memberList(b);
    b.clusterIds.insert(b.clusterIds.end(), a.clusterIds.begin(), a.clusterIds.end());
    double const total = static_cast<double>(a.sumgy) + static_cast<double>(b.sumgy);
    // With no intensity on either side both count half, which avoids 0 / 0.
    double const wA = total > 0 ? static_cast<double>(a.sumgy) / total : 0.5;
    double const wB = total > 0 ? static_cast<double>(b.sumgy) / total : 0.5;
    mergeDimension(wA, wB, a.rt, a.invVarRt, b.rt, b.sdRt, b.invVarRt);
    mergeDimension(wA, wB, a.mob, a.invVarMob, b.mob, b.sdMob, b.invVarMob);
    mergeDimension(wA, wB, a.mz, a.invVarMz, b.mz, b.sdMz, b.invVarMz);
    b.sumgy = a.sumgy + b.sumgy;
    // The points are scanned again only after sumgy has grown by more than 10 percent since the
    // last scan. From 100, a merge to 106 skips it, and a further one to 112 triggers it, because
    // the reference value stays at 100 until then.
    if (static_cast<double>(b.sumgy) > 1.1 * static_cast<double>(b.lastQualitySumgy)) {
      b._updateQualityStats(container, fastExp, param);
      // Validity is inherited and not withdrawn: a poor new quality leaves an aggregate that was
      // valid as it is.
      if (a.isValid || (b.sumg >= param.minSumg && b.quality >= param.minQuality)) b.isValid = true;
      b.lastQualitySumgy = b.sumgy;
    } else {
      b.sumg = b.sumg + a.sumg;
      b.quality = std::max(a.quality, b.quality);
      if (a.isValid) b.isValid = true;
    }
    // Box, reach and scale must follow the new moments before registration, which picks the
    // buckets from them.
    b.updateDerived(param);
    registerAggregate(grid, buckets, &b, true);

    auto next = std::next(it);
    auto const oldB = b.mergeHandle;
    b.mergeHandle = order.insert({b.sumgy, &b});
    // If the following entry is b's old one, step past it first, because erasing it would leave
    // next dangling.
    if (next == oldB) next = std::next(oldB);
    order.erase(oldB);
    a.absorbed = true;
    a.mergeHandle = order.end();
    order.erase(it);
    it = next;
  }
  progress.report(0.97);

  std::unordered_map<unsigned long, unsigned long> position(std::max<std::size_t>(clusters.size(), 1));
  // Ids must be unique, since a repeated id would keep just its last position.
  for (std::size_t i = 0; i < clusters.size(); ++i) position[clusters[i].id] = i;
  unsigned long number = 0;
  for (auto const& entry : order) {
    for (unsigned long id : entry.second->clusterIds) {
      auto const found = position.find(id);
      if (found != position.end()) clusters[found->second].aggregateIndex = static_cast<std::int64_t>(number);
    }
    ++number;
  }
  for (Cluster3D const& c : clusters)
    if (c.aggregateIndex == -1) throwLogic("aggregate index not set");
  return number;
}

}  // namespace qarn::algorithm::timsclustering
