#include <cluster-deisotoping/input/input_data_base.hpp>

#include <cluster-deisotoping/input/apex_first_order.hpp>
#include <cluster-deisotoping/parameters/deisotoping_parameters.hpp>
#include <cluster-deisotoping/raster/biggest_first_order.hpp>
#include <cluster-deisotoping/raster/raster_cluster.hpp>

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/parallel_for.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <numeric>

namespace qarn::algorithm::cluster_deisotoping {

namespace {

/// Clusters looked at by one task of the ranking.
constexpr std::size_t kRankGrain = 4096;

}  // namespace

InputDataBase::~InputDataBase() = default;

void InputDataBase::init() {
  // Raster clusters compare by apex intensity, then sequence number: their ranking is gathered
  // and sorted on the task pool, in the very order of the stable sort below.
  std::vector<RasterCluster const*> rasters;
  rasters.reserve(clusters.size());
  for (PeakCluster const* cluster : clusters) {
    auto const* raster = dynamic_cast<RasterCluster const*>(cluster);
    if (raster == nullptr) break;
    rasters.push_back(raster);
  }
  if (!clusters.empty() && rasters.size() == clusters.size()) {
    std::vector<std::size_t> const order = biggestFirstOrder(rasters);
    intensityOrder.assign(order.begin(), order.end());
  } else {
    rankClusters();
  }
  if (clusters.empty()) {
    maxApexIntensity = 0.0f;
    minApexIntensity = 0.0f;
    return;
  }
  maxApexIntensity = clusters[intensityOrder.front()]->getApexIntensity();
  minApexIntensity = clusters[intensityOrder.back()]->getApexIntensity();
}

void InputDataBase::rankClusters() {
  // Stable from the identity: clusters of which neither is bigger keep ascending cluster index,
  // so the seed order is the same on every run and platform. A merge sort also stays in bounds
  // for clusters whose sizes do not compare (NaN apex intensities). The clusters are looked at on
  // the task pool: their kinds, then their apex intensities.
  std::atomic<bool> anyRaster{false};
  tbb::parallel_for(tbb::blocked_range<std::size_t>(0, clusters.size(), kRankGrain),
                    [&](tbb::blocked_range<std::size_t> const& range) {
                      for (std::size_t i = range.begin(); i != range.end(); ++i) {
                        if (dynamic_cast<RasterCluster const*>(clusters[i]) != nullptr) {
                          anyRaster.store(true, std::memory_order_relaxed);
                          return;
                        }
                      }
                    });
  if (anyRaster.load(std::memory_order_relaxed)) {
    intensityOrder.resize(clusters.size());
    std::iota(intensityOrder.begin(), intensityOrder.end(), std::uint64_t{0});
    std::stable_sort(intensityOrder.begin(), intensityOrder.end(),
                     [this](std::uint64_t a, std::uint64_t b) { return clusters[a]->biggerThan(*clusters[b]); });
    return;
  }
  // The other clusters are bigger by apex intensity alone: the intensities are read once, so that
  // the sort compares numbers instead of calling through two clusters per comparison (the same
  // order).
  std::vector<float> apex(clusters.size());
  tbb::parallel_for(tbb::blocked_range<std::size_t>(0, clusters.size(), kRankGrain),
                    [&](tbb::blocked_range<std::size_t> const& range) {
                      for (std::size_t i = range.begin(); i != range.end(); ++i) apex[i] = clusters[i]->getApexIntensity();
                    });
  intensityOrder = apexFirstOrder(apex);
}

float InputDataBase::getQuantileIntensity(float fraction) const {
  std::size_t const n = intensityOrder.size();
  if (n == 0) return 0.0f;
  // Below 0 the position would lie past the end of the ranking.
  if (!(fraction >= 0.0f)) fraction = 0.0f;
  if (fraction > 1.0f) fraction = 1.0f;
  auto const k = static_cast<std::size_t>(static_cast<float>(n - 1) * fraction + 0.5f);
  std::size_t const position = k < n ? n - 1 - k : 0;
  return clusters[intensityOrder[position]]->getApexIntensity();
}

void InputDataBase::setEnforcementFlags(std::vector<PrecursorInfo> const& precursors,
                                        DeisotopingParameters const& params) {
  // The clusters each precursor marks follow from the index and the clusters' queries alone, so
  // they are found on the task pool; flags are only ever set, so they go in afterwards in any order.
  std::vector<std::vector<std::uint64_t>> marked(precursors.size());
  tbb::parallel_for(tbb::blocked_range<std::size_t>(0, precursors.size(), 16),
                    [&](tbb::blocked_range<std::size_t> const& range) {
                      std::vector<float> intensities;
                      for (std::size_t p = range.begin(); p < range.end(); ++p) {
                        Box3D const window = getWindow(precursors[p], params.mobilityTolerance_);
                        std::vector<std::uint64_t> const hits = getIntersecting(window);
                        if (hits.empty()) continue;
                        intensities.clear();
                        for (std::uint64_t hit : hits)
                          intensities.push_back(
                              clusters[hit]->intensityInWindow(window, std::numeric_limits<float>::max()));
                        float const largest = *std::max_element(intensities.begin(), intensities.end());
                        if (!(largest > 0.0f)) continue;
                        for (std::size_t i = 0; i < hits.size(); ++i)
                          if (intensities[i] / largest >= params.precursorAssignmentThreshold)
                            marked[p].push_back(hits[i]);
                      }
                    });
  for (std::vector<std::uint64_t> const& hits : marked)
    for (std::uint64_t const hit : hits) clusters[hit]->enforce = true;
}

}  // namespace qarn::algorithm::cluster_deisotoping
