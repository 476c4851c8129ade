#include <chemicaltools/isotopepatterns/apply_threshold.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace qarn::algorithm {
namespace {

TEST(ApplyThreshold, KeepsPeaksStrictlyAboveInAscendingMz) {
  double const nan = std::nan("");
  struct Case {
    char const* name;
    double threshold;
    std::vector<double> intensities, mz;
    std::vector<double> keptIntensities, keptMz;
  };
  for (Case const& c : {
           Case{"a peak at the threshold goes", 0.01, {1.0, 0.01, 0.5}, {300.0, 301.0, 302.0}, {1.0, 0.5}, {300.0, 302.0}},
           Case{"threshold 0 drops only zeros", 0.0, {0.0, 1e-300, 1.0, 0.0}, {10.0, 11.0, 12.0, 13.0}, {1e-300, 1.0},
                {11.0, 12.0}},
           Case{"unordered m/z come out ascending", 0.2, {0.3, 1.0, 0.1, 0.6}, {503.0, 501.0, 502.0, 500.0},
                {0.6, 1.0, 0.3}, {500.0, 501.0, 503.0}},
           Case{"negative threshold keeps zeros", -1.0, {0.0, 1.0}, {2.0, 1.0}, {1.0, 0.0}, {1.0, 2.0}},
           Case{"nothing above", 1.0, {1.0, 0.5}, {1.0, 2.0}, {}, {}},
           Case{"NaN intensities never pass", 0.0, {nan, 1.0, nan}, {1.0, 2.0, 3.0}, {1.0}, {2.0}},
           Case{"empty", 0.5, {}, {}, {}, {}},
       }) {
    std::vector<double> intensities = c.intensities;
    std::vector<double> mz = c.mz;
    applyThreshold(c.threshold, intensities, mz);
    EXPECT_EQ(intensities, c.keptIntensities) << c.name;
    EXPECT_EQ(mz, c.keptMz) << c.name;
  }
}

TEST(ApplyThreshold, MzVectorOfAnotherLengthIsRefused) {
  std::vector<double> intensities{0.5, 1.0, 0.2};
  std::vector<double> mz{100.0, 101.0};
  try {
    applyThreshold(0.1, intensities, mz);
    FAIL() << "accepted";
  } catch (std::out_of_range const& e) {
    EXPECT_STREQ(e.what(), "Argument length differs from reference length: 2 != 3");
  }
  // The intensities were already put in decreasing order; the m/z values are untouched.
  EXPECT_EQ(intensities, (std::vector<double>{1.0, 0.5, 0.2}));
  EXPECT_EQ(mz, (std::vector<double>{100.0, 101.0}));
}

}  // namespace
}  // namespace qarn::algorithm
