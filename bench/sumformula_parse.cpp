// bench-deps: sumformulaparser
// Formula texts parsed per second, over generated lists of plain ("C12H22O11"), grouped
// ("Ca(OH)2(CH2)3"), bracketed ("[C2H4]3NO") and charged ("C6H13O6^1+") formulas and over all four
// mixed, on 1 and 16 threads; and, for comparison, the whole formula object (parse, Hill sort, text
// form) and a formula with building blocks to expand.
#include <sumformulaparser/parse_sum_formula.hpp>
#include <sumformulaparser/sum_formula.hpp>

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

namespace {

using namespace qarn::sumformula;

// The numeric values matter: they are the benchmark arguments, part of the random seed and the
// result of i % 4 below. The four concrete kinds must therefore stay at 0 to 3, with Mixed last.
enum Kind { Plain, Grouped, Bracketed, Charged, Mixed };

// Returns n texts of the given kind. The seed depends on the kind alone, so all threads of a run
// work on equal lists.
std::vector<std::string> generateFormulas(Kind kind, std::size_t n) {
  static char const* const elements[] = {"C", "H", "N", "O", "S", "P", "Cl", "Na", "K", "Fe", "^13C", "^15N"};
  std::mt19937 rng(42 + static_cast<unsigned>(kind));
  // Both bounds are inclusive: 0 to 11 covers the twelve entries of elements and has to change
  // along with that array.
  std::uniform_int_distribution<int> element(0, 11), count(1, 40), parts(2, 6);
  // Joins k random element and count pairs. An element can come up twice, as in "C3C7", so the
  // parser also has repeated elements to add up.
  auto piece = [&](int k) {
    std::string text;
    for (int i = 0; i < k; ++i) text += std::string(elements[element(rng)]) + std::to_string(count(rng));
    return text;
  };
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < n; ++i) {
    // Mixed cycles through the concrete kinds: text 5 is Grouped, text 7 is Charged.
    Kind const k = kind == Mixed ? static_cast<Kind>(i % 4) : kind;
    switch (k) {
      case Plain: texts.push_back(piece(parts(rng))); break;
      // Gives for example "C3H8(N2O5)4((S1)2K7)3": a simple group followed by a nested one.
      case Grouped: texts.push_back(piece(2) + "(" + piece(2) + ")" + std::to_string(count(rng)) + "((" + piece(1) + ")2" + piece(1) + ")3"); break;
      case Bracketed: texts.push_back("[" + piece(2) + "]" + std::to_string(count(rng)) + piece(2) + "[" + piece(1) + "]"); break;
      // The charge number is 1 to 5: a count of 39 gives 5, a count of 40 gives 1. Odd positions
      // are positive; in a Mixed list the charged texts sit at 3, 7, 11 and so on, so all of them
      // are positive there.
      case Charged: texts.push_back(piece(parts(rng)) + "^" + std::to_string(count(rng) % 5 + 1) + (i % 2 ? "+" : "-")); break;
      // Not reached, because k has already been replaced by a concrete kind; it completes the
      // switch over the enum.
      case Mixed: break;
    }
  }
  return texts;
}

void BM_Parse(benchmark::State& state) {
  auto const texts = generateFormulas(static_cast<Kind>(state.range(0)), 1000);
  std::size_t i = 0;
  for (auto _ : state) {
    // Built anew in each iteration, so the time covers construction, parsing and destruction.
    CParseSumFormula parsed(texts[i], MIXEDMODE);
    benchmark::DoNotOptimize(parsed.atomCounts.data());
    if (++i == texts.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["parses/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
// DenseRange includes both ends, so arguments 0 to 4 run, each at both thread counts.
BENCHMARK(BM_Parse)->ArgName("kind")->DenseRange(Plain, Mixed)->Threads(1)->Threads(16)->UseRealTime();

void BM_FormulaObject(benchmark::State& state) {
  auto const texts = generateFormulas(Mixed, 1000);
  std::size_t i = 0;
  for (auto _ : state) {
    CSumFormula formula(texts[i], MIXEDMODE);
    benchmark::DoNotOptimize(formula().data());
    if (++i == texts.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["formulas/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FormulaObject)->Threads(1)->Threads(16)->UseRealTime();

void BM_FormulaWithBuildingBlocks(benchmark::State& state) {
  // The list and the peptides are built before the loop; what is timed is making the formula
  // object from them.
  BuildingBlockList const aminoAcids{{"G", "C2H3NO"}, {"A", "C3H5NO"}, {"S", "C3H5NO2"}, {"P", "C5H7NO"},
                                     {"V", "C5H9NO"}, {"T", "C4H7NO2"}, {"L", "C6H11NO"}, {"K", "C6H12N2O"}};
  std::vector<std::string> const peptides{"GASPVTLK", "PEPTLAK", "KKLLGGAASS", "VTLPGASK^2+"};
  std::size_t i = 0;
  for (auto _ : state) {
    CSumFormula formula(peptides[i], aminoAcids, SINGLELETTERCODE);
    benchmark::DoNotOptimize(formula.getAtomCounts().data());
    if (++i == peptides.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FormulaWithBuildingBlocks)->Threads(1)->UseRealTime();

}  // namespace
