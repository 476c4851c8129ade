// bench-deps: lcms-clustering clustering-testdata
// The LC-MS clustering body (streaming trace clustering, cleanup, valley checking, rows) over
// generated LC-MS maps: generated runs summed over mobility, thousands of spectra with thousands
// of peaks each (isotope envelopes with elution profiles, m/z neighbours, weak features, noise).
// Reports spectra and peaks per second with the weighted mean m/z of every open trace kept as
// running sums and recomputed from all its peaks in every spectrum (the rows of both must be
// identical), the recomputation's share of the run time, and the memory the body holds beyond
// its input and output for N and 4N spectra of equal density.
#include <clustering-testdata/lcms_test_map.hpp>
#include <clustering-testdata/synthetic_run.hpp>
#include <lcms-clustering/clustering_with_splitting.hpp>

#include <parameters/parameter.hpp>
#include <parameters/parameter_set.hpp>

#include <benchmark/benchmark.h>

#include "bench_allocation_counter.hpp"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace {

using qarn::algorithm::LCMSMap;
using qarn::algorithm::clustering::MeanMzUpdate;
using qarn::testdata::LcmsTestMap;
using qarn::testdata::RunSpec;
using Body = qarn::algorithm::ClusteringWithSplitting<LCMSMap>;
using Result = Body::ClusteringResultType;

constexpr std::size_t kSpectra = 2000;
constexpr std::size_t kMemorySpectra = 250;

/// Equal density at any length: features per spectrum, noise per scan and scan count fixed.
/// About 2500 peaks per spectrum once summed over mobility.
RunSpec specFor(std::size_t spectra) {
  RunSpec spec;
  spec.frames = spectra;
  spec.scans = 24;
  spec.mzLow = 200.0;
  spec.mzHigh = 1700.0;
  spec.plainFeatures = 16 * spectra;
  spec.mzNeighbourPairs = 2 * spectra;
  spec.weakFeatures = 4 * spectra;
  spec.rtSigmaMin = 2.0;
  spec.rtSigmaMax = 8.0;
  spec.noisePerScan = 40.0;
  spec.keepOrigins = true;
  spec.seed = 80;
  return spec;
}

LcmsTestMap const& mapOf(std::size_t spectra) {
  static std::map<std::size_t, std::unique_ptr<LcmsTestMap>> maps;
  auto& map = maps[spectra];
  if (!map) {
    map = std::make_unique<LcmsTestMap>(qarn::testdata::sumOverMobility(qarn::testdata::makeSyntheticRun(specFor(spectra))));
    // Only the map is needed from here on.
    map->origins.clear();
    map->origins.shrink_to_fit();
  }
  return *map;
}

/// The settings the 3D feature finder runs the body with: 0.009 Da, traces of 2 peaks and more,
/// cleanup on, splitting only checked.
std::unique_ptr<Body> configuredBody(MeanMzUpdate update) {
  qarn::mavo::ParameterSet set("Clustering");
  Body::getParameterDefinition(set);
  for (std::string const& key : set.getKeys()) {
    qarn::mavo::Parameter const* p = set.getParameterObject(key);
    if (p != nullptr && p->isRequired() && !p->isSet()) set.setParameterValue(key, p->getValue());
  }
  set.setParameterValue("mzTolerance", 0.009);
  set.setParameterValue("minClusterSize", 2);
  set.setParameterValue("doSplitting", false);
  auto body = std::make_unique<Body>();
  body->setParameters(set);
  body->setMeanMzUpdate(update);
  return body;
}

Result const& runningResult(std::size_t spectra) {
  static std::map<std::size_t, Result> results;
  auto it = results.find(spectra);
  if (it == results.end()) {
    Result out;
    configuredBody(MeanMzUpdate::running)->process(mapOf(spectra).map, out);
    it = results.emplace(spectra, std::move(out)).first;
  }
  return it->second;
}

/// Whole runs of the body; range(0): 0 keeps the weighted means as running sums, 1 recomputes them.
void BM_Clustering(benchmark::State& state) {
  auto const update = state.range(0) == 0 ? MeanMzUpdate::running : MeanMzUpdate::recomputed;
  LcmsTestMap const& t = mapOf(kSpectra);
  Result const& expected = runningResult(kSpectra);
  auto body = configuredBody(update);
  Result out;
  for (auto _ : state) {
    out = Result();
    body->process(t.map, out);
  }
  if (!(out == expected)) state.SkipWithError("rows differ from the run with running sums");
  state.counters["spectra"] = static_cast<double>(t.map.size());
  state.counters["peaks"] = static_cast<double>(t.peakCount);
  state.counters["rows"] = static_cast<double>(out.size());
  state.counters["spectra/s"] =
      benchmark::Counter(static_cast<double>(t.map.size()), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["peaks/s"] =
      benchmark::Counter(static_cast<double>(t.peakCount), benchmark::Counter::kIsIterationInvariantRate);
}

/// Memory held while clustering, above what was held before (the map): the peak, the output at
/// the end (its rows reserved beforehand, so the table never grows by copying), and their
/// difference, the body's own working memory.
void BM_Memory(benchmark::State& state) {
  std::size_t const spectra = static_cast<std::size_t>(state.range(0));
  LcmsTestMap const& t = mapOf(spectra);
  std::size_t const rows = runningResult(spectra).size();
  double peakMiB = 0;
  double outputMiB = 0;
  for (auto _ : state) {
    auto body = configuredBody(MeanMzUpdate::running);
    liveBytes = 0;
    peakBytes = 0;
    counting = true;
    {
      Result out;
      out.reserve(rows);
      body->process(t.map, out);
      outputMiB = static_cast<double>(liveBytes.load()) / 1048576.0;
    }
    counting = false;
    peakMiB = static_cast<double>(peakBytes.load()) / 1048576.0;
  }
  state.counters["spectra"] = static_cast<double>(spectra);
  state.counters["peaks"] = static_cast<double>(t.peakCount);
  state.counters["rows"] = static_cast<double>(rows);
  state.counters["peakMiB"] = peakMiB;
  state.counters["outputMiB"] = outputMiB;
  state.counters["beyondOutputMiB"] = peakMiB - outputMiB;
}

}  // namespace

BENCHMARK(BM_Clustering)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Memory)->Arg(kMemorySpectra)->Arg(4 * kMemorySpectra)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
