// bench-deps: cluster-deisotoping deisotoping-testdata
// The default deisotoping search and the 2020 search on 5·10^4 generated clusters of planted peptide-like features
// (envelopes simulated from sum formulas, charges 1 to 4, 3 ppm m/z and 5 % intensity scatter)
// and unrelated noise clusters: seeds per second on the LC-MS string clusters and on the
// rasterised ion-mobility input. The input and its box index are built once per benchmark; each
// iteration searches into a new tree.
#include <cluster-deisotoping/deisotoping2015/deisotoping.hpp>
#include <cluster-deisotoping/deisotoping2020/deisotoping.hpp>
#include <cluster-deisotoping/input/input_data.hpp>
#include <cluster-deisotoping/isotp_cluster_tree.hpp>
#include <cluster-deisotoping/parameters/cluster_processing_params.hpp>
#include <cluster-deisotoping/parameters/deisotoping_parameters.hpp>

#include <deisotoping-testdata/planted_features.hpp>
#include <qarn/logging/logger.hpp>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace qarn::algorithm::cluster_deisotoping;

constexpr std::size_t kClusters = 50000;

/// About kClusters rows: features of about 5.5 isotopes each and 10 % noise clusters.
qarn::testdata::PlantedTables const& tables() {
  static qarn::testdata::PlantedTables const generated = [] {
    qarn::testdata::PlantedSpec spec;
    spec.grid.frames = 3000;
    spec.grid.scans = 600;
    spec.noise.mzJitterPpm = 3.0;
    spec.features = qarn::testdata::randomFeatures(8200, spec.grid, 2e3, 1e5, 5);
    spec.noiseClusters = kClusters / 10;
    spec.seed = 5;
    return qarn::testdata::makePlantedTables(spec);
  }();
  return generated;
}

DeisotopingParameters searchParameters() {
  DeisotopingParameters p;
  p.chargeRange = boost::icl::discrete_interval<int>(1, 4);
  return p;
}

qarn::logging::Logger& quietLogger() {
  static qarn::logging::Logger logger = qarn::logging::Logger::getLogger("bench.deisotoping.search");
  return logger;
}

void run(benchmark::State& state, std::shared_ptr<InputDataBase> const& input, bool ionMobility,
         bool newSearch = false) {
  DeisotopingParameters const params = searchParameters();
  std::size_t found = 0;
  for (auto _ : state) {
    std::unique_ptr<IsotpClusterTreeBase> tree;
    if (ionMobility)
      tree = std::make_unique<IsotpClusterTree<Cluster4D>>();
    else
      tree = std::make_unique<IsotpClusterTree<Cluster3D>>();
    if (newSearch)
      deisotoping2020::deisotoping(input, *tree, params, nullptr, quietLogger());
    else
      deisotoping2015::deisotoping(input, *tree, params, nullptr, quietLogger());
    found = tree->getAll().size();
    benchmark::DoNotOptimize(found);
  }
  state.counters["seeds"] = static_cast<double>(input->size());
  state.counters["features"] = static_cast<double>(found);
  state.counters["seeds/s"] =
      benchmark::Counter(static_cast<double>(input->size()), benchmark::Counter::kIsIterationInvariantRate);
}

void searchLcms(benchmark::State& state, bool newSearch) {
  qarn::testdata::PlantedTables copy = tables();
  auto input = std::make_shared<InputData<Cluster3D>>(&copy.lcms, nullptr, ClusterProcessingParams{}, nullptr);
  input->buildBoxTree(nullptr);
  run(state, input, false, newSearch);
}

void search4d(benchmark::State& state, bool newSearch) {
  qarn::testdata::PlantedTables copy = tables();
  ClusterProcessingParams processing;
  processing.timsRasterClusters = true;
  auto input = std::make_shared<InputData<Cluster4D>>(&copy.tims, nullptr, processing, false, nullptr, quietLogger());
  input->buildBoxTree(nullptr);
  run(state, input, true, newSearch);
}

void BM_SearchLcms(benchmark::State& state) { searchLcms(state, false); }
void BM_Search4d(benchmark::State& state) { search4d(state, false); }
// The 2020 search runs on one thread whatever the arena.
void BM_Search2020Lcms(benchmark::State& state) { searchLcms(state, true); }
void BM_Search2020_4d(benchmark::State& state) { search4d(state, true); }

BENCHMARK(BM_SearchLcms)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Search4d)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Search2020Lcms)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Search2020_4d)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
