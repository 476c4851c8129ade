#pragma once

#include <math-functions/tabulated_nodes.hpp>

#include <cstddef>
#include <vector>

namespace qarn::math::detail {

/// Scalar search from the cached interval: finds i with x_i <= x < x_(i+1); the cache follows
/// the scan. Past the last interval: Above for x >= x_(n-1), Below for x <= x_0, otherwise one
/// more scan from 0 (None only for NaN).
Where findInterval(std::vector<double> const& nodes, double x, unsigned& cache, std::size_t& interval);

/// Forward search for ascending inputs from a carried interval; an input below the carried
/// interval restarts at 0. After Above/Below/None the next input starts at 0 again.
Where carryInterval(std::vector<double> const& nodes, double x, std::size_t& carried);

}  // namespace qarn::math::detail
