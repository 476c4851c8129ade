/*
 * Gives a memory pacer a special interval for the early share of the frames and puts its own
 * interval back afterwards, at the latest on destruction.
 */
#include <lcms-clustering/detail/insertion_return_pacing.hpp>

namespace qarn::algorithm::timsclustering {

InsertionReturnPacing::InsertionReturnPacing(qarn::sys::FreeMemoryPacer& pacer, std::size_t frames)
    : pacer_(pacer),
      ownInterval_(pacer.interval()),
      lateFrom_(static_cast<std::size_t>(kEarlyShare * static_cast<double>(frames))) {
  if (lateFrom_ > 0) pacer_.setInterval(kEarlyInterval);
}

InsertionReturnPacing::~InsertionReturnPacing() { end(); }

void InsertionReturnPacing::framesInserted(std::size_t done) {
  if (done >= lateFrom_) end();
}

void InsertionReturnPacing::end() {
  // A second call must not overwrite an interval set since.
  if (late_) return;
  late_ = true;
  pacer_.setInterval(ownInterval_);
}

}  // namespace qarn::algorithm::timsclustering
