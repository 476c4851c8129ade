#include "console_output.hpp"

#include <utility>

namespace qarn::logging::impl {

std::uint64_t ConsoleOutput::handIn(Target target, std::string_view text) {
  std::lock_guard<std::mutex> const lock(handInMutex_);
  handedIn_ += text;
  if (!handedInRuns_.empty() && handedInRuns_.back().target == target) handedInRuns_.back().end = handedIn_.size();
  else handedInRuns_.push_back(Run{target, handedIn_.size()});
  ++handedInCount_;
  handedInTotal_.store(handedInCount_);
  return handedInCount_;
}

bool ConsoleOutput::writeHandedIn(std::uint64_t line) {
  if (written(line)) return false;
  writeBatch(true);
  // A thread that handed its line in during that batch and saw writing_ set has left it to this
  // one. writing_ is clear again, and all these accesses are sequentially consistent, so its line
  // shows here; the threads that hand in from now on see writing_ clear and wait for the mutex.
  if (handedInTotal_.load() > written_.load()) writeBatch(false);
  return true;
}

void ConsoleOutput::writeBatch(bool announced) {
  if (announced) writing_.store(true);
  std::uint64_t upTo = 0;
  {
    std::lock_guard<std::mutex> const lock(handInMutex_);
    std::swap(handedIn_, writingText_);
    std::swap(handedInRuns_, writingRuns_);
    upTo = handedInCount_;
  }
  std::size_t begin = 0;
  for (Run const& run : writingRuns_) {
    char const* const text = writingText_.data() + begin;
    std::size_t const size = run.end - begin;
    // Flushed run by run: standard output and standard error may go to one file.
    if (run.target.stream != nullptr) {
      run.target.stream->write(text, static_cast<std::streamsize>(size));
      run.target.stream->flush();
    } else {
      std::fwrite(text, 1, size, run.target.file);
      std::fflush(run.target.file);
    }
    begin = run.end;
  }
  writingText_.clear();
  writingRuns_.clear();
  written_.store(upTo);
  if (announced) writing_.store(false);
}

}  // namespace qarn::logging::impl
