#pragma once

#include <qarn/diag/throw.hpp>

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace qarn::calibration::tims::detail {

/// Resizes `out` to end - begin values and fills it with f(begin + i); end below begin throws.
template <class F>
void fillOverScans(std::vector<double>& out, int begin, int end, F const& f) {
  if (end < begin) QARN_THROW(std::invalid_argument("end must be >= begin."));
  std::size_t const n = static_cast<std::size_t>(std::int64_t{end} - begin);
  out.resize(n);
  for (std::size_t i = 0; i < n; ++i)
    out[i] = f(static_cast<double>(std::int64_t{begin} + static_cast<std::int64_t>(i)));
}

}  // namespace qarn::calibration::tims::detail
