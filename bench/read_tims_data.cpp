// bench-deps: mavo-ioutils tdfsynth parameters qarn-testing OpenMP::OpenMP_CXX
// The ion-mobility frame reader body (ReadTimsData) over a generated acquisition of 300 MS1
// frames of about 100k peaks each (the generator's --large density), as peaks per second at 1
// and 16 bodies: one body reads the whole acquisition; 16 bodies each read their own sixteenth
// of the retention-time range at the same time (16 items in flight). Beside it, on the same
// slices, the decoding alone: the sequential frame reader's getFrame of every frame, which is
// the frame decoding that the reader's work starts from. Without denoising the reader should
// stay within 2x of that decoding; "Denoised" adds the "original" online denoising (one pass).
// Like the program, every thread runs the calibration's batch conversions on one OpenMP thread.
#include <mavo-tims-readers/read_tims_data.hpp>
#include <sequential-frame-reader/sequential_frame_reader_tdf.hpp>

#include <parameters/parameter_set.hpp>

#include <tdfsynth/generator.hpp>
#include <tdfsynth/options.hpp>

#include <qarn/test_support/temp_dir.hpp>

#include <benchmark/benchmark.h>

#include <omp.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

using qarn::io::mavo::ReadTimsData;
using qarn::io::mavo::TimsInputDataChunk;

constexpr std::uint32_t kFrames = 300;

/// One generated acquisition and the retention-time slices of its frames.
class Data {
 public:
  static Data& get() {
    static Data data;
    return data;
  }
  std::string const& file() const { return file_; }
  std::string const& directory() const { return directory_; }
  /// The window and the stored peaks of slice `k` of `parts` (exclusive bounds between frames).
  std::pair<std::pair<double, double>, double> slice(std::size_t k, std::size_t parts) const {
    std::size_t const first = frames_.size() * k / parts;
    std::size_t const last = frames_.size() * (k + 1) / parts;  // exclusive
    double peaks = 0;
    for (std::size_t f = first; f < last; ++f) peaks += static_cast<double>(frames_[f].second);
    double const lower = k == 0 ? 0.0 : (frames_[first - 1].first + frames_[first].first) / 2;
    double const upper = last == frames_.size() ? 1e11 : (frames_[last - 1].first + frames_[last].first) / 2;
    return {{lower, upper}, peaks};
  }

 private:
  Data() : dir_("read-tims-data-bench") {
    tdfsynth::Options o = tdfsynth::Options::large();
    double const f = static_cast<double>(kFrames) / o.frames;
    o.frames = kFrames;
    o.msms = tdfsynth::MsMsMode::None;
    o.features = static_cast<std::uint32_t>(o.features * f);
    o.mobilityPairs = static_cast<std::uint32_t>(o.mobilityPairs * f);
    o.interleavedPairs = static_cast<std::uint32_t>(o.interleavedPairs * f);
    o.weakFeatures = static_cast<std::uint32_t>(o.weakFeatures * f);
    o.denseFeatures = static_cast<std::uint32_t>(o.denseFeatures * f);
    o.threads = 0;
    directory_ = dir_.path().string() + "/run.d";
    auto const result = tdfsynth::generate(o, directory_);
    file_ = directory_ + "/analysis.tdf";
    double total = 0;
    for (auto const& frame : result.truth.frames) {
      frames_.emplace_back(frame.time, frame.numPeaks);
      total += static_cast<double>(frame.numPeaks);
    }
    std::fprintf(stderr, "%zu MS1 frames of %u scans, %.0f peaks\n", frames_.size(), o.scans, total);
  }

  qarn::test_support::TempDir dir_;
  std::string directory_;
  std::string file_;
  std::vector<std::pair<double, std::uint64_t>> frames_;  // time, stored peaks
};

qarn::mavo::ParameterSet parameters(bool denoising, double rtMin, double rtMax) {
  qarn::mavo::ParameterSet p("ReadTimsData");
  ReadTimsData::getParameterDefinition(p);
  p.setParameterValue("enableDenoising", denoising);
  p.setParameterValue("rtMinInSeconds", rtMin);
  p.setParameterValue("rtMaxInSeconds", rtMax);
  return p;
}

void read(benchmark::State& state, bool denoising) {
  omp_set_num_threads(1);
  Data const& data = Data::get();
  auto const [window, peaks] = data.slice(static_cast<std::size_t>(state.thread_index()),
                                          static_cast<std::size_t>(state.threads()));
  ReadTimsData body;
  body.setParameters(parameters(denoising, window.first, window.second));
  qarn::io::mavo::MsInputInfo info;
  info.fileName = data.file();
  std::size_t rows = 0;
  for (auto _ : state) {
    TimsInputDataChunk chunk;
    body.process(info, {}, chunk);
    rows += chunk.size();
  }
  benchmark::DoNotOptimize(rows);
  state.counters["peaks_per_s"] = benchmark::Counter(peaks * static_cast<double>(state.iterations()),
                                                     benchmark::Counter::kIsRate);
}

/// The decoding alone over the same slice: every frame's getFrame, nothing converted.
void decode(benchmark::State& state) {
  omp_set_num_threads(1);
  Data const& data = Data::get();
  auto const [window, peaks] = data.slice(static_cast<std::size_t>(state.thread_index()),
                                          static_cast<std::size_t>(state.threads()));
  qarn::io::tims::RtWindowRow row;
  row.get<qarn::algorithm::tags::RT>() = qarn::algorithm::ClosedInterval<double>(window.first, window.second);
  qarn::algorithm::DataFrame<int, int> frame;
  std::size_t kept = 0;
  for (auto _ : state) {
    qarn::io::tims::SequentialFrameReaderTDF reader(data.directory(), std::nullopt, 0, row);
    for (; !reader.eof(); reader.next()) {
      reader.getFrame(frame);
      kept += frame.offsets()[frame.numScans()];
    }
  }
  benchmark::DoNotOptimize(kept);
  state.counters["peaks_per_s"] = benchmark::Counter(peaks * static_cast<double>(state.iterations()),
                                                     benchmark::Counter::kIsRate);
}

void Decode(benchmark::State& s) { decode(s); }
void ReadTimsDataPlain(benchmark::State& s) { read(s, false); }
void ReadTimsDataDenoised(benchmark::State& s) { read(s, true); }

BENCHMARK(Decode)->Threads(1)->Threads(16)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(ReadTimsDataPlain)->Threads(1)->Threads(16)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(ReadTimsDataDenoised)->Threads(1)->Threads(16)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
