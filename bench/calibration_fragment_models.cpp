// bench-deps: calibration-core TBB::tbb OpenMP::OpenMP_CXX
// Values per second of the fragment-spectrum models' bulk conversions: ZELT2 RawToMass over sorted
// and over shuffled flight times (each inversion starts from the thread's last solution, so sorted
// input converges in fewer steps), ZELT1 MassToRaw (an inversion per value in a bracket of flight
// times, widened per call where a mass lies outside it) and PSD ApparentMassToMass (closed form),
// each over 10^6 values at 1 and 4 OpenMP threads and from 8 TBB tasks sharing one model (OpenMP
// limited to one thread per task, as the program runs them); the TOF2 cubic model's RawToMass over
// the same flight times beside them.
#include <calibration-core/factories/tof2_constants_factory.hpp>
#include <calibration-core/factories/tof_constants_factory.hpp>
#include <calibration-core/factories/transformator_factories.hpp>
#include <calibration-core/transformation/psd/calibration_transformator_psd.hpp>
#include <calibration-core/transformation/tof/calibration_transformator_tof_linear.hpp>
#include <calibration-core/transformation/tof2/calibration_transformator_tof2_cubic.hpp>

#include <benchmark/benchmark.h>
#include <boost/make_shared.hpp>
#include <omp.h>
#include <tbb/task_arena.h>
#include <tbb/task_group.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using namespace qarn::calibration;
using namespace qarn::calibration::Transformation;

// The digitizer grid of the time-of-flight benchmark: 25 ps from 2 us.
constexpr double kDelay = 2000.0;
constexpr double kBase = 0.025;
constexpr std::size_t kValues = 1000000;
constexpr int kTasks = 8;

ICalibrationTransformatorPtr tof1Base() {
  return boost::make_shared<CalibrationTransformatorTOFLinear>(createCalibrationConstantsFunctionalTOF1(150.0, 4e5, 0.0),
                                                               createCalibrationConstantsPhysicalTOF(kDelay, kBase));
}

/// Raw = Z(sqrt(mass)) + 5 with Z about 171 + 902 w + 0.04 w^2 at parent mass 1000 (two parents,
/// interpolation mode 0), an enabled global polynomial: flight times of 2 to 52 us are masses
/// from 4 to 3300.
ICalibrationTransformatorPtr zelt2() {
  ICalibrationPolynomialZELT2Ptr p = createCalibrationPolynomialZELT2();
  p->SetParentPolynomials({createCalibrationPolynomialSimple({150.0, 900.0, 0.05}, 500.0, 1.0, 60.0),
                           createCalibrationPolynomialSimple({160.0, 905.0, 0.04}, 1500.0, 1.0, 60.0)});
  p->SetGlobalPolynomial(createCalibrationPolynomialSimple({0.001, 1.00002}, 1000.0, 0.0, 1e5));
  p->SetParentMassMeas(1000.0);
  p->SetParentMass(1000.0);
  p->SetTimeCorr(5.0);
  p->SetIgnoreIndexBounds(true);
  return createCalibrationTransformatorZELT2(p, tof1Base());
}

/// Mass about 1.2e-6 x^2 + 1e-5 x^1.5 of the corrected time x (scaled from parent mass 800 to
/// 600), calibrated from 5 to 50 us, ignore-index-bounds flag set.
ICalibrationTransformatorPtr zelt1() {
  ICalibrationPolynomialZELT1Ptr p = createCalibrationPolynomialZELT1();
  p->SetZELTCoefficients({0.0, 0.0, 0.0, 1e-5, 1.2e-6});
  p->SetParentMassCalib(800.0);
  p->SetParentMass(600.0);
  p->SetMinCalibTime(5000.0);
  p->SetMaxCalibTime(50000.0);
  p->SetMinIndex(120400);
  p->SetMaxIndex(1920400);
  p->SetTimeCorr(10.0);
  p->SetIgnoreIndexBounds(true);
  return createCalibrationTransformatorZELT1(p, tof1Base());
}

boost::shared_ptr<CalibrationTransformatorPSD> psd() {
  auto const polynomial =
      createCalibrationPolynomialPSDFAST({0.5, 0.02, 0.98}, {1.0, 0.0, 0.0}, 2000.0, 1.0, 900.0, 1000.0, 0.0, 2000000.0);
  return boost::dynamic_pointer_cast<CalibrationTransformatorPSD>(createCalibrationTransformatorPSD(tof1Base(), polynomial));
}

ICalibrationTransformatorPtr tof2Cubic() {
  return boost::make_shared<CalibrationTransformatorTOF2Cubic>(createCalibrationConstantsFunctionalTOF2(150.0, 4e5, 1e-3, 1e-7, 2.0),
                                                               createCalibrationConstantsPhysicalTOF(kDelay, kBase));
}

/// 10^6 flight times from 2 to 52 us, ascending.
std::vector<double> const& sortedFlightTimes() {
  static std::vector<double> const raws = [] {
    std::vector<double> v(kValues);
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = kDelay + 0.05 * static_cast<double>(i);
    return v;
  }();
  return raws;
}

std::vector<double> const& shuffledFlightTimes() {
  static std::vector<double> const raws = [] {
    std::vector<double> v = sortedFlightTimes();
    std::shuffle(v.begin(), v.end(), std::mt19937_64(7));
    return v;
  }();
  return raws;
}

/// 10^6 masses from 50 to 3000, ascending; beyond 2400 the ZELT1 bracket is widened per call.
std::vector<double> const& sortedMasses() {
  static std::vector<double> const masses = [] {
    std::vector<double> v(kValues);
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = 50.0 + 2950.0 * static_cast<double>(i) / kValues;
    return v;
  }();
  return masses;
}

/// Apparent masses of the PSD model's range (about 1.4 to 1075), ascending.
std::vector<double> const& apparentMasses() {
  static std::vector<double> const masses = [] {
    std::vector<double> v(kValues);
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = 1.5 + 1070.0 * static_cast<double>(i) / kValues;
    return v;
  }();
  return masses;
}

enum class Form { RawToMass, MassToRaw, ApparentToMass };

template <class Model>
void convert(Model const& model, Form form, std::vector<double> const& in, std::vector<double>& out) {
  if constexpr (std::is_same_v<Model, CalibrationTransformatorPSD>) {
    if (form == Form::ApparentToMass) {
      model.ApparentMassesToMasses(in, out);
      return;
    }
  }
  if (form == Form::RawToMass) {
    model.RawToMass(in, out);
  } else {
    model.MassToRaw(in, out);
  }
}

template <class Make>
void vectorForm(benchmark::State& state, Make make, Form form, std::vector<double> const& (*values)()) {
  omp_set_num_threads(static_cast<int>(state.range(0)));
  auto const model = make();
  std::vector<double> const& in = values();
  std::vector<double> out;
  for (auto _ : state) {
    convert(*model, form, in, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * in.size()));
}

/// Eight TBB tasks, each converting its own eighth of the values through the one shared model with
/// OpenMP limited to one thread.
template <class Make>
void tbbTasks(benchmark::State& state, Make make, Form form, std::vector<double> const& (*values)()) {
  auto const model = make();
  std::vector<double> const& all = values();
  std::size_t const share = all.size() / kTasks;
  std::vector<std::vector<double>> in(kTasks);
  for (int k = 0; k < kTasks; ++k) in[k].assign(all.begin() + k * share, all.begin() + (k + 1) * share);
  std::vector<std::vector<double>> out(kTasks);
  tbb::task_arena arena(kTasks);
  for (auto _ : state) {
    arena.execute([&] {
      tbb::task_group group;
      for (int k = 0; k < kTasks; ++k) {
        group.run([&, k] {
          omp_set_num_threads(1);
          convert(*model, form, in[k], out[k]);
        });
      }
      group.wait();
    });
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * share * kTasks));
}

void registerAll() {
  struct Row {
    char const* name;
    std::function<void(benchmark::State&)> vector;
    std::function<void(benchmark::State&)> tasks;
  };
  auto z2 = [] { return zelt2(); };
  auto z1 = [] { return zelt1(); };
  auto p = [] { return psd(); };
  auto cubic = [] { return tof2Cubic(); };
  Row const rows[] = {
      {"ZELT2/RawToMassSorted", [=](auto& s) { vectorForm(s, z2, Form::RawToMass, sortedFlightTimes); },
       [=](auto& s) { tbbTasks(s, z2, Form::RawToMass, sortedFlightTimes); }},
      {"ZELT2/RawToMassShuffled", [=](auto& s) { vectorForm(s, z2, Form::RawToMass, shuffledFlightTimes); },
       [=](auto& s) { tbbTasks(s, z2, Form::RawToMass, shuffledFlightTimes); }},
      {"ZELT1/MassToRaw", [=](auto& s) { vectorForm(s, z1, Form::MassToRaw, sortedMasses); },
       [=](auto& s) { tbbTasks(s, z1, Form::MassToRaw, sortedMasses); }},
      {"PSD/ApparentMassToMass", [=](auto& s) { vectorForm(s, p, Form::ApparentToMass, apparentMasses); },
       [=](auto& s) { tbbTasks(s, p, Form::ApparentToMass, apparentMasses); }},
      {"TOF2Cubic/RawToMassSorted", [=](auto& s) { vectorForm(s, cubic, Form::RawToMass, sortedFlightTimes); },
       [=](auto& s) { tbbTasks(s, cubic, Form::RawToMass, sortedFlightTimes); }},
  };
  for (Row const& row : rows) {
    benchmark::RegisterBenchmark((std::string(row.name) + "/omp").c_str(), row.vector)
        ->Arg(1)
        ->Arg(4)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string(row.name) + "/tbb8").c_str(), row.tasks)->UseRealTime()->Unit(benchmark::kMillisecond);
  }
}

[[maybe_unused]] int const registered = (registerAll(), 0);

}  // namespace
