// bench-deps: calibration-core
// Time per call of the HPC calibrator (a TOF1 fit, the generation of the correction polynomial with
// its four quadratic-term searches and polynomial passes, the decorated result), as the m/z
// recalibration runs it: once per trial order 6 to 10 per acquisition. Calibrants: 12, 30 and 60
// reference masses spread over m/z 150 to 2000, flight times of a known TOF1 model with a smooth
// 3 ppm error and a small deterministic jitter. On 1 thread and on 16 threads calibrating at once
// (one calibrator shared, each thread with its own data record).
#include <calibration-core/calibration/calibration_factory.hpp>
#include <calibration-core/factories/tof_constants_factory.hpp>
#include <calibration-core/factories/transformator_factories.hpp>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

using namespace qarn::calibration;

ICalibrationDataHPCPtr calibrants(int n, int order) {
  auto const truth = createTransformator(createCalibrationConstantsFunctionalTOF1(150.0, 4e5, 0.002),
                                         createCalibrationConstantsPhysicalTOF(2000.0, 0.25));
  std::vector<double> masses, raw;
  std::mt19937_64 rng(42);
  std::normal_distribution<double> jitter(0.0, 0.002);  // ns
  for (int i = 0; i < n; ++i) {
    double const m = 150.0 + (2000.0 - 150.0) * i / (n - 1);
    masses.push_back(m);
    raw.push_back(truth->MassToRaw(m * (1.0 + 3e-6 * std::sin(m / 400.0))) + jitter(rng));
  }
  ICalibrationDataHPCPtr data = createCalibrationDataHPC(raw, masses, 2000.0, 0.25);
  data->SetOrderPolynomial(static_cast<std::uint64_t>(order));
  return data;
}

ICalibratorPtr const calibrator = createCalibratorHPC();

void hpcCalibrate(benchmark::State& state) {
  ICalibrationDataHPCPtr const data = calibrants(static_cast<int>(state.range(1)), static_cast<int>(state.range(0)));
  ICalibrationModePtr const mode = createCalibrationMode(ICalibrationMode::ID_MODE_HPC);
  for (auto _ : state) {
    ICalibrationTransformatorPtr const fitted = calibrator->Calibrate(data, mode);
    benchmark::DoNotOptimize(fitted.get());
  }
  state.counters["calls/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(hpcCalibrate)
    ->Name("HpcCalibrate/order/calibrants")
    ->ArgsProduct({{6, 7, 8, 9, 10}, {12, 30, 60}})
    ->Threads(1)
    ->Threads(16)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
