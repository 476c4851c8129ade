#pragma once

#include <lcms-clustering/detail/bin_index.hpp>
#include <lcms-clustering/detail/mz_bins.hpp>
#include <lcms-clustering/detail/scan_peak_order.hpp>

#include <datastructures/tags.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <numeric>
#include <vector>

namespace qarn::algorithm::timsclustering {

/// Working storage of planFrame, kept per thread between frames.
template <class Peak>
struct FramePlanScratch {
  std::vector<Peak> spare;
  ScanOrder order;
  std::vector<std::size_t> low;
  std::vector<std::size_t> high;
  std::vector<std::int64_t> cover;
  std::vector<std::uint32_t> group;
  std::vector<std::uint32_t> byLow;
  std::vector<std::size_t> groupStart;
};

/// The peaks of one frame prepared for insertion by independent tasks.
///
/// A peak at m/z x reads the bins window.lowBin(x) .. window.highBin(x) and writes only those (a
/// new cluster, or a cluster whose centroid moves between its old value and x, lands in them);
/// one bin of margin on each side covers rounding. Peaks whose margins overlap, directly or
/// through others, form a group; different groups touch disjoint bins, and so disjoint
/// clusters, so they can be inserted in any interleaving with the result of the serial order.
template <class Peak>
struct FramePlan {
  /// Usable peaks, grouped; within a group in serial order (scans in order, each scan's peaks
  /// in insertion order).
  std::vector<Peak> peaks;
  /// Position of peaks[i] in the serial order.
  std::vector<std::uint32_t> serial;
  /// Task t inserts [taskBounds[t], taskBounds[t + 1]); tasks are unions of whole groups.
  std::vector<std::size_t> taskBounds;
  /// Largest bin any peak can touch.
  std::size_t maxBin = 0;
  /// Peaks of the frame's peak lists, usable or not.
  std::uint64_t rawPeaks = 0;
  /// Peaks left out as unusable.
  std::uint64_t skipped = 0;
  /// Frame ordinal of the peaks.
  std::uint64_t ordinal = 0;
  /// False when the groups cannot be inserted concurrently (bins beyond the array part of the
  /// bin index); then the one task holds the peaks in serial order.
  bool concurrent = false;
};

/// Frees `v`'s storage when it holds more than twice what a frame of `peaks` peaks needs: the
/// plans and the scratch of every thread would otherwise keep, to the end of the run, room for
/// the largest frame they ever met (the frames of a dense stretch hold several times the peaks
/// of the others: on 16 threads that came to several hundred megabytes).
template <class T>
void dropOversized(std::vector<T>& v, std::size_t peaks) {
  if (v.capacity() > 2 * peaks + 4096) std::vector<T>().swap(v);
}

/// Builds the plan of one frame (a table of scans with Mobility and Peaklist columns) at frame
/// ordinal `ordinal`, aiming at `taskCount` tasks of at least `minTaskPeaks` peaks.
template <class Peak, class Scans>
void planFrame(Scans const& scans, std::uint64_t ordinal, bool byIntensity, MzWindow const& window, std::size_t taskCount,
               std::size_t minTaskPeaks, FramePlan<Peak>& plan, FramePlanScratch<Peak>& scratch) {
  auto const& mobilities = scans.template getColumn<tags::Mobility>();
  auto const& lists = scans.template getColumn<tags::Peaklist>();
  plan.ordinal = ordinal;
  plan.rawPeaks = 0;
  plan.skipped = 0;
  plan.maxBin = 0;
  plan.concurrent = false;
  plan.taskBounds.clear();
  std::size_t raw = 0;
  for (auto const& list : lists) raw += list.size();
  dropOversized(plan.peaks, raw);
  dropOversized(plan.serial, raw);
  dropOversized(scratch.spare, raw);
  dropOversized(scratch.low, raw);
  dropOversized(scratch.high, raw);
  dropOversized(scratch.group, raw);
  dropOversized(scratch.byLow, raw);
  dropOversized(scratch.groupStart, raw);

  // Serial order, into plan.peaks for now.
  std::vector<Peak>& serialPeaks = plan.peaks;
  serialPeaks.clear();
  for (std::size_t s = 0; s < scans.size(); ++s) {
    auto const& list = lists[s];
    double const mobility = static_cast<double>(mobilities[s]);
    plan.rawPeaks += list.size();
    plan.skipped += orderScanPeaks(list, mobility, byIntensity, scratch.order);
    auto const& mz = list.template getColumn<tags::MZ>();
    auto const& intensity = list.template getColumn<tags::Intensity>();
    for (std::uint32_t const i : scratch.order.order)
      serialPeaks.push_back(
          Peak{static_cast<std::uint32_t>(ordinal), mobilities[s], static_cast<double>(mz[i]), intensity[i]});
  }
  std::size_t const n = serialPeaks.size();
  plan.serial.resize(n);
  std::iota(plan.serial.begin(), plan.serial.end(), std::uint32_t{0});
  plan.taskBounds.push_back(0);
  plan.taskBounds.push_back(n);
  if (n == 0) return;

  // Reach of every peak, with one bin of margin.
  auto& low = scratch.low;
  auto& high = scratch.high;
  low.resize(n);
  high.resize(n);
  std::size_t minLow = std::numeric_limits<std::size_t>::max();
  std::size_t maxHigh = 0;
  for (std::size_t i = 0; i < n; ++i) {
    std::size_t const lo = window.lowBin(serialPeaks[i].mz);
    std::size_t const hi = window.highBin(serialPeaks[i].mz);
    low[i] = lo == 0 ? 0 : lo - 1;
    high[i] = hi == std::numeric_limits<std::size_t>::max() ? hi : hi + 1;
    minLow = std::min(minLow, low[i]);
    maxHigh = std::max(maxHigh, high[i]);
  }
  plan.maxBin = maxHigh;
  if (maxHigh >= BinIndex::flatLimit) return;
  plan.concurrent = true;
  if (taskCount < 2 || n < 2 * minTaskPeaks) return;

  // Group of every peak: overlapping reaches chain into one group; groups are numbered by bin.
  auto& group = scratch.group;
  group.resize(n);
  std::uint32_t groups = 0;
  std::size_t const range = maxHigh - minLow + 1;
  if (range <= 16 * n + 4096) {
    auto& cover = scratch.cover;
    cover.assign(range + 1, 0);
    for (std::size_t i = 0; i < n; ++i) {
      ++cover[low[i] - minLow];
      --cover[high[i] - minLow + 1];
    }
    std::int64_t depth = 0;
    bool covered = false;
    for (std::size_t k = 0; k < range; ++k) {
      depth += cover[k];
      bool const now = depth > 0;
      if (now && !covered) ++groups;
      covered = now;
      cover[k] = static_cast<std::int64_t>(groups) - 1;
    }
    for (std::size_t i = 0; i < n; ++i) group[i] = static_cast<std::uint32_t>(cover[low[i] - minLow]);
  } else {
    auto& byLow = scratch.byLow;
    byLow.resize(n);
    std::iota(byLow.begin(), byLow.end(), std::uint32_t{0});
    std::sort(byLow.begin(), byLow.end(), [&](std::uint32_t a, std::uint32_t b) { return low[a] < low[b]; });
    std::size_t reach = 0;
    for (std::size_t j = 0; j < n; ++j) {
      std::uint32_t const i = byLow[j];
      if (groups == 0 || low[i] > reach) {
        ++groups;
        reach = high[i];
      } else {
        reach = std::max(reach, high[i]);
      }
      group[i] = groups - 1;
    }
  }
  if (groups < 2) return;

  // Stable counting sort by group.
  auto& start = scratch.groupStart;
  start.assign(groups + 1, 0);
  for (std::size_t i = 0; i < n; ++i) ++start[group[i] + 1];
  for (std::uint32_t g = 0; g < groups; ++g) start[g + 1] += start[g];

  // Tasks: consecutive groups of about n / taskCount peaks.
  std::size_t const target = std::max(minTaskPeaks, (n + taskCount - 1) / taskCount);
  plan.taskBounds.resize(1);
  for (std::uint32_t g = 1; g < groups; ++g)
    if (start[g] - plan.taskBounds.back() >= target) plan.taskBounds.push_back(start[g]);
  plan.taskBounds.push_back(n);
  if (plan.taskBounds.size() > 2 && n - plan.taskBounds[plan.taskBounds.size() - 2] < minTaskPeaks / 2) {
    plan.taskBounds.erase(plan.taskBounds.end() - 2);
  }
  if (plan.taskBounds.size() <= 2) return;

  scratch.spare.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    std::size_t const at = start[group[i]]++;
    scratch.spare[at] = serialPeaks[i];
    plan.serial[at] = static_cast<std::uint32_t>(i);
  }
  plan.peaks.swap(scratch.spare);
}

}  // namespace qarn::algorithm::timsclustering
