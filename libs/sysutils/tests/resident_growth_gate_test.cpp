#include <qarn/sys/free_memory.hpp>
#include <qarn/sys/resident_growth_gate.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

namespace {

using qarn::sys::ResidentGrowthGate;

// The resident set read before each call (and after each return: the return brings it to the
// value after it) against the calls that return. Slack 10, starting at 100.
TEST(ResidentGrowthGate, ReturnsOnlyWhenTheResidentSetGrewBeyondTheSlackFromItsLowest) {
  struct Step {
    std::size_t resident;   ///< read before the call
    std::size_t afterGive;  ///< read after a return
    bool gives;
  };
  std::vector<Step> const steps = {
      {105, 0, false},  // within the slack of the start
      {111, 90, true},  // grown: returns; the resident set after it is the new lowest
      {100, 0, false},  // 10 above 90: not beyond the slack
      {80, 0, false},   // shrank: the new lowest
      {95, 70, true},   // 15 above 80
      {0, 60, true},    // unknown: always returns
      {65, 0, false},
  };
  std::vector<std::size_t> reads = {100};
  for (Step const& s : steps) {
    reads.push_back(s.resident);
    if (s.gives) reads.push_back(s.afterGive);
  }
  std::size_t next = 0;
  int returns = 0;
  ResidentGrowthGate gate(10, [&] { return reads.at(next++); }, [&] { ++returns; });
  int expected = 0;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    EXPECT_EQ(gate(), steps[i].gives) << "step " << i;
    expected += steps[i].gives ? 1 : 0;
    EXPECT_EQ(returns, expected) << "step " << i;
  }
  EXPECT_EQ(next, reads.size()) << "one read per call, one more after each return";
}

// While one thread returns, the calls of the others return at once and make none.
TEST(ResidentGrowthGate, CallsDuringAReturnMakeNoneOfTheirOwn) {
  std::atomic<bool> inside{false};
  std::atomic<bool> release{false};
  std::atomic<int> returns{0};
  ResidentGrowthGate gate(
      0, [] { return std::size_t{0}; },
      [&] {
        returns.fetch_add(1);
        inside.store(true);
        while (!release.load()) std::this_thread::yield();
      });
  std::thread first([&] { EXPECT_TRUE(gate()); });
  while (!inside.load()) std::this_thread::yield();
  for (int k = 0; k < 5; ++k) EXPECT_FALSE(gate());
  release.store(true);
  first.join();
  EXPECT_EQ(returns.load(), 1);
  EXPECT_TRUE(gate()) << "free again once the return is over";
}

TEST(ResidentGrowthGate, TheProcessResidentSetIsReadAndTheDefaultReturnRuns) {
  EXPECT_GT(qarn::sys::residentSetBytes(), 0u);
  ResidentGrowthGate gate(0);
  std::vector<char> grown(std::size_t{64} << 20, 1);  // touched: resident
  EXPECT_TRUE(gate());
  EXPECT_EQ(grown[grown.size() / 2], 1);
}

}  // namespace
