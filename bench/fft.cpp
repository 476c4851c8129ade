// bench-deps: fft
// Forward + backward transforms of real data for lengths 2^10 ... 2^17, with the prepared
// transform taken from the cache (hit) and prepared anew for every transform (miss).
#include <fft/fft_mkl.hpp>

#include <benchmark/benchmark.h>

#include <cmath>
#include <complex>
#include <vector>

namespace {

std::vector<double> signal(std::size_t n) {
  std::vector<double> x(n);
  for (std::size_t i = 0; i < n; ++i) x[i] = std::sin(0.001 * static_cast<double>(i * i % 7919));
  return x;
}

void BM_FftCacheHit(benchmark::State& state) {
  auto const n = static_cast<std::size_t>(state.range(0));
  std::vector<double> const x = signal(n);
  qarn::fft::FFTmkl<double> fft;
  std::vector<std::complex<double>> c;
  std::vector<double> y;
  fft.forward(x, c);  // prepares the transform once
  for (auto _ : state) {
    fft.forward(x, c);
    fft.backward(c, y);
    benchmark::DoNotOptimize(y.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(n));
}

void BM_FftCacheMiss(benchmark::State& state) {
  auto const n = static_cast<std::size_t>(state.range(0));
  std::vector<double> const x = signal(n);
  qarn::fft::DescriptorHandler handler;
  qarn::fft::FFTmkl<double> fft(&handler);
  std::vector<std::complex<double>> c;
  std::vector<double> y;
  for (auto _ : state) {
    handler.clearDescriptors();
    fft.forward(x, c);
    fft.backward(c, y);
    benchmark::DoNotOptimize(y.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(n));
}

}  // namespace

BENCHMARK(BM_FftCacheHit)->RangeMultiplier(2)->Range(1 << 10, 1 << 17);
BENCHMARK(BM_FftCacheMiss)->RangeMultiplier(2)->Range(1 << 10, 1 << 17);
