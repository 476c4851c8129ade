/*
 * Counts, per thread, the indices reported beyond the bins, and warns only while the given flag is
 * still clear.
 */
#include <io/tims/detail/bin_overflow.hpp>

#include <qarn/logging/logger.hpp>
#include <qarn/logging/logger_stream.hpp>

namespace qarn::io::tims::detail {

namespace {
thread_local std::uint64_t droppedOnThisThread = 0;
}  // namespace

std::uint64_t indicesBeyondBinsOnThisThread() { return droppedOnThisThread; }

void reportIndexBeyondBins(std::uint64_t index, std::uint32_t bins, std::atomic<bool>* flag) {
  ++droppedOnThisThread;
  // The exchange lets just one of several racing threads log; with a null flag every call logs.
  if (flag != nullptr && flag->exchange(true)) return;
  static logging::Logger logger = logging::Logger::getLogger("qarn.io.tims.decodeUimfRle");
  logging::LoggerStream(logger, logging::Level::WARN)
      << "Index " << index << " exceeds number of bins = " << bins << ", silently dropping from now on.";
}

}  // namespace qarn::io::tims::detail
