// bench-deps: mavo-calibration-workflows tdfsynth parameters qarn-testing OpenMP::OpenMP_CXX
// The ion-mobility calibrant reader body (ReadTimsCalibrants) over a generated acquisition of
// 1,000 MS1 frames at the generator's --large density (918 scans, about 100k peaks per frame)
// with a leading calibration segment of 20 frames, as frames per second: the five calibrant
// masses and a lock mass at 1 body; the same with the mobility branch (second extraction, range
// search, merged frame of the calibrant range and the mobility calibration); and 16 bodies each
// reading their own sixteenth of the retention-time range at the same time (the node itself is
// serial: one body per acquisition).
#include <mavo-calibration-workflows/read_tims_calibrants.hpp>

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

using qarn::io::mavo::ReadTimsCalibrants;

// The frame count asked of the generator, and the numerator of the factor that scales the preset's
// feature counts.
constexpr std::uint32_t kFrames = 1000;

// The acquisition is generated on the first call of get(). Initialization of a function-local
// static is thread-safe, so with 16 benchmark threads one generates while the others wait, and all
// then share the same const data.
class Data {
 public:
  static Data& get() {
    static Data data;
    return data;
  }
  std::string const& file() const { return file_; }
  std::vector<double> const& times() const { return times_; }
  std::vector<double> const& calibrantMz() const { return mz_; }
  std::vector<double> const& calibrantCcs() const { return ccs_; }

 private:
  Data() : dir_("read-tims-calibrants-bench") {
    tdfsynth::Options o = tdfsynth::Options::large();
    // Must be computed before o.frames is overwritten, or the factor would be 1. The cast avoids
    // integer division: for a preset of 4,500 frames it gives about 0.22 instead of 0. Scaling the
    // feature counts by it keeps the peak density per frame while the run gets shorter.
    double const f = static_cast<double>(kFrames) / o.frames;
    o.frames = kFrames;
    o.msms = tdfsynth::MsMsMode::None;
    o.features = static_cast<std::uint32_t>(o.features * f);
    o.mobilityPairs = static_cast<std::uint32_t>(o.mobilityPairs * f);
    o.interleavedPairs = static_cast<std::uint32_t>(o.interleavedPairs * f);
    o.weakFeatures = static_cast<std::uint32_t>(o.weakFeatures * f);
    o.denseFeatures = static_cast<std::uint32_t>(o.denseFeatures * f);
    o.calibrationSegment = true;
    o.calibrationFrames = 20;
    o.calibrantIntensity = 4000.0;
    o.mzShiftPpm = 20.0;
    o.mobilityShiftPercent = 1.0;
    o.threads = 8;
    std::string const directory = dir_.path().string() + "/run.d";
    auto const result = tdfsynth::generate(o, directory);
    file_ = directory + "/analysis.tdf";
    double peaks = 0;
    // read() cuts the run at midpoints between neighbouring entries, so these times have to be in
    // ascending order.
    for (auto const& frame : result.truth.frames) {
      times_.push_back(frame.time);
      peaks += static_cast<double>(frame.numPeaks);
    }
    // Both lists are filled in step: index i is the same calibrant in each.
    for (auto const& c : result.truth.calibrants) {
      mz_.push_back(c.mz);
      ccs_.push_back(c.ccs);
    }
    // Goes to stderr so that it does not mix with the benchmark report on stdout.
    std::fprintf(stderr, "%zu MS1 frames of %u scans, %.0f peaks\n", times_.size(), o.scans, peaks);
  }

  qarn::test_support::TempDir dir_;
  std::string file_;
  std::vector<double> times_;
  std::vector<double> mz_;
  std::vector<double> ccs_;
};

qarn::mavo::ParameterSet parameters(bool mobility, double rtMin, double rtMax) {
  Data const& data = Data::get();
  qarn::mavo::ParameterSet p("ReadTimsCalibrants");
  ReadTimsCalibrants::getParameterDefinition(p);
  p.setParameterValue("rawMassTolerance", 0.05);
  p.setParameterValue("referenceMassLists", std::vector<std::vector<double>>{data.calibrantMz()});
  p.setParameterValue("enableLockMass", true);
  // Takes the second calibrant as lock mass, so the generator must supply at least two.
  p.setParameterValue("lockMass", data.calibrantMz()[1]);
  p.setParameterValue("enableMobilityCalibration", mobility);
  if (mobility) {
    p.setParameterValue("referenceMobilityMassList", data.calibrantMz());
    p.setParameterValue("referenceMobilityCCSList", data.calibrantCcs());
    p.setParameterValue("referenceMobilityChargeList", std::vector<int>{1});
  }
  p.setParameterValue("rtMinInSeconds", rtMin);
  p.setParameterValue("rtMaxInSeconds", rtMax);
  return p;
}

void read(benchmark::State& state, bool mobility) {
  // The OpenMP setting belongs to the calling thread, so each benchmark thread has to make this
  // call itself.
  omp_set_num_threads(1);
  Data const& data = Data::get();
  auto const& t = data.times();
  std::size_t const parts = static_cast<std::size_t>(state.threads());
  std::size_t const k = static_cast<std::size_t>(state.thread_index());
  // Multiplying before dividing spreads the remainder: 1,000 times in 16 parts give 0 to 62, 62 to
  // 125 and so on, 62 or 63 each. One part's last is the next part's first, so no frame is lost or
  // read twice.
  std::size_t const first = t.size() * k / parts;
  std::size_t const last = t.size() * (k + 1) / parts;  // exclusive
  // Bounds lie halfway between two frames, so rounding or an inclusive limit cannot move a frame
  // into the neighbouring slice. The outermost slices use 0 and 1e11 instead. There must be at
  // least as many times as threads, since t[last - 1] needs a non-empty slice.
  double const lower = first == 0 ? 0.0 : (t[first - 1] + t[first]) / 2;
  double const upper = last == t.size() ? 1e11 : (t[last - 1] + t[last]) / 2;
  ReadTimsCalibrants body;
  body.setParameters(parameters(mobility, lower, upper));
  qarn::io::mavo::MsInputInfo info;
  info.fileName = data.file();
  std::size_t rows = 0;
  bool calibrated = true;
  for (auto _ : state) {
    qarn::algorithm::LCMSMap calibrants;
    qarn::calibration::ICalibrationTransformatorConstPtr reference;
    std::vector<qarn::io::mavo::ScanMetaData> metaData;
    ReadTimsCalibrants::MobilityOutcome outcome;
    body.process(info, calibrants, reference, metaData, outcome);
    rows += calibrants.size();
    // One failed or empty outcome keeps the flag false for the rest of the run.
    if (mobility) calibrated = calibrated && outcome && outcome->successfulCalibration;
  }
  if (!calibrated) state.SkipWithError("the mobility calibration failed");
  // Google Benchmark sums the counter over the threads before dividing by the time, so 16 bodies
  // report their joint rate.
  state.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsRate);
}

void ReadCalibrants(benchmark::State& s) { read(s, false); }
void ReadCalibrantsWithMobility(benchmark::State& s) { read(s, true); }

}  // namespace

BENCHMARK(ReadCalibrants)->Threads(1)->Threads(16)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(ReadCalibrantsWithMobility)->Threads(1)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
