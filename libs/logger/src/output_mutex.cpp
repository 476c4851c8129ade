#include "output_mutex.hpp"

#include <qarn/logging/console_line.hpp>

#include <atomic>
#include <cstdio>

namespace qarn::logging::impl {

namespace {

/// About 50 to 100 microseconds of spinning on current processors: several line writes.
constexpr int kSpinAttempts = 2000;

std::atomic<bool> consoleLineOpen{false};

/// Called with the output mutex held, before a console sink writes its line.
void endOpenConsoleLine() {
  if (consoleLineOpen.load(std::memory_order_relaxed) && consoleLineOpen.exchange(false)) {
    std::fputc('\n', stdout);
    std::fflush(stdout);
  }
}

inline void spinPause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

}  // namespace

boost::unique_lock<boost::mutex> lockOutput(OutputMutex const& output) {
  boost::mutex& mutex = *output;
  for (int attempt = 0; attempt < kSpinAttempts; ++attempt) {
    if (mutex.try_lock()) {
      endOpenConsoleLine();
      return boost::unique_lock<boost::mutex>(mutex, boost::adopt_lock);
    }
    spinPause();
  }
  boost::unique_lock<boost::mutex> lock(mutex);
  endOpenConsoleLine();
  return lock;
}

void writeWholeLine(OutputMutex const& output, ConsoleOutput::Target target, std::string_view text, LineWait wait) {
  ConsoleOutput& console = *output;
  std::uint64_t const line = console.handIn(target, text);
  auto writeAsHolder = [&console, line] {
    if (console.written(line)) return;
    endOpenConsoleLine();
    console.writeHandedIn(line);
  };
  for (int attempt = 0; attempt < kSpinAttempts; ++attempt) {
    if (console.written(line)) return;
    if (!console.writing() && console.try_lock()) {
      boost::unique_lock<boost::mutex> const lock(console, boost::adopt_lock);
      writeAsHolder();
      return;
    }
    // The thread writing now writes this line too before it lets the mutex go.
    if (wait == LineWait::UntilWriting && console.writing()) return;
    spinPause();
  }
  boost::unique_lock<boost::mutex> const lock(console);
  writeAsHolder();
}

}  // namespace qarn::logging::impl

namespace qarn::logging {

void openConsoleLine() { impl::consoleLineOpen.store(true); }

bool closeConsoleLine() { return impl::consoleLineOpen.exchange(false); }

}  // namespace qarn::logging
