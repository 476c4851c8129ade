#include <cluster-deisotoping/raster/deghosting.hpp>

#include <cluster-deisotoping/cancel_requested.hpp>
#include <cluster-deisotoping/geometry.hpp>
#include <cluster-deisotoping/memory/memory_pool.hpp>
#include <cluster-deisotoping/misc/helper.hpp>
#include <cluster-deisotoping/raster/biggest_first_order.hpp>
#include <cluster-deisotoping/raster/box_slabs.hpp>
#include <cluster-deisotoping/raster/deghost_info.hpp>
#include <cluster-deisotoping/raster/raster_container.hpp>
#include <cluster-deisotoping/raster/survivor_move.hpp>
#include <cluster-deisotoping/store/flat_cluster_container.hpp>

#include <mavo/nodes/i_algorithm_callback.hpp>

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/task_arena.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <mutex>
#include <cstdlib>
#include <cstdint>
#include <numeric>
#include <utility>
#include <vector>

namespace qarn::algorithm::cluster_deisotoping {
namespace {

using Entry = BoxSlabs::entry;

constexpr std::size_t kReportEvery = 10000;
/// The m/z reach of a source, on both sides of its centroid.
constexpr double kMzReach = 2.0;

void reportAndPoll(qarn::mavo::IAlgorithmCallback const* callback, std::size_t i, std::size_t n, double from,
                   double band) {
  if (callback == nullptr) return;
  if (i % kReportEvery == 0) callback->reportProgress(from + band * static_cast<double>(i) / static_cast<double>(n));
  if (callback->cancellationRequested()) throw CancelRequested{};
}

/// How far (raster cells, each axis) a ghost's apex may lie from its source's apex.
constexpr std::int64_t kGhostApexCells = 2;

/// A ghost duplicates its source in the same retention-time and mobility cells, so its apex lies
/// where the source's does (give or take the cells that noise and the raster's binning move it). A weaker cluster whose apex lies elsewhere is an ion of its own (a
/// weak feature beside a strong one, at its own mobility) and is never taken for a ghost.
bool apexBesideSource(RasterCluster const& target, RasterCluster const& source) {
  auto const cell = [](std::uint64_t offset, int index) {
    return static_cast<std::int64_t>(offset) + static_cast<std::int64_t>(index);
  };
  std::int64_t const rows = cell(target.rtOffset(), target.apexRow()) - cell(source.rtOffset(), source.apexRow());
  std::int64_t const cols = cell(target.mobOffset(), target.apexCol()) - cell(source.mobOffset(), source.apexCol());
  return std::abs(rows) <= kGhostApexCells && std::abs(cols) <= kGhostApexCells;
}

/// The spacing of neighbouring isotopes (13C - 12C) and the charges of the isotope partners that
/// show a cluster to be an ion of its own.
constexpr double kIsotopeSpacing = 1.0033548;
constexpr int kPartnerChargeMax = 4;
/// How far (ppm) a partner's m/z centroid may lie from where the isotope spacing puts it: above
/// the scatter of raster centroids, well below the spacing of different ions' peaks.
constexpr double kPartnerPpm = 15.0;

/// The clusters whose boxes hold the apex of `like` and whose m/z centroids lie in `mz`.
void clustersAtApex(RasterCluster const& like, ClosedInterval<double> const& mz, BoxSlabs const& index,
                    std::vector<Entry>& hits) {
  Point2D const apex = like.getApex2D();
  float const mobility = apex.mobility.value_or(0.0f);
  Box3D probe;
  probe.rt = ClosedInterval<float>(apex.rt, apex.rt);
  probe.mz = mz;
  probe.mobility = ClosedInterval<float>(mobility, mobility);
  hits.clear();
  index.query(probe.box3d(), hits);
}

/// The isotope-partner test of deghosting over one container. Whether a cluster is explained as
/// a ghost, and which of its isotope partners nothing explains, are computed once per cluster and
/// kept: the answers read only the clusters' geometry, so threads that compute them at once agree.
class PartnerTest {
public:
  PartnerTest(BoxSlabs const& index, RasterContainer const& container, float multiplier)
      : index_(index),
        container_(container),
        multiplier_(multiplier),
        explained_(container.size()),
        partners_(container.size()) {}

  /// Whether `source` may explain the cells of the cluster at container position `target` as its
  /// ghost: the target's apex lies beside the source's, and the target shows no isotope pattern
  /// of its own. Reads only the clusters' geometry, never the marks, so that what a source
  /// reaches is fixed before the marking. `hits` and `more` are the caller's scratch lists.
  bool reachableGhost(std::size_t target, RasterCluster const& source, std::vector<Entry>& hits,
                      std::vector<Entry>& more) {
    RasterCluster const& candidate = *container_[target];
    return apexBesideSource(candidate, source) && !ownIsotopePattern(target, source, hits, more);
  }

private:
  /// Whether the cluster at position `target`, which lies where `source` may explain it as its
  /// ghost, shows an isotope pattern of its own: a partner (ownPartners) other than `source`. A
  /// ghost of `source` has such partners only among the ghosts of the source's own isotopes,
  /// which bigger clusters explain; the isotopes of a weak ion beside a strong one at its m/z
  /// offset stand on their own. The partners depend on the target alone, so every source that
  /// reaches it shares them; only the source itself is left out for each.
  bool ownIsotopePattern(std::size_t target, RasterCluster const& source, std::vector<Entry>& hits,
                         std::vector<Entry>& more) {
    std::uint64_t known = partners_[target].load(std::memory_order_relaxed);
    if (known == kUnknown) {
      known = ownPartners(target, hits, more);
      partners_[target].store(known, std::memory_order_relaxed);
    }
    if (known == kNoPartner) return false;
    if (known == kPartners) return true;
    return container_[known - kOnePartner] != &source;
  }

  /// The partners of the cluster at position `target` that nothing explains as a ghost: clusters
  /// one isotope step (charge 1 to kPartnerChargeMax) above or below it, their m/z centroids
  /// within kPartnerPpm of that step and their apexes beside the target's. Packed: kNoPartner,
  /// kOnePartner + the position of the only one, or kPartners for two or more (the search stops
  /// at the second).
  std::uint64_t ownPartners(std::size_t targetPosition, std::vector<Entry>& hits, std::vector<Entry>& more) {
    RasterCluster const& target = *container_[targetPosition];
    std::uint64_t found = kNoPartner;
    for (int z = 1; z <= kPartnerChargeMax; ++z) {
      for (double const step : {kIsotopeSpacing / z, -kIsotopeSpacing / z}) {
        double const mz = target.getMzCentroid() + step;
        double const tolerance = kPartnerPpm * 1e-6 * mz;
        clustersAtApex(target, ClosedInterval<double>(mz - tolerance, mz + tolerance), index_, hits);
        for (Entry const& hit : hits) {
          RasterCluster const& partner = *container_[hit.second];
          if (&partner == &target) continue;
          if (std::abs(partner.getMzCentroid() - mz) > tolerance || !apexBesideSource(partner, target)) continue;
          if (explainedAsGhost(hit.second, more)) continue;
          std::uint64_t const one = kOnePartner + hit.second;
          if (found == kNoPartner) {
            found = one;
          } else if (found != one) {
            return kPartners;
          }
        }
      }
    }
    return found;
  }

  /// Whether a cluster other than the one at position `partner`, with its apex beside the
  /// partner's, explains the partner's apex as a ghost: its apex intensity times the factor of
  /// their m/z offset reaches the partner's.
  bool explainedAsGhost(std::size_t position, std::vector<Entry>& hits) {
    std::uint8_t const known = explained_[position].load(std::memory_order_relaxed);
    if (known != kUnknown) return known == kExplained;
    RasterCluster const& partner = *container_[position];
    double const centroid = partner.getMzCentroid();
    clustersAtApex(partner, ClosedInterval<double>(centroid - kMzReach, centroid + kMzReach), index_, hits);
    bool explained = false;
    for (Entry const& hit : hits) {
      RasterCluster const& other = *container_[hit.second];
      if (&other == &partner || !apexBesideSource(partner, other)) continue;
      float const factor = getDeghostingFactor(centroid - other.getMzCentroid(), multiplier_);
      if (other.getApexIntensity() * factor >= partner.getApexIntensity()) {
        explained = true;
        break;
      }
    }
    explained_[position].store(explained ? kExplained : kAlone, std::memory_order_relaxed);
    return explained;
  }

  static constexpr std::uint8_t kUnknown = 0;
  static constexpr std::uint8_t kExplained = 1;
  static constexpr std::uint8_t kAlone = 2;
  /// The packed partners (kUnknown: not computed yet).
  static constexpr std::uint64_t kNoPartner = 1;
  static constexpr std::uint64_t kPartners = 2;
  static constexpr std::uint64_t kOnePartner = 3;

  BoxSlabs const& index_;
  RasterContainer const& container_;
  float multiplier_;
  std::vector<std::atomic<std::uint8_t>> explained_;
  std::vector<std::atomic<std::uint64_t>> partners_;
};

/// Container positions biggest cluster first: apex intensity descending, then sequence number.
std::vector<std::size_t> processingOrder(RasterContainer const& container) {
  return biggestFirstOrder(std::vector<RasterCluster const*>(container.clusters().begin(), container.clusters().end()));
}

/// The boxes of the clusters in the processing order, with their container positions; computed on
/// the pool, each into its place.
std::vector<Entry> boxesInOrder(RasterContainer const& container, std::vector<std::size_t> const& order) {
  std::vector<Entry> entries(order.size());
  tbb::parallel_for(tbb::blocked_range<std::size_t>(0, order.size(), 1024),
                    [&](tbb::blocked_range<std::size_t> const& range) {
                      for (std::size_t k = range.begin(); k < range.end(); ++k)
                        entries[k] = Entry(container[order[k]]->getBoundingBox(false, false).box3d(), order[k]);
                    });
  return entries;
}

/// The part of the m/z, retention-time and mobility space in which `source` explains cells.
Box3D reachOf(RasterCluster const& source) {
  double const centroid = source.getMzCentroid();
  Box3D reach;
  reach.rt = source.getIntervalRt(false);
  reach.mz = ClosedInterval<double>(centroid - kMzReach, centroid + kMzReach);
  reach.mobility = source.getIntervalMob(false);
  return reach;
}

/// Lets `source` explain the cells of every target among `hits` that is not a ghost yet.
template <class Targets>
void explain(RasterCluster const& source, Targets const& targets, std::vector<DeghostInfo>& infos, float multiplier,
             std::shared_ptr<MemoryAllocator> const& maskPool) {
  double const centroid = source.getMzCentroid();
  for (std::size_t const position : targets) {
    DeghostInfo& target = infos[position];
    if (target.isGhost) continue;
    float const factor = getDeghostingFactor(target.cluster->getMzCentroid() - centroid, multiplier);
    target.update(&source, factor, maskPool);
  }
}

/// Marks the ghosts in `infos` (container order), one source after the other.
void markGhostsSerially(RasterContainer const& container, std::vector<std::size_t> const& order, BoxSlabs const& index,
                        std::vector<DeghostInfo>& infos, float multiplier, qarn::mavo::IAlgorithmCallback const* callback) {
  std::size_t const n = container.size();

  std::shared_ptr<MemoryAllocator> const maskPool = std::make_shared<MemoryPool>();
  PartnerTest partnerTest(index, container, multiplier);
  std::vector<Entry> hits;
  std::vector<Entry> partners;
  std::vector<Entry> copies;
  std::vector<std::size_t> targets;
  for (std::size_t i = 0; i < n; ++i) {
    std::size_t const c = order[i];
    if (infos[c].isGhost) continue;
    RasterCluster const& source = *container[c];
    hits.clear();
    index.query(reachOf(source).box3d(), hits);
    targets.clear();
    for (Entry const& hit : hits)
      if (hit.second != c && partnerTest.reachableGhost(hit.second, source, partners, copies))
        targets.push_back(hit.second);
    explain(source, targets, infos, multiplier, maskPool);
    reportAndPoll(callback, i, n, 0.48, 0.13);
  }
  for (DeghostInfo& info : infos) info.maskImage.free();
}

/// Union-find over container positions (path halving; of two roots the later position joins the
/// earlier).
class Groups {
public:
  explicit Groups(std::size_t n) : parent_(n) { std::iota(parent_.begin(), parent_.end(), std::uint32_t{0}); }
  std::uint32_t root(std::uint32_t x) {
    while (parent_[x] != x) x = parent_[x] = parent_[parent_[x]];
    return x;
  }
  void unite(std::uint32_t a, std::uint32_t b) {
    a = root(a);
    b = root(b);
    if (a != b) parent_[std::max(a, b)] = std::min(a, b);
  }

private:
  std::vector<std::uint32_t> parent_;
};

/// Marks the ghosts as markGhostsSerially does, on the threads of the calling task arena.
///
/// A source changes only the clusters it reaches, and what it does depends only on them and on
/// itself. The clusters fall into groups closed under "reaches" (the connected parts of that
/// relation); each group's sources run in the serial order, groups side by side, so every
/// cluster sees exactly the updates, in the order, that the serial pass gives it.
void markGhostsInGroups(RasterContainer const& container, std::vector<std::size_t> const& order, BoxSlabs const& index,
                        std::vector<DeghostInfo>& infos, float multiplier, qarn::mavo::IAlgorithmCallback const* callback) {
  std::size_t const n = container.size();
  if (n > std::numeric_limits<std::uint32_t>::max()) throwLogic("in deghosting: too many clusters");
  if (callback != nullptr) callback->reportProgress(0.48);

  // What each source reaches (by its place in the order); fixed, whatever becomes a ghost.
  PartnerTest partnerTest(index, container, multiplier);
  std::vector<std::vector<std::uint32_t>> reached(n);
  std::atomic<std::size_t> queried{0};
  tbb::parallel_for(tbb::blocked_range<std::size_t>(0, n, 256), [&](tbb::blocked_range<std::size_t> const& range) {
    std::vector<Entry> hits;
    std::vector<Entry> partners;
    std::vector<Entry> copies;
    for (std::size_t i = range.begin(); i < range.end(); ++i) {
      std::size_t const c = order[i];
      RasterCluster const& source = *container[c];
      hits.clear();
      index.query(reachOf(source).box3d(), hits);
      for (Entry const& hit : hits)
        if (hit.second != c && partnerTest.reachableGhost(hit.second, source, partners, copies))
          reached[i].push_back(static_cast<std::uint32_t>(hit.second));
    }
    queried.fetch_add(range.size());
  });
  // A loop cut short without an exception was cancelled by the caller's group.
  if (queried.load() < n || (callback != nullptr && callback->cancellationRequested())) throw CancelRequested{};

  Groups groups(n);
  for (std::size_t i = 0; i < n; ++i)
    for (std::uint32_t const t : reached[i]) groups.unite(static_cast<std::uint32_t>(order[i]), t);
  // The sources that reach something, by group, in the serial order; the largest group first.
  std::vector<std::uint32_t> groupOf(n, std::numeric_limits<std::uint32_t>::max());
  std::vector<std::vector<std::uint32_t>> members;
  for (std::size_t i = 0; i < n; ++i) {
    if (reached[i].empty()) continue;
    std::uint32_t const root = groups.root(static_cast<std::uint32_t>(order[i]));
    if (groupOf[root] == std::numeric_limits<std::uint32_t>::max()) {
      groupOf[root] = static_cast<std::uint32_t>(members.size());
      members.emplace_back();
    }
    members[groupOf[root]].push_back(static_cast<std::uint32_t>(i));
  }
  std::vector<std::uint32_t>().swap(groupOf);
  std::stable_sort(members.begin(), members.end(),
                   [](auto const& a, auto const& b) { return a.size() > b.size(); });

  // Progress as one thread gives it, 0.48 + 0.13 i/n for every multiple i of 10000 below n
  // (0.48 went out above), with i the sources done; those that reach nothing are done at once.
  std::size_t trivial = n;
  for (auto const& group : members) trivial -= group.size();
  std::mutex progressLock;
  std::atomic<std::size_t> nextReport{kReportEvery};
  auto const progressTo = [&](std::size_t count) {
    if (callback == nullptr || count < nextReport.load()) return;
    std::lock_guard<std::mutex> lock(progressLock);
    for (std::size_t at = nextReport.load(); at <= count && at < n; at += kReportEvery) {
      callback->reportProgress(0.48 + 0.13 * static_cast<double>(at) / static_cast<double>(n));
      nextReport.store(at + kReportEvery);
    }
  };
  progressTo(trivial);

  std::shared_ptr<MemoryAllocator> const maskPool = std::make_shared<MemoryPool>();
  std::atomic<std::size_t> done{trivial};
  tbb::parallel_for(tbb::blocked_range<std::size_t>(0, members.size(), 1), [&](tbb::blocked_range<std::size_t> const& range) {
    for (std::size_t g = range.begin(); g < range.end(); ++g) {
      for (std::uint32_t const i : members[g]) {
        std::size_t const c = order[i];
        if (!infos[c].isGhost) explain(*container[c], reached[i], infos, multiplier, maskPool);
        progressTo(done.fetch_add(1) + 1);
        if (callback != nullptr && callback->cancellationRequested()) throw CancelRequested{};
      }
    }
  });
  if (done.load() < n) throw CancelRequested{};
  for (DeghostInfo& info : infos) info.maskImage.free();
}

/// Marks the ghosts in `infos` (container order): in groups on the task arena's threads when it
/// has several, else serially; the marks are the same. Returns the boxes of the clusters in the
/// processing order with their container positions.
std::vector<Entry> markGhosts(RasterContainer const& container, std::vector<DeghostInfo>& infos, float multiplier,
                              qarn::mavo::IAlgorithmCallback const* callback) {
  std::vector<std::size_t> const order = processingOrder(container);
  std::vector<Entry> entries = boxesInOrder(container, order);
  // The marks do not depend on the order in which a query gives its hits: each target takes a
  // source's update on its own, and the partner tests ask whether any hit qualifies. So the index
  // is packed in slabs on the pool.
  BoxSlabs const index(entries);
  if (tbb::this_task_arena::max_concurrency() <= 1) {
    markGhostsSerially(container, order, index, infos, multiplier, callback);
  } else {
    markGhostsInGroups(container, order, index, infos, multiplier, callback);
  }
  return entries;
}

}  // namespace

float getDeghostingFactor(double mzOffset, float multiplier) {
  float base;
  if (mzOffset > 1.0)
    base = 0.011f;
  else if (mzOffset > 0.5)
    base = 0.016f;
  else if (mzOffset > 0.1)
    base = 0.028f;
  else if (mzOffset > 0.0)
    base = 0.6f;
  else if (mzOffset > -0.14)
    base = 0.3f;
  else if (mzOffset > -1.0)
    base = 0.003f;
  else
    base = 0.0008f;
  return std::min(base * multiplier, 0.8f);
}

void deghosting(std::shared_ptr<RasterContainer>& rasterContainer, std::shared_ptr<FlatClusterContainer>& flat,
                float multiplier, qarn::mavo::IAlgorithmCallback const* callback, SurvivorBoxes const& survivorBoxes) {
  if (!rasterContainer) throwLogic("in deghosting: nullptr");
  RasterContainer& old = *rasterContainer;
  std::size_t const n = old.size();
  if (std::find(old.clusters().begin(), old.clusters().end(), nullptr) != old.clusters().end())
    throwLogic("in deghosting: empty slot");
  if (flat && flat->size() != n) throwLogic("in deghosting: sizes don't match");

  std::vector<DeghostInfo> infos;
  infos.reserve(n);
  for (RasterCluster const* cluster : old.clusters()) infos.emplace_back(cluster);
  {
    std::vector<Entry> const entries = markGhosts(old, infos, multiplier, callback);
    if (survivorBoxes) {
      // The survivors in the processing order are the new container's clusters once it is sorted.
      std::vector<BgBox3D> boxes;
      boxes.reserve(entries.size());
      for (Entry const& entry : entries)
        if (!infos[entry.second].isGhost) boxes.push_back(entry.first);
      survivorBoxes(std::move(boxes));
    }
  }

  std::vector<bool> keep(n);
  for (std::size_t i = 0; i < n; ++i) keep[i] = !infos[i].isGhost;
  if (!flat) {
    // Without raw-peak records the survivors stay where they are: their images are a small part
    // of the run's memory, and moving each one into a new pool costs more than the few holes
    // that the ghosts leave in the old one.
    try {
      keepSurvivorsInPlace(old, keep, callback, 0.61, 0.04);
    } catch (...) {
      // As after a cancelled move: the caller gets no container from a cancelled rebuild.
      rasterContainer.reset();
      throw;
    }
    return;
  }
  // The records hold every peak of the clusters: the survivors move into fresh pools, so that
  // the blocks of the old ones go back to the system as a whole.
  auto newFlat = std::make_shared<FlatClusterContainer>();
  auto newContainer = std::make_shared<RasterContainer>();
  try {
    moveSurvivors(old, flat.get(), keep, *newContainer, newFlat.get(), callback, 0.61, 0.04);
  } catch (...) {
    // Some clusters and records have moved: neither the old nor the new containers are whole.
    // Drop the caller's references too, so that nothing reads a half-moved container.
    rasterContainer.reset();
    flat.reset();
    throw;
  }
  rasterContainer = std::move(newContainer);
  flat = std::move(newFlat);
}

}  // namespace qarn::algorithm::cluster_deisotoping
