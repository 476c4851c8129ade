/*
 * Thins a list of candidate clusters by dropping those too close to a fixed cluster or to a
 * stronger candidate. Candidates are taken by falling scale2, and each accepted one joins the
 * index against which the weaker ones are tested. One form refills its index on every call. The
 * other keeps the index of a growing list between calls and tests candidates against the fixed
 * clusters in parallel, before a serial pass settles conflicts among the candidates. Both leave
 * the survivors in candidates, sorted by scale2.
 */
#include <lcms-clustering/detail/tims_clustering_3d/resolve_conflicts.hpp>

#include <qarn/logging/logger_stream.hpp>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace qarn::algorithm::timsclustering {

// std::sort does not keep the order of equal elements, so the id decides ties and makes the
// outcome of conflicts repeatable.
void sortClustersHighScale2First(std::vector<Cluster3D>& clusters) {
  std::sort(clusters.begin(), clusters.end(), [](Cluster3D const& a, Cluster3D const& b) {
    return a.scale2 != b.scale2 ? a.scale2 > b.scale2 : a.id < b.id;
  });
}

void sortClustersLowMzFirst(std::vector<Cluster3D>& clusters) {
  std::sort(clusters.begin(), clusters.end(),
            [](Cluster3D const& a, Cluster3D const& b) { return a.mz != b.mz ? a.mz < b.mz : a.id < b.id; });
}

bool isTracedId(unsigned long id, int traceId) {
  // Only the low 32 bits of the id take part, so id 4294967301 matches traceId 5.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(id)) == traceId;
}

// Each squared offset is divided by the sum of both variances, so the result is the same with o
// and c exchanged. An rt offset of 4 with variances of 4 each gives 16 / 8 = 2, which is a
// conflict at scale 2, where the threshold is 4.
double conflictDistance2(Cluster3D const& o, Cluster3D const& c) {
  double const dRt = static_cast<double>(o.rt - c.rt);
  double const dMob = static_cast<double>(o.mob - c.mob);
  double const dMz = o.mz - c.mz;
  auto const var = [](float invVar) { return 1.0 / static_cast<double>(invVar); };
  double d = dRt * dRt / (var(o.invVarRt) + var(c.invVarRt));
  d = d + dMob * dMob / (var(o.invVarMob) + var(c.invVarMob));
  return d + dMz * dMz / (var(o.invVarMz) + var(c.invVarMz));
}

void GrowingListIndex::update(std::vector<Cluster3D> const& list, BucketGrid const& grid, double s) {
  // Starts afresh on first use, for another scale, or when the list has become shorter. Otherwise
  // only appended entries are added, so entries already registered must not be changed or moved
  // within the list.
  if (!used || s != scale || list.size() < registered) {
    map.clear();
    registered = 0;
    scale = s;
    used = true;
  }
  // Stores positions instead of pointers, because the list may reallocate as it grows between
  // calls.
  for (; registered < list.size(); ++registered)
    grid.forEachKey(grid.getBucketLimits(gaussianWindow(list[registered], s)),
                    [&](std::uint64_t key) { map[key].push_back(registered); });
}

// Keeps one index per scale, so a caller that alternates between two scales does not cause a
// rebuild each time. When no slot matches or is free, the second is reused, and update rebuilds it
// because the scale differs.
GrowingListIndex& ResolveScratch::growingFor(double scale) {
  for (GrowingListIndex& g : growing)
    if (g.used && g.scale == scale) return g;
  for (GrowingListIndex& g : growing)
    if (!g.used) return g;
  return growing[1];
}

namespace resolve_detail {
namespace {

/// The first cluster of `map` under `limits` (buckets in visiting order, entries in list order)
/// closer to c than the threshold; null when there is none.
Cluster3D const* firstConflict(ClusterIndex const& map, BucketGrid const& grid, BucketLimits const& limits,
                               Cluster3D const& c, double threshold) {
  // Looking in c's own buckets is enough: a distance below the threshold means that the offset in
  // each dimension is less than scale times the sum of both deviations, so the two windows
  // overlap.
  Cluster3D const* conflict = nullptr;
  grid.forEachKey(limits, [&](std::uint64_t key) {
    // The walk over the keys goes on after a hit, so the remaining visits return at once and the
    // first conflict is kept.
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
  return conflict;
}

/// The same over the three sources of the faster form, joined bucket by bucket in this order:
/// the growing list's index (may be null), the map of the second fixed list, the accepted
/// candidates.
Cluster3D const* firstConflict(std::vector<Cluster3D> const* growingList, GrowingListIndex const* growing,
                               ClusterIndex const& fixed, ClusterIndex const* accepted, BucketGrid const& grid,
                               BucketLimits const& limits, Cluster3D const& c, double threshold) {
  // With this order the cluster found is the one the plain form would report, since its lists are
  // filled in the same sequence.
  Cluster3D const* conflict = nullptr;
  grid.forEachKey(limits, [&](std::uint64_t key) {
    if (conflict) return;
    if (growing) {
      auto const it = growing->map.find(key);
      if (it != growing->map.end())
        for (std::size_t i : it->second)
          if (conflictDistance2((*growingList)[i], c) < threshold) {
            conflict = &(*growingList)[i];
            return;
          }
    }
    for (ClusterIndex const* map : {&fixed, accepted}) {
      if (!map) continue;
      auto const it = map->find(key);
      if (it == map->end()) continue;
      for (Cluster3D const* o : it->second)
        if (conflictDistance2(*o, c) < threshold) {
          conflict = o;
          return;
        }
    }
  });
  return conflict;
}

void logDeleted(logging::Logger& logger, Cluster3D const& c, Cluster3D const& conflict) {
  logging::LoggerStream(logger, logging::Level::DEBUG)
      << "\nTRACED CLUSTER DELETED:\n" << c.getDescription() << "\nCONFLICT WITH:\n" << conflict.getDescription();
}

void logStarved(logging::Logger& logger, Cluster3D const& c) {
  logging::LoggerStream(logger, logging::Level::DEBUG) << "\nTRACED CLUSTER STARVED:\n" << c.getDescription();
}

// A cluster that won no points in its update has a sumgy of 0 and is dropped here whether or not
// it conflicts.
bool starved(Cluster3D const& c) { return static_cast<double>(c.sumgy) < 1e-9; }

/// grid.fill that also notes the keys whose lists it made non-empty.
void fillNoting(BucketGrid const& grid, BucketLimits const& limits, ClusterIndex& map, Cluster3D const* c,
                std::vector<unsigned long>& filled) {
  grid.forEachKey(limits, [&](std::uint64_t key) {
    auto& list = map[key];
    // A list is empty only before its first entry of the round, so each key is noted once.
    if (list.empty()) filled.push_back(key);
    list.push_back(c);
  });
}

/// Empties the lists noted by fillNoting.
void emptyNoted(ClusterIndex& map, std::vector<unsigned long>& filled) {
  // Noted keys are still in the map, so find succeeds. Clearing just these lists avoids a walk
  // over the whole map and keeps their memory for the next round.
  for (unsigned long key : filled) map.find(key)->second.clear();
  filled.clear();
}

}  // namespace
}  // namespace resolve_detail

void resolveConflicts(std::vector<Cluster3D> const* fixed1, std::vector<Cluster3D> const* fixed2,
                      std::vector<Cluster3D>& candidates, ClusterIndex& map, BucketGrid const& grid,
                      logging::Logger& logger, double scale, int traceId) {
  using namespace resolve_detail;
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
    if (starved(c)) {
      if (isTracedId(c.id, traceId)) logStarved(logger, c);
      continue;
    }
    BucketLimits const limits = grid.getBucketLimits(gaussianWindow(c, scale));
    if (Cluster3D const* conflict = firstConflict(map, grid, limits, c, threshold)) {
      if (isTracedId(c.id, traceId)) logDeleted(logger, c, *conflict);
      continue;
    }
    // The index points into candidates, which is why survivors are copied to a separate vector and
    // candidates stays untouched until the loop ends.
    grid.fill(limits, map, &c);
    survivors.push_back(c);
  }
  candidates.swap(survivors);
}

void resolveConflicts(std::vector<Cluster3D> const* growingList, std::vector<Cluster3D> const* fixed2,
                      std::vector<Cluster3D>& candidates, ClusterIndex& map, BucketGrid const& grid,
                      logging::Logger& logger, double scale, int traceId, ResolveScratch& scratch,
                      bool parallel) {
  using namespace resolve_detail;
  // Must come first: the noted lists hold pointers from the previous call whose clusters may be
  // gone. Lists filled by other means than fillNoting are not noted and would keep their entries,
  // so a map should stay with this form.
  emptyNoted(map, scratch.filled);
  emptyNoted(scratch.accepted, scratch.filledAccepted);
  GrowingListIndex* growing = nullptr;
  if (growingList) {
    growing = &scratch.growingFor(scale);
    growing->update(*growingList, grid, scale);
  }
  if (fixed2)
    for (Cluster3D const& c : *fixed2)
      fillNoting(grid, grid.getBucketLimits(gaussianWindow(c, scale)), map, &c, scratch.filled);
  sortClustersHighScale2First(candidates);
  double const threshold = scale * scale;
  std::vector<unsigned char>& verdict = scratch.verdict;
  // 0 means still open, 1 a conflict with a fixed cluster, 2 starved.
  verdict.assign(candidates.size(), 0);
  // The indexes are only read here and each task writes the bytes of its own range, so the tasks
  // need no locks.
  auto const test = [&](tbb::blocked_range<std::size_t> const& range) {
    for (std::size_t i = range.begin(); i != range.end(); ++i) {
      Cluster3D const& c = candidates[i];
      if (starved(c))
        verdict[i] = 2;
      else if (firstConflict(growingList, growing, map, nullptr, grid, grid.getBucketLimits(gaussianWindow(c, scale)),
                             c, threshold))
        verdict[i] = 1;
    }
  };
  if (parallel && !candidates.empty())
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, candidates.size(), 1), test, tbb::auto_partitioner());
  else
    test(tbb::blocked_range<std::size_t>(0, candidates.size()));

  std::vector<Cluster3D> survivors;
  survivors.reserve(candidates.size());
  // This pass has to be serial, because a candidate counts only against those accepted before it.
  // If A conflicts with B and B with C, but A not with C, then A stays, B goes, and C stays since
  // B was never accepted.
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    Cluster3D const& c = candidates[i];
    bool const traced = isTracedId(c.id, traceId);
    if (verdict[i] == 2) {
      if (traced) logStarved(logger, c);
      continue;
    }
    BucketLimits const limits = grid.getBucketLimits(gaussianWindow(c, scale));
    if (verdict[i] == 1 || firstConflict(scratch.accepted, grid, limits, c, threshold)) {
      if (traced)
        logDeleted(logger, c,
                   *firstConflict(growingList, growing, map, &scratch.accepted, grid, limits, c, threshold));
      continue;
    }
    fillNoting(grid, limits, scratch.accepted, &c, scratch.filledAccepted);
    survivors.push_back(c);
  }
  candidates.swap(survivors);
}

}  // namespace qarn::algorithm::timsclustering
