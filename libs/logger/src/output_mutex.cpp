#include "output_mutex.hpp"

namespace qarn::logging::impl {

namespace {

/// About 50 to 100 microseconds of spinning on current processors: several line writes.
constexpr int kSpinAttempts = 2000;

inline void spinPause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

}  // namespace

boost::unique_lock<boost::mutex> lockOutput(OutputMutex const& output) {
  boost::mutex& mutex = *output;
  for (int attempt = 0; attempt < kSpinAttempts; ++attempt) {
    if (mutex.try_lock()) return boost::unique_lock<boost::mutex>(mutex, boost::adopt_lock);
    spinPause();
  }
  return boost::unique_lock<boost::mutex>(mutex);
}

}  // namespace qarn::logging::impl
