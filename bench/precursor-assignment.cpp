// bench-deps: zorvex-results
// Joining deconvoluted precursors with their assigned features: time per precursor for 100k
// precursors of three assigned features each, against feature tables of 30k, 100k and 300k
// rows. The cost per precursor should not grow with the table.
#include <zorvex/trigger_precursor_assignment.hpp>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>

namespace {

using namespace qarn::zvx;
namespace tags = qarn::algorithm::tags;

constexpr std::uint64_t kPrecursors = 100000;

ZvxMsResult<FeatureFinder4d> makeResult(std::size_t features) {
  ZvxMsResult<FeatureFinder4d> result;
  result.featureTable.reserve(features);
  for (std::size_t id = 0; id < features; ++id) {
    MiniFeature4d row;
    row.get<tags::ID>() = id;
    row.get<tags::MZ>() = 300.0 + 1e-3 * static_cast<double>(id);
    row.get<tags::Charge>() = 2;
    row.get<FeatureInfoTag>().isotopes.push_back({row.get<tags::MZ>(), 1000.0f, true});
    row.get<FeatureInfoTag>().isotopes.push_back({row.get<tags::MZ>() + 0.5, 600.0f, false});
    result.featureTable.push_back(std::move(row));
  }
  std::mt19937_64 rng(3);
  std::uniform_int_distribution<std::uint64_t> pick(0, features - 1);
  for (std::uint64_t p = 1; p <= kPrecursors; ++p) result.precursorAssignments[p] = {pick(rng), pick(rng), pick(rng)};
  return result;
}

void PrecursorAssignment(benchmark::State& state) {
  ZvxMsResult<FeatureFinder4d> const result = makeResult(static_cast<std::size_t>(state.range(0)));
  qarn::algorithm::MsDeconvolutionCompoundList const deconvolution;
  TriggerPrecursorAssignment<FeatureFinder4d> const body;
  qarn::algorithm::PrecursorInfo precursor;
  for (auto _ : state) {
    for (std::uint64_t p = 1; p <= kPrecursors; ++p) {
      precursor.number = p;
      ZorvexCompound compound;
      body.process(result, deconvolution, precursor, compound);
      benchmark::DoNotOptimize(compound.assignedFeatures4d.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kPrecursors));
  state.counters["per_precursor"] = benchmark::Counter(static_cast<double>(state.iterations() * kPrecursors),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(PrecursorAssignment)->Arg(30000)->Arg(100000)->Arg(300000)->Unit(benchmark::kMillisecond);

}  // namespace
