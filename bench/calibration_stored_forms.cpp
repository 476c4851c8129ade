// bench-deps: calibration-core
// Calls per second of the stored-form readers on one thread: deserializeFromQdxBlob (the legacy
// calibration blob, read up to about 10^5 times by an older-format run) and deserializeFromString
// (the transformation text form of the instrument calibrator file), each on a first-generation TOF
// calibration, the same with an HPC correction, and a ZELT2 fragment calibration.
#include <calibration-core/factories/tof_constants_factory.hpp>
#include <calibration-core/factories/transformator_factories.hpp>
#include <calibration-core/serialization/legacy_blob.hpp>
#include <calibration-core/serialization/transformation_text.hpp>

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace qarn::calibration;

ICalibrationTransformatorPtr tof() {
  return ICalibrationTransformatorPtr(createTransformator(createCalibrationConstantsFunctionalTOF1(150.0, 4e5, 1e-3, 3),
                                                          createCalibrationConstantsPhysicalTOF(2000.0, 0.025))
                                          .release());
}

ICalibrationTransformatorPtr hpc() {
  return createCalibrationTransformatorHPC(tof(), createCalibrationPolynomialHPC({1e-4, 2e-6, -1e-9, 3e-13}, 12.5, -0.25, 100.0, 2500.0));
}

ICalibrationTransformatorPtr zelt2() {
  ICalibrationPolynomialZELT2Ptr p = createCalibrationPolynomialZELT2();
  p->SetParentPolynomials({createCalibrationPolynomialSimple({150.0, 900.0, 0.05}, 500.0, 1.0, 60.0),
                           createCalibrationPolynomialSimple({160.0, 905.0, 0.04}, 1500.0, 1.0, 60.0)});
  p->SetGlobalPolynomial(createCalibrationPolynomialSimple({0.001, 1.00002}, 1000.0, 0.0, 1e5));
  p->SetParentMassMeas(1000.0);
  p->SetTimeCorr(5.0);
  p->SetIgnoreIndexBounds(true);
  return createCalibrationTransformatorZELT2(p, tof());
}

template <ICalibrationTransformatorPtr (*Make)()>
void readBlob(benchmark::State& state) {
  std::vector<unsigned char> const blob = serializeToQdxBlob(*Make());
  for (auto _ : state) benchmark::DoNotOptimize(deserializeFromQdxBlob(blob));
  state.SetItemsProcessed(state.iterations());
  state.counters["bytes"] = static_cast<double>(blob.size());
}

template <ICalibrationTransformatorPtr (*Make)()>
void readText(benchmark::State& state) {
  std::string const text = serializeToString(*Make());
  for (auto _ : state) benchmark::DoNotOptimize(deserializeFromString(text));
  state.SetItemsProcessed(state.iterations());
  state.counters["bytes"] = static_cast<double>(text.size());
}

BENCHMARK(readBlob<tof>)->Name("deserializeFromQdxBlob/TOF1");
BENCHMARK(readBlob<hpc>)->Name("deserializeFromQdxBlob/TOF1+HPC");
BENCHMARK(readBlob<zelt2>)->Name("deserializeFromQdxBlob/ZELT2");
BENCHMARK(readText<tof>)->Name("deserializeFromString/TOF1");
BENCHMARK(readText<hpc>)->Name("deserializeFromString/TOF1+HPC");
BENCHMARK(readText<zelt2>)->Name("deserializeFromString/ZELT2");

}  // namespace
