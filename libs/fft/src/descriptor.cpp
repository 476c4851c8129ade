/*
 * Wraps FFTW's double and single precision interfaces in one class that plans a forward and a
 * backward transform for a fixed length. The constructor allocates an aligned buffer and plans
 * both directions on it; compute later runs one of those plans directly on the caller's data, or
 * by way of the buffer when the alignments differ. The plans are held as void pointers, so
 * precision_ decides which FFTW type they are cast back to. Planning and destruction share
 * plannerMutex(), while execution does not take it.
 */
#include <fft/descriptor.hpp>

#include "planner_lock.hpp"

#include <qarn/diag/throw.hpp>

#include <fftw3.h>

#include <climits>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string>

namespace qarn::fft {

namespace {

// FFT_FORWARD is -1 and FFTW_BACKWARD +1; neither direction is scaled.
constexpr unsigned kPlannerFlags = FFTW_ESTIMATE;

}  // namespace

// FFTW's basic planner takes the length as an int, so a length above INT_MAX would not survive the
// cast to n. Both rejections come before the lock is taken and before anything is allocated.
Descriptor::Descriptor(std::size_t length, Precision precision) : length_(length), precision_(precision) {
  if (length == 0 || length > static_cast<std::size_t>(INT_MAX)) {
    QARN_THROW(std::runtime_error("Descriptor: unsupported transform length " + std::to_string(length)));
  }
  int const n = static_cast<int>(length);
  std::lock_guard<std::mutex> lock(plannerMutex());
  if (precision == Precision::Double) {
    auto* buf = static_cast<fftw_complex*>(fftw_malloc(sizeof(fftw_complex) * length));
    scratch_ = buf;
    if (buf) {
      // Passing the same array as input and output makes in-place plans, so compute must also give
      // the same array for both when it executes them.
      forwardPlan_ = fftw_plan_dft_1d(n, buf, buf, FFTW_FORWARD, kPlannerFlags);
      backwardPlan_ = fftw_plan_dft_1d(n, buf, buf, FFTW_BACKWARD, kPlannerFlags);
    }
  } else {
    auto* buf = static_cast<fftwf_complex*>(fftwf_malloc(sizeof(fftwf_complex) * length));
    scratch_ = buf;
    if (buf) {
      forwardPlan_ = fftwf_plan_dft_1d(n, buf, buf, FFTW_FORWARD, kPlannerFlags);
      backwardPlan_ = fftwf_plan_dft_1d(n, buf, buf, FFTW_BACKWARD, kPlannerFlags);
    }
  }
  // After a failed allocation both plans are still null from their member initialisers, so this
  // one test covers the buffer and the plans.
  if (!scratch_ || !forwardPlan_ || !backwardPlan_) {
    // Release what was made while still holding the lock; the destructor does not run.
    if (precision == Precision::Double) {
      if (forwardPlan_) fftw_destroy_plan(static_cast<fftw_plan>(forwardPlan_));
      if (backwardPlan_) fftw_destroy_plan(static_cast<fftw_plan>(backwardPlan_));
      fftw_free(scratch_);
    } else {
      if (forwardPlan_) fftwf_destroy_plan(static_cast<fftwf_plan>(forwardPlan_));
      if (backwardPlan_) fftwf_destroy_plan(static_cast<fftwf_plan>(backwardPlan_));
      fftwf_free(scratch_);
    }
    QARN_THROW(std::runtime_error("Descriptor: FFTW could not prepare a transform of length " + std::to_string(length)));
  }
}

// Runs only for fully constructed objects, so both plans exist here. The mutex is not recursive: a
// thread that already holds it must not destroy a descriptor.
Descriptor::~Descriptor() {
  std::lock_guard<std::mutex> lock(plannerMutex());
  if (precision_ == Precision::Double) {
    fftw_destroy_plan(static_cast<fftw_plan>(forwardPlan_));
    fftw_destroy_plan(static_cast<fftw_plan>(backwardPlan_));
    fftw_free(scratch_);
  } else {
    fftwf_destroy_plan(static_cast<fftwf_plan>(forwardPlan_));
    fftwf_destroy_plan(static_cast<fftwf_plan>(backwardPlan_));
    fftwf_free(scratch_);
  }
}

template <class T>
void Descriptor::compute(std::complex<T>* data, bool forward) const {
  constexpr bool isDouble = sizeof(T) == sizeof(double);
  // This has to come before the casts below, which would otherwise treat a double plan as a float
  // plan or the reverse.
  if ((precision_ == Precision::Double) != isDouble) {
    QARN_THROW(std::logic_error("Descriptor: precision of the data differs from the prepared transform"));
  }
  void* plan = forward ? forwardPlan_ : backwardPlan_;
  // A plan may only be executed on arrays with the alignment it was made for; other data are
  // transformed in the descriptor's own buffer. Executing plans needs no lock.
  if constexpr (isDouble) {
    auto* d = reinterpret_cast<fftw_complex*>(data);
    if (fftw_alignment_of(reinterpret_cast<double*>(data)) == fftw_alignment_of(static_cast<double*>(scratch_))) {
      fftw_execute_dft(static_cast<fftw_plan>(plan), d, d);
    } else {
      auto* s = static_cast<fftw_complex*>(scratch_);
      // The detour costs two copies: a double transform of length 1024 moves 16 * 1024 = 16384
      // bytes in and as many back.
      std::memcpy(s, d, sizeof(fftw_complex) * length_);
      fftw_execute_dft(static_cast<fftw_plan>(plan), s, s);
      std::memcpy(d, s, sizeof(fftw_complex) * length_);
    }
  } else {
    auto* d = reinterpret_cast<fftwf_complex*>(data);
    if (fftwf_alignment_of(reinterpret_cast<float*>(data)) == fftwf_alignment_of(static_cast<float*>(scratch_))) {
      fftwf_execute_dft(static_cast<fftwf_plan>(plan), d, d);
    } else {
      auto* s = static_cast<fftwf_complex*>(scratch_);
      std::memcpy(s, d, sizeof(fftwf_complex) * length_);
      fftwf_execute_dft(static_cast<fftwf_plan>(plan), s, s);
      std::memcpy(d, s, sizeof(fftwf_complex) * length_);
    }
  }
}

void Descriptor::computeForward(std::complex<double>* data) const { compute(data, true); }
void Descriptor::computeForward(std::complex<float>* data) const { compute(data, true); }
void Descriptor::computeBackward(std::complex<double>* data) const { compute(data, false); }
void Descriptor::computeBackward(std::complex<float>* data) const { compute(data, false); }

}  // namespace qarn::fft
