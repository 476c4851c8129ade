// bench-deps: chemicaltools sumformulaparser
// Atom compositions per second against the process-wide element table, on 1 and 16 threads: from
// the (symbol, count) list of a parsed formula (the deisotoping's road: table lookups only), from
// formula text (parse included), through the table-entering conversion on known symbols, and the
// Hill-ordered text of a composition.
#include <chemicaltools/singleton_periodic_table.hpp>
#include <chemicaltools/sum_formula_conversion.hpp>

#include <sumformulaparser/sum_formula.hpp>

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

namespace {

using namespace qarn::algorithm;
using Conv = SumFormulaConversion;

// The generator is seeded with a constant, so every call with the same n yields the same texts
// within one build. The text and pair benchmarks therefore work on the same formulas, and so does
// each thread.
std::vector<std::string> generateFormulas(std::size_t n) {
  static char const* const elements[] = {"C", "H", "N", "O", "S", "P", "Cl", "Na", "K", "Fe", "^13C", "^15N"};
  std::mt19937 rng(7);
  // The upper bound 11 is the last index of the 12-entry symbol array; both must change together,
  // or the lookup runs past the end.
  std::uniform_int_distribution<int> element(0, 11), count(1, 40), parts(3, 7);
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < n; ++i) {
    std::string text;
    int const k = parts(rng);
    // Symbols are drawn with replacement, so one text may name an element twice, as in C5H3C12.
    for (int j = 0; j < k; ++j) text += std::string(elements[element(rng)]) + std::to_string(count(rng));
    // Indices 0, 4, 8 and so on get a bracketed group with a multiplier, 250 of 1000 texts.
    if (i % 4 == 0) text += "[CH2]" + std::to_string(count(rng));
    texts.push_back(text);
  }
  return texts;
}

// Parsing happens here, ahead of the callers' timed loops, so they measure the conversion alone.
std::vector<ElementComposition_t> generatePairs(std::size_t n) {
  std::vector<ElementComposition_t> lists;
  for (auto const& text : generateFormulas(n)) lists.push_back(qarn::sumformula::CSumFormula(text).getAtomCounts());
  return lists;
}

// Each thread builds its own lists before timing starts, while the element table is shared by all
// of them.
void BM_PairsToComposition(benchmark::State& state) {
  auto const lists = generatePairs(1000);
  PerioTab const& table = SingletonPeriodicTable::GetPerioTab();
  std::size_t i = 0;
  for (auto _ : state) {
    AtomComposition_t const composition = Conv::toAtomComposition(lists[i], table);
    benchmark::DoNotOptimize(composition.data());
    // Wraps from 999 back to 0 without a division in the timed loop; the list must not be empty.
    if (++i == lists.size()) i = 0;
  }
  // Per-thread iteration counts are summed before the division by time, so the 16-thread figure is
  // total throughput.
  state.counters["compositions/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PairsToComposition)->Threads(1)->Threads(16)->UseRealTime();

void BM_TextToComposition(benchmark::State& state) {
  auto const texts = generateFormulas(1000);
  PerioTab const& table = SingletonPeriodicTable::GetPerioTab();
  std::size_t i = 0;
  for (auto _ : state) {
    // Takes the text itself, so each iteration pays for the parse as well as the lookups.
    AtomComposition_t const composition = Conv::toAtomComposition(texts[i], table);
    benchmark::DoNotOptimize(composition.data());
    if (++i == texts.size()) i = 0;
  }
  state.counters["compositions/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TextToComposition)->Threads(1)->Threads(16)->UseRealTime();

void BM_EnteringConversionOfKnownSymbols(benchmark::State& state) {
  auto const lists = generatePairs(1000);
  auto const table = SingletonPeriodicTable::GetPerioTabPtr();
  std::size_t i = 0;
  // One object serves every iteration, whereas the by-value conversions construct and destroy a
  // result each time.
  AtomComposition_t composition;
  for (auto _ : state) {
    Conv::ECToAC(composition, table, lists[i]);
    benchmark::DoNotOptimize(composition.data());
    if (++i == lists.size()) i = 0;
  }
  state.counters["compositions/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EnteringConversionOfKnownSymbols)->Threads(1)->Threads(16)->UseRealTime();

void BM_HillText(benchmark::State& state) {
  PerioTab const& table = SingletonPeriodicTable::GetPerioTab();
  std::vector<AtomComposition_t> compositions;
  // Compositions are prepared outside the timed loop, leaving only the text building to be
  // measured.
  for (auto const& list : generatePairs(1000)) compositions.push_back(Conv::toAtomComposition(list, table));
  std::size_t i = 0;
  for (auto _ : state) {
    std::string const text = Conv::GetFormula(compositions[i], false, true);
    benchmark::DoNotOptimize(text.data());
    if (++i == compositions.size()) i = 0;
  }
  state.counters["texts/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HillText)->Threads(1)->Threads(16)->UseRealTime();

}  // namespace
