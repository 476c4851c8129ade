#pragma once

#include <mutex>

namespace qarn::fft {

/// The process-wide lock around FFTW's planner (plan creation and destruction).
std::mutex& plannerMutex();

}  // namespace qarn::fft
