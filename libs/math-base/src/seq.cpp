#include <math-base/seq.hpp>

#include <cmath>
#include <cstdint>
#include <stdexcept>

namespace qarn::math {

void seq(double from, double to, double by, std::vector<double>& out) {
  out.clear();
  std::uint64_t count = 1;
  if (by != 0.0) {
    // The count as an unsigned number: a negative one is far larger than any vector, so it fails
    // the same way as a count too large to reserve.
    double const c = std::trunc((to - from) / by) + 1.0;
    if (!(c >= 0.0) || c >= 18446744073709551616.0 || static_cast<std::uint64_t>(c) > out.max_size()) {
      throw std::length_error("vector::reserve");
    }
    count = static_cast<std::uint64_t>(c);
  }
  out.reserve(static_cast<std::size_t>(count));
  if (count == 1) {
    out.push_back(from);
    return;
  }
  if (from <= to) {
    if (!(by > 0.0)) throw std::logic_error("size > 1, by <= 0 and from <= to");
    for (double v = from; v <= to;) {
      out.push_back(v);
      double const next = v + by;
      if (next == v) break;
      v = next;
    }
  } else {
    if (!(by < 0.0)) throw std::logic_error("size > 1, by >= 0 and from > to");
    for (double v = from; v >= to;) {
      out.push_back(v);
      double const next = v + by;
      if (next == v) break;
      v = next;
    }
  }
}

}  // namespace qarn::math
