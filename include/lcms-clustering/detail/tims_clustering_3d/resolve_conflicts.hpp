#pragma once

#include <lcms-clustering/detail/tims_clustering_3d/assignment_task.hpp>
#include <lcms-clustering/detail/tims_clustering_3d/bucket_grid.hpp>
#include <lcms-clustering/detail/tims_clustering_3d/cluster_3d.hpp>

#include <qarn/logging/logger.hpp>
#include <qarn/logging/logger_stream.hpp>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace qarn::algorithm::timsclustering {

/// Greater scale2 first; equal scale2 by smaller id.
inline void sortClustersHighScale2First(std::vector<Cluster3D>& clusters) {
  std::sort(clusters.begin(), clusters.end(), [](Cluster3D const& a, Cluster3D const& b) {
    return a.scale2 != b.scale2 ? a.scale2 > b.scale2 : a.id < b.id;
  });
}

/// Smaller m/z first; equal m/z by smaller id.
inline void sortClustersLowMzFirst(std::vector<Cluster3D>& clusters) {
  std::sort(clusters.begin(), clusters.end(),
            [](Cluster3D const& a, Cluster3D const& b) { return a.mz != b.mz ? a.mz < b.mz : a.id < b.id; });
}

/// True when the id's low 32 bits, read as a signed integer, are `traceId`.
inline bool isTracedId(unsigned long id, int traceId) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(id)) == traceId;
}

/// Squared distance of two Gaussians' means over the sums of their variances.
inline double conflictDistance2(Cluster3D const& o, Cluster3D const& c) {
  double const dRt = static_cast<double>(o.rt - c.rt);
  double const dMob = static_cast<double>(o.mob - c.mob);
  double const dMz = o.mz - c.mz;
  auto const var = [](float invVar) { return 1.0 / static_cast<double>(invVar); };
  double d = dRt * dRt / (var(o.invVarRt) + var(c.invVarRt));
  d = d + dMob * dMob / (var(o.invVarMob) + var(c.invVarMob));
  return d + dMz * dMz / (var(o.invVarMz) + var(c.invVarMz));
}

/// Thins `candidates`: in order of scale2 (descending), a candidate that collected no intensity
/// (sumgy below 1e-9) is dropped as starved, one closer than `scale` (in combined standard
/// deviations) to a cluster of a fixed list or to an accepted candidate is deleted, and the rest
/// are kept in that order. `map` is scratch space, reused from call to call; its lists are only
/// meaningful during the call. The fixed lists are never changed.
inline void resolveConflicts(std::vector<Cluster3D> const* fixed1, std::vector<Cluster3D> const* fixed2,
                             std::vector<Cluster3D>& candidates, ClusterIndex& map, BucketGrid const& grid,
                             logging::Logger& logger, double scale, int traceId) {
  for (auto& entry : map) entry.second.clear();
  for (std::vector<Cluster3D> const* fixed : {fixed1, fixed2}) {
    if (!fixed) continue;
    for (Cluster3D const& c : *fixed) grid.fill(grid.getBucketLimits(gaussianWindow(c, scale)), map, &c);
  }
  sortClustersHighScale2First(candidates);
  double const threshold = scale * scale;
  std::vector<Cluster3D> survivors;
  survivors.reserve(candidates.size());
  for (Cluster3D const& c : candidates) {
    if (static_cast<double>(c.sumgy) < 1e-9) {
      if (isTracedId(c.id, traceId))
        logging::LoggerStream(logger, logging::Level::DEBUG) << "\nTRACED CLUSTER STARVED:\n" << c.getDescription();
      continue;
    }
    BucketLimits const limits = grid.getBucketLimits(gaussianWindow(c, scale));
    Cluster3D const* conflict = nullptr;
    grid.forEachKey(limits, [&](std::uint64_t key) {
      if (conflict) return;
      auto const it = map.find(key);
      if (it == map.end()) return;
      for (Cluster3D const* o : it->second) {
        if (conflictDistance2(*o, c) < threshold) {
          conflict = o;
          return;
        }
      }
    });
    if (conflict) {
      if (isTracedId(c.id, traceId))
        logging::LoggerStream(logger, logging::Level::DEBUG)
            << "\nTRACED CLUSTER DELETED:\n" << c.getDescription() << "\nCONFLICT WITH:\n" << conflict->getDescription();
      continue;
    }
    grid.fill(limits, map, &c);
    survivors.push_back(c);
  }
  candidates.swap(survivors);
}

}  // namespace qarn::algorithm::timsclustering
