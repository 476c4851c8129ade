// bench-deps: calibration-core TBB::tbb OpenMP::OpenMP_CXX
// Values per second of the time-of-flight models' bulk conversions, the innermost work of every
// frame and spectrum reader: IndexToMass over a range of 10^6 indices and RawToMass of 10^7 sorted
// flight times (source to destination), each at 1 and 4 OpenMP threads; 8 TBB tasks converting
// index ranges through one shared model, each task with OpenMP limited to one thread as the program
// runs it; and the cubic model's RawToMass on shuffled flight times against sorted ones.
#include <calibration-core/factories/tof2_constants_factory.hpp>
#include <calibration-core/factories/tof_constants_factory.hpp>
#include <calibration-core/transformation/tof/calibration_transformator_tof_linear.hpp>
#include <calibration-core/transformation/tof/calibration_transformator_tof_quadratic.hpp>
#include <calibration-core/transformation/tof2/calibration_transformator_tof2_cubic.hpp>
#include <calibration-core/transformation/tof2/calibration_transformator_tof2_linear.hpp>
#include <calibration-core/transformation/tof2/calibration_transformator_tof2_quadratic.hpp>

#include <benchmark/benchmark.h>
#include <omp.h>
#include <tbb/task_arena.h>
#include <tbb/task_group.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace {

using namespace qarn::calibration;
using namespace qarn::calibration::Transformation;

// A digitizer grid of 25 ps from 2 us and instrument-like coefficients: 10^7 samples span masses
// from about 1.5 to 25000.
constexpr double kDelay = 2000.0;
constexpr double kBase = 0.025;
constexpr int kRangeIndices = 1000000;
constexpr std::size_t kVectorValues = 10000000;

struct TOF1Linear {
  static std::shared_ptr<ICalibrationTransformator> make() {
    return std::make_shared<CalibrationTransformatorTOFLinear>(createCalibrationConstantsFunctionalTOF1(150.0, 4e5, 0.0),
                                                               createCalibrationConstantsPhysicalTOF(kDelay, kBase));
  }
};
struct TOF1Quadratic {
  static std::shared_ptr<ICalibrationTransformator> make() {
    return std::make_shared<CalibrationTransformatorTOFQuadratic>(createCalibrationConstantsFunctionalTOF1(150.0, 4e5, 1e-3),
                                                                  createCalibrationConstantsPhysicalTOF(kDelay, kBase));
  }
};
struct TOF2Linear {
  static std::shared_ptr<ICalibrationTransformator> make() {
    return std::make_shared<CalibrationTransformatorTOF2Linear>(createCalibrationConstantsFunctionalTOF2(150.0, 4e5, 0.0, 0.0, 2.0),
                                                                createCalibrationConstantsPhysicalTOF(kDelay, kBase));
  }
};
struct TOF2Quadratic {
  static std::shared_ptr<ICalibrationTransformator> make() {
    return std::make_shared<CalibrationTransformatorTOF2Quadratic>(
        createCalibrationConstantsFunctionalTOF2(150.0, 4e5, 1e-3, 0.0, 2.0), createCalibrationConstantsPhysicalTOF(kDelay, kBase));
  }
};
struct TOF2Cubic {
  static std::shared_ptr<ICalibrationTransformator> make() {
    return std::make_shared<CalibrationTransformatorTOF2Cubic>(createCalibrationConstantsFunctionalTOF2(150.0, 4e5, 1e-3, 1e-7, 2.0),
                                                               createCalibrationConstantsPhysicalTOF(kDelay, kBase));
  }
};

/// Flight times of every sample of a 10^7-sample spectrum, ascending.
std::vector<double> const& sortedFlightTimes() {
  static std::vector<double> const raws = [] {
    std::vector<double> v(kVectorValues);
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = kDelay + kBase * static_cast<double>(i);
    return v;
  }();
  return raws;
}

template <class Model>
void indexToMassRange(benchmark::State& state) {
  omp_set_num_threads(static_cast<int>(state.range(0)));
  auto const model = Model::make();
  std::vector<double> masses;
  for (auto _ : state) {
    model->IndexToMass(0, kRangeIndices - 1, masses);
    benchmark::DoNotOptimize(masses.data());
  }
  state.SetItemsProcessed(state.iterations() * kRangeIndices);
}

template <class Model>
void rawToMassVector(benchmark::State& state) {
  omp_set_num_threads(static_cast<int>(state.range(0)));
  auto const model = Model::make();
  std::vector<double> const& raws = sortedFlightTimes();
  std::vector<double> masses;
  for (auto _ : state) {
    model->RawToMass(raws, masses);
    benchmark::DoNotOptimize(masses.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * raws.size()));
}

/// Eight TBB tasks, each converting its own 10^6-index range through the one shared model. With
/// argument 1 every task limits OpenMP to one thread on its worker thread, as the program intends;
/// with 0 a task runs with the runtime's default, one thread per processor, which is what TBB's
/// worker threads get when only the main thread called omp_set_num_threads(1) (the setting is per
/// thread). The counter omp_threads_in_task shows what a task saw.
template <class Model>
void sharedModelTbbTasks(benchmark::State& state) {
  constexpr int kTasks = 8;
  int const perTask = state.range(0) == 1 ? 1 : omp_get_num_procs();
  auto const model = Model::make();
  tbb::task_arena arena(kTasks);
  std::vector<std::vector<double>> out(kTasks);
  int seen = 0;
  for (auto _ : state) {
    arena.execute([&] {
      tbb::task_group group;
      for (int k = 0; k < kTasks; ++k) {
        group.run([&, k] {
          omp_set_num_threads(perTask);
          if (k == 0) seen = omp_get_max_threads();
          model->IndexToMass(k * kRangeIndices, (k + 1) * kRangeIndices - 1, out[k]);
        });
      }
      group.wait();
    });
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["omp_threads_in_task"] = seen;
  state.SetItemsProcessed(state.iterations() * kTasks * kRangeIndices);
}

void cubicRawToMassShuffled(benchmark::State& state) {
  omp_set_num_threads(static_cast<int>(state.range(0)));
  auto const model = TOF2Cubic::make();
  std::vector<double> raws = sortedFlightTimes();
  std::shuffle(raws.begin(), raws.end(), std::mt19937_64(7));
  std::vector<double> masses;
  for (auto _ : state) {
    model->RawToMass(raws, masses);
    benchmark::DoNotOptimize(masses.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * raws.size()));
}

#define QARN_TOF_BENCHMARKS(Model)                                                                                 \
  BENCHMARK(indexToMassRange<Model>)->Name("IndexToMassRange/" #Model)->Arg(1)->Arg(4)->UseRealTime()->Unit(benchmark::kMillisecond); \
  BENCHMARK(rawToMassVector<Model>)->Name("RawToMassSorted/" #Model)->Arg(1)->Arg(4)->UseRealTime()->Unit(benchmark::kMillisecond);  \
  BENCHMARK(sharedModelTbbTasks<Model>)->Name("Tbb8TasksIndexToMass/" #Model)->Arg(1)->Arg(0)->UseRealTime()->Unit(benchmark::kMillisecond);

QARN_TOF_BENCHMARKS(TOF1Linear)
QARN_TOF_BENCHMARKS(TOF1Quadratic)
QARN_TOF_BENCHMARKS(TOF2Linear)
QARN_TOF_BENCHMARKS(TOF2Quadratic)
QARN_TOF_BENCHMARKS(TOF2Cubic)
BENCHMARK(cubicRawToMassShuffled)->Name("RawToMassShuffled/TOF2Cubic")->Arg(1)->Arg(4)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
