#include <qarn/sys/free_memory.hpp>
#include <qarn/sys/peak_resident_gate.hpp>

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

namespace {

using qarn::sys::PeakResidentGate;

// The resident set and the peak read at each call (and the resident set read after each return:
// the return brings it to the value after it), against the calls that return. The resident set
// is 100 at construction.
TEST(PeakResidentGate, ReturnsOnlyWhenTwiceTheLastStepsGrowthWouldPassThePeak) {
  struct Step {
    std::size_t resident;   ///< read at the call
    std::size_t peak;       ///< the peak so far
    std::size_t afterGive;  ///< read after a return
    bool gives;
  };
  std::vector<Step> const steps = {
      {110, 200, 0, false},   // grew 10: 130 stays below the peak
      {140, 200, 0, false},   // grew 30: 200 reaches the peak without passing it
      {165, 200, 120, true},  // grew 25: 215 would pass it; the next step starts at 120
      {125, 200, 0, false},   // grew 5 from 120
      {90, 200, 0, false},    // shrank: no growth
      {0, 200, 80, true},     // the resident set unknown: always returns
      {100, 0, 70, true},     // the peak unknown: always returns
      {75, 500, 0, false},
  };
  std::vector<std::size_t> residents = {100};
  std::vector<std::size_t> peaks;
  for (Step const& s : steps) {
    residents.push_back(s.resident);
    if (s.gives) residents.push_back(s.afterGive);
    peaks.push_back(s.peak);
  }
  std::size_t nextResident = 0;
  std::size_t nextPeak = 0;
  int returns = 0;
  PeakResidentGate gate([&] { return residents.at(nextResident++); }, [&] { return peaks.at(nextPeak++); },
                        [&] { ++returns; });
  int expected = 0;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    EXPECT_EQ(gate(), steps[i].gives) << "step " << i;
    expected += steps[i].gives ? 1 : 0;
    EXPECT_EQ(returns, expected) << "step " << i;
  }
  EXPECT_EQ(nextResident, residents.size()) << "one read per call, one more after each return";
}

// Unknown at construction: the first call returns whatever it reads then.
TEST(PeakResidentGate, AResidentSetUnknownAtTheStartReturnsAtTheFirstCall) {
  std::vector<std::size_t> residents = {0, 10, 10, 11};
  std::size_t next = 0;
  int returns = 0;
  PeakResidentGate gate([&] { return residents.at(next++); }, [] { return std::size_t{1000}; }, [&] { ++returns; });
  EXPECT_TRUE(gate());
  EXPECT_FALSE(gate());
  EXPECT_EQ(returns, 1);
}

// Where the system tells both, the peak so far is never below the resident set.
TEST(PeakResidentGate, ThePeakSoFarIsAtLeastTheResidentSet) {
  std::size_t const resident = qarn::sys::residentSetBytes();
  std::size_t const peak = qarn::sys::peakResidentSetBytes();
#if defined(__linux__)
  ASSERT_GT(resident, 0u);
  // Read after the resident set, which may have grown in between: only ever by a little.
  EXPECT_GE(peak + (std::size_t{1} << 20), resident);
#else
  EXPECT_EQ(peak, 0u);
  (void)resident;
#endif
}

}  // namespace
