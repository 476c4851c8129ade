// bench-deps: cluster-deisotoping
// String clusters of the deisotoping input: point queries per second (box index, then each
// candidate's interpolated point) on 10^5 LC-MS and ion-mobility string clusters at 1 and 16
// threads, and LC-MS clusters per second when a 10^5-row clustering table becomes string clusters
// (the builder alone, unsmoothed and smoothed, and the whole input construction with its ranking).
#include <cluster-deisotoping/input/input_data.hpp>
#include <cluster-deisotoping/string/string_cluster_builder.hpp>

#include <qarn/logging/logger.hpp>

#include <boost/make_shared.hpp>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

using namespace qarn::algorithm;
using namespace qarn::algorithm::cluster_deisotoping;

constexpr std::size_t kClusters = 100000;

/// One generated cluster: its apex retention time, m/z, mobility and the intensities of its
/// frames (one or two elution humps over 8 to 40 frames, noise on top).
struct Shape {
  float rt0;
  double mz;
  float mobility;
  std::vector<float> intensities;
};

std::vector<Shape> const& shapes() {
  static std::vector<Shape> const all = [] {
    std::mt19937 random(11);
    std::uniform_real_distribution<float> rt(0.0f, 3600.0f);
    std::uniform_real_distribution<double> mz(300.0, 1500.0);
    std::uniform_real_distribution<float> mobility(0.6f, 1.4f);
    std::uniform_int_distribution<int> length(8, 40);
    std::lognormal_distribution<float> height(6.0f, 1.5f);
    std::normal_distribution<float> noise(0.0f, 1.0f);
    std::bernoulli_distribution twoHumps(0.2);
    std::vector<Shape> out(kClusters);
    for (Shape& s : out) {
      s.rt0 = rt(random);
      s.mz = mz(random);
      s.mobility = mobility(random);
      int const n = length(random);
      float const h = height(random);
      bool const two = twoHumps(random);
      for (int i = 0; i < n; ++i) {
        float const x = float(i) / float(n - 1);
        float v = h * std::exp(-0.5f * (x - 0.3f) * (x - 0.3f) / 0.01f);
        if (two) v += 0.8f * h * std::exp(-0.5f * (x - 0.75f) * (x - 0.75f) / 0.01f);
        s.intensities.push_back(std::max(1.0f, v + std::sqrt(v + 1.0f) * noise(random)));
      }
    }
    return out;
  }();
  return all;
}

/// The LC-MS clustering table of the generated clusters (one peak per frame, frames 1 s apart).
LcmsInputClusterTable lcmsTable() {
  LcmsInputClusterTable table;
  table.reserve(kClusters);
  for (Shape const& s : shapes()) {
    LcmsInputPeakList peaks;
    for (std::size_t i = 0; i < s.intensities.size(); ++i)
      peaks.push_back(LcmsInputPeakList::row_type(s.mz + 0.0005 * double(i % 3), s.rt0 + float(i), s.intensities[i]));
    table.push_back(LcmsInputClusterTable::row_type(s.mz, s.rt0, 1.0f, std::move(peaks), characteristic_points_type{}));
  }
  return table;
}

/// The ion-mobility clustering table: three mobility scans per frame (descending).
TimsInputClusterTable timsTable() {
  TimsInputClusterTable table;
  table.reserve(kClusters);
  std::int64_t id = 0;
  for (Shape const& s : shapes()) {
    TimsInputPeakList peaks;
    for (std::size_t i = 0; i < s.intensities.size(); ++i)
      for (int k = 0; k < 3; ++k)
        peaks.push_back(TimsInputPeakList::row_type(s.mz + 0.0005 * double(k), s.mobility + 0.01f * float(1 - k),
                                                    s.rt0 + float(i), s.intensities[i] * (k == 1 ? 1.0f : 0.5f)));
    table.push_back(TimsInputClusterTable::row_type(id++, 0, s.mz, s.rt0, s.mobility, 1.0, std::move(peaks)));
  }
  return table;
}

ClusterProcessingParams stringParams() {
  ClusterProcessingParams params;
  params.timsRasterClusters = false;
  return params;
}

// --- point queries ------------------------------------------------------------------------------

/// Query points: a cluster's apex retention time shifted by up to half a frame, an m/z window of
/// ±2 around its m/z (an isotope search), its mobility.
struct Query {
  Point2D point;
  ClosedInterval<double> mz;
};

std::vector<Query> makeQueries(bool mobility) {
  std::mt19937 random(23);
  std::uniform_int_distribution<std::size_t> pick(0, kClusters - 1);
  std::uniform_real_distribution<float> jitter(-0.5f, 0.5f);
  std::vector<Query> out(4096);
  for (Query& q : out) {
    Shape const& s = shapes()[pick(random)];
    auto const apex = std::max_element(s.intensities.begin(), s.intensities.end()) - s.intensities.begin();
    q.point.rt = s.rt0 + float(apex) + jitter(random);
    if (mobility) q.point.mobility = s.mobility;
    q.mz = {s.mz - 2.0, s.mz + 2.0};
  }
  return out;
}

/// The inputs with their box indexes, built once (function-local statics, so that benchmark
/// threads wait for the first one to finish).
InputData<Cluster3D> const& lcmsInput() {
  static auto const input = [] {
    LcmsInputClusterTable const table = lcmsTable();
    auto data = std::make_unique<InputData<Cluster3D>>(&table, nullptr, stringParams(), nullptr);
    data->buildBoxTree(nullptr);
    return data;
  }();
  return *input;
}

InputData<Cluster4D> const& timsInput() {
  static auto const input = [] {
    TimsInputClusterTable const table = timsTable();
    auto logger = qarn::logging::Logger::getLogger("bench.deisotoping");
    auto data = std::make_unique<InputData<Cluster4D>>(&table, nullptr, stringParams(), false, nullptr, logger);
    data->buildBoxTree(nullptr);
    return data;
  }();
  return *input;
}

template <class C>
void runPointQueries(benchmark::State& state, InputData<C> const& input, std::vector<Query> const& q, float tolerance) {
  std::size_t i = std::size_t(state.thread_index()) * 977;
  std::size_t hits = 0;
  for (auto _ : state) {
    Query const& query = q[i++ % q.size()];
    hits += input.getIntersecting(query.point, tolerance, query.mz).size();
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["hits/query"] =
      benchmark::Counter(double(hits) / double(state.iterations()), benchmark::Counter::kAvgThreads);
}

void BM_PointQueryLcms(benchmark::State& state) {
  static std::vector<Query> const q = makeQueries(false);
  runPointQueries(state, lcmsInput(), q, 0.0f);
}

void BM_PointQueryTims(benchmark::State& state) {
  static std::vector<Query> const q = makeQueries(true);
  runPointQueries(state, timsInput(), q, 0.05f);
}

// --- LC-MS builder ------------------------------------------------------------------------------

LcmsConvertedClusterTable const& convertedTable() {
  static LcmsInputClusterTable const input = lcmsTable();
  static LcmsConvertedClusterTable const converted = InputData<Cluster3D>::convertClusterTable(input);
  return converted;
}

void runBuilder(benchmark::State& state, ClusterProcessingParams const& params) {
  std::size_t made = 0;
  for (auto _ : state) {
    state.PauseTiming();
    LcmsConvertedClusterTable table = convertedTable();
    auto components = boost::make_shared<LcmsComponentTable>();
    OwnedClusters clusters;
    state.ResumeTiming();
    createStringClusters(table, clusters, components, params, nullptr);
    made = clusters.size();
    state.PauseTiming();
    clusters.clear();
    components.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * std::int64_t(kClusters));
  state.counters["clusters made"] = double(made);
}

void BM_LcmsBuilder(benchmark::State& state) {
  ClusterProcessingParams params = stringParams();
  params.stringSplit.splitDeltaFactor = 1.0;
  runBuilder(state, params);
}

void BM_LcmsBuilderSmoothed(benchmark::State& state) {
  ClusterProcessingParams params = stringParams();
  params.stringSplit.splitDeltaFactor = 1.0;
  params.smoothTraceSigma = 1.0f;
  params.smoothTraceSigmaMz = 1.0f;
  runBuilder(state, params);
}

void BM_LcmsInputConstruction(benchmark::State& state) {
  static LcmsInputClusterTable const input = lcmsTable();
  ClusterProcessingParams params = stringParams();
  params.stringSplit.splitDeltaFactor = 1.0;
  for (auto _ : state) {
    auto data = std::make_unique<InputData<Cluster3D>>(&input, nullptr, params, nullptr);
    benchmark::DoNotOptimize(data->maxApexIntensity);
    state.PauseTiming();
    data.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * std::int64_t(kClusters));
}

}  // namespace

BENCHMARK(BM_PointQueryLcms)->Threads(1)->Threads(16)->UseRealTime();
BENCHMARK(BM_PointQueryTims)->Threads(1)->Threads(16)->UseRealTime();
BENCHMARK(BM_LcmsBuilder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LcmsBuilderSmoothed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LcmsInputConstruction)->Unit(benchmark::kMillisecond);
