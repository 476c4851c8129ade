// bench-deps: binaryio
// Throughput of the in-memory and zlib binary streams: primitive writes into a growing heap stream,
// block reads of tagged sequences, and zlib round trips read in 40000-byte requests.
#include <qarn/binaryio/binaryio.hpp>

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

using namespace qarn::binaryio;

std::vector<std::uint8_t> compressibleBytes(std::size_t n) {
  std::mt19937 rng(1);
  std::vector<std::uint8_t> data(n);
  for (std::size_t i = 0; i < n; ++i) data[i] = static_cast<std::uint8_t>((i / 7) % 31 + (rng() % 3));
  return data;
}

void BM_HeapWriteDoubles(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    OHeapBinary out;
    for (std::size_t i = 0; i < n; ++i) out << static_cast<double>(i);
    benchmark::DoNotOptimize(out.contents().data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * n * sizeof(double)));
}
BENCHMARK(BM_HeapWriteDoubles)->Arg(1 << 10)->Arg(1 << 16);

void BM_ReadDoubleSequence(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  OHeapBinary out;
  out << std::vector<double>(n, 1.5);
  for (auto _ : state) {
    IHeapBinary in(out);
    std::vector<double> values;
    in >> values;
    benchmark::DoNotOptimize(values.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * n * sizeof(double)));
}
BENCHMARK(BM_ReadDoubleSequence)->Arg(1 << 10)->Arg(1 << 20);

void BM_ZlibRoundTrip(benchmark::State& state) {
  const auto data = compressibleBytes(static_cast<std::size_t>(state.range(0)));
  std::vector<std::uint8_t> back(data.size() + 40000);
  for (auto _ : state) {
    OHeapBinary packed;
    {
      OCompressBinary z(packed, 1);
      z.write(data.data(), data.size());
    }
    IHeapBinary source(packed);
    IDecompressBinary z(source);
    std::size_t got = 0;
    std::size_t n = 0;
    do {
      n = z.tryRead(back.data() + got, 40000);
      got += n;
    } while (n == 40000);
    benchmark::DoNotOptimize(got);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_ZlibRoundTrip)->Arg(1 << 16)->Arg(1 << 22);

}  // namespace
