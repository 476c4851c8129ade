#pragma once

#include <fft/precision.hpp>

#include <complex>
#include <cstddef>

namespace qarn::fft {

/// A prepared one-dimensional complex-to-complex transform of one length and precision,
/// in place and unscaled in both directions. Holds one forward and one backward FFTW plan.
/// Creation and destruction take the process-wide planner lock (FFTW planning is not
/// thread-safe); computing needs no lock.
class Descriptor {
public:
  /// Prepares both directions; throws std::runtime_error when FFTW cannot plan the length.
  Descriptor(std::size_t length, Precision precision);
  ~Descriptor();
  Descriptor(Descriptor const&) = delete;
  Descriptor& operator=(Descriptor const&) = delete;

  std::size_t length() const { return length_; }
  Precision precision() const { return precision_; }
  /// Always true: real data are transformed as complex data with zero imaginary parts.
  bool complexDomain() const { return true; }

  /// In-place transforms of `length()` values; the precision must match the descriptor's.
  void computeForward(std::complex<double>* data) const;
  void computeForward(std::complex<float>* data) const;
  void computeBackward(std::complex<double>* data) const;
  void computeBackward(std::complex<float>* data) const;

private:
  template <class T>
  void compute(std::complex<T>* data, bool forward) const;

  std::size_t length_;
  Precision precision_;
  void* forwardPlan_ = nullptr;
  void* backwardPlan_ = nullptr;
  void* scratch_ = nullptr;  // aligned buffer the plans were made on; used for unaligned data
};

}  // namespace qarn::fft
