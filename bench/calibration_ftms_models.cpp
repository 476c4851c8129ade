// bench-deps: calibration-core OpenMP::OpenMP_CXX
// Values per second of the FTMS models' bulk raw-to-mass conversion, the work of every FTMS
// spectrum reader: RawToMass of 10^7 frequencies (source to destination) through the FTMS15 model,
// one flipped-quadratic solve per value, at 1, 4 and 16 OpenMP threads; beside it the FTMS04
// model's reciprocal linear conversion and the FTMS15 index-range conversion IndexToMass, which
// adds the index clamp and the raw axis.
#include <calibration-core/factories/ftms_constants_factory.hpp>
#include <calibration-core/transformation/ftms/calibration_transformator_ftms04.hpp>
#include <calibration-core/transformation/ftms/calibration_transformator_ftms15.hpp>

#include <benchmark/benchmark.h>
#include <omp.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

using namespace qarn::calibration;
using namespace qarn::calibration::Transformation;

// A spectrum of 2^20 points from 100 kHz to 1 MHz and constants that put it at m/z 100 to 1000.
constexpr double kLow = 1e5;
constexpr double kWidth = 9e5;
constexpr int kSize = 1 << 20;
constexpr std::size_t kValues = 10000000;

std::shared_ptr<ICalibrationTransformator> ftms15() {
  return std::make_shared<CalibrationTransformatorFTMS15>(createCalibrationConstantsFunctionalFTMS1356(1e7, 3.0, 1e8, 1),
                                                          createCalibrationConstantsPhysicalFTMS(kLow, kWidth, kSize));
}

std::shared_ptr<ICalibrationTransformator> ftms04() {
  return std::make_shared<CalibrationTransformatorFTMS04>(createCalibrationConstantsFunctionalFTMS04(-3.0, 1e8, 0),
                                                          createCalibrationConstantsPhysicalFTMS(kLow, kWidth, kSize));
}

/// 10^7 frequencies across the spectrum, descending as the index grows.
std::vector<double> const& frequencies() {
  static std::vector<double> const raws = [] {
    std::vector<double> v(kValues);
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = kLow + kWidth - kWidth * static_cast<double>(i) / static_cast<double>(kValues);
    return v;
  }();
  return raws;
}

void rawToMass(benchmark::State& state, std::shared_ptr<ICalibrationTransformator> const& model) {
  omp_set_num_threads(static_cast<int>(state.range(0)));
  std::vector<double> const& raws = frequencies();
  std::vector<double> masses;
  for (auto _ : state) {
    model->RawToMass(raws, masses);
    benchmark::DoNotOptimize(masses.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * raws.size()));
}

void ftms15RawToMass(benchmark::State& state) { rawToMass(state, ftms15()); }
void ftms04RawToMass(benchmark::State& state) { rawToMass(state, ftms04()); }

void ftms15IndexToMassRange(benchmark::State& state) {
  omp_set_num_threads(static_cast<int>(state.range(0)));
  auto const model = ftms15();
  std::vector<double> masses;
  for (auto _ : state) {
    model->IndexToMass(0, kSize - 1, masses);
    benchmark::DoNotOptimize(masses.data());
  }
  state.SetItemsProcessed(state.iterations() * kSize);
}

BENCHMARK(ftms15RawToMass)->Name("RawToMassVector/FTMS15")->Arg(1)->Arg(4)->Arg(16)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ftms04RawToMass)->Name("RawToMassVector/FTMS04")->Arg(1)->Arg(4)->Arg(16)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ftms15IndexToMassRange)->Name("IndexToMassRange/FTMS15")->Arg(1)->Arg(4)->Arg(16)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
