/*
 * Covers the indices from 0 up to at least n - 1 with ranges that follow each other without gaps,
 * each assigned an odd width. The same rows go into entries and into the three parallel vectors,
 * which must stay equal in length.
 */
#include <process-frames/variable_width.hpp>

#include <qarn/diag/throw.hpp>

#include <cmath>
#include <cstddef>
#include <limits>
#include <stdexcept>

namespace qarn::algorithm {

template <class T>
void variableWidth<T>::setWidths(std::size_t n, double C0, double timeDelay, double timeBase, double resolution,
                                double factor) {
  starts.clear();
  ends.clear();
  widths.clear();
  entries.clear();
  if (n == 0) return;
  double const base = (C0 - timeDelay) / timeBase;
  double const step = 2.0 * resolution * factor;
  if (!std::isfinite(base) || !std::isfinite(step))
    QARN_THROW(std::invalid_argument("setWidths(): time-of-flight constants give no finite peak-width table"));
  // Largest end that can be stored; beyond it every later index is covered anyway.
  double const endLimit = static_cast<double>(std::numeric_limits<T>::max() / 2);
  T start = 0;
  for (T w = 1; w <= maximumWidth && start < n; w += 2) {
    double const v = static_cast<double>(w) * step + base;
    if (!std::isfinite(v))
      QARN_THROW(std::invalid_argument("setWidths(): time-of-flight constants give no finite peak-width table"));
    // A negative end can't be converted to the unsigned T, so that width gets no range. With step
    // 10 and base -25, width 1 gives -15 and is skipped, width 3 covers 0 to 5 and width 5 covers
    // 6 to 25.
    if (v < 0) continue;
    T const e = v >= endLimit ? static_cast<T>(endLimit) : static_cast<T>(std::floor(v));
    if (e < start) continue;
    entries.push_back(oneWidth{start, e, w});
    starts.push_back(start);
    ends.push_back(e);
    widths.push_back(w);
    start = e + 1;
  }
  if (start < n) QARN_THROW(std::runtime_error("setWidths() reached maximum width."));
}

template void variableWidth<std::size_t>::setWidths(std::size_t, double, double, double, double, double);

}  // namespace qarn::algorithm
