#include <cluster-deisotoping/raster/deghosting.hpp>

#include <cluster-deisotoping/cancel_requested.hpp>
#include <cluster-deisotoping/geometry.hpp>
#include <cluster-deisotoping/memory/memory_pool.hpp>
#include <cluster-deisotoping/misc/helper.hpp>
#include <cluster-deisotoping/raster/deghost_info.hpp>
#include <cluster-deisotoping/raster/raster_container.hpp>
#include <cluster-deisotoping/store/flat_cluster_container.hpp>

#include <mavo/nodes/i_algorithm_callback.hpp>

#include <boost/geometry/index/rtree.hpp>

#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <numeric>
#include <utility>
#include <vector>

namespace qarn::algorithm::cluster_deisotoping {
namespace {

namespace bgi = boost::geometry::index;

using Entry = std::pair<BgBox3D, std::uint64_t>;
using Tree = bgi::rtree<Entry, bgi::quadratic<16, 4>>;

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

/// Container positions biggest cluster first: apex intensity descending, then sequence number.
std::vector<std::size_t> processingOrder(RasterContainer const& container) {
  std::vector<std::size_t> order(container.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&container](std::size_t a, std::size_t b) {
    RasterCluster const& x = *container[a];
    RasterCluster const& y = *container[b];
    float const apexX = x.getApexIntensity(), apexY = y.getApexIntensity();
    if (apexX != apexY) return apexX > apexY;
    return x.sequenceNumber() < y.sequenceNumber();
  });
  return order;
}

/// Marks the ghosts in `infos` (container order).
void markGhosts(RasterContainer const& container, std::vector<DeghostInfo>& infos, float multiplier,
                qarn::mavo::IAlgorithmCallback const* callback) {
  std::size_t const n = container.size();
  std::vector<std::size_t> const order = processingOrder(container);
  Tree tree;
  for (std::size_t position : order)
    tree.insert(Entry(container[position]->getBoundingBox(false, false).box3d(), position));

  std::shared_ptr<MemoryAllocator> const maskPool = std::make_shared<MemoryPool>();
  std::vector<Entry> hits;
  for (std::size_t i = 0; i < n; ++i) {
    std::size_t const c = order[i];
    if (infos[c].isGhost) continue;
    RasterCluster const& source = *container[c];
    double const centroid = source.getMzCentroid();
    Box3D reach;
    reach.rt = source.getIntervalRt(false);
    reach.mz = ClosedInterval<double>(centroid - kMzReach, centroid + kMzReach);
    reach.mobility = source.getIntervalMob(false);
    hits.clear();
    tree.query(bgi::intersects(reach.box3d()), std::back_inserter(hits));
    for (Entry const& hit : hits) {
      DeghostInfo& target = infos[hit.second];
      if (target.isGhost || !apexBesideSource(*target.cluster, source)) continue;
      float const factor = getDeghostingFactor(target.cluster->getMzCentroid() - centroid, multiplier);
      target.update(&source, factor, maskPool);
    }
    reportAndPoll(callback, i, n, 0.48, 0.13);
  }
  for (DeghostInfo& info : infos) info.maskImage.free();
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
                float multiplier, qarn::mavo::IAlgorithmCallback const* callback) {
  if (!rasterContainer) throwLogic("in deghosting: nullptr");
  RasterContainer& old = *rasterContainer;
  std::size_t const n = old.size();
  if (std::find(old.clusters().begin(), old.clusters().end(), nullptr) != old.clusters().end())
    throwLogic("in deghosting: empty slot");
  if (flat && flat->size() != n) throwLogic("in deghosting: sizes don't match");

  std::vector<DeghostInfo> infos;
  infos.reserve(n);
  for (RasterCluster const* cluster : old.clusters()) infos.emplace_back(cluster);
  markGhosts(old, infos, multiplier, callback);

  std::shared_ptr<FlatClusterContainer> newFlat = flat ? std::make_shared<FlatClusterContainer>() : nullptr;
  auto newContainer = std::make_shared<RasterContainer>();
  try {
    for (std::size_t i = 0; i < n; ++i) {
      if (!infos[i].isGhost) {
        newContainer->store(std::move(*old[i]));
        if (newFlat) newFlat->append(*flat, i);
      }
      old.remove(i);
      if (flat) flat->release(i);
      reportAndPoll(callback, i, n, 0.61, 0.04);
    }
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
