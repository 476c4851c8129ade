#pragma once

#include <lcms-clustering/clustering_3d_param.hpp>
#include <lcms-clustering/detail/tims_clustering_3d/assignment_task.hpp>
#include <lcms-clustering/detail/tims_clustering_3d/bucket_container.hpp>
#include <lcms-clustering/detail/tims_clustering_3d/cluster_3d.hpp>
#include <lcms-clustering/detail/tims_clustering_3d/fast_exp.hpp>
#include <lcms-clustering/detail/tims_clustering_3d/point_table_3d.hpp>
#include <lcms-clustering/detail/tims_clustering_3d/progress_reporter.hpp>

#include <datastructures/tags.hpp>
#include <qarn/logging/logger.hpp>
#include <qarn/logging/logger_stream.hpp>

#include <tbb/blocked_range.h>
#include <tbb/enumerable_thread_specific.h>
#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>

#include <algorithm>
#include <cstdint>
#include <iomanip>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace qarn::algorithm::timsclustering {

/// Drops the point tables with fewer than `minimum` points (releasing them) and puts the points
/// of the others in order (see PointTable3D::_getSortedIndices), through a scratch table of the
/// running thread. Writes only the tables of its range.
template <class TResult>
class SortAndFilterTask {
public:
  using Table = PointTable3D<TResult>;
  using Scratch = tbb::enumerable_thread_specific<Table>;

  SortAndFilterTask(std::vector<Table>& tables, std::uint64_t minimum, Scratch& scratch)
      : tables_(&tables), minimum_(minimum), scratch_(&scratch) {}

  void operator()(tbb::blocked_range<std::size_t> const& range) const {
    Table& scratch = scratch_->local();
    for (std::size_t i = range.begin(); i != range.end(); ++i) {
      Table& t = (*tables_)[i];
      std::size_t const k = t.rt.size();
      if (k < minimum_) {
        t.release();
        continue;
      }
      std::vector<std::size_t> const order = t._getSortedIndices();
      scratch.rt.assign(t.rt.begin(), t.rt.end());
      scratch.mob.assign(t.mob.begin(), t.mob.end());
      scratch.intensity.assign(t.intensity.begin(), t.intensity.end());
      scratch.mz.assign(t.mz.begin(), t.mz.end());
      for (std::size_t j = 0; j < k; ++j) {
        std::size_t const from = order[j];
        t.rt[j] = scratch.rt[from];
        t.mob[j] = scratch.mob[from];
        t.intensity[j] = scratch.intensity[from];
        t.mz[j] = scratch.mz[from];
      }
    }
  }

private:
  std::vector<Table>* tables_;
  std::uint64_t minimum_;
  Scratch* scratch_;
};

/// The peak-table type of a result table.
template <class TResult>
using PeakTableOf = typename std::remove_cvref_t<decltype(std::declval<TResult&>().template getColumn<tags::Peaklist>())>::value_type;

/// Replaces the output table's contents by one row per non-empty point table, in table order:
/// ID counting from 0 without gaps, the first most intense point as apex, the points moved in
/// as the peak list, QualityFactor a copy of ID.
template <class TResult>
void fillResult(TResult& out, std::vector<PointTable3D<TResult>>&& tables) {
  std::size_t m = 0;
  for (auto const& t : tables)
    if (!t.rt.empty()) ++m;
  std::vector<std::int64_t> ids;
  std::vector<double> mz, rt, mob, intensity;
  std::vector<PeakTableOf<TResult>> peaks;
  for (auto* v : {&mz, &rt, &mob, &intensity}) v->reserve(m);
  ids.reserve(m);
  peaks.reserve(m);
  for (auto& t : tables) {
    if (t.rt.empty()) continue;
    std::size_t const apex = t.apex();
    ids.push_back(static_cast<std::int64_t>(ids.size()));
    mz.push_back(t.mz[apex]);
    rt.push_back(t.rt[apex]);
    mob.push_back(t.mob[apex]);
    intensity.push_back(t.intensity[apex]);
    peaks.emplace_back(std::move(t.mz), std::move(t.mob), std::move(t.rt), std::move(t.intensity));
  }
  std::vector<std::int64_t> quality = ids;
  out.setColumnVectors(std::move(ids), std::move(quality), std::move(mz), std::move(rt), std::move(mob),
                       std::move(intensity), std::move(peaks));
}

/// One output row per occupied bucket (ID and QualityFactor its position in the bucket list), with
/// all its points in stored order; the container is not changed.
template <class TResult>
void fakeClustering(BucketContainer const& container, TResult& out) {
  using Row = typename TResult::row_type;
  for (std::size_t i = 0; i < container.buckets.size(); ++i) {
    auto const& points = container.buckets[i].points;
    if (points.empty()) continue;
    std::size_t apex = 0;
    std::vector<double> mz(points.size());
    std::vector<float> mob(points.size()), rt(points.size()), intensity(points.size());
    for (std::size_t k = 0; k < points.size(); ++k) {
      if (points[k].intensity > points[apex].intensity) apex = k;
      mz[k] = points[k].mz;
      mob[k] = points[k].mob;
      rt[k] = points[k].rt;
      intensity[k] = points[k].intensity;
    }
    Point3D const& a = points[apex];
    out.push_back(Row(static_cast<std::int64_t>(i), static_cast<std::int64_t>(i), a.mz, static_cast<double>(a.rt),
                      static_cast<double>(a.mob), static_cast<double>(a.intensity),
                      PeakTableOf<TResult>(std::move(mz), std::move(mob), std::move(rt), std::move(intensity))));
  }
}

/// The clusters of aggregate `aggregate`, by sumgy descending.
std::vector<Cluster3D const*> getAggregateMembers(std::vector<Cluster3D> const& clusters, unsigned long aggregate);

/// The joint box of the one-standard-deviation windows of `members` (a default box for none).
Rect3D aggregateBox(std::vector<Cluster3D const*> const& members);

/// Gives every point of the container the aggregate of the cluster that claims it most strongly
/// (see AssignmentTask; the buckets in parallel when the parameters say so) and reports 0.27 of
/// the step.
void assignPointsToAggregates(std::vector<Cluster3D> const& clusters, BucketContainer& container,
                              FastExp const& fastExp, Clustering3DParam const& p, ProgressReporter const& progress);

/// The trace text of one aggregate: its member clusters, their joint box and the apex.
template <class TResult>
std::string getTraceStr(PointTable3D<TResult> const& table, std::vector<Cluster3D const*> const& members,
                        Rect3D const& box, unsigned long aggregate) {
  std::ostringstream os;
  os << std::fixed << "\n" << "traced cluster aggregate " << aggregate << ", clusters are:";
  for (Cluster3D const* c : members) os << "\n" << c->getDescription();
  std::size_t const apex = table.apex();
  os << std::setprecision(1) << "\n=> rt: [" << box.rt0 << ", " << box.rt1 << std::setprecision(3) << "], mob: ["
     << box.mob0 << ", " << box.mob1 << "], mz: [" << box.mz0 << ", " << box.mz1 << "], RT: " << table.rt[apex]
     << ", m/z: " << table.mz[apex] << ", intens: " << table.intensity[apex];
  return os.str();
}

/// With doTraceRect: for every aggregate that owns a point inside the trace rectangle, one DEBUG
/// record with its members, their joint box and its apex.
template <class TResult>
void printDebugTrace(std::vector<Cluster3D> const& clusters, Clustering3DParam const& p,
                     std::vector<PointTable3D<TResult>> const& tables, logging::Logger& logger) {
  if (!p.doTraceRect) return;
  for (std::size_t i = 0; i < tables.size(); ++i) {
    auto const& t = tables[i];
    bool inside = false;
    for (std::size_t k = 0; k < t.rt.size() && !inside; ++k)
      inside = p.traceRt0 <= t.rt[k] && t.rt[k] <= p.traceRt1 && p.traceMob0 <= t.mob[k] && t.mob[k] <= p.traceMob1 &&
               p.traceMz0 <= t.mz[k] && t.mz[k] <= p.traceMz1;
    if (!inside) continue;
    std::vector<Cluster3D const*> const members = getAggregateMembers(clusters, i);
    logging::LoggerStream(logger, logging::Level::DEBUG)
        << getTraceStr<TResult>(t, members, aggregateBox(members), i);
  }
}

/// Gives every point to the aggregate of the cluster that claims it most strongly, collects one
/// point table per aggregate (emptying the container's buckets as it goes), drops the tables
/// with fewer than `minClusterSize` points and writes one output row per remaining table.
template <class TResult>
void assignToAggregates(std::vector<Cluster3D> const& clusters, BucketContainer& container, FastExp const& fastExp,
                        unsigned long aggregates, TResult& out, int minClusterSize, Clustering3DParam const& p,
                        ProgressReporter const& progress, logging::Logger& logger) {
  assignPointsToAggregates(clusters, container, fastExp, p, progress);

  constexpr unsigned long none = static_cast<unsigned long>(-1);
  std::vector<PointTable3D<TResult>> tables(aggregates);
  for (Bucket const& b : container.buckets)
    for (unsigned long a : b.aggregateIds)
      if (a != none) ++tables[a].count;
  for (Bucket& b : container.buckets) {
    for (std::size_t k = 0; k < b.points.size(); ++k) {
      unsigned long const a = b.aggregateIds[k];
      if (a == none) continue;
      auto& t = tables[a];
      if (t.rt.empty()) {
        t.rt.reserve(t.count);
        t.mob.reserve(t.count);
        t.intensity.reserve(t.count);
        t.mz.reserve(t.count);
      }
      Point3D const& pt = b.points[k];
      t.rt.push_back(pt.rt);
      t.mob.push_back(pt.mob);
      t.intensity.push_back(pt.intensity);
      t.mz.push_back(pt.mz);
    }
    std::vector<Point3D>().swap(b.points);
    std::vector<unsigned long>().swap(b.aggregateIds);
  }
  progress.report(0.66);

  printDebugTrace<TResult>(clusters, p, tables, logger);

  typename SortAndFilterTask<TResult>::Scratch scratch;
  std::uint64_t const minimum = minClusterSize < 0 ? 0 : static_cast<std::uint64_t>(minClusterSize);
  SortAndFilterTask<TResult> const sortAndFilter(tables, minimum, scratch);
  if (p.parallel && !tables.empty())
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, tables.size(), 1), sortAndFilter, tbb::auto_partitioner());
  else
    sortAndFilter(tbb::blocked_range<std::size_t>(0, tables.size()));
  progress.report(0.92);

  fillResult(out, std::move(tables));
}

}  // namespace qarn::algorithm::timsclustering
