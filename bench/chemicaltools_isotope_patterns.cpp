// bench-deps: chemicaltools
// Averagine isotope patterns per second as the deisotoping asks for them: the averagine
// composition of a mass, then emass peaks at charge 1, resolution 15000, relative threshold 1e-4
// (0.01 for the compositions derived from it), over masses from 200 to 20000 Da (the centres of
// 50-Da buckets), on 1 and 16 threads. The argument is the substance class (0 peptides,
// 1 glycans, 3 oligonucleotides). The Fourier-transform methods (1996 and 2003 mu) are measured
// on the same peptide compositions beside emass.
//
// The polynomial isotope-cluster tree: a whole tree calculation for a mid-size peptide at R 30000
// and for one element's atom count on both sides of the split limit (1012 / 1013 carbons); one
// element's combinations (ClusterElement::calc) for C1000, O600 and S50 at threshold 1e-3 and
// R 15000, and the merging step alone on those combinations (mergeComponents inserts into a
// sorted list). The validity check of the chemical calculator on hostile texts of growing length.
#include <chemicaltools/averagepatterns/averagine.hpp>
#include <chemicaltools/chemical_calculator.hpp>
#include <chemicaltools/isotopepatterns/cluster_element.hpp>
#include <chemicaltools/isotopepatterns/isotope_cluster_tree.hpp>
#include <chemicaltools/isotopepatterns/simulate_isotope_pattern_peaks.hpp>
#include <chemicaltools/singleton_periodic_table.hpp>

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace qarn::algorithm;

std::vector<double> bucketCentres() {
  std::vector<double> masses;
  for (double m = 225.0; m < 20000.0; m += 50.0) masses.push_back(m);
  return masses;
}

void averaginePatterns(benchmark::State& state, double threshold,
                       PatternCalculation::Algorithm algorithm = PatternCalculation::ROCKWOOD_EMASS) {
  auto const substanceClass = static_cast<SubstanceClass::name>(state.range(0));
  PerioTab const& table = SingletonPeriodicTable::GetPerioTab();
  std::vector<double> const masses = bucketCentres();
  // Each thread starts elsewhere in the mass list, so the threads do not move in step.
  std::size_t i = static_cast<std::size_t>(state.thread_index()) * 37 % masses.size();
  std::vector<double> mz;
  std::vector<double> intensities;
  std::size_t peaks = 0;
  for (auto _ : state) {
    SimulateIsotopePatternPeaks const simulator(exactAveragine(masses[i], substanceClass, table));
    simulator(mz, intensities, 1, threshold, 15000.0, algorithm);
    benchmark::DoNotOptimize(mz.data());
    benchmark::DoNotOptimize(intensities.data());
    peaks += mz.size();
    if (++i == masses.size()) i = 0;
  }
  state.counters["patterns/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["peaks/pattern"] =
      benchmark::Counter(static_cast<double>(peaks), benchmark::Counter::kAvgIterations);
}

void BM_AveragineBasePattern(benchmark::State& state) { averaginePatterns(state, 1e-4); }
BENCHMARK(BM_AveragineBasePattern)->Arg(0)->Arg(1)->Arg(3)->Threads(1)->Threads(16)->UseRealTime();

void BM_AveragineDerivedPattern(benchmark::State& state) { averaginePatterns(state, 0.01); }
BENCHMARK(BM_AveragineDerivedPattern)->Arg(0)->Threads(1)->Threads(16)->UseRealTime();

void BM_AveragineRockwood1996Pattern(benchmark::State& state) {
  averaginePatterns(state, 1e-4, PatternCalculation::ROCKWOOD_1996);
}
BENCHMARK(BM_AveragineRockwood1996Pattern)->Arg(0)->Threads(1)->Threads(16)->UseRealTime();

void BM_AveragineRockwood2003MuPattern(benchmark::State& state) {
  averaginePatterns(state, 1e-4, PatternCalculation::ROCKWOOD_2003_MU);
}
BENCHMARK(BM_AveragineRockwood2003MuPattern)->Arg(0)->Threads(1)->Threads(16)->UseRealTime();

// The composition step alone, to separate it from the pattern calculation.
void BM_ExactAveragine(benchmark::State& state) {
  PerioTab const& table = SingletonPeriodicTable::GetPerioTab();
  std::vector<double> const masses = bucketCentres();
  std::size_t i = 0;
  for (auto _ : state) {
    AtomComposition_t const composition = exactAveragine(masses[i], SubstanceClass::Peptides, table);
    benchmark::DoNotOptimize(composition.data());
    if (++i == masses.size()) i = 0;
  }
  state.counters["compositions/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ExactAveragine)->Threads(1)->Threads(16)->UseRealTime();

AtomComposition_t compositionOf(std::vector<std::pair<char const*, double>> const& atoms) {
  PerioTab const& table = SingletonPeriodicTable::GetPerioTab();
  AtomComposition_t composition;
  for (auto const& [symbol, count] : atoms) composition.emplace_back(table.GetConstElement(symbol), count);
  return composition;
}

void treeCalculation(benchmark::State& state, AtomComposition_t const& composition) {
  std::size_t peaks = 0;
  for (auto _ : state) {
    IsotopeClusterTree tree(composition, 30000.0, 1e-3, 1);
    tree.calc();
    peaks += tree.getPeaks().size();
    benchmark::DoNotOptimize(tree.getPeaks().data());
  }
  state.counters["trees/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["peaks/tree"] = benchmark::Counter(static_cast<double>(peaks), benchmark::Counter::kAvgIterations);
}

// A 3 kDa peptide formula.
void BM_TreePeptide(benchmark::State& state) {
  treeCalculation(state, compositionOf({{"C", 130}, {"H", 210}, {"N", 36}, {"O", 40}, {"S", 1}}));
}
BENCHMARK(BM_TreePeptide)->Threads(1)->Threads(16)->UseRealTime();

// One element at its atom count around the split limit: 1012 atoms in one cluster element,
// 1013 in two halves whose combinations multiply into molecules.
void BM_TreeSplitLimit(benchmark::State& state) {
  treeCalculation(state, compositionOf({{"C", static_cast<double>(state.range(0))}, {"H", 40}}));
}
BENCHMARK(BM_TreeSplitLimit)->Arg(1012)->Arg(1013)->Arg(2023)->Unit(benchmark::kMillisecond);

using chemicaltools_detail::ClusterElement;

ClusterElement clusterElementOf(char const* symbol, std::uint64_t atoms) {
  Element const& e = *SingletonPeriodicTable::GetPerioTab().GetConstElement(symbol);
  ClusterElement cluster(symbol, atoms);
  for (std::size_t i = e.lightestAbundantIndex; i <= e.heaviestAbundantIndex; ++i) {
    if (e.Abundances(i) != 0.0) cluster.addIsotope(static_cast<std::uint64_t>(e.IntMasses(i)), e.IsoMasses(i), e.Abundances(i), symbol);
  }
  return cluster;
}

std::pair<char const*, std::uint64_t> elementCase(std::int64_t index) {
  static std::pair<char const*, std::uint64_t> const cases[] = {{"C", 1000}, {"O", 600}, {"S", 50}};
  return cases[index];
}

void BM_ClusterElementCalc(benchmark::State& state) {
  auto const [symbol, atoms] = elementCase(state.range(0));
  std::size_t kept = 0;
  for (auto _ : state) {
    ClusterElement cluster = clusterElementOf(symbol, atoms);
    cluster.calc(1e-3, 15000.0);
    kept += cluster.componentCount();
  }
  state.SetLabel(std::string(symbol) + std::to_string(atoms));
  state.counters["combinations"] = clusterElementOf(symbol, atoms).UniqueCombinations();
  state.counters["kept"] = benchmark::Counter(static_cast<double>(kept), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ClusterElementCalc)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// The merging step alone on every combination of the element (before pruning).
void BM_MergeComponents(benchmark::State& state) {
  auto const [symbol, atoms] = elementCase(state.range(0));
  ClusterElement cluster = clusterElementOf(symbol, atoms);
  cluster.createCombinations();
  cluster.calculateProperties();
  chemicaltools_detail::TreeComponent::List combinations;
  for (std::uint64_t i = 0; i < cluster.componentCount(); ++i) combinations.push_back(cluster.componentAt(i));
  std::size_t merged = 0;
  for (auto _ : state) {
    merged += chemicaltools_detail::TreeComponent::mergeComponents(combinations, 15000.0, false).size();
  }
  state.SetLabel(std::string(symbol) + std::to_string(atoms));
  state.counters["inputs"] = static_cast<double>(combinations.size());
  state.counters["merged"] = benchmark::Counter(static_cast<double>(merged), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_MergeComponents)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// The validity check on a text that keeps a backtracking matcher busy (digits of a mixture that
// never closes): time per character stays the same as the text grows.
void BM_ValidFormulaHostile(benchmark::State& state) {
  std::string const text = "X<" + std::string(static_cast<std::size_t>(state.range(0)), '1') + "C";
  for (auto _ : state) benchmark::DoNotOptimize(ChemicalCalculator::validFormulaStatic(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_ValidFormulaHostile)->RangeMultiplier(10)->Range(1000, 1000000);

// A long valid formula: the scan and the parse.
void BM_ValidFormulaLong(benchmark::State& state) {
  std::string text;
  while (text.size() < static_cast<std::size_t>(state.range(0))) text += "C6H12O6";
  for (auto _ : state) benchmark::DoNotOptimize(ChemicalCalculator::validFormulaStatic(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ValidFormulaLong)->RangeMultiplier(10)->Range(1000, 100000);

}  // namespace
