#pragma once

#include <fft/descriptor_handler.hpp>
#include <fft/ifft.hpp>

namespace qarn::fft {

/// Discrete Fourier transforms of any length through cached prepared transforms.
/// Defined for T = double and T = float. Not locked: one thread at a time per object
/// (and per shared handler).
template <class T>
class FFTmkl : public IFFT<T> {
public:
  /// Creates and owns a new handler.
  FFTmkl();
  /// Uses `handler` without owning it, so several objects can share one cache. A null pointer
  /// prints a warning to standard error and creates an owned handler.
  explicit FFTmkl(DescriptorHandler* handler);
  FFTmkl(FFTmkl const&) = delete;
  FFTmkl& operator=(FFTmkl const&) = delete;
  ~FFTmkl() override;

  void forward(std::vector<T> const& input, std::vector<T>& real, std::vector<T>& imaginary) override;
  void forward(T const* input, T* real, T* imaginary, std::size_t n) override;
  void forward(std::vector<T> const& input, std::vector<std::complex<T>>& output) override;
  void forward(T const* input, std::vector<std::complex<T>>& output, std::size_t n) override;

  void backward(std::vector<T> const& real, std::vector<T> const& imaginary, std::vector<T>& output) override;
  void backward(T const* real, T const* imaginary, T* output, std::size_t n) override;
  void backward(std::vector<std::complex<T>>& input, std::vector<T>& output) override;
  void backward(std::vector<std::complex<T>>& input, T* output, std::size_t n) override;

  DescriptorHandler& handler() { return *handler_; }

private:
  static constexpr Precision precision() { return sizeof(T) == sizeof(double) ? Precision::Double : Precision::Single; }

  DescriptorHandler* handler_;
  bool ownsHandler_;
};

extern template class FFTmkl<double>;
extern template class FFTmkl<float>;

}  // namespace qarn::fft
