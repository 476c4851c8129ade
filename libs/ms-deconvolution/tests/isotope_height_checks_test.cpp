#include "search_fixture.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace qarn::algorithm {
namespace {

using test::searchParameters;

// Just below a band boundary.
double below(double boundary) { return std::nextafter(boundary, 0.0); }

enum class Side { left, right };

struct HeightCase {
  char const* what;
  Side side;
  bool first;
  double mass;
  float lighter;
  float heavier;
  bool expected;
  InstrumentType instrument = InstrumentType::oTOF;
};

// With L = lighter + 50 and H = heavier + 50 the pairs below sit between two neighbouring bands'
// factors, so each boundary flips the result exactly there (the comparisons are strict).
TEST(IsotopeHeightChecks, ProteomicsTablesAtEveryMassBoundary) {
  HeightCase const cases[] = {
      // rightward step, pair with the anchor, lighter higher: 0.5 / 0.7 / 0.9 / always
      {"R first L>H <500", Side::right, true, below(500), 950, 550, false},
      {"R first L>H 500", Side::right, true, 500, 950, 550, true},
      {"R first L>H <750", Side::right, true, below(750), 950, 750, false},
      {"R first L>H 750", Side::right, true, 750, 950, 750, true},
      {"R first L>H <1000", Side::right, true, below(1000), 950, 900, false},
      {"R first L>H 1000", Side::right, true, 1000, 950, 900, true},
      {"R first 0.5L = H is not enough", Side::right, true, 400, 950, 450, false},
      {"R first 0.5L > H", Side::right, true, 400, 950, 449, true},
      // rightward step, pair with the anchor, heavier at least as high: never / 0.6 / 0.4
      {"R first L<=H <1400", Side::right, true, below(1400), 950, 950, false},
      {"R first L<=H 1400", Side::right, true, 1400, 950, 950, true},
      {"R first L<=H <2000", Side::right, true, below(2000), 450, 950, false},
      {"R first L<=H 2000", Side::right, true, 2000, 450, 950, true},
      {"R first L = 0.6H is not enough", Side::right, true, 1500, 550, 950, false},
      // the unshifted ratio lighter / heavier: at most 200 below 200 Da, at most 100 from 200 Da
      {"R ratio 150 <200", Side::right, true, below(200), 15000, 100, true},
      {"R ratio 150 at 200", Side::right, true, 200, 15000, 100, false},
      {"R ratio 100", Side::right, true, 1000, 10000, 100, true},
      {"R ratio 101", Side::right, true, 1000, 10100, 100, false},
      // rightward step further out: 1.2L > H, else never / 0.6 / 0.4
      {"R 1.2L = H is not enough", Side::right, false, 1000, 450, 550, false},
      {"R 1.2L > H", Side::right, false, 1000, 450, 549, true},
      {"R not first <2000", Side::right, false, below(2000), 650, 950, false},
      {"R not first 2000", Side::right, false, 2000, 650, 950, true},
      {"R not first <4000", Side::right, false, below(4000), 450, 950, false},
      {"R not first 4000", Side::right, false, 4000, 450, 950, true},
      // leftward step, pair with the anchor, lighter higher: 0.5 / 0.7 / 0.9 / always, not above 10x
      {"L first L>H <500", Side::left, true, below(500), 950, 550, false},
      {"L first L>H 500", Side::left, true, 500, 950, 550, true},
      {"L first L>H <750", Side::left, true, below(750), 950, 750, false},
      {"L first L>H 750", Side::left, true, 750, 950, 750, true},
      {"L first L>H <1000", Side::left, true, below(1000), 950, 900, false},
      {"L first L>H 1000", Side::left, true, 1000, 950, 900, true},
      {"L first lighter 10x heavier", Side::left, true, 2000, 1000, 100, true},
      {"L first lighter above 10x heavier", Side::left, true, 2000, 1001, 100, false},
      {"L first ion trap m = 0.75", Side::left, true, 400, 950, 550, true, InstrumentType::IonTrap},
      // leftward step, pair with the anchor, heavier at least as high: never / 0.9 / 0.6 / 0.4 / 0.2
      {"L first L<=H <1000", Side::left, true, below(1000), 950, 950, false},
      {"L first L<=H 1000", Side::left, true, 1000, 950, 950, true},
      {"L first L<=H <1400", Side::left, true, below(1400), 750, 950, false},
      {"L first L<=H 1400", Side::left, true, 1400, 750, 950, true},
      {"L first L<=H <2000", Side::left, true, below(2000), 450, 950, false},
      {"L first L<=H 2000", Side::left, true, 2000, 450, 950, true},
      {"L first L<=H <6000", Side::left, true, below(6000), 250, 950, false},
      {"L first L<=H 6000", Side::left, true, 6000, 250, 950, true},
      {"L first heavier 10x lighter", Side::left, true, 7000, 30, 300, true},
      {"L first heavier above 10x lighter", Side::left, true, 7000, 29, 300, false},
      // leftward step further out: never below 2000 / 0.4 / 0.25 / 0.2 / 0.15
      {"L not first <2000", Side::left, false, below(2000), 950, 950, false},
      {"L not first 2000", Side::left, false, 2000, 950, 950, true},
      {"L not first <2800", Side::left, false, below(2800), 250, 950, false},
      {"L not first 2800", Side::left, false, 2800, 250, 950, true},
      {"L not first <4000", Side::left, false, below(4000), 170, 950, false},
      {"L not first 4000", Side::left, false, 4000, 170, 950, true},
      {"L not first <7000", Side::left, false, below(7000), 130, 950, false},
      {"L not first 7000", Side::left, false, 7000, 130, 950, true},
      {"L not first lighter above 10x heavier", Side::left, false, 3000, 1001, 100, false},
      {"L not first lighter 10x heavier", Side::left, false, 3000, 1000, 100, true},
      // the unshifted ratio heavier / lighter: at most 50
      {"L ratio 50", Side::left, false, 7000, 5, 250, true},
      {"L ratio 50.2", Side::left, false, 7000, 5, 251, false},
      // single precision: lighter / heavier is exactly 100 in float (above 100 in double) ...
      {"R ratio in float", Side::right, true, 1500, 13700411.0f, 137004.109375f, true},
      // ... and L = lighter + 50 rounds up to 53687112 in float (0.4 H = 53687110.4), where
      // double arithmetic would give 53687110 < 53687111.2
      {"R offsets in float", Side::right, false, 5000, 53687060.0f, 134217728.0f, true},
  };
  for (auto const& c : cases) {
    MsDeconvolutionV2 const core(searchParameters(c.instrument), 0.01, nullptr);
    bool const got = c.side == Side::left ? core.checkProteomicsIsotopeHeightLeft(c.mass, c.lighter, c.heavier, c.first)
                                          : core.checkProteomicsIsotopeHeightRight(c.mass, c.lighter, c.heavier, c.first);
    EXPECT_EQ(got, c.expected) << c.what;
    // With proteomics set, the dispatchers ask the tables whatever the cost.
    bool const dispatched = c.side == Side::left ? core.checkIsotopeHeightLeft(c.mass, 5.0, c.lighter, c.heavier, c.first)
                                                 : core.checkIsotopeHeightRight(c.mass, 5.0, c.lighter, c.heavier, c.first);
    EXPECT_EQ(dispatched, c.expected) << c.what;
  }
}

TEST(IsotopeHeightChecks, SmallMoleculesNeedSimilarHeightsACheapCandidateAndLessThan2000Da) {
  struct Case {
    char const* what;
    double mass;
    double cost;
    float lighter;
    float heavier;
    bool expected;
  };
  Case const cases[] = {
      {"ratio 0.5 at 1000 Da (limit 0.3)", 1000, 0.0, 500, 1000, true},
      {"the order of the pair does not matter", 1000, 0.0, 1000, 500, true},
      {"ratio 0.25 at 1000 Da", 1000, 0.0, 250, 1000, false},
      {"cost just below the limit", 1000, 0.0999, 500, 1000, true},
      {"cost at the limit", 1000, 0.1, 500, 1000, false},
      {"equal heights at 1949 Da (limit 0.9997)", 1949, 0.0, 1000, 1000, true},
      {"equal heights at 1950 Da (limit 1.0006)", 1950, 0.0, 1000, 1000, false},
      {"2000 Da and more never", 2000, 0.0, 1000, 1000, false},
  };
  for (auto const& c : cases) {
    MsDeconvolutionV2 const core(searchParameters(InstrumentType::oTOF, false), 0.01, nullptr);
    EXPECT_EQ(core.checkSMIIsotopeHeight(c.mass, c.cost, c.lighter, c.heavier), c.expected) << c.what;
    EXPECT_EQ(core.checkIsotopeHeightLeft(c.mass, c.cost, c.lighter, c.heavier, true), c.expected) << c.what;
    EXPECT_EQ(core.checkIsotopeHeightRight(c.mass, c.cost, c.lighter, c.heavier, false), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace qarn::algorithm
