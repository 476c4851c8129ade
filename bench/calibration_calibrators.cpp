// bench-deps: calibration-core
// Fits per second of the TOF2 calibrator in mode 16 (cubic time polynomial with the mass-shift
// search), the fit the m/z recalibration runs once per acquisition, for 5 to 50 calibrants spread
// over m/z 100 to 3000 with flight times of a known cubic model plus a small deterministic jitter;
// on 1 thread and on 16 threads fitting at once (one calibrator shared, as calibrators hold no
// state).
#include <calibration-core/calibration/calibration_factory.hpp>
#include <calibration-core/factories/tof2_constants_factory.hpp>
#include <calibration-core/factories/tof_constants_factory.hpp>
#include <calibration-core/factories/transformator_factories.hpp>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

using namespace qarn::calibration;

struct Calibrants {
  std::vector<double> masses;
  std::vector<double> raw;
};

Calibrants calibrants(int n) {
  auto const truth = createTransformator(createCalibrationConstantsFunctionalTOF2(150.0, 4e5, 0.02, 2e-6, 2.5),
                                         createCalibrationConstantsPhysicalTOF(2000.0, 0.25));
  Calibrants c;
  std::mt19937_64 rng(42);
  std::normal_distribution<double> jitter(0.0, 0.01);  // ns
  for (int i = 0; i < n; ++i) {
    double const m = 100.0 + (3000.0 - 100.0) * i / (n - 1);
    c.masses.push_back(m);
    c.raw.push_back(truth->MassToRaw(m) + jitter(rng));
  }
  return c;
}

ICalibratorPtr const calibrator = createCalibratorTOF2();

void tof2CubicMassShiftFit(benchmark::State& state) {
  Calibrants const c = calibrants(static_cast<int>(state.range(0)));
  ICalibrationDataTOFPtr const data = createCalibrationDataTOF(c.raw, c.masses, 2000.0, 0.25);
  ICalibrationModePtr const mode = createCalibrationMode(ICalibrationMode::ID_MODE_CUBIC_C1_DM);
  for (auto _ : state) {
    ICalibrationTransformatorPtr const fitted = calibrator->Calibrate(data, mode);
    benchmark::DoNotOptimize(fitted.get());
  }
  state.counters["fits/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(tof2CubicMassShiftFit)
    ->Name("Tof2Mode16Fit/calibrants")
    ->Arg(5)
    ->Arg(10)
    ->Arg(20)
    ->Arg(50)
    ->Threads(1)
    ->Threads(16)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
