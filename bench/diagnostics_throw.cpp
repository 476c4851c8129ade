// bench-deps: diagnostics
//
// Cost of QARN_THROW at a throw site that catches at once (node bodies that turn failures into
// events per item do this): throws per second on 1 and 16 threads, and, for comparison, the one-time
// cost of reading the trace text, which starts addr2line.

#include <qarn/diag/throw.hpp>

#include <boost/exception/get_error_info.hpp>
#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>

namespace {

[[gnu::noinline]] void failItem(int item) { QARN_THROW(std::runtime_error("item failed")); (void)item; }

void BM_ThrowCaughtAtOnce(benchmark::State& state) {
  int item = 0;
  std::size_t caught = 0;
  for (auto _ : state) {
    try {
      failItem(++item);
    } catch (std::runtime_error const& e) {
      benchmark::DoNotOptimize(e.what());
      ++caught;
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(caught));
  state.counters["throws/s"] = benchmark::Counter(static_cast<double>(caught), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ThrowCaughtAtOnce)->Threads(1)->Threads(16)->UseRealTime();

void BM_ThrowAndReadTrace(benchmark::State& state) {
  for (auto _ : state) {
    try {
      failItem(0);
    } catch (boost::exception const& e) {
      auto const* trace = boost::get_error_info<qarn::diag::StackTraceInfo>(e);
      std::string text = trace ? to_string(*trace) : std::string();
      benchmark::DoNotOptimize(text.data());
    }
  }
}
BENCHMARK(BM_ThrowAndReadTrace)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
