/*
 * Checks that parsing and rendering give the same results on many threads as on one. The expected
 * values are computed serially before any thread starts, and after that the workers only read
 * them, so they need no lock.
 */
#include <sumformulaparser/parse_sum_formula.hpp>
#include <sumformulaparser/sum_formula.hpp>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using namespace qarn::sumformula;

TEST(Concurrency, ParsingFromManyThreadsGivesTheSerialResults) {
  std::vector<std::string> texts;
  for (int i = 0; i < 64; ++i) {
    std::string const n = std::to_string(i + 1);
    texts.push_back("C" + n + "H" + std::to_string(2 * i + 2) + "O" + n);
    texts.push_back("((CH2)" + n + "O)3N");
    texts.push_back("[C" + n + "H2]2Na^" + std::to_string(i % 4 + 1) + "+");
    texts.push_back("_Glc;" + n + "<x>:A");
    texts.push_back("Xx<0.5C+0.5N>" + n + "C{12,1}!c" + n);
  }
  BuildingBlockList const blocks{{"Glc", "C6H12O6"}, {"A", "C3H5NO"}};
  std::vector<SymbolCountList> serialLists;
  std::vector<std::string> serialTexts;
  for (auto const& t : texts) {
    serialLists.push_back(compress(t, MIXEDMODE));
    serialTexts.push_back(CSumFormula(t, blocks, MIXEDMODE)());
  }

  constexpr int threads = 16;
  // One slot per thread keeps the counters free of data races without atomics; they are read only
  // after the joins.
  std::vector<int> mismatches(threads, 0);
  std::vector<std::thread> workers;
  for (int w = 0; w < threads; ++w) {
    workers.emplace_back([&, w] {
      for (int round = 0; round < 20; ++round) {
        for (std::size_t i = 0; i < texts.size(); ++i) {
          // Each thread starts 7 texts further on, thread 1 at text 7 and thread 2 at text 14 of
          // 320, so different texts tend to be parsed at the same time.
          std::size_t const k = (i + static_cast<std::size_t>(w) * 7) % texts.size();
          if (compress(texts[k], MIXEDMODE) != serialLists[k]) ++mismatches[static_cast<std::size_t>(w)];
          if (CSumFormula(texts[k], blocks, MIXEDMODE)() != serialTexts[k]) ++mismatches[static_cast<std::size_t>(w)];
        }
      }
    });
  }
  for (auto& t : workers) t.join();
  for (int w = 0; w < threads; ++w) EXPECT_EQ(mismatches[static_cast<std::size_t>(w)], 0) << "thread " << w;
}
