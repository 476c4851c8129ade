#pragma once

#include <qarn/sys/free_memory_pacer.hpp>

#include <cstddef>

namespace qarn::algorithm::timsclustering {

/// How often the clustering hands freed memory back while it inserts the frames. Its resident
/// set grows to the end of the insertion: the clusters' peaks build up while the frames they came
/// from go, so the stage peaks as its last frames go in. Memory freed before then needs no return
/// yet (a later return gives it back as well, and much of it is reused meanwhile), while every
/// return stalls the inserting threads. So over the first three quarters of the frames the pacer
/// returns once per GiB freed; after them, and once this object ends, at the interval it had.
class InsertionReturnPacing {
public:
  static constexpr std::size_t kEarlyInterval = std::size_t{1} << 30;
  static constexpr double kEarlyShare = 0.75;

  /// Widens `pacer`'s interval for the first kEarlyShare of `frames` frames (none when that is
  /// no frame).
  InsertionReturnPacing(qarn::sys::FreeMemoryPacer& pacer, std::size_t frames);
  ~InsertionReturnPacing();
  InsertionReturnPacing(InsertionReturnPacing const&) = delete;
  InsertionReturnPacing& operator=(InsertionReturnPacing const&) = delete;

  /// `done` frames are inserted: from the first frame after the early share on, the pacer's own
  /// interval holds again.
  void framesInserted(std::size_t done);
  /// The pacer's own interval from now on.
  void end();

private:
  qarn::sys::FreeMemoryPacer& pacer_;
  std::size_t ownInterval_;
  std::size_t lateFrom_;
  bool late_ = false;
};

}  // namespace qarn::algorithm::timsclustering
