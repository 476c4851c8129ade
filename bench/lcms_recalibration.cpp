// bench-deps: lcms-calibration TBB::tbb OpenMP::OpenMP_CXX
// Throughput (peaks per second) of the two passes that rewrite every peak of an LC-MS run:
// recalibratePeaks (each peak's m/z recomputed from its raw index under the spectrum's new
// transformation, peak lists copied) and the lock-mass correction (lock-peak search, gap bridging,
// one corrected transformation per spectrum, then the same rewrite). 3,000 spectra of 2,000 peaks;
// the lock peak is present in 9 of 10 spectra. The argument is the number of threads (rows are
// recalibrated in parallel); items per second are peaks per wall-clock second. OpenMP is held at
// one thread on every thread, as the program does at start: the per-spectrum vector conversions
// then run inline instead of forking an OpenMP team for every spectrum.
#include "../libs/lcms-calibration/tests/synthetic_spectra.hpp"
#include <parameters/i_parameterset.hpp>

#include <lcms-calibration/lcms_calibration.hpp>
#include <lcms-calibration/lock_mass_calibration.hpp>

#include <benchmark/benchmark.h>

#include <boost/any.hpp>

#include <tbb/global_control.h>
#include <tbb/task_scheduler_observer.h>

#include <omp.h>

#include <map>
#include <string>
#include <vector>

namespace {

using namespace qarn::algorithm;

constexpr std::size_t kSpectra = 3000;
constexpr std::size_t kPeaks = 2000;
constexpr double kLock = 622.0;

LCMSSpectrumTable const& run() {
  static LCMSSpectrumTable const table = [] {
    test::SyntheticRun r;
    r.spectra = kSpectra;
    r.noisePeaks = kPeaks - 1;
    r.references = {kLock};
    r.ppmError = 5.0;
    r.blockFirst = 0;
    r.blockLast = kSpectra;
    r.intensity = [](std::size_t i, std::size_t) { return i % 10 == 3 ? 0.f : 1e5f; };
    return test::makeRun(r);
  }();
  return table;
}

/// Holds OpenMP at one thread on every thread that joins the task scheduler.
class OneOpenMpThread : public tbb::task_scheduler_observer {
public:
  OneOpenMpThread() { observe(true); }
  void on_scheduler_entry(bool) override { omp_set_num_threads(1); }
};
OneOpenMpThread oneOpenMpThread;

// The run is generated once, before any benchmark is timed (generating it takes far longer than a pass).
LCMSSpectrumTable const& generated = (omp_set_num_threads(1), run());

/// A plain key-value parameter set with the declared defaults.
class Parameters : public qarn::mavo::IParameterSet {
public:
  void addParameter(std::string const& key, std::string const&, boost::any value, bool,
                    std::shared_ptr<qarn::mavo::IConstraint const>) override {
    values_.emplace(key, std::move(value));
  }
  using qarn::mavo::IParameterSet::addParameter;
  boost::any const& getParameterValueAny(std::string const& key) override { return values_.at(key); }
  boost::any const& getParameterValueAny(std::string const& key) const override { return values_.at(key); }
  std::string toString() const override { return "bench"; }
  void set(std::string const& key, boost::any value) { values_.at(key) = std::move(value); }

private:
  std::map<std::string, boost::any> values_;
};

void BM_RecalibratePeaks(benchmark::State& state) {
  tbb::global_control threads(tbb::global_control::max_allowed_parallelism, static_cast<std::size_t>(state.range(0)));
  LCMSSpectrumTable const& in = run();
  std::vector<TrafoPtr> const trafos(in.size(), test::syntheticTransformator());
  for (auto _ : state) {
    LCMSSpectrumTable out;
    lcms_calibration_detail::recalibratePeaks(in, trafos, out);
    benchmark::DoNotOptimize(out.size());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kSpectra * kPeaks));
}
BENCHMARK(BM_RecalibratePeaks)->Arg(1)->Arg(16)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_LockMassPass(benchmark::State& state) {
  tbb::global_control threads(tbb::global_control::max_allowed_parallelism, static_cast<std::size_t>(state.range(0)));
  LCMSSpectrumTable const& in = run();
  Parameters p;
  SingleLockMassCalibration<LCMSSpectrumTable, LCMSSpectrumTable>::getParameterDefinition(p);
  p.set("mz", kLock);
  SingleLockMassCalibration<LCMSSpectrumTable, LCMSSpectrumTable> body;
  body.setParameters(p);
  for (auto _ : state) {
    LCMSSpectrumTable out;
    LockMassDiagnostics diagnostics;
    body.process(in, out, diagnostics);
    benchmark::DoNotOptimize(out.size());
    if (!diagnostics.getSuccessfulCalibration()) state.SkipWithError("lock mass not applied");
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kSpectra * kPeaks));
}
BENCHMARK(BM_LockMassPass)->Arg(1)->Arg(16)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
