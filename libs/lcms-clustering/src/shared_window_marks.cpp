/*
 * Gives both mark arrays one zeroed entry per peak, dropping earlier marks.
 */
#include <lcms-clustering/detail/shared_window_marks.hpp>

#include <cstddef>

namespace qarn::algorithm::clustering {

void SharedWindowMarks::reset(std::size_t peaks) {
  seen_.assign(peaks, 0);
  shared_.assign(peaks, 0);
}

}  // namespace qarn::algorithm::clustering
