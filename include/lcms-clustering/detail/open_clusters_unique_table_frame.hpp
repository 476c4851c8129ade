#pragma once

// The frame-wise insertion of the open-cluster table (TimsUniqueTable::insertFrame), kept apart
// from the table's header for its length; included by that header only.

#include <lcms-clustering/detail/open_clusters_unique_table.hpp>

namespace qarn::algorithm::timsclustering {

template <class TCluster>
void TimsUniqueTable<TCluster>::insertFrame(std::span<Peak const> peaks, std::span<std::uint32_t const> serialIndex,
                                            std::span<std::size_t const> taskBounds, std::size_t maxBin) {
  std::size_t const n = peaks.size();
  if (n == 0) return;
  if (maxBin >= BinIndex::flatLimit) throwLogic("TimsUniqueTable::insertFrame(): bins beyond the bin array");
  bins_.reserveUpTo(maxBin);
  std::size_t const tasks = taskBounds.size() - 1;
  // Every peak may open a cluster: the tasks draw from a block of n free slots and the
  // remainders of their last grabs. New slots go below the free ones, which the tasks take
  // first (the most recently freed at the top): slots that were never used stay unbuilt and
  // their storage untouched.
  std::size_t const need = n + tasks * kSlotGrab;
  if (free_.size() < need) {
    std::size_t const added = need - free_.size();
    free_.insert(free_.begin(), added, npos);
    for (std::size_t i = 0; i < added; ++i) free_[i] = addSlot();
  }
  std::size_t const base = free_.size() - need;
  SlotDraw draw{free_.data() + base, need};
  // Only the entries of touched serial positions are written and read (taskTouched_).
  if (touched_.size() < n) touched_.resize(n);
  taskDrawn_.assign(tasks, SlotRange{});
  taskOpened_.assign(tasks, 0);
  if (taskReturned_.size() < tasks) taskReturned_.resize(tasks);
  if (taskRetired_.size() < tasks) taskRetired_.resize(tasks);
  if (taskCreated_.size() < tasks) taskCreated_.resize(tasks);
  if (taskTouched_.size() < tasks) taskTouched_.resize(tasks);
  for (std::size_t t = 0; t < tasks; ++t) {
    taskRetired_[t].clear();
    taskCreated_[t].clear();
    taskReturned_[t].clear();
    taskTouched_[t].clear();
  }

  auto const runTask = [&](std::size_t t) {
    BatchContext context{draw, taskDrawn_[t], taskReturned_[t], taskOpened_[t], touched_.data(),
                         taskTouched_[t], rtKey_.data(), taskRetired_[t], taskCreated_[t], 0, *this};
    for (std::size_t i = taskBounds[t]; i < taskBounds[t + 1]; ++i) {
      context.serial = serialIndex[i];
      insertPeak(peaks[i], context);
    }
  };
  // The peak lists of the clusters the last finish discarded are freed by one more job beside
  // the frame's tasks (which never touch them), instead of one by one on the closing thread
  // between the frames, where every other thread waited for it.
  std::size_t const release = discardedPeaks_.empty() ? 0 : 1;
  auto const runJob = [&](std::size_t j) {
    if (j < release)
      discardedPeaks_.clear();
    else
      runTask(j - release);
  };
  std::exception_ptr failure;
  try {
    if (tasks + release == 1) {
      runJob(0);
    } else {
      jobs_.order(release, taskBounds);
      jobs_.run(runJob);
    }
  } catch (...) {
    failure = std::current_exception();
  }

  // The slots no task drew stay on the free list in their order; the unused rest of the
  // tasks' grabs and the slots they gave back go on top.
  std::size_t const drawn = std::min(draw.drawn.load(), need);
  unusedDrawn_.clear();
  for (std::size_t t = 0; t < tasks; ++t) {
    for (std::size_t k = taskDrawn_[t].next; k < taskDrawn_[t].end; ++k) unusedDrawn_.push_back(draw.at(k));
    unusedDrawn_.insert(unusedDrawn_.end(), taskReturned_[t].begin(), taskReturned_[t].end());
  }
  free_.resize(base + need - drawn);
  free_.insert(free_.end(), unusedDrawn_.begin(), unusedDrawn_.end());
  for (std::size_t t = 0; t < tasks; ++t) {
    open_ += taskOpened_[t];
    open_ -= taskRetired_[t].size();
    mergedCount_ += taskRetired_[t].size();
    retired_.insert(retired_.end(), taskRetired_[t].begin(), taskRetired_[t].end());
  }
  addTouchedInSerialOrder(tasks, n, static_cast<double>(peaks[0].indexRt));
  if (failure) std::rethrow_exception(failure);
  if (tasks > 1) renumberCreated(tasks, n);
}

}  // namespace qarn::algorithm::timsclustering
