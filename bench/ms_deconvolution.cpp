// bench-deps: ms-deconvolution TBB::tbb
// MS/MS spectra deconvoluted per second by the deconvolution node body, over generated spectra of
// about 200, 1,000 and 10,240 peaks (the last above the 10,000 of maxInputPeaks, which no step
// applies): averagine-like envelopes at charges 1 to 4, some with a neighbouring charge state, in
// weak noise. Independent spectra run in a task_arena of 1 and of 16 threads, one body per thread
// as the node's body pool runs them, each into a fresh compound list.
//
// A second case runs the 1,000-peak spectra on one thread with the deconvolution's loggers at
// INFO and at TRACE (into a sink that counts and discards the lines): "logLines" and "allocs" per
// spectrum show that with TRACE off no line reaches the sink and no log text is built.
#include <ms-deconvolution/ms_deconvolution.hpp>

#include <ms-deconvolution/deconvolution_constants.hpp>

#include <qarn/logging/logger.hpp>
#include <qarn/logging/sink.hpp>

#include <benchmark/benchmark.h>
#include <boost/make_shared.hpp>
#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/enumerable_thread_specific.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/task_arena.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <new>
#include <random>
#include <string>
#include <vector>

namespace {

thread_local std::size_t allocations = 0;

}  // namespace

// Counts the allocations of the calling thread, so that the TRACE case can show how many a
// spectrum makes.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  ++allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

using namespace qarn::algorithm;
using Body = MsDeconvolution<MsDeconvolutionInputPeaklist>;

constexpr double resolution = 50000.0;
constexpr std::size_t batchSize = 256;

// Every logger at INFO into a null sink, set before the first logger is made.
void configureLogging() {
  static bool const done = [] {
    auto const path = std::filesystem::temp_directory_path() / ("qarn-bench-msdeconv-" + std::to_string(::getpid()) + ".xml");
    std::ofstream(path) << "<qarn-logconf><sink name=\"none\" class=\"qarn.logging.NullSink\"/>"
                           "<root level=\"INFO\"><sink ref=\"none\"/></root></qarn-logconf>";
    ::setenv("QARN_LOGGING_LOGCONF_PATH", path.c_str(), 1);
    return true;
  }();
  (void)done;
}

// A spectrum of exactly n peaks: a quarter in envelopes, the rest weak noise, ascending m/z.
MsDeconvolutionInputPeaklist makeSpectrum(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> mzOf(300.0, 1500.0);
  std::uniform_int_distribution<int> chargeOf(1, 4);
  std::uniform_int_distribution<int> isotopesOf(3, 6);
  std::uniform_real_distribution<double> logHeight(std::log(2000.0), std::log(100000.0));
  std::uniform_real_distribution<double> logNoise(std::log(15.0), std::log(3000.0));
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  struct Peak {
    double mz;
    float intensity;
  };
  std::vector<Peak> peaks;
  auto addEnvelope = [&](double mass, int z, double height, int isotopes) {
    double const lambda = mass / 1800.0;
    double factor = 1.0;
    for (int k = 0; k < isotopes && peaks.size() < n; ++k) {
      if (k > 0) factor *= lambda / k;
      peaks.push_back({(mass + k * compoundIsotopeSpacing) / z + hydrogenAtomMass, static_cast<float>(height * factor)});
    }
  };
  while (peaks.size() < n / 4) {
    int const z = chargeOf(rng);
    double const mass = (mzOf(rng) - hydrogenAtomMass) * z;
    double const height = std::exp(logHeight(rng));
    int const isotopes = isotopesOf(rng);
    addEnvelope(mass, z, height, isotopes);
    if (unit(rng) < 0.5) addEnvelope(mass, z < 4 ? z + 1 : z - 1, height * (0.3 + 0.5 * unit(rng)), isotopes);
  }
  std::uniform_real_distribution<double> noiseMz(150.0, 2000.0);
  while (peaks.size() < n) peaks.push_back({noiseMz(rng), static_cast<float>(std::exp(logNoise(rng)))});
  std::sort(peaks.begin(), peaks.end(), [](Peak const& a, Peak const& b) { return a.mz < b.mz; });
  // Distinct m/z values: the deconvolution identifies anchors by position in the m/z order.
  for (std::size_t i = 1; i < peaks.size(); ++i)
    if (peaks[i].mz <= peaks[i - 1].mz) peaks[i].mz = std::nextafter(peaks[i - 1].mz, 1e9);
  MsDeconvolutionInputPeaklist table;
  table.reserve(n);
  for (auto const& p : peaks) table.push_back({p.mz, p.intensity, p.mz / resolution});
  return table;
}

MsDeconvolutionParameters benchParameters() {
  MsDeconvolutionParameters p;
  p.adductMass = hydrogenAtomMass;
  p.adductName = "+H";
  p.massRange = MsDeconvolutionParameters::MassInterval(0.0, std::numeric_limits<double>::max(),
                                                        boost::icl::interval_bounds::right_open());
  p.chargeRange = MsDeconvolutionParameters::ChargeInterval(1, 4, boost::icl::interval_bounds::right_open());
  p.relativeAbundanceThreshold = 0.01;
  p.absoluteIntensityFilter = 10.0;
  p.peakWidthEstimator = {PeakWidthBehavior::constantResolution, resolution};
  p.instrumentType = InstrumentType::oTOF;
  p.scoreOffset = 0.002;
  p.spectrumNumber = 1;
  return p;
}

std::vector<MsDeconvolutionInputPeaklist> const& spectra(std::size_t n) {
  static std::vector<std::vector<MsDeconvolutionInputPeaklist>> cache(3);
  std::size_t const slot = n < 500 ? 0 : n < 5000 ? 1 : 2;
  if (cache[slot].empty())
    for (std::size_t i = 0; i < batchSize; ++i) cache[slot].push_back(makeSpectrum(n, static_cast<unsigned>(1000 * slot + i)));
  return cache[slot];
}

void BM_Deconvolution(benchmark::State& state) {
  configureLogging();
  std::size_t const n = static_cast<std::size_t>(state.range(0));
  int const threads = static_cast<int>(state.range(1));
  auto const& batch = spectra(n);
  MsDeconvolutionParameters const params = benchParameters();
  tbb::task_arena arena(threads);
  tbb::enumerable_thread_specific<Body> bodies;
  std::atomic<std::size_t> compounds{0};
  for (auto _ : state) {
    compounds = 0;
    arena.execute([&] {
      tbb::parallel_for(tbb::blocked_range<std::size_t>(0, batch.size(), 1), [&](tbb::blocked_range<std::size_t> const& r) {
        Body const& body = bodies.local();
        for (std::size_t i = r.begin(); i != r.end(); ++i) {
          MsDeconvolutionCompoundList result;
          body.process(batch[i], params, result);
          compounds.fetch_add(result.getCompounds().size(), std::memory_order_relaxed);
        }
      });
    });
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(batch.size()));
  state.counters["spectra/s"] =
      benchmark::Counter(static_cast<double>(state.iterations() * batch.size()), benchmark::Counter::kIsRate);
  state.counters["compounds/spectrum"] = static_cast<double>(compounds.load()) / static_cast<double>(batch.size());
}
BENCHMARK(BM_Deconvolution)
    ->ArgNames({"peaks", "threads"})
    ->ArgsProduct({{200, 1000, 10240}, {1, 16}})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->MinTime(2.0);

class CountingSink : public qarn::logging::impl::ISink {
public:
  void write(qarn::logging::impl::Event const&) override { lines.fetch_add(1, std::memory_order_relaxed); }
  std::atomic<long> lines{0};
};

// Sets the level of the deconvolution's loggers and adds `sink` to them. Logger levels are fixed
// by the configuration; the benchmark changes the shared logger records between its cases, while
// no deconvolution runs.
void setDeconvolutionLogging(qarn::logging::Level::type level, boost::shared_ptr<CountingSink> const& sink) {
  for (char const* name : {"qarn.algorithm.MsDeconvolution", "qarn.algorithm.MsDeconvolutionV2"}) {
    auto& impl = const_cast<qarn::logging::Logger::Impl&>(qarn::logging::Logger::getLogger(name).implementation());
    impl.level = level;
    impl.sinks.clear();
    if (sink) impl.sinks.push_back(qarn::logging::impl::SinkInfo{sink, qarn::logging::Level::TRACE});
  }
}

void BM_DeconvolutionLogging(benchmark::State& state) {
  configureLogging();
  bool const trace = state.range(0) != 0;
  auto const& batch = spectra(1000);
  MsDeconvolutionParameters const params = benchParameters();
  Body const body;
  auto sink = boost::make_shared<CountingSink>();
  setDeconvolutionLogging(trace ? qarn::logging::Level::TRACE : qarn::logging::Level::INFO, sink);
  std::size_t const allocationsBefore = allocations;
  std::size_t spectraRun = 0;
  for (auto _ : state) {
    for (auto const& spectrum : batch) {
      MsDeconvolutionCompoundList result;
      body.process(spectrum, params, result);
    }
    spectraRun += batch.size();
  }
  std::size_t const made = allocations - allocationsBefore;
  setDeconvolutionLogging(qarn::logging::Level::INFO, nullptr);
  state.SetItemsProcessed(static_cast<std::int64_t>(spectraRun));
  state.counters["spectra/s"] = benchmark::Counter(static_cast<double>(spectraRun), benchmark::Counter::kIsRate);
  state.counters["logLines/spectrum"] = static_cast<double>(sink->lines.load()) / static_cast<double>(spectraRun);
  state.counters["allocs/spectrum"] = static_cast<double>(made) / static_cast<double>(spectraRun);
}
BENCHMARK(BM_DeconvolutionLogging)
    ->ArgName("trace")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->MinTime(1.0);

}  // namespace
