// bench-deps: tims-data-access tdfsynth qarn-testing
// Frames per second of a frame store's per-frame m/z transformation as the reader hands it out
// (CalibrationApproximator::getMzTrafo over the calibration provider), one thread, cycling over
// the 300 frames of a generated store (400,000 index bins, temperature drift, TOF1 with
// compensation coefficients): the store's own (instrument) calibration; the selected state of
// calibration.sqlite with one calibration per frame, and with a reference only (compensated to
// each frame's temperatures); each without and with temperature information. Then the instrument
// calibration through the lookup-table approximation (maximum error 1e-3), which also pays the
// per-frame correction and check. The store is generated once, before the first benchmark.
#include <tims-data-reader/calibration_approximator.hpp>
#include <tims-data-reader/calibration_provider.hpp>
#include <tims-data-reader/data_holder.hpp>
#include <tims-data-reader/frame_info_cache.hpp>

#include <calibration-reader/calibration_state_selector.hpp>

#include <tdfsynth/generator.hpp>
#include <tdfsynth/options.hpp>

#include <qarn/test_support/temp_dir.hpp>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace {

using qarn::io::calibration::CalibrationStateSelector;
using qarn::io::tims::CalibrationApproximator;
using qarn::io::tims::CalibrationProvider;
using qarn::io::tims::DataHolder;
using qarn::io::tims::FastIndexToMzApproximation;
using qarn::io::tims::FrameInfoCache;

constexpr std::int64_t kFrames = 300;

/// The generated acquisition with its calibration database, kept for the whole program.
struct Acquisition {
  qarn::test_support::TempDir dir{"tims-calibration-bench"};
  tdfsynth::GenerationResult result;

  Acquisition() {
    tdfsynth::Options o;
    o.frames = kFrames;
    o.scans = 20;
    o.features = 6;
    o.temperatureDrift = 3.0;
    o.mzShiftPpm = 4.0;
    o.calibrationDatabase = true;
    result = tdfsynth::generate(o, std::filesystem::path(dir.path().string()) / "run.d");
  }
  static const Acquisition& get() {
    static const Acquisition acquisition;
    return acquisition;
  }
  std::string directory() const { return result.dDirectory.string(); }
  std::string stateKey(std::size_t id) const { return result.truth.calibrationStates.at(id - 1).key; }
};

enum Source { Instrument = 0, StatePerFrame = 1, StateReference = 2 };

/// The reader's pieces on the store: files, frame table cache, provider and approximator.
struct Reader {
  std::shared_ptr<DataHolder> holder;
  std::shared_ptr<FrameInfoCache> cache;
  std::shared_ptr<CalibrationProvider> provider;
  std::unique_ptr<CalibrationApproximator> approximator;

  Reader(Source source, std::optional<FastIndexToMzApproximation> approximation) {
    const Acquisition& a = Acquisition::get();
    holder = std::make_shared<DataHolder>(a.directory(), true);
    cache = std::make_shared<FrameInfoCache>(*holder, true);
    std::optional<CalibrationStateSelector> selector;
    if (source == StatePerFrame) selector = CalibrationStateSelector::useByUUID(a.stateKey(2));
    if (source == StateReference) selector = CalibrationStateSelector::useByUUID(a.stateKey(4));
    provider = std::make_shared<CalibrationProvider>(
        a.directory(), holder->getDb(), selector, true,
        [c = cache](std::int64_t id) -> const qarn::io::tims::detail::FrameInfo& { return (*c)(id); });
    approximator = std::make_unique<CalibrationApproximator>(
        holder, cache, [p = provider](std::int64_t id, bool t) { return p->getUnapproximatedMzTrafo(id, t); },
        approximation);
  }
};

void run(benchmark::State& state, std::optional<FastIndexToMzApproximation> approximation) {
  const auto source = static_cast<Source>(state.range(0));
  const bool withTemperatureInfo = state.range(1) != 0;
  const Reader reader(source, approximation);
  // Every frame once, so that the frame table cache and the approximations are filled.
  for (std::int64_t id = 1; id <= kFrames; ++id) reader.approximator->getMzTrafo(id, withTemperatureInfo);
  std::int64_t frame = 0;
  for (auto _ : state) {
    auto t = reader.approximator->getMzTrafo(frame + 1, withTemperatureInfo);
    benchmark::DoNotOptimize(t.get());
    frame = (frame + 1) % kFrames;
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel(std::string(source == Instrument ? "instrument" : source == StatePerFrame ? "state per frame"
                                                                                             : "state reference") +
                 (withTemperatureInfo ? ", with temperature info" : ", plain"));
}

void Exact(benchmark::State& state) { run(state, std::nullopt); }
void Approximated(benchmark::State& state) { run(state, FastIndexToMzApproximation{1e-3}); }

BENCHMARK(Exact)->ArgsProduct({{Instrument, StatePerFrame, StateReference}, {0, 1}})->Unit(benchmark::kMicrosecond);
BENCHMARK(Approximated)->ArgsProduct({{Instrument}, {0, 1}})->Unit(benchmark::kMicrosecond);

}  // namespace
