#pragma once

#include <complex>
#include <cstddef>
#include <vector>

namespace qarn::math {

/// All n - 1 complex roots of c_0 + c_1 x + ... + c_(n-1) x^(n-1), computed as the eigenvalues
/// of the companion matrix, in the order the eigenvalue routine returns them.
/// Throws std::out_of_range "Too few coefficients." for n < 2, std::invalid_argument for a
/// non-finite coefficient, std::runtime_error for a zero leading coefficient or when the
/// eigenvalue routine fails. On error the roots are unchanged.
void polynomialRoots(std::size_t n, double const* coefficients, std::vector<std::complex<double>>& roots);

}  // namespace qarn::math
