/*
 * Ties nodes and values to a check at construction, then forwards lookups: locate starts from the
 * slot given by m_tssInterval.local(), carry from the caller's own position.
 */
#include <math-functions/tabulated_nodes.hpp>

#include "interval_search.hpp"
#include "node_checks.hpp"

namespace qarn::math::detail {

TabulatedNodes::TabulatedNodes(char const* element, std::vector<double> const& x, std::vector<double> const& y)
    : m_vX(x), m_vY(y) {
  checkTabulatedNodes(element, x, y);
}

Where TabulatedNodes::locate(double x, std::size_t& interval) const {
  return findInterval(m_vX, x, m_tssInterval.local(), interval);
}

Where TabulatedNodes::carry(double x, std::size_t& carried) const { return carryInterval(m_vX, x, carried); }

}  // namespace qarn::math::detail
