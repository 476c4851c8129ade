// bench-deps: chemicaltools
// Averagine isotope patterns per second as the deisotoping asks for them: the averagine
// composition of a mass, then emass peaks at charge 1, resolution 15000, relative threshold 1e-4
// (0.01 for the compositions derived from it), over masses from 200 to 20000 Da (the centres of
// 50-Da buckets), on 1 and 16 threads. The argument is the substance class (0 peptides,
// 1 glycans, 3 oligonucleotides). The Fourier-transform methods (1996 and 2003 mu) are measured
// on the same peptide compositions beside emass.
#include <chemicaltools/averagepatterns/averagine.hpp>
#include <chemicaltools/isotopepatterns/simulate_isotope_pattern_peaks.hpp>
#include <chemicaltools/singleton_periodic_table.hpp>

#include <benchmark/benchmark.h>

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

}  // namespace
