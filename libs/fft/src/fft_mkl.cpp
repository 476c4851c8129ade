/*
 * Implements the real-data transforms on top of cached complex ones. The overloads funnel into two
 * cores, one per direction, which take a complex vector and a length, fetch the prepared transform
 * from the handler and run it in place. The other forms only size the outputs, check lengths or
 * convert between separate and interleaved parts.
 */
#include <fft/fft_mkl.hpp>

#include <qarn/diag/throw.hpp>

#include <iostream>
#include <stdexcept>
#include <string>

namespace qarn::fft {

template <class T>
FFTmkl<T>::FFTmkl() : handler_(new DescriptorHandler), ownsHandler_(true) {}

// A handler passed in must outlive this object, because each transform goes through the stored
// pointer and the destructor deletes only an owned one.
template <class T>
FFTmkl<T>::FFTmkl(DescriptorHandler* handler) : handler_(handler), ownsHandler_(false) {
  if (!handler_) {
    std::cerr << "WARNING: Woops, the DescriptorHandler* that was used to initialize FFTmkl is null. Is this intended? "
                 "Creating a new one."
              << std::endl;
    handler_ = new DescriptorHandler;
    ownsHandler_ = true;
  }
}

template <class T>
FFTmkl<T>::~FFTmkl() {
  if (ownsHandler_) delete handler_;
}

template <class T>
void FFTmkl<T>::forward(T const* input, std::vector<std::complex<T>>& output, std::size_t n) {
  // The resize comes before the lookup, so a length of 0 empties the output and then throws from
  // getDescriptor.
  output.resize(n);
  for (std::size_t i = 0; i < n; ++i) output[i] = std::complex<T>(input[i], T(0));
  Descriptor& d = handler_->getDescriptor(n, precision());
  d.computeForward(output.data());
}

template <class T>
void FFTmkl<T>::forward(std::vector<T> const& input, std::vector<std::complex<T>>& output) {
  forward(input.data(), output, input.size());
}

template <class T>
void FFTmkl<T>::forward(T const* input, T* real, T* imaginary, std::size_t n) {
  // The input is fully copied into tmp before any result is written, so `real` or `imaginary` may
  // be the same array as `input`.
  std::vector<std::complex<T>> tmp;
  forward(input, tmp, n);
  for (std::size_t i = 0; i < n; ++i) {
    real[i] = tmp[i].real();
    imaginary[i] = tmp[i].imag();
  }
}

template <class T>
void FFTmkl<T>::forward(std::vector<T> const& input, std::vector<T>& real, std::vector<T>& imaginary) {
  real.resize(input.size());
  imaginary.resize(input.size());
  forward(input.data(), real.data(), imaginary.data(), input.size());
}

template <class T>
void FFTmkl<T>::backward(std::vector<std::complex<T>>& input, T* output, std::size_t n) {
  // The transform works on n values inside `input`, so a shorter vector would be overrun. A longer
  // one is accepted, and its entries past n stay unchanged.
  if (input.size() < n) {
    QARN_THROW(std::invalid_argument("FFTmkl::backward(...): the complex input holds " + std::to_string(input.size()) +
                                     " values, fewer than the length " + std::to_string(n)));
  }
  Descriptor& d = handler_->getDescriptor(n, precision());
  d.computeBackward(input.data());
  for (std::size_t i = 0; i < n; ++i) output[i] = input[i].real();
}

template <class T>
void FFTmkl<T>::backward(std::vector<std::complex<T>>& input, std::vector<T>& output) {
  output.resize(input.size());
  backward(input, output.data(), input.size());
}

template <class T>
void FFTmkl<T>::backward(T const* real, T const* imaginary, T* output, std::size_t n) {
  std::vector<std::complex<T>> tmp(n);
  for (std::size_t i = 0; i < n; ++i) tmp[i] = std::complex<T>(real[i], imaginary[i]);
  backward(tmp, output, n);
}

template <class T>
void FFTmkl<T>::backward(std::vector<T> const& real, std::vector<T> const& imaginary, std::vector<T>& output) {
  // Surplus imaginary parts are ignored; only a shortage is an error, and it is raised before
  // `output` is resized.
  if (imaginary.size() < real.size()) {
    QARN_THROW(std::invalid_argument("FFTmkl::backward(...): " + std::to_string(real.size()) + " real parts but only " +
                                     std::to_string(imaginary.size()) + " imaginary parts"));
  }
  output.resize(real.size());
  backward(real.data(), imaginary.data(), output.data(), real.size());
}

// The members are defined only in this source, so these two instantiations supply the code that
// the header's extern declarations refer to.
template class FFTmkl<double>;
template class FFTmkl<float>;

}  // namespace qarn::fft
