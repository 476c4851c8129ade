#pragma once

#include <vigra/polynomial.hxx>

#include <utility>

namespace qarn::math {

/// The largest open interval (lower, upper) around x0 on which the polynomial is strictly
/// increasing; either bound may be infinite. Real roots of the derivative bound the interval,
/// including roots of even multiplicity; a root counts as real when its imaginary part is
/// negligible relative to the roots' magnitude, so numerically double roots are not missed.
/// Throws std::runtime_error "Polynomial not strictly monotonously increasing at x0." when
/// f'(x0) is not positive.
std::pair<double, double> monotonicPolyRange(vigra::Polynomial<double> const& polynomial, double x0);

}  // namespace qarn::math
