#pragma once

#include <complex>
#include <cstddef>
#include <vector>

namespace qarn::fft {

/// One-dimensional, unscaled discrete Fourier transforms of real data in precision T.
/// forward uses the exponent sign -1, backward +1, so backward(forward(x)) = n * x.
template <class T>
class IFFT {
public:
  /// Transforms `input`; `real` and `imaginary` are resized to its length.
  virtual void forward(std::vector<T> const& input, std::vector<T>& real, std::vector<T>& imaginary) = 0;
  /// Transforms n values of `input` into n real and n imaginary parts.
  virtual void forward(T const* input, T* real, T* imaginary, std::size_t n) = 0;
  /// Transforms `input` into `output`, which is resized to its length.
  virtual void forward(std::vector<T> const& input, std::vector<std::complex<T>>& output) = 0;
  /// Transforms n values of `input` into `output`, which is resized to n.
  virtual void forward(T const* input, std::vector<std::complex<T>>& output, std::size_t n) = 0;

  /// Backward transform of real + i*imaginary; `output` is resized to the length of `real`.
  virtual void backward(std::vector<T> const& real, std::vector<T> const& imaginary, std::vector<T>& output) = 0;
  /// Backward transform of n complex values given as real and imaginary arrays; writes n real parts.
  virtual void backward(T const* real, T const* imaginary, T* output, std::size_t n) = 0;
  /// Backward transform in place on `input`; `output` is resized and receives the real parts.
  virtual void backward(std::vector<std::complex<T>>& input, std::vector<T>& output) = 0;
  /// Backward transform in place on the first n entries of `input`; writes their real parts to `output`.
  virtual void backward(std::vector<std::complex<T>>& input, T* output, std::size_t n) = 0;

  virtual ~IFFT() = default;
};

}  // namespace qarn::fft
