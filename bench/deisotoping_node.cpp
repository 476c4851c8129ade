// bench-deps: cluster-deisotoping deisotoping-testdata TBB::tbb
// The deisotoping node body on 2·10^5 generated ion-mobility clusters with a heavy-tailed size
// distribution (Pareto intensities, log-normal widths: retention-time extents of about 3 to 60
// frames, mobility extents of about 5 to 80 scans), in a task arena of 1 and of 16 threads:
// clusters deisotoped per second overall and per stage (input with rasterisation, search,
// assignment with selection and conversion), the raster pool's bytes, the process's peak RSS
// against the input table's size, and the result hash (equal at both thread counts).
#include <cluster-deisotoping/assignment/precursor_assignment.hpp>
#include <cluster-deisotoping/deisotoping2015/deisotoping.hpp>
#include <cluster-deisotoping/input/input_data.hpp>
#include <cluster-deisotoping/isotp_cluster_tree.hpp>
#include <cluster-deisotoping/memory/memory_pool.hpp>
#include <cluster-deisotoping/parameters/cluster_processing_params.hpp>
#include <cluster-deisotoping/parameters/deisotoping_parameters.hpp>
#include <cluster-deisotoping/raster/raster_container.hpp>
#include <cluster-deisotoping/result/deisotoped_cluster_map.hpp>

#include <deisotoping-testdata/cluster_table.hpp>
#include <qarn/logging/logger.hpp>

#include <benchmark/benchmark.h>
#include <tbb/task_arena.h>

#include <sys/resource.h>

#include <chrono>
#include <memory>

namespace {

using namespace qarn::algorithm::cluster_deisotoping;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kClusters = 200000;

// Built once and used for both thread counts, so their result hashes refer to the same input.
qarn::testdata::ClusterTable const& generated() {
  static qarn::testdata::ClusterTable const table = [] {
    qarn::testdata::ClusterTableSpec spec;
    spec.clusters = kClusters;
    spec.grid.frames = 2000;
    spec.grid.scans = 600;
    spec.rtSigmaMedian = 1.5;   // 7 sigma: a median extent of about 10 frames
    spec.maxRtSigma = 8.5;      // up to about 60 frames
    spec.scanSigmaMedian = 2.0; // about 14 scans
    spec.maxScanSigma = 11.4;   // up to about 80 scans
    spec.ghostFraction = 0.05;
    spec.seed = 3;
    return qarn::testdata::makeClusterTable(spec);
  }();
  return table;
}

// On Linux ru_maxrss is in KiB, hence the division by 1024. It is the high-water mark of the whole
// process and never falls: the value for 16 threads includes the peak of the earlier run with 1
// thread, and both include generating the table.
double peakRssMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

void BM_NodeBody4d(benchmark::State& state) {
  auto const threads = static_cast<int>(state.range(0));
  qarn::testdata::ClusterTable const& source = generated();
  // Size of the peak data alone, at 20 bytes per peak for one 8-byte and three 4-byte values; data
  // kept per cluster is not counted.
  double const inputBytes = static_cast<double>(source.peakCount) * (8 + 4 + 4 + 4);
  qarn::logging::Logger logger = qarn::logging::Logger::getLogger("bench.deisotoping.node");
  DeisotopingParameters params;
  params.chargeRange = boost::icl::discrete_interval<int>(1, 4);
  ClusterProcessingParams processing;
  processing.timsRasterClusters = true;
  // With one thread the parallel path is switched off altogether, so that run measures the
  // sequential code and not a parallel loop on a single worker.
  processing.parallelClusterProcessing = threads > 1;
  // Caps the number of threads working inside execute, the calling thread included.
  tbb::task_arena arena(threads);
  double inputSeconds = 0.0, searchSeconds = 0.0, selectSeconds = 0.0, poolBytes = 0.0;
  std::uint64_t hash = 0;
  std::size_t features = 0, clusters = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // The input stage gets a pointer to a mutable table, so each iteration works on its own copy
    // and the shared source stays as generated. The copy is made while the timer is paused.
    TimsInputClusterTable table = source.table;
    state.ResumeTiming();
    // execute returns only after the body has finished, so capturing the locals by reference is
    // fine.
    arena.execute([&] {
      auto const t0 = Clock::now();
      auto input = std::make_shared<InputData<Cluster4D>>(nullptr, &table, processing, false, nullptr, logger);
      // Counted as input time. It comes before the search, which gets the input through a pointer
      // to const.
      input->buildBoxTree(nullptr);
      auto const t1 = Clock::now();
      auto tree = std::make_shared<IsotpClusterTree<Cluster4D>>();
      std::shared_ptr<InputDataBase const> const data = input;
      deisotoping2015::deisotoping(data, *tree, params, nullptr, logger);
      auto const t2 = Clock::now();
      DeisotopedClusterMap<TimsInputClusterTable> map;
      // Set before the conversion below, which takes the map's component table as an argument for
      // every cluster.
      map.m_componentTable = input->components;
      ClusterList selection;
      ClusterPositionMap positions;
      // No assignments are passed in. This call and selectClusters work on the same selection and
      // positions, so their order matters: clusters that belong to an assignment are dealt with
      // first, then the rest of the tree.
      selectAssignedClusters(data, {}, tree, selection, map.m_assignments, positions, params, logger);
      selectClusters(tree, selection, params, positions);
      for (auto const& c : selection) {
        map.m_clusters.push_back(makeLcmsIsotopeCluster<TimsInputClusterTable>(*c, data, map.m_componentTable, params));
      }
      auto const t3 = Clock::now();
      inputSeconds += seconds(t0, t1);
      searchSeconds += seconds(t1, t2);
      selectSeconds += seconds(t2, t3);
      // Reset per iteration, so the counter shows the last pass and not a total. It adds up the
      // capacity of the blocks, not the part in use, and stays 0 when there is no raster
      // container.
      poolBytes = 0.0;
      if (input->rasterContainer) {
        for (auto const& block : input->rasterContainer->pool()->blocks()) poolBytes += static_cast<double>(block.capacity);
      }
      // Taken after t3, so hashing is missing from the stage times, though it does count towards
      // the benchmark's own wall time.
      hash = map.hash(0xFFFFFFFFu);
      features = map.m_clusters.size();
      clusters = input->size();
    });
  }
  double const n = static_cast<double>(state.iterations());
  state.counters["clusters"] = static_cast<double>(clusters);
  state.counters["features"] = static_cast<double>(features);
  // The stage times are summed over the iterations, hence the factor n. This rate and the input
  // rate refer to the generated clusters, while search and selection refer to the number the input
  // reports after loading.
  state.counters["clusters/s"] = static_cast<double>(kClusters) * n / (inputSeconds + searchSeconds + selectSeconds);
  state.counters["input/s"] = static_cast<double>(kClusters) * n / inputSeconds;
  state.counters["search/s"] = static_cast<double>(clusters) * n / searchSeconds;
  state.counters["select/s"] = static_cast<double>(clusters) * n / selectSeconds;
  state.counters["poolMiB"] = poolBytes / 1048576.0;
  state.counters["peakRssMiB"] = peakRssMiB();
  state.counters["inputMiB"] = inputBytes / 1048576.0;
  // Counters are doubles, which cannot hold every 64-bit integer exactly, so just the last six
  // decimal digits are reported: 1234567890 shows as 567890. They have to match between the two
  // thread counts.
  state.counters["hash%1e6"] = static_cast<double>(hash % 1000000u);
}

// Wall time is used because the CPU time of the main thread would miss the work done by the
// arena's other threads. A single iteration is run per thread count, so each figure rests on one
// pass.
BENCHMARK(BM_NodeBody4d)->Arg(1)->Arg(16)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
