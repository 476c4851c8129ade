#pragma once

#include <vector>

namespace qarn::calibration::detail {

/// The real roots of c[0] + c[1] x + ... + c[n] x^n by VIGRA's eigenvalue method with root
/// polishing (vigra::linalg::polynomialRealRootsEigenvalueMethod) at the polynomial precision
/// `epsilon`: eigenvalues of the companion matrix, each polished by one Laguerre step, a root
/// counting as real when its imaginary part is exactly 0 after VIGRA's clean-up at `epsilon`.
/// The roots are appended in VIGRA's order (ascending real part). False when VIGRA reports failure.
bool polynomialRealRoots(std::vector<double> const& coefficients, double epsilon, std::vector<double>& roots);

}  // namespace qarn::calibration::detail
