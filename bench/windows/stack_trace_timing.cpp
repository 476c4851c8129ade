// Cost of QARN_THROW on Windows: milliseconds per trace capture (the throw, which walks the
// stack with dbghelp.dll) and per first read of the trace (symbolisation), averaged over a number
// of throws (100 unless the first argument says otherwise). Compare with bench-diagnostics_throw
// on Linux. Run: wine build/windows/bench/windows/bench-windows-stack_trace_timing.exe [throws]
#include <qarn/diag/throw.hpp>

#include <boost/exception/get_error_info.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace {

[[gnu::noinline]] void failItem(int item) {
  QARN_THROW(std::runtime_error("item failed"));
  (void)item;
}

}  // namespace

int main(int argc, char** argv) {
  int const throws = argc > 1 ? std::atoi(argv[1]) : 100;
  if (throws <= 0) {
    std::fprintf(stderr, "usage: %s [throws > 0]\n", argv[0]);
    return 2;
  }
  using Clock = std::chrono::steady_clock;
  Clock::duration capture{};
  Clock::duration firstRead{};
  std::size_t characters = 0;
  for (int i = 0; i < throws; ++i) {
    auto const start = Clock::now();
    try {
      failItem(i);
    } catch (boost::exception const& e) {
      auto const thrown = Clock::now();
      capture += thrown - start;
      auto const* trace = boost::get_error_info<qarn::diag::StackTraceInfo>(e);
      characters += trace ? to_string(*trace).size() : 0;
      firstRead += Clock::now() - thrown;
    }
  }
  auto const ms = [throws](Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count() / throws;
  };
  std::printf("throws: %d\ncapture (throw and catch): %.2f ms per trace\nfirst read: %.2f ms per trace\n"
              "trace text: %.0f characters per trace\n",
              throws, ms(capture), ms(firstRead), static_cast<double>(characters) / throws);
  return 0;
}
