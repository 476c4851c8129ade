// VIGRA's linear-algebra headers use allocator members that C++20 removed, so this one source file
// is compiled as C++17 (see CMakeLists.txt) and includes nothing but VIGRA and the standard library.

#include <calibration-core/utilities/polynomial_real_roots.hpp>

#include <vigra/eigensystem.hxx>
#include <vigra/polynomial.hxx>

namespace qarn::calibration::detail {

bool polynomialRealRoots(std::vector<double> const& coefficients, double epsilon, std::vector<double>& roots) {
  vigra::Polynomial<double> polynomial(static_cast<unsigned>(coefficients.size() - 1), epsilon);
  for (std::size_t i = 0; i < coefficients.size(); ++i) polynomial[static_cast<unsigned>(i)] = coefficients[i];
  return vigra::linalg::polynomialRealRootsEigenvalueMethod(polynomial, roots, true);
}

}  // namespace qarn::calibration::detail
