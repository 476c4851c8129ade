// bench-deps: calibration-core OpenMP::OpenMP_CXX
// Values per second of the decorators on the per-frame conversion paths: IndexToMass over one
// frame's whole index range (10^5 bins) through the exact model, the lookup table and the corrected
// target of the fast index-to-m/z conversion, for a cheap (TOF1 linear) and a costly (TOF2 cubic)
// model; DIndexToMass of 10^6 values through the same; and the HPC correction's RawToMass of 10^6
// flight times (inner model alone, correction switched off, correction on); each at 1 and 4
// OpenMP threads.
#include <calibration-core/factories/tof2_constants_factory.hpp>
#include <calibration-core/factories/tof_constants_factory.hpp>
#include <calibration-core/transformation/calibration_polynomial_hpc.hpp>
#include <calibration-core/transformation/decorators/calibration_transformator_hpc.hpp>
#include <calibration-core/transformation/fast/fast_index_to_mz_activator.hpp>
#include <calibration-core/transformation/tof/calibration_transformator_tof_linear.hpp>
#include <calibration-core/transformation/tof2/calibration_transformator_tof2_cubic.hpp>

#include <benchmark/benchmark.h>
#include <omp.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace {

using namespace qarn::calibration;
using namespace qarn::calibration::Transformation;

// A frame of 10^5 bins on a 0.25 ns grid from 2 us: m/z 14 to 2900.
constexpr int kBins = 100000;
constexpr std::size_t kValues = 1000000;

ICalibrationTransformatorPtr tof(double c0, double c1) {
  return ICalibrationTransformatorPtr(new CalibrationTransformatorTOFLinear(
      createCalibrationConstantsFunctionalTOF1(c0, c1, 0.0), createCalibrationConstantsPhysicalTOF(2000.0, 0.25)));
}

ICalibrationTransformatorPtr tof2Cubic(double c0, double c1) {
  return ICalibrationTransformatorPtr(new CalibrationTransformatorTOF2Cubic(
      createCalibrationConstantsFunctionalTOF2(c0, c1, 1e-3, 1e-7, 2.0), createCalibrationConstantsPhysicalTOF(2000.0, 0.25)));
}

/// The exact transformation of a frame (slightly off the base), its lookup table (over the base)
/// and its corrected target, for a TOF1 linear (0) or a TOF2 cubic (1) model.
struct Frame {
  explicit Frame(bool cubic)
      : base(cubic ? tof2Cubic(150.0, 4e6) : tof(150.0, 4e6)),
        exact(cubic ? tof2Cubic(150.3, 4e6 * (1 + 1e-5)) : tof(150.3, 4e6 * (1 + 1e-5))),
        activator(base, kBins),
        lut(activator.getLutTransformator()),
        corrected(activator.approximateElseOriginal(exact, &maxError)) {}

  ICalibrationTransformatorConstPtr base;
  ICalibrationTransformatorConstPtr exact;
  FastIndexToMzActivator activator;
  ICalibrationTransformatorConstPtr lut;
  double maxError = 0.0;
  ICalibrationTransformatorConstPtr corrected;

  static Frame const& get(std::int64_t model) {
    static Frame const linear(false);
    static Frame const cubic(true);
    return model == 0 ? linear : cubic;
  }
  ICalibrationTransformator const& pick(std::int64_t which) const {
    return which == 0 ? *exact : which == 1 ? *lut : *corrected;
  }
};

/// 10^6 D-indices over the frame as a frame reader meets them: 1000 spectra of 1000 peaks, each
/// spectrum ascending.
std::vector<double> const& dIndices() {
  static std::vector<double> const v = [] {
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> u(0.0, kBins - 1.0);
    std::vector<double> d(kValues);
    for (double& x : d) x = u(rng);
    for (std::size_t s = 0; s < kValues; s += 1000) std::sort(d.begin() + s, d.begin() + s + 1000);
    return d;
  }();
  return v;
}

/// range(0): OpenMP threads; range(1): 0 exact, 1 lookup table, 2 corrected target; range(2): 0
/// TOF1 linear, 1 TOF2 cubic.
void indexToMassFrame(benchmark::State& state) {
  omp_set_num_threads(static_cast<int>(state.range(0)));
  Frame const& frame = Frame::get(state.range(2));
  ICalibrationTransformator const& t = frame.pick(state.range(1));
  state.counters["max_error_mz"] = frame.maxError;
  std::vector<double> masses;
  for (auto _ : state) {
    t.IndexToMass(0, kBins - 1, masses);
    benchmark::DoNotOptimize(masses.data());
  }
  state.SetItemsProcessed(state.iterations() * kBins);
}

void dIndexToMassVector(benchmark::State& state) {
  omp_set_num_threads(static_cast<int>(state.range(0)));
  ICalibrationTransformator const& t = Frame::get(state.range(2)).pick(state.range(1));
  std::vector<double> masses;
  for (auto _ : state) {
    t.DIndexToMass(dIndices(), masses);
    benchmark::DoNotOptimize(masses.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kValues));
}

/// range(1): 0 the inner model alone, 1 the decorator with the correction off, 2 with it on. The
/// flight times are random over the frame: 30 % of the masses lie outside the calibrated range.
void hpcRawToMass(benchmark::State& state) {
  omp_set_num_threads(static_cast<int>(state.range(0)));
  ICalibrationTransformatorPtr const inner = tof(150.0, 4e6);
  boost::shared_ptr<ICalibrationPolynomialHPC> const polynomial(
      new CalibrationPolynomialHPC({2e-3, 1.5e-6}, 0.0, 0.0, 100.0, 2000.0));
  CalibrationTransformatorHPC hpc(inner, polynomial);
  hpc.SetUseHPC(state.range(1) == 2);
  ICalibrationTransformator const& t = state.range(1) == 0 ? *inner : hpc;

  std::vector<double> raws(kValues);
  std::mt19937_64 rng(5);
  std::uniform_real_distribution<double> u(2000.0, 2000.0 + 0.25 * kBins);
  for (double& r : raws) r = u(rng);
  std::vector<double> masses;
  for (auto _ : state) {
    t.RawToMass(raws, masses);
    benchmark::DoNotOptimize(masses.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kValues));
}

void frameArgs(benchmark::internal::Benchmark* b) {
  b->ArgNames({"threads", "path", "cubic"});
  for (int cubic : {0, 1}) {
    for (int threads : {1, 4}) {
      for (int path : {0, 1, 2}) b->Args({threads, path, cubic});
    }
  }
  b->UseRealTime()->Unit(benchmark::kMicrosecond);
}

void hpcArgs(benchmark::internal::Benchmark* b) {
  b->ArgNames({"threads", "path"});
  for (int threads : {1, 4}) {
    for (int path : {0, 1, 2}) b->Args({threads, path});
  }
  b->UseRealTime()->Unit(benchmark::kMicrosecond);
}

BENCHMARK(indexToMassFrame)->Apply(frameArgs);
BENCHMARK(dIndexToMassVector)->Apply(frameArgs);
BENCHMARK(hpcRawToMass)->Apply(hpcArgs);

}  // namespace
