#pragma once

#include <vector>

namespace qarn::math {

/// Element-wise complex products on separate real and imaginary vectors (defined for double).
///
/// In place: (re[i] + i im[i]) *= (mre[i] + i mim[i]). Vectors of different lengths throw
/// `std::runtime_error`, checked in this order: re against im ("compexMultiplication: real values
/// vector size does not match imag values vector size."), mre against mim ("... real multiplier
/// vector size does not match imag multiplier vector size."), mre against re ("... real multiplier
/// vector size does not match real values vector size.").
template <class T>
void complexMultiplication(std::vector<T>& re, std::vector<T>& im, std::vector<T> const& mre,
                           std::vector<T> const& mim);

/// As above into result vectors the caller has sized (the inputs are left unchanged); after the
/// three checks above, rre against re ("compexMultiplication: real result vector size does not match
/// real values vector size.") and rre against rim ("compexMultiplication: real result vector size
/// does not match imag result vector size."). The results may not alias the inputs.
template <class T>
void complexMultiplication(std::vector<T> const& re, std::vector<T> const& im, std::vector<T> const& mre,
                           std::vector<T> const& mim, std::vector<T>& rre, std::vector<T>& rim);

}  // namespace qarn::math
