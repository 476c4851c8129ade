#pragma once

#include <boost/numeric/ublas/matrix.hpp>
#include <boost/numeric/ublas/vector.hpp>

#include <functional>
#include <vector>

/// Singular-value decompositions of dense column-major matrices, solutions from a decomposition,
/// and a general linear least-squares fit over caller-supplied basis functions.
/// All functions are stateless and reentrant.
namespace qarn::math::LAUtils {

// std::vector storage: uBLAS's default array type relies on allocator members that C++20 removed.
using Matrix = boost::numeric::ublas::matrix<double, boost::numeric::ublas::column_major, std::vector<double>>;
using Vector = boost::numeric::ublas::vector<double, std::vector<double>>;
/// Writes f_0(x) ... f_(p-1)(x) into the vector, which arrives with p entries.
using BasisFunction = std::function<void(double, std::vector<double>&)>;

/// Thin decomposition of A (m x n, overwritten): U (m x k), s (k), Vtrans (k x n), k = min(m, n),
/// all provided by the caller with these sizes. Throws std::invalid_argument for other sizes and
/// std::runtime_error when the workspace cannot be allocated or LAPACK fails ("DGESVD failed.").
void ComputeSvdNumericBindings(Matrix& A, Matrix& U, Vector& s, Matrix& Vtrans);

/// Decomposition with the full V^T (n x n) through LAPACK's C interface; A is overwritten.
/// Throws std::invalid_argument "U size mismatch.", "s size mismatch." or "V size mismatch.",
/// boost::numeric::positive_overflow for dimensions of 2^31 or more, and std::runtime_error
/// "DGESVD failed.".
void ComputeSvdMklDirect(Matrix& A, Matrix& U, Vector& s, Matrix& Vtrans);

/// x = V diag(1/s) U^T b; a singular value of exactly 0 contributes nothing. Throws
/// std::invalid_argument "Invalid dimensions:..." when the sizes do not agree.
Vector SvdBackSubstitution(Matrix const& U, Vector const& s, Matrix const& Vtrans, Vector const& b);

/// Least-squares fit of y(x) = sum_j a_j f_j(x) with uncertainties sig; a (p entries) receives
/// the parameters, chisq the chi-square, Vtrans (p x p) V^T and w (p) the singular values after
/// truncation of those below tol * max. Fewer points than parameters give the minimum-norm
/// solution. Throws std::invalid_argument for inconsistent sizes and std::runtime_error when the
/// decomposition fails.
void SvdFit(Vector const& x, Vector const& y, Vector const& sig, Vector& a, double& chisq, BasisFunction const& funcs,
            double tol, Matrix& Vtrans, Vector& w);

/// The same over std::vector; covariance receives the p rows of the parameters' covariance.
void SvdFit(std::vector<double> const& x, std::vector<double> const& y, std::vector<double> const& sig,
            std::vector<double>& a, double& chisq, BasisFunction const& funcs, double tol,
            std::vector<std::vector<double>>& covariance);

/// Covariance (p x p) of fitted parameters: sum_k V(i,k) V(j,k) / w_k^2 over non-zero w_k.
void SvdFitCovariance(Matrix& covariance, Matrix const& Vtrans, Vector const& w);

}  // namespace qarn::math::LAUtils
