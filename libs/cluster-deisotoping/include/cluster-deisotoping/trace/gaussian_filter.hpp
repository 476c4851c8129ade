#pragma once

#include <cstdint>
#include <span>
#include <vector>

// Gaussian smoothing of sampled traces (the m/z and intensity columns of string clusters).
namespace qarn::algorithm::cluster_deisotoping {

/// A normalised Gaussian kernel of odd length: n = floor(3.2 sigma + 1.5), at most `maxSize`,
/// an even n raised by one (lowered by one when that would pass `maxSize`); n below 1 gives the
/// single value 1 (as does a length of 1). Sample i lies at i - floor(n / 2); the values sum to 1. The float kernel
/// evaluates the exponent in single precision.
template <class T>
std::vector<T> gaussianKernel(T sigma, std::int32_t maxSize);

/// The input smoothed with `gaussianKernel(sigma, 2 * size)`: the input is extended by half a
/// kernel of copies of its first value in front and of its last value behind, and every output
/// value is the kernel-weighted sum (accumulated in double) of the extended values around its
/// position, so the output has the input's length and is centred on it. A sigma of 0 or less
/// gives an unchanged copy.
template <class T>
std::vector<T> getFilteredVector(std::span<T const> input, T sigma);

/// The same over an array taken by value.
template <class T>
std::vector<T> getFilteredVector(std::vector<T> input, T sigma) {
  return getFilteredVector(std::span<T const>(input), sigma);
}

/// With sigma 0 the input itself (untouched, nothing copied); otherwise `output` receives the
/// smoothed input and is returned. A negative sigma therefore leaves an unchanged copy in
/// `output`.
template <class T>
std::vector<T> const& getFilteredVector(std::vector<T> const& input, std::vector<T>& output, T sigma);

extern template std::vector<float> gaussianKernel<float>(float, std::int32_t);
extern template std::vector<double> gaussianKernel<double>(double, std::int32_t);
extern template std::vector<float> getFilteredVector<float>(std::span<float const>, float);
extern template std::vector<double> getFilteredVector<double>(std::span<double const>, double);
extern template std::vector<float> const& getFilteredVector<float>(std::vector<float> const&, std::vector<float>&,
                                                                  float);
extern template std::vector<double> const& getFilteredVector<double>(std::vector<double> const&,
                                                                    std::vector<double>&, double);

}  // namespace qarn::algorithm::cluster_deisotoping
