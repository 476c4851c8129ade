#include <cluster-deisotoping/trace/gaussian_filter.hpp>

#include <qarn/diag/throw.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>

namespace qarn::algorithm::cluster_deisotoping {

template <class T>
std::vector<T> gaussianKernel(T sigma, std::int32_t maxSize) {
  // The length, clamped before the conversion so that a huge or NaN sigma cannot overflow it.
  double const wanted = 3.2 * static_cast<double>(sigma) + 1.5;
  std::int64_t n = 0;
  if (wanted >= static_cast<double>(maxSize)) n = maxSize;
  else if (wanted >= 1.0) n = static_cast<std::int64_t>(wanted);
  if (n % 2 == 0) n = n < maxSize ? n + 1 : n - 1;
  // One sample normalises to exactly 1, whatever the sigma (also 0, where the density is not
  // finite).
  if (n <= 1) return {T(1)};

  std::vector<T> kernel(static_cast<std::size_t>(n));
  T const factor = T(1) / std::sqrt(T(2) * std::numbers::pi_v<T>) / sigma;
  std::int64_t const half = n / 2;
  T sum = 0;
  for (std::int64_t i = 0; i < n; ++i) {
    T const d = static_cast<T>(i - half);
    kernel[static_cast<std::size_t>(i)] = factor * std::exp(-(d * d) / (T(2) * sigma * sigma));
    sum += kernel[static_cast<std::size_t>(i)];
  }
  for (T& k : kernel) k /= sum;
  return kernel;
}

template <class T>
std::vector<T> getFilteredVector(std::span<T const> input, T sigma) {
  std::vector<T> out(input.begin(), input.end());
  std::size_t const m = input.size();
  if (!(sigma > 0) || m == 0) return out;
  // Twice the data length bounds the kernel; longer traces than a 32-bit kernel size never occur,
  // but the bound is kept within range all the same.
  auto const maxSize = static_cast<std::int32_t>(std::min<std::size_t>(2 * m, std::numeric_limits<std::int32_t>::max()));
  std::vector<T> const kernel = gaussianKernel(sigma, maxSize);
  std::size_t const h = kernel.size() / 2;
  if (m < h) QARN_THROW(std::invalid_argument("data size must be >= fsize/2"));

  std::vector<T> extended;
  extended.reserve(m + 2 * h);
  extended.insert(extended.end(), h, input.front());
  extended.insert(extended.end(), input.begin(), input.end());
  extended.insert(extended.end(), h, input.back());
  for (std::size_t j = 0; j < m; ++j) {
    double sum = 0.0;
    for (std::size_t i = 0; i < kernel.size(); ++i)
      sum += static_cast<double>(extended[j + i]) * static_cast<double>(kernel[i]);
    out[j] = static_cast<T>(sum);
  }
  return out;
}

template <class T>
std::vector<T> const& getFilteredVector(std::vector<T> const& input, std::vector<T>& output, T sigma) {
  if (sigma == 0) return input;
  output = getFilteredVector(std::span<T const>(input), sigma);
  return output;
}

template std::vector<float> gaussianKernel<float>(float, std::int32_t);
template std::vector<double> gaussianKernel<double>(double, std::int32_t);
template std::vector<float> getFilteredVector<float>(std::span<float const>, float);
template std::vector<double> getFilteredVector<double>(std::span<double const>, double);
template std::vector<float> const& getFilteredVector<float>(std::vector<float> const&, std::vector<float>&, float);
template std::vector<double> const& getFilteredVector<double>(std::vector<double> const&, std::vector<double>&,
                                                             double);

}  // namespace qarn::algorithm::cluster_deisotoping
