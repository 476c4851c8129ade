/*
 * Locates x among ascending nodes by linear scans that begin at a remembered interval, so nearby
 * lookups end quickly. Two nodes are the minimum, since n - 2 is unsigned and would wrap.
 */
#include "interval_search.hpp"

namespace qarn::math::detail {

Where findInterval(std::vector<double> const& nodes, double x, unsigned& cache, std::size_t& interval) {
  std::size_t const n = nodes.size();
  std::size_t const last = n - 2;
  for (std::size_t i = cache; i <= last; ++i) {
    cache = static_cast<unsigned>(i);
    if (nodes[i] <= x && x < nodes[i + 1]) {
      interval = i;
      return Where::Inside;
    }
  }
  if (x >= nodes[n - 1]) return Where::Above;
  if (x < nodes[0]) return Where::Below;
  for (std::size_t i = 0; i <= last; ++i) {
    cache = static_cast<unsigned>(i);
    if (nodes[i] <= x && x < nodes[i + 1]) {
      interval = i;
      return Where::Inside;
    }
  }
  cache = 0;
  return Where::None;
}

Where carryInterval(std::vector<double> const& nodes, double x, std::size_t& carried) {
  std::size_t const n = nodes.size();
  // With nodes {0, 1, 2} and carried = 1, x = 0.5 lies below nodes[1]; a scan from there would
  // miss it.
  if (carried > n - 2 || x < nodes[carried]) carried = 0;
  for (std::size_t i = carried; i + 1 < n; ++i) {
    if (nodes[i] <= x && x < nodes[i + 1]) {
      carried = i;
      return Where::Inside;
    }
  }
  carried = 0;
  if (x >= nodes[n - 1]) return Where::Above;
  if (x <= nodes[0]) return Where::Below;
  return Where::None;
}

}  // namespace qarn::math::detail
