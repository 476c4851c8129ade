#pragma once

#include <lcms-clustering/detail/throw_functions.hpp>
#include <lcms-clustering/detail/tims_clustering_3d/bucket_grid.hpp>
#include <lcms-clustering/detail/tims_clustering_3d/check_tuning.hpp>
#include <lcms-clustering/detail/tims_clustering_3d/progress_reporter.hpp>

#include <datastructures/tags.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qarn::algorithm::timsclustering {

/// The raw peaks of one clustering run as points, grouped by the cells of the input point grid.
///
/// Built from a frame table in acquisition order (retention time non-decreasing from frame to
/// frame, mobility non-increasing from scan to scan, m/z non-decreasing within a scan), which it
/// checks while it reads. Inside a bucket the points keep the order they were read in: frames in
/// table order, the scans of a frame from the last to the first and the peaks of a scan in
/// order, so every bucket is sorted by retention time (the window scans rely on that).
///
/// Given `inPtr` (the same table, which the caller lets go), every frame is released as soon as
/// its points are collected and the whole table at the end.
class BucketContainer {
public:
  using PointMap = std::unordered_map<unsigned long, std::vector<Point3D>, IdHash>;

  double maxRt = 0;
  double maxMob = 0;
  double maxMz = 0;
  std::uint64_t numPoints = 0;
  /// Raw peaks left out because their intensity or their scan's mobility is not a number.
  std::uint64_t droppedPoints = 0;
  BucketGrid grid;
  std::vector<Bucket> buckets;
  std::unordered_map<unsigned long, unsigned long, IdHash> bucketIndex;

  template <class TMap>
  BucketContainer(TMap const& in, TMap* inPtr, ProgressReporter const& progress, double cellRt, double cellMob,
                  double cellMz) {
    measure(in);
    makeGrid(cellRt, cellMob, cellMz);
    adopt(_getBuckets(in, inPtr, progress));
  }

  /// The bucket of a key, or null when the cell holds no points.
  // Inline: called per cell of every window scan.
  Bucket const* find(unsigned long key) const {
    auto const it = bucketIndex.find(key);
    return it == bucketIndex.end() ? nullptr : &buckets[it->second];
  }
  Bucket* find(unsigned long key) {
    auto const it = bucketIndex.find(key);
    return it == bucketIndex.end() ? nullptr : &buckets[it->second];
  }

  /// Reads the points of `in` into a map from bucket key to points, checking the order (see the
  /// class). Failures are std::logic_error: "in and inPtr don't match", "wrong mz order", "wrong
  /// mobility order", "wrong rt order: frame ..."; frames already read are released then.
  template <class TMap>
  PointMap _getBuckets(TMap const& in, TMap* inPtr, ProgressReporter const& progress) const {
    if (inPtr && inPtr != &in) throwLogic("in and inPtr don't match");
    auto const& rts = in.template getColumn<tags::RT>();
    auto const& indexRts = in.template getColumn<tags::IndexRT>();
    auto const& frames = in.template getColumn<tags::Frame>();
    std::size_t const n = in.size();
    PointMap map;
    for (std::size_t i = 0; i < n; ++i) {
      float const t = rts[i];
      std::uint64_t const rtCell = grid.rtCell(t);
      auto const& scans = frames[i];
      auto const& mobilities = scans.template getColumn<tags::Mobility>();
      auto const& peakLists = scans.template getColumn<tags::Peaklist>();
      for (std::size_t j = scans.size(); j-- > 0;) {
        float const mob = mobilities[j];
        auto const& mz = peakLists[j].template getColumn<tags::MZ>();
        auto const& intensity = peakLists[j].template getColumn<tags::Intensity>();
        std::size_t const peaks = peakLists[j].size();
        // Left out (and counted by measure): a scan without a mobility, peaks without an intensity.
        if (std::isnan(mob)) continue;
        std::uint64_t const rowKey = rtCell * grid.strideRt + grid.mobCell(mob) * grid.numMz;
        for (std::size_t k = 0; k < peaks; ++k) {
          if (k + 1 < peaks && mz[k] > mz[k + 1]) throwLogic("wrong mz order");
          if (std::isnan(intensity[k])) continue;
          map[rowKey + grid.mzCell(mz[k])].push_back(
              Point3D{t, mob, intensity[k], std::numeric_limits<float>::lowest(), mz[k]});
        }
        if (j > 0 && mobilities[j] > mobilities[j - 1]) throwLogic("wrong mobility order");
      }
      if (inPtr) {
        auto& own = inPtr->template getColumn<tags::Frame>()[i];
        own = std::remove_cvref_t<decltype(own)>();
      }
      if (i % 1000 == 0 && progress.callback) progress.report(static_cast<double>(i) / static_cast<double>(n));
      if (i + 1 == n) break;
      if (rts[i] > rts[i + 1]) {
        std::ostringstream os;
        os << "wrong rt order: frame " << i << ": IndexRT = " << indexRts[i] << ", RT = " << rts[i] << ", frame "
           << (i + 1) << ": IndexRT = " << indexRts[i + 1] << ", RT = " << rts[i + 1];
        throwLogic(os.str());
      }
    }
    if (inPtr) *inPtr = TMap();
    return map;
  }

private:
  /// The grid of the given cell sizes over the measured extent; keys that would collide fail
  /// (see requireDistinctKeys).
  void makeGrid(double cellRt, double cellMob, double cellMz);

  /// Takes the points of every occupied cell into `buckets`, in ascending key order (only the
  /// occupied keys are walked: the grid can have far more cells), and indexes them.
  void adopt(PointMap&& points);

  /// The extent and the number of peaks of the intact input, without the peaks that are left out
  /// (counted in `droppedPoints`). A retention time, an m/z or a mobility that is infinite, or an
  /// m/z that is not a number, fails with std::invalid_argument naming the frame and scan: the
  /// grid cannot hold it.
  template <class TMap>
  void measure(TMap const& in) {
    auto const& rts = in.template getColumn<tags::RT>();
    auto const& indexRts = in.template getColumn<tags::IndexRT>();
    auto const& frames = in.template getColumn<tags::Frame>();
    auto const refuse = [&](std::size_t frame, std::optional<std::size_t> scan, char const* what) {
      std::ostringstream os;
      os << "TimsClustering3D: frame " << frame << " (IndexRT " << indexRts[frame] << ")";
      if (scan) os << ", scan " << *scan;
      os << ": " << what;
      throwInvalidArgument(os.str());
    };
    for (std::size_t i = 0; i < in.size(); ++i) {
      if (!std::isfinite(rts[i])) refuse(i, std::nullopt, "retention times must be finite");
      auto const& scans = frames[i];
      auto const& mobilities = scans.template getColumn<tags::Mobility>();
      auto const& peakLists = scans.template getColumn<tags::Peaklist>();
      // The first scan has the largest mobility (a scan without a mobility is passed over).
      if (scans.size() > 0) maxMob = std::max(maxMob, static_cast<double>(mobilities[0]));
      for (std::size_t j = 0; j < scans.size(); ++j) {
        auto const& mz = peakLists[j].template getColumn<tags::MZ>();
        auto const& intensity = peakLists[j].template getColumn<tags::Intensity>();
        std::size_t const peaks = peakLists[j].size();
        float const mob = mobilities[j];
        if (std::isinf(mob)) refuse(i, j, "mobility values must be finite");
        for (std::size_t k = 0; k < peaks; ++k) {
          if (!std::isfinite(mz[k])) refuse(i, j, "m/z values must be finite");
        }
        if (std::isnan(mob)) {
          droppedPoints += peaks;
          continue;
        }
        std::size_t kept = 0;
        for (std::size_t k = 0; k < peaks; ++k) {
          if (std::isnan(intensity[k])) continue;
          ++kept;
          maxMz = std::max(maxMz, mz[k]);
        }
        droppedPoints += peaks - kept;
        numPoints += kept;
      }
    }
    maxRt = in.size() == 0 ? 0.0 : static_cast<double>(rts[in.size() - 1]);
  }
};

}  // namespace qarn::algorithm::timsclustering
