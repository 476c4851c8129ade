// bench-deps: cluster-deisotoping deisotoping-testdata
// The averagine pattern source through the pattern factory: `PatternFactory::get` cold (a new
// parameter set each time, so the source with its prebuilt buckets is built) and warm (a clone
// of the cached source, at 1 and 16 threads); `getPattern` and `predict` per second on a warm
// clone over m/z 300 to 1500 and charges 1 to 3, and `getPattern` choosing among the chlorine
// alternatives by measured intensities.
//
// The small-molecule source over a synthetic isotope-pattern file of 5 x 10^4 lines (masses 60 to
// 1400): the factory cold (the file read and every window tree built) and warm (a deep clone),
// and `getPattern` per second on a clone from a cold and from a warm factory, over m/z 100 to
// 1300 at charges 1 and 2 with measured profiles.
#include <cluster-deisotoping/averagine_pattern_source.hpp>
#include <cluster-deisotoping/mz_predictor.hpp>
#include <cluster-deisotoping/pattern_factory.hpp>

#include <deisotoping-testdata/isotope_pattern_files.hpp>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <random>
#include <vector>

namespace {

using namespace qarn::algorithm::cluster_deisotoping;

/// The pattern settings of a default run (charges 1 to 3: 120 prebuilt buckets of 50 up to
/// 3 x 2000). `tag` goes into a field the averagine source does not read, to key distinct sources.
PatternParameters runDefaults(float tag = 50.0f) {
  PatternParameters p;
  p.chargeRange = boost::icl::discrete_interval<int>(1, 3);
  p.mzRangesStart = tag;
  return p;
}

struct Request {
  double mz;
  std::int32_t charge;
};

std::vector<Request> const& requests() {
  static std::vector<Request> const all = [] {
    std::mt19937 random(5);
    std::uniform_real_distribution<double> mz(300.0, 1500.0);
    std::uniform_int_distribution<std::int32_t> charge(1, 3);
    std::vector<Request> out(4096);
    for (Request& r : out) r = {mz(random), charge(random)};
    return out;
  }();
  return all;
}

void BM_FactoryGetCold(benchmark::State& state) {
  static std::atomic<int> next{0};
  for (auto _ : state) {
    auto source = PatternFactory::get(runDefaults(100000.0f + static_cast<float>(next++)));
    benchmark::DoNotOptimize(source);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FactoryGetCold)->Unit(benchmark::kMillisecond);

void BM_FactoryGetWarm(benchmark::State& state) {
  PatternFactory::get(runDefaults());
  for (auto _ : state) {
    auto source = PatternFactory::get(runDefaults());
    benchmark::DoNotOptimize(source);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FactoryGetWarm)->Unit(benchmark::kMicrosecond)->Threads(1)->Threads(16)->UseRealTime();

void BM_GetPattern(benchmark::State& state) {
  auto const source = PatternFactory::get(runDefaults());
  auto const& all = requests();
  std::size_t i = 0;
  for (auto _ : state) {
    Request const& r = all[i++ % all.size()];
    IsotpPattern pattern = source->getPattern(r.mz, r.charge, nullptr, false);
    benchmark::DoNotOptimize(pattern);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetPattern);

void BM_GetPatternNearestOfChlorine(benchmark::State& state) {
  PatternParameters p = runDefaults();
  p.elementsUpper = "Cl2";
  auto const source = PatternFactory::get(p);
  std::vector<float> const measured{0.55f, 0.3f, 0.45f, 0.15f, 0.05f};
  auto const& all = requests();
  std::size_t i = 0;
  for (auto _ : state) {
    Request const& r = all[i++ % all.size()];
    IsotpPattern pattern = source->getPattern(r.mz, r.charge, &measured, true);
    benchmark::DoNotOptimize(pattern);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetPatternNearestOfChlorine);

void BM_Predict(benchmark::State& state) {
  auto const source = PatternFactory::get(runDefaults());
  auto const& all = requests();
  std::vector<std::shared_ptr<MzPredictor>> predictors;
  for (std::size_t i = 0; i < 256; ++i) predictors.push_back(source->getPredictor(all[i].mz, all[i].charge, 0.007));
  std::int32_t const ks[] = {1, 2, 3, -1, -2, 4};
  std::size_t i = 0;
  for (auto _ : state) {
    MzPredictor const& predictor = *predictors[i % predictors.size()];
    auto interval = predictor.predict(predictor.seedMz() + 0.001 * static_cast<double>(i % 7), ks[i % 6]);
    benchmark::DoNotOptimize(interval);
    ++i;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Predict);

void BM_GetPredictor(benchmark::State& state) {
  auto const source = PatternFactory::get(runDefaults());
  auto const& all = requests();
  std::size_t i = 0;
  for (auto _ : state) {
    Request const& r = all[i++ % all.size()];
    auto predictor = source->getPredictor(r.mz, r.charge, 0.007);
    benchmark::DoNotOptimize(predictor);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetPredictor);

/// The 5 x 10^4-line pattern file, written once per process (removed at exit).
std::string const& smallMoleculeFile() {
  struct File {
    std::string path;
    File() {
      char name[] = "/tmp/qarn-bench-patterns-XXXXXX";
      int const fd = ::mkstemp(name);
      if (fd >= 0) ::close(fd);
      path = name;
      qarn::testdata::writeTextFile(path, qarn::testdata::syntheticPatternTable(50000, 17, 60.0, 1400.0, 0.1));
    }
    ~File() { std::remove(path.c_str()); }
  };
  static File const file;
  return file.path;
}

/// Small-molecule settings; `tag` goes into `mzRangesEnd`, which this source does not read.
PatternParameters smallMolecules(float tag = 2000.0f) {
  PatternParameters p;
  p.substanceClass = qarn::algorithm::SubstanceClass::SmallMolecules;
  p.chargeRange = boost::icl::discrete_interval<int>(1, 2);
  p.isotopePatternsFile = smallMoleculeFile();
  p.mzRangesEnd = tag;
  return p;
}

struct ProfileRequest {
  double mz;
  std::int32_t charge;
  std::vector<float> intensities;
};

std::vector<ProfileRequest> const& profileRequests() {
  static std::vector<ProfileRequest> const all = [] {
    std::mt19937 random(9);
    std::uniform_real_distribution<double> mz(100.0, 1300.0);
    std::uniform_real_distribution<float> share(0.0f, 1.0f);
    std::vector<ProfileRequest> out(4096);
    for (ProfileRequest& r : out) {
      r.mz = mz(random);
      r.charge = share(random) < 0.8f ? 1 : 2;
      float const first = 0.3f + 0.7f * share(random);
      r.intensities = {1.0f, first, first * first * 0.5f, first * first * first * 0.15f};
    }
    return out;
  }();
  return all;
}

void BM_SmallMoleculesFactoryGetCold(benchmark::State& state) {
  static std::atomic<int> next{0};
  smallMoleculeFile();
  for (auto _ : state) {
    auto source = PatternFactory::get(smallMolecules(100000.0f + static_cast<float>(next++)));
    benchmark::DoNotOptimize(source);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SmallMoleculesFactoryGetCold)->Unit(benchmark::kMillisecond);

void BM_SmallMoleculesFactoryGetWarm(benchmark::State& state) {
  PatternFactory::get(smallMolecules());
  for (auto _ : state) {
    auto source = PatternFactory::get(smallMolecules());
    benchmark::DoNotOptimize(source);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SmallMoleculesFactoryGetWarm)->Unit(benchmark::kMillisecond)->Threads(1)->Threads(16)->UseRealTime();

/// `getPattern` on a clone of a source built for this run (cold) or of the cached one (warm).
void BM_SmallMoleculesGetPattern(benchmark::State& state) {
  static std::atomic<int> next{0};
  bool const cold = state.range(0) == 0;
  auto const source =
      PatternFactory::get(cold ? smallMolecules(200000.0f + static_cast<float>(next++)) : smallMolecules());
  auto const& all = profileRequests();
  std::size_t i = 0;
  for (auto _ : state) {
    ProfileRequest const& r = all[i++ % all.size()];
    IsotpPattern pattern = source->getPattern(r.mz, r.charge, &r.intensities, false);
    benchmark::DoNotOptimize(pattern);
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel(cold ? "factory cold" : "factory warm");
}
BENCHMARK(BM_SmallMoleculesGetPattern)->Arg(0)->Arg(1)->Threads(1)->Threads(16)->UseRealTime();

void BM_SmallMoleculesPredict(benchmark::State& state) {
  auto const source = PatternFactory::get(smallMolecules());
  auto const& all = profileRequests();
  std::vector<std::shared_ptr<MzPredictor>> predictors;
  for (std::size_t i = 0; i < 256; ++i) predictors.push_back(source->getPredictor(all[i].mz, all[i].charge, 0.007));
  std::size_t i = 0;
  for (auto _ : state) {
    MzPredictor const& predictor = *predictors[i % predictors.size()];
    auto const k = static_cast<std::int32_t>(i % 3) - 1;
    auto interval = predictor.predict(predictor.seedMz(), k);
    benchmark::DoNotOptimize(interval);
    ++i;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SmallMoleculesPredict);

}  // namespace
