// bench-deps: qdx2sql binaryio ZLIB::ZLIB
// Decoding speed of the older format's array codecs (VLC, VLI2, ZLib) on 20,000 profile spectra
// of 5,000 32-bit intensities each (a pool of 2,000 generated spectra, decoded ten times round,
// so that the compressed data do not fit in the caches), at 1 and 16 threads with one codec
// object per thread. Rates: decoded bytes (MB/s) and values per second. The bound of the ZLib
// codec is zlib's own inflate (uncompress) of the same streams into a buffer held ready.
#include <qdx2sql/compressor_factory.hpp>

#include <boost/uuid/string_generator.hpp>

#include <benchmark/benchmark.h>

#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using qarn::compression::ICompressorPtr;

constexpr std::size_t kPool = 2000;
constexpr std::size_t kRounds = 10;
constexpr std::size_t kValues = 5000;

const char* const kIds[] = {"4F1EA0CB-5A6A-43ED-9562-D6D873034577", "7F88E97F-2038-40ba-8F3A-FCA9A9719569",
                            "6BB2E64A-27A0-4575-A66A-4E312C8B9AD7"};

ICompressorPtr makeCodec(int codec) { return qarn::compression::createCompressor(boost::uuids::string_generator()(std::string(kIds[codec]))); }

/// A profile spectrum: sparse detector noise (mostly zeros), peaks of Gaussian shape and a few
/// strong ones, as a time-of-flight profile looks.
std::vector<std::int32_t> spectrum(std::mt19937& rng) {
  std::vector<std::int32_t> v(kValues, 0);
  std::uniform_int_distribution<int> noise(0, 9);
  for (auto& x : v) x = noise(rng) < 6 ? 0 : noise(rng) * 3;
  std::uniform_int_distribution<std::size_t> where(10, kValues - 10);
  std::exponential_distribution<double> height(1.0 / 2000.0);
  for (int p = 0; p < 80; ++p) {
    const std::size_t c = where(rng);
    const double h = height(rng);
    for (int k = -6; k <= 6; ++k) v[c + k] += static_cast<std::int32_t>(h * std::exp(-0.5 * k * k / 4.0));
  }
  return v;
}

/// The pool's spectra compressed by each codec.
class Streams {
 public:
  static const Streams& get() {
    static const Streams streams;
    return streams;
  }
  const std::vector<std::vector<std::uint8_t>>& of(int codec) const { return streams_[codec]; }

 private:
  Streams() {
    for (int c = 0; c < 3; ++c) {
      const ICompressorPtr codec = makeCodec(c);
      std::mt19937 same(2024);
      for (std::size_t s = 0; s < kPool; ++s) {
        const std::vector<std::int32_t> values = spectrum(same);
        const std::uint8_t* data = nullptr;
        std::uint32_t length = 0;
        codec->Compress(values.data(), static_cast<std::uint32_t>(values.size()), data, length);
        streams_[c].emplace_back(data, data + length);
      }
    }
  }
  std::vector<std::vector<std::uint8_t>> streams_[3];
};

void report(benchmark::State& state) {
  const double values = static_cast<double>(state.iterations()) * kPool * kRounds * kValues;
  state.SetBytesProcessed(static_cast<std::int64_t>(values * 4));
  state.counters["values/s"] = benchmark::Counter(values, benchmark::Counter::kIsRate);
}

void decode(benchmark::State& state) {
  const int c = static_cast<int>(state.range(0));
  const auto& streams = Streams::get().of(c);
  const ICompressorPtr codec = makeCodec(c);
  std::vector<std::int32_t> out;
  for (auto _ : state) {
    for (std::size_t r = 0; r < kRounds; ++r) {
      for (const auto& s : streams) {
        codec->Decompress(s, out);
        if (out.size() != kValues) throw std::runtime_error("wrong count");
        benchmark::DoNotOptimize(out.data());
      }
    }
  }
  report(state);
}

void zlibInflate(benchmark::State& state) {
  const auto& streams = Streams::get().of(2);
  std::vector<std::int32_t> out(kValues);
  for (auto _ : state) {
    for (std::size_t r = 0; r < kRounds; ++r) {
      for (const auto& s : streams) {
        uLongf size = kValues * 4;
        if (uncompress(reinterpret_cast<Bytef*>(out.data()), &size, s.data(), static_cast<uLong>(s.size())) != Z_OK ||
            size != kValues * 4) {
          throw std::runtime_error("zlib failed");
        }
        benchmark::DoNotOptimize(out.data());
      }
    }
  }
  report(state);
}

void setup(const benchmark::State&) { Streams::get(); }

}  // namespace

BENCHMARK(decode)->Name("Decode/VLC")->Arg(0)->Setup(setup)->Threads(1)->Threads(16)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(decode)->Name("Decode/VLI2")->Arg(1)->Setup(setup)->Threads(1)->Threads(16)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(decode)->Name("Decode/ZLib")->Arg(2)->Setup(setup)->Threads(1)->Threads(16)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(zlibInflate)->Name("Bound/zlib-uncompress")->Setup(setup)->Threads(1)->Threads(16)->UseRealTime()->Unit(benchmark::kMillisecond);
