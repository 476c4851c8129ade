// Conversions and formula texts on one shared table from many threads, while other threads enter
// user-defined elements into that table.
#include <chemicaltools/sum_formula_conversion.hpp>

#include "table_fixture.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace qarn::algorithm {
namespace {

using Conv = SumFormulaConversion;

struct Result {
  std::string text;
  ElementComposition_t pairs;
  bool operator==(Result const&) const = default;
};

Result convert(std::string const& formula, PerioTab const& table) {
  AtomComposition_t const composition = Conv::toAtomComposition(formula, table);
  Result result{Conv::GetFormula(composition, false, true), {}};
  Conv::ACToEC(composition, result.pairs);
  return result;
}

// Mixtures, which the formula grammar reads as one symbol; each text its own element.
std::string definition(int i) { return "Xm<" + std::to_string(i + 1) + "C+1N>"; }

TEST(ConversionConcurrency, ThreadsGiveTheSerialResultsWhileElementsAreEntered) {
  auto const table = test::builtinCopy();
  std::vector<std::string> const formulas{
      "C6H12O6",           "CH3(CH2)16COOH",  "[CH2]3C2H5N^1+", "C{12,1}2H4",      "Xm<0.5C+0.5N>3O",
      "^13C2C4H12",        "[C{13,1}2]3H",    "NaCl",           "(C2H4)50[NH2]2", "Xm<0.25O+0.75N>H2[C{12,1}]",
      "C{14,1}Fe2",        "D2TFe"};
  std::vector<Result> serial;
  for (auto const& f : formulas) serial.push_back(convert(f, *table));

  constexpr int readers = 8;
  constexpr int writers = 2;
  constexpr int definitions = 300;
  std::atomic<int> running{0};
  std::atomic<bool> stop{false};
  std::vector<int> mismatches(readers, 0);
  std::vector<std::thread> threads;
  for (int r = 0; r < readers; ++r) {
    threads.emplace_back([&, r] {
      running.fetch_add(1);
      for (int round = 0; round < 30 || !stop.load(); ++round) {
        for (std::size_t i = 0; i < formulas.size(); ++i) {
          std::size_t const k = (i + static_cast<std::size_t>(r)) % formulas.size();
          if (!(convert(formulas[k], *table) == serial[k])) ++mismatches[static_cast<std::size_t>(r)];
        }
      }
    });
  }
  while (running.load() < readers) std::this_thread::yield();

  // The writers enter the same new symbols in the same order and race for each one; they also
  // enter definitions that the readers convert.
  std::vector<std::vector<PerioTab::ElementPtr>> entered(writers);
  std::vector<std::thread> writerThreads;
  for (int w = 0; w < writers; ++w) {
    writerThreads.emplace_back([&, w] {
      for (int i = 0; i < definitions; ++i) {
        AtomComposition_t composition;
        if (i % 2 == 0) {
          Conv::ECToAC(composition, table, {{definition(i), 1.0}, {"C{14,1}", 2.0}});
        } else {
          Conv::ParseFormula(composition, table, "[" + definition(i) + "]2", sumformula::MIXEDMODE);
        }
        entered[static_cast<std::size_t>(w)].push_back(boost::const_pointer_cast<Element>(composition.front().first));
      }
    });
  }
  for (auto& t : writerThreads) t.join();
  stop = true;
  for (auto& t : threads) t.join();

  for (int r = 0; r < readers; ++r) EXPECT_EQ(mismatches[static_cast<std::size_t>(r)], 0) << "reader " << r;
  for (int i = 0; i < definitions; ++i) {
    auto const stored = table->GetElement(definition(i));
    ASSERT_TRUE(stored) << definition(i);
    for (int w = 0; w < writers; ++w) EXPECT_EQ(entered[static_cast<std::size_t>(w)][static_cast<std::size_t>(i)], stored);
  }
  // Afterwards the readers' conversions find the entered elements and still give the same texts.
  for (std::size_t k = 0; k < formulas.size(); ++k) EXPECT_EQ(convert(formulas[k], *table), serial[k]) << formulas[k];
  EXPECT_EQ(table->size(), test::builtinTable().size() + definitions + 1);
}

}  // namespace
}  // namespace qarn::algorithm
