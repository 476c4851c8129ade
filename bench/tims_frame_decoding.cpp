// bench-deps: tims-data-access tdfsynth qarn-testing PkgConfig::ZSTD lzf
// Decoded peaks per second of whole frames of a generated acquisition (about 1,000 frames of
// about 100k peaks; `--large` takes the generator's full --large preset) read with TdfReader and
// readFrame, per compression type (1: LZF scans, 2: zstd frames) and normalisation, at 1 and 16
// threads with one reader per thread (frames dealt round robin). The bound is measured on the
// same blocks held in memory: lzf_decompress of every scan payload (type 1) and zstd of every
// frame (type 2) alone, as peaks per second.
#include <tims-data-reader/read_frame.hpp>
#include <tims-data-reader/tdf_reader.hpp>

#include <tdfsynth/generator.hpp>
#include <tdfsynth/options.hpp>

#include <qarn/test_support/temp_dir.hpp>

#include <benchmark/benchmark.h>

#include <liblzf/lzf.h>
#include <zstd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using qarn::io::tims::NormalizationType;
using qarn::io::tims::TdfReader;

bool g_large = false;

std::uint32_t u32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

/// One generated acquisition with its blocks in memory and the number of peaks it decodes to.
struct Acquisition {
  std::string directory;
  std::uint32_t frames = 0;
  std::uint32_t scans = 0;
  double peaks = 0;
  std::vector<std::vector<std::uint8_t>> blocks;  // type 2: zstd frames; type 1: scan payloads
};

class Data {
 public:
  static Data& get() {
    static Data data;
    return data;
  }
  const Acquisition& acquisition(int compression) const { return compression == 1 ? type1_ : type2_; }

 private:
  Data() : dir_("tims-frame-decoding-bench") {
    tdfsynth::Options o = tdfsynth::Options::large();
    if (!g_large) {
      // A fifth-ish of the preset's frames with the same density of features.
      const double f = 1000.0 / o.frames;
      o.frames = 1000;
      o.features = static_cast<std::uint32_t>(o.features * f);
      o.mobilityPairs = static_cast<std::uint32_t>(o.mobilityPairs * f);
      o.interleavedPairs = static_cast<std::uint32_t>(o.interleavedPairs * f);
      o.weakFeatures = static_cast<std::uint32_t>(o.weakFeatures * f);
      o.denseFeatures = static_cast<std::uint32_t>(o.denseFeatures * f);
    }
    o.threads = 0;
    for (int compression : {1, 2}) {
      o.compressionType = compression;
      Acquisition& a = compression == 1 ? type1_ : type2_;
      a.directory = dir_.path().string() + "/type" + std::to_string(compression) + ".d";
      const auto result = tdfsynth::generate(o, a.directory);
      a.frames = o.frames;
      a.scans = o.scans;
      a.peaks = static_cast<double>(result.statistics.peaks);
      loadBlocks(a, compression);
      std::fprintf(stderr, "type %d: %u frames, %.0f peaks\n", compression, a.frames, a.peaks);
    }
  }

  static void loadBlocks(Acquisition& a, int compression) {
    std::ifstream in(a.directory + "/analysis.tdf_bin", std::ios::binary);
    const std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    TdfReader reader(a.directory);
    for (std::uint32_t id = 1; id <= a.frames; ++id) {
      const std::int64_t at = reader.getFrameInfo(id).timsId;
      if (at < 0) continue;
      const std::uint8_t* block = file.data() + at;
      if (compression == 2) {
        const std::uint32_t size = u32(block);
        if (size > 8) a.blocks.emplace_back(block + 8, block + size);
      } else {
        const std::uint32_t scans = u32(block + 4);
        for (std::uint32_t s = 0; s < scans; ++s) {
          const std::uint32_t from = u32(block + 8 + 4 * s);
          const std::uint32_t to = u32(block + 12 + 4 * s);
          if (to > from) a.blocks.emplace_back(block + from, block + to);
        }
      }
    }
  }

  qarn::test_support::TempDir dir_;
  Acquisition type1_;
  Acquisition type2_;
};

void decode(benchmark::State& state, int compression, NormalizationType type) {
  const Acquisition& a = Data::get().acquisition(compression);
  TdfReader reader(a.directory);
  qarn::algorithm::DataFrame<int, int> frame;
  qarn::io::tims::ScanStaging staging;
  const auto threads = static_cast<std::uint32_t>(state.threads());
  const auto me = static_cast<std::uint32_t>(state.thread_index());
  std::size_t kept = 0;
  for (auto _ : state) {
    for (std::uint32_t id = 1 + me; id <= a.frames; id += threads) {
      readFrame(reader, id, 0, a.scans, type, frame, staging);
      kept += frame.offsets()[frame.numScans()];
    }
  }
  benchmark::DoNotOptimize(kept);
  // Every thread decodes 1 / threads of the frames: its share of the stored peaks.
  state.counters["peaks_per_s"] =
      benchmark::Counter(a.peaks * static_cast<double>(state.iterations()) / static_cast<double>(threads),
                         benchmark::Counter::kIsRate);
}

/// The decoding alone: decodeScanRange into a consumer that only counts (no frame building).
void decodeOnly(benchmark::State& state, int compression) {
  const Acquisition& a = Data::get().acquisition(compression);
  TdfReader reader(a.directory);
  const auto threads = static_cast<std::uint32_t>(state.threads());
  const auto me = static_cast<std::uint32_t>(state.thread_index());
  std::size_t count = 0;
  std::size_t sum = 0;
  for (auto _ : state) {
    for (std::uint32_t id = 1 + me; id <= a.frames; id += threads) {
      reader.decodeScanRange(
          id, 0, a.scans, [](std::uint32_t) {},
          [&](std::uint32_t index, std::uint32_t intensity) {
            ++count;
            sum += index ^ intensity;
          },
          [](std::uint32_t) {}, NormalizationType::Raw);
    }
  }
  benchmark::DoNotOptimize(count);
  benchmark::DoNotOptimize(sum);
  state.counters["peaks_per_s"] =
      benchmark::Counter(a.peaks * static_cast<double>(state.iterations()) / static_cast<double>(threads),
                         benchmark::Counter::kIsRate);
}

void bound(benchmark::State& state, int compression) {
  const Acquisition& a = Data::get().acquisition(compression);
  const auto threads = static_cast<std::size_t>(state.threads());
  const auto me = static_cast<std::size_t>(state.thread_index());
  std::vector<std::uint8_t> out(compression == 1 ? 4'194'304 : 1u << 26);
  std::unique_ptr<ZSTD_DCtx, decltype(&ZSTD_freeDCtx)> context(ZSTD_createDCtx(), &ZSTD_freeDCtx);
  std::size_t bytes = 0;
  for (auto _ : state) {
    for (std::size_t k = me; k < a.blocks.size(); k += threads) {
      const auto& b = a.blocks[k];
      if (compression == 1) {
        bytes += lzf_decompress(b.data(), static_cast<unsigned>(b.size()), out.data(), static_cast<unsigned>(out.size()));
      } else {
        const std::size_t n = ZSTD_decompressDCtx(context.get(), out.data(), out.size(), b.data(), b.size());
        if (ZSTD_isError(n)) throw std::runtime_error(ZSTD_getErrorName(n));
        bytes += n;
      }
    }
  }
  benchmark::DoNotOptimize(bytes);
  // Every thread handles 1 / threads of the blocks: its share of the peaks.
  state.counters["peaks_per_s"] =
      benchmark::Counter(a.peaks * static_cast<double>(state.iterations()) / static_cast<double>(threads),
                         benchmark::Counter::kIsRate);
}

}  // namespace

namespace {

void Type1Raw(benchmark::State& s) { decode(s, 1, NormalizationType::Raw); }
void Type1DutyCycle(benchmark::State& s) { decode(s, 1, NormalizationType::DutyCycle); }
void Type1DutyCycleRounded(benchmark::State& s) { decode(s, 1, NormalizationType::DutyCycleRounded); }
void Type1AccuTime100ms(benchmark::State& s) { decode(s, 1, NormalizationType::AccuTime100ms); }
void Type1LzfBound(benchmark::State& s) { bound(s, 1); }
void Type1RawNoFrame(benchmark::State& s) { decodeOnly(s, 1); }
void Type2RawNoFrame(benchmark::State& s) { decodeOnly(s, 2); }
void Type2Raw(benchmark::State& s) { decode(s, 2, NormalizationType::Raw); }
void Type2DutyCycle(benchmark::State& s) { decode(s, 2, NormalizationType::DutyCycle); }
void Type2DutyCycleRounded(benchmark::State& s) { decode(s, 2, NormalizationType::DutyCycleRounded); }
void Type2AccuTime100ms(benchmark::State& s) { decode(s, 2, NormalizationType::AccuTime100ms); }
void Type2ZstdBound(benchmark::State& s) { bound(s, 2); }

#define FRAME_BENCH(f) BENCHMARK(f)->Threads(1)->Threads(16)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(1.0)
FRAME_BENCH(Type1LzfBound);
FRAME_BENCH(Type1Raw);
FRAME_BENCH(Type1RawNoFrame);
FRAME_BENCH(Type1DutyCycle);
FRAME_BENCH(Type1DutyCycleRounded);
FRAME_BENCH(Type1AccuTime100ms);
FRAME_BENCH(Type2ZstdBound);
FRAME_BENCH(Type2Raw);
FRAME_BENCH(Type2RawNoFrame);
FRAME_BENCH(Type2DutyCycle);
FRAME_BENCH(Type2DutyCycleRounded);
FRAME_BENCH(Type2AccuTime100ms);

}  // namespace

int main(int argc, char** argv) {
  // --large is ours; everything else goes to the benchmark library.
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--large") == 0) {
      g_large = true;
    } else {
      args.push_back(argv[i]);
    }
  }
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
