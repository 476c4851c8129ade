#pragma once

#include <vector>

namespace qarn::math {

/// The arithmetic sequence from, from + by, from + 2 * by, ... (each value the previous plus `by`)
/// while it stays at or below `to` (at or above `to` when from > to), written to `out`.
///
/// The count trunc((to - from) / by) + 1 is reserved first (1 when by = 0); a count that is
/// negative, not a number or larger than a vector can hold throws std::length_error
/// "vector::reserve". A count of 1 gives {from} alone, whatever the direction. Otherwise a step of
/// the wrong sign throws std::logic_error "size > 1, by <= 0 and from <= to" or "size > 1, by >= 0
/// and from > to". Rounding in the repeated addition may leave out the upper end; a step too small
/// to change the value ends the sequence. `out` is cleared first, also when an error is thrown.
void seq(double from, double to, double by, std::vector<double>& out);

}  // namespace qarn::math
