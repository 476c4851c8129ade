#include "log_capture.hpp"
#include "search_fixture.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace qarn::algorithm {
namespace {

using test::capturedLog;
using test::isotope;
using test::mainRowOf;
using test::messageOf;
using test::mzOfMass;
using test::PeakSpec;
using test::rowsOf;
using test::SearchFixture;
using test::searchParameters;
using testing::HasSubstr;

using Rows = std::vector<std::size_t>;

constexpr double tol = 0.014;  // 0.9 * 0.01 + 0.005
constexpr std::size_t untouched = 99;

TEST(IsotopeSearchHelpers, ResolutionWidthAndTolerance) {
  struct Case {
    InstrumentType instrument;
    PeakWidthEstimator estimator;
    double peakWidth;
    double mz;
    int z;
    double resolutionWidth;
    double tolerance;
  };
  Case const cases[] = {
      {InstrumentType::oTOF, {PeakWidthBehavior::constantWidth, 0.05}, 0.5, 800.0, 2, 0.5, 0.05},
      {InstrumentType::FTMS, {PeakWidthBehavior::constantResolution, 10000.0}, 0.2, 1000.0, 3, 0.2, 0.095},
      // Ion traps: width 0.5 * (1 - 0.04) * 0.9; tolerance from ((2 * 0.05 + 0.2) / 3) * 0.96.
      {InstrumentType::IonTrap, {PeakWidthBehavior::constantWidth, 0.05}, 0.5, 800.0, 2, 0.432, 0.9 * 0.096 + 0.005},
      {InstrumentType::IonTrap, {PeakWidthBehavior::constantWidth, 0.05}, 0.2, 800.0, 2, 0.1728, 0.9 * 0.096 + 0.005},
  };
  for (auto const& c : cases) {
    MsDeconvolutionParameters p = searchParameters(c.instrument);
    p.peakWidthEstimator = c.estimator;
    MsDeconvolutionV2 const core(p, c.peakWidth, nullptr);
    EXPECT_DOUBLE_EQ(core.getEstimatedWidthForIsotopeResolution(c.z), c.resolutionWidth);
    if (c.peakWidth == 0.2 || c.instrument != InstrumentType::IonTrap) {
      EXPECT_DOUBLE_EQ(core.getMassTolerance(c.mz, c.z), c.tolerance);
    }
  }
}

TEST(IsotopeSearchHelpers, ExpectedNumberOfIsotopes) {
  struct Case {
    double mass;
    int z;
    bool proteomics;
    InstrumentType instrument;
    unsigned left;
    unsigned right;
  };
  Case const cases[] = {
      {500.0, 1, false, InstrumentType::oTOF, 3, 4},
      {3000.0, 3, false, InstrumentType::oTOF, 4, 6},
      {3000.0, 2, true, InstrumentType::oTOF, 4, 6},
      // A peptide anchor up to 1400 Da (700 Da on ion traps) is its own monoisotopic peak.
      {1399.99, 2, true, InstrumentType::oTOF, 0, 5},
      {1400.01, 2, true, InstrumentType::oTOF, 3, 5},
      {1399.99, 2, false, InstrumentType::oTOF, 3, 5},
      {699.99, 1, true, InstrumentType::IonTrap, 0, 4},
      {700.01, 1, true, InstrumentType::IonTrap, 3, 4},
  };
  for (auto const& c : cases) {
    SearchFixture f({{100.0, 10.0f}}, searchParameters(c.instrument, c.proteomics));
    auto const [left, right] = f.core.estimateNumberOfIsotopes(mzOfMass(c.mass, c.z), c.z);
    EXPECT_EQ(left, c.left) << c.mass;
    EXPECT_EQ(right, c.right) << c.mass;
  }
  // 1000 Da lies exactly on the step to five isotopes to the right.
  SearchFixture f({{100.0, 10.0f}}, searchParameters(InstrumentType::oTOF, false));
  EXPECT_EQ(f.core.estimateNumberOfIsotopes(1000.0 + protonMass, 1), std::make_pair(3u, 5u));

  // Exactly at the monoisotopic limit an anchor still counts as monoisotopic.
  for (auto [instrument, limit] : {std::pair(InstrumentType::oTOF, 1400.0), std::pair(InstrumentType::IonTrap, 700.0)}) {
    double const mz = limit + protonMass;
    ASSERT_EQ(mz * 1 - 1 * protonMass, limit);
    SearchFixture exact({{100.0, 10.0f}}, searchParameters(instrument));
    EXPECT_EQ(exact.core.estimateNumberOfIsotopes(mz, 1).first, 0u) << limit;
  }
}

TEST(IsotopeSearchHelpers, BroadPeaksAreResolvedOnlyWhenNarrowerThanTheSpacingAllows) {
  double const s2 = searchIsotopeSpacing / 2;  // half-spacing limit 0.2508 at charge 2
  struct Case {
    InstrumentType instrument;
    double fwhm;
    bool resolved;
  };
  Case const cases[] = {
      {InstrumentType::oTOF, 0.0133, true},  // not broader than 1.333 * 0.01
      {InstrumentType::oTOF, 0.0134, true},  // broader, but within half the spacing
      {InstrumentType::oTOF, 0.25, true},
      {InstrumentType::oTOF, 0.2509, false},
      {InstrumentType::IonTrap, 0.11, true},  // not broader than 1.5 * 0.01 + 0.1
      {InstrumentType::IonTrap, 0.37, true},  // within 0.75 of the spacing (0.376)
      {InstrumentType::IonTrap, 0.38, false},
  };
  for (auto const& c : cases) {
    SearchFixture f({{800.0, 10.0f, c.fwhm}}, searchParameters(c.instrument));
    EXPECT_EQ(f.core.isPeakResolved(f.peak(0), s2), c.resolved) << c.fwhm;
  }
}

TEST(IsotopeSearchHelpers, BestCandidatePrefersCloseAndIntensePeaks) {
  // m/z order equals row order here.
  SearchFixture f({{100.0, 10.0f}, {100.99, 1000.0f}, {101.0, 10.0f}, {101.012, 5000.0f}, {102.0, 10.0f}});
  std::size_t best = untouched;
  // costs at 101.003: 100.99 -> 0.0019, 101.0 -> 0.0176, 101.012 -> 0.00016
  double cost = f.core.findBestIsotopePeak(0, 5, +1, 101.003, 0.02, best);
  EXPECT_EQ(best, 3u);
  EXPECT_NEAR(cost, 0.009 / (5000.0 * 0.011), 1e-12);
  best = untouched;
  EXPECT_EQ(f.core.findBestIsotopePeak(4, 0, -1, 101.003, 0.02, best), cost);
  EXPECT_EQ(best, 3u);

  // No candidate at the start's own position or past the last one; the position is left alone.
  best = untouched;
  EXPECT_EQ(f.core.findBestIsotopePeak(2, 2, +1, 101.0, 0.5, best), std::numeric_limits<double>::max());
  EXPECT_EQ(f.core.findBestIsotopePeak(4, 5, +1, 103.0, 5.0, best), std::numeric_limits<double>::max());
  EXPECT_EQ(best, untouched);

  // Peaks exactly at the window's edges have no weight.
  SearchFixture edges({{100.0, 10.0f}, {101.0, 10.0f}, {102.0, 10.0f}});
  EXPECT_EQ(edges.core.findBestIsotopePeak(0, 3, +1, 101.5, 0.5, best), std::numeric_limits<double>::max());
  EXPECT_EQ(edges.core.findBestIsotopePeak(2, 0, -1, 100.5, 0.5, best), std::numeric_limits<double>::max());
  EXPECT_EQ(best, untouched);
}

TEST(IsotopeSearchHelpers, OfEqualCostsTheFirstMetWins) {
  SearchFixture f({{99.0, 10.0f}, {99.99, 100.0f}, {100.01, 100.0f}, {101.0, 10.0f}});
  std::size_t best = untouched;
  f.core.findBestIsotopePeak(0, 4, +1, 100.0, 0.05, best);
  EXPECT_EQ(best, 1u);
  f.core.findBestIsotopePeak(3, 0, -1, 100.0, 0.05, best);
  EXPECT_EQ(best, 2u);
  // The walk down includes the first position.
  f.core.findBestIsotopePeak(1, 0, -1, 99.0, 0.05, best);
  EXPECT_EQ(best, 0u);
}

TEST(IsotopeSearchHelpers, MainPeakIsTheLowestForPeptidesAndTheHighestForSmallMolecules) {
  for (bool proteomics : {true, false}) {
    SearchFixture f({{500.0, 5.0f}, {500.5, 9.0f}, {501.0, 9.0f}, {501.5, 3.0f}},
                    searchParameters(InstrumentType::oTOF, proteomics));
    MsDeconvolutionComponent c;
    for (std::size_t row : {3u, 1u, 2u, 0u}) c.addIsotopePeak(f.peak(row));
    f.core.determineMainPeak(c, 2);
    EXPECT_EQ(mainRowOf(c), proteomics ? 0u : 1u);
  }
}

// A charge-2 peptide envelope near 2000 Da with its most intense peak as anchor (row 1) and
// one lighter isotope, which is the lowest peak of the spectrum (reached from position 1).
std::vector<PeakSpec> envelope2000(double a = 1001.0) {
  return {{isotope(a, 2, -1), 600.0f}, {a, 1000.0f}, {isotope(a, 2, 1), 700.0f},
          {isotope(a, 2, 2), 300.0f}, {isotope(a, 2, 3), 100.0f}};
}

TEST(FindResolvedIsotopes, CollectsIsotopesOnBothSidesOfTheAnchor) {
  SearchFixture f(envelope2000());
  auto const c = f.find(1, 2);
  ASSERT_TRUE(c);
  EXPECT_EQ(rowsOf(*c), (Rows{0, 1, 2, 3, 4}));
  EXPECT_EQ(mainRowOf(*c), 0u);
  EXPECT_EQ(c->charge, 2);
  EXPECT_FALSE(c->possibleDeamidation);

  // Anchored on a side peak the walk finds the same envelope.
  auto const fromSide = f.find(3, 2);
  ASSERT_TRUE(fromSide);
  EXPECT_EQ(rowsOf(*fromSide), (Rows{0, 1, 2, 3, 4}));
}

TEST(FindResolvedIsotopes, NegativePolarityStoresTheChargeNegative) {
  MsDeconvolutionParameters p = searchParameters();
  p.adductMass = -hydrogenAtomMass;
  p.adductName = "-H";
  SearchFixture f(envelope2000(), p);
  auto const c = f.find(1, 2);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->charge, -2);
  EXPECT_EQ(rowsOf(*c), (Rows{0, 1, 2, 3, 4}));
}

TEST(FindResolvedIsotopes, NothingAtAChargeTheResolutionCannotSeparate) {
  // Width 0.5 Da: above 0.95 * 1.00309 / 2 for charge 2, whatever the peaks.
  SearchFixture f(envelope2000(), searchParameters(), 0.5);
  std::string const log = capturedLog([&] { EXPECT_FALSE(f.find(1, 2)); });
  EXPECT_THAT(log, HasSubstr("[TRACE] qarn.algorithm.MsDeconvolutionV2: Resolution is not good enough to separate "
                             "isotope peaks (mz=1001, charge=2)"));
  // The ion trap's resolution width is narrower: 0.5 * 0.96 * 0.9 = 0.432.
  SearchFixture trap(envelope2000(), searchParameters(InstrumentType::IonTrap), 0.5);
  EXPECT_TRUE(trap.find(1, 2));
}

TEST(FindResolvedIsotopes, NothingForAnAnchorTooBroadForTheSpacing) {
  for (double fwhm : {0.2, 0.26}) {
    auto specs = envelope2000();
    specs[1].fwhm = fwhm;
    SearchFixture f(specs);
    std::string const log = capturedLog([&] { EXPECT_EQ(f.find(1, 2).has_value(), fwhm < 0.25) << fwhm; });
    if (fwhm > 0.25) {
      EXPECT_THAT(log, HasSubstr("findResolvedIsotopes: Charge 2 for mz=1001 - inconsistent isotopes (not resolved)"));
    }
  }
}

TEST(FindResolvedIsotopes, ALightPeptideAnchorHasNoLeftIsotopes) {
  for (double mass : {1399.0, 1401.0}) {
    double const a = mzOfMass(mass, 2);
    SearchFixture f({{isotope(a, 2, -1), 700.0f}, {a, 1000.0f}, {isotope(a, 2, 1), 700.0f}});
    auto const c = f.find(1, 2);
    ASSERT_TRUE(c);
    EXPECT_EQ(rowsOf(*c), mass < 1400 ? (Rows{1, 2}) : (Rows{0, 1, 2})) << mass;
  }
}

TEST(FindResolvedIsotopes, AnchorWithOneRightIsotopeGivesTwoPeaks) {
  double const a = mzOfMass(1200.0, 2);
  SearchFixture f({{a, 1000.0f}, {isotope(a, 2, 1), 700.0f}});
  auto const c = f.find(0, 2);
  ASSERT_TRUE(c);
  EXPECT_EQ(rowsOf(*c), (Rows{0, 1}));
  EXPECT_EQ(mainRowOf(*c), 0u);
  SearchFixture alone({{a, 1000.0f}, {a + 3.0, 700.0f}});
  EXPECT_FALSE(alone.find(0, 2));
}

// Charge 3 near 6000 Da: up to eight isotopes to the right, so a gap may be bridged up to the
// fourth one.
struct GapCase {
  char const* what;
  std::vector<double> present;  // isotope numbers beside the anchor (0)
  double offsetOfLast;          // shift of the last listed isotope, in units of the tolerance
  Rows expectedRows;
};

TEST(FindResolvedIsotopes, BridgesOneMissingIsotopeWithANarrowerTolerance) {
  GapCase const cases[] = {
      {"no gap", {1, 2, 3}, 0.0, {0, 1, 2, 3}},
      {"one gap", {1, 3}, 0.0, {0, 1, 2}},
      {"a second gap ends the walk", {1, 3, 5}, 0.0, {0, 1, 2}},
      {"never the first isotope", {2, 3}, 0.0, {}},
      {"without gap the full tolerance", {1, 2}, 0.9, {0, 1, 2}},
      {"after the gap 0.85 of it", {1, 3}, 0.9, {0, 1}},
      {"after the gap within 0.85 of it", {1, 3}, 0.8, {0, 1, 2}},
      {"a gap at the fourth isotope is bridged", {1, 2, 3, 5}, 0.0, {0, 1, 2, 3, 4}},
      {"a gap at the fifth is not", {1, 2, 3, 4, 6}, 0.0, {0, 1, 2, 3, 4}},
  };
  double const a = mzOfMass(6000.0, 3);
  for (auto const& c : cases) {
    std::vector<PeakSpec> specs{{a, 1000.0f}};
    for (std::size_t i = 0; i < c.present.size(); ++i) {
      double const shift = i + 1 == c.present.size() ? c.offsetOfLast * tol : 0.0;
      specs.push_back({isotope(a, 3, c.present[i]) + shift, 1000.0f - 100.0f * static_cast<float>(i)});
    }
    SearchFixture f(specs);
    auto const found = f.find(0, 3);
    EXPECT_EQ(found ? rowsOf(*found) : Rows{}, c.expectedRows) << c.what;
  }
}

TEST(FindResolvedIsotopes, FirstRightIsotopePullsTheNextExpectedPositionByItsIntensityShare) {
  // Anchor 3000, first isotope 1000 shifted by +0.01: the next position moves by 0.0025. A third
  // peak 0.9 tolerances beyond that is in reach; from the unshifted position it would not be.
  double const a = mzOfMass(1200.0, 2);
  double const third = isotope(a, 2, 2) + 0.0025 + 0.9 * tol;
  SearchFixture f({{a, 3000.0f}, {isotope(a, 2, 1) + 0.01, 1000.0f}, {third, 500.0f}});
  auto const c = f.find(0, 2);
  ASSERT_TRUE(c);
  EXPECT_EQ(rowsOf(*c), (Rows{0, 1, 2}));
}

TEST(FindResolvedIsotopes, OnlyThePairWithTheAnchorCountsAsFirst) {
  // Right, 1200 Da: a second isotope higher than the first passes (1.2 L > H), which a pair with
  // the anchor would not below 1400 Da.
  double const a = mzOfMass(1200.0, 2);
  SearchFixture right({{a, 1000.0f}, {isotope(a, 2, 1), 800.0f}, {isotope(a, 2, 2), 900.0f}});
  auto const r = right.find(0, 2);
  ASSERT_TRUE(r);
  EXPECT_EQ(rowsOf(*r), (Rows{0, 1, 2}));
  // Left, 1700 Da: a second left isotope never passes below 2000 Da (a pair with the anchor
  // would, as L > 0.6 H); being more than half as high it is kept as a possible deamidation.
  double const b = mzOfMass(1700.0, 2);
  SearchFixture left({{isotope(b, 2, -2), 500.0f}, {isotope(b, 2, -1), 700.0f}, {b, 1000.0f}});
  auto const l = left.find(2, 2);
  ASSERT_TRUE(l);
  EXPECT_EQ(rowsOf(*l), (Rows{0, 1, 2}));
  EXPECT_TRUE(l->possibleDeamidation);
  // Each further step compares with the previous isotope, not with the anchor.
  SearchFixture weakFirst({{a, 1000.0f}, {isotope(a, 2, 1), 300.0f}, {isotope(a, 2, 2), 400.0f}});
  auto const w = weakFirst.find(0, 2);
  ASSERT_TRUE(w);
  EXPECT_EQ(rowsOf(*w), (Rows{0, 1}));
}

TEST(FindResolvedIsotopes, LeftWindowAndWidthFactorsOfInstruments) {
  struct Case {
    char const* what;
    InstrumentType instrument;
    double shift;  // of the left candidate, in tolerances
    double fwhm;   // of the left candidate, in tolerances
    bool added;
  };
  Case const cases[] = {
      {"in place", InstrumentType::oTOF, 0.0, 0.7, true},
      {"1.1 above, time of flight", InstrumentType::oTOF, 1.1, 0.7, false},
      {"1.1 above, FTMS", InstrumentType::FTMS, 1.1, 0.7, true},
      {"1.3 above, FTMS", InstrumentType::FTMS, 1.3, 0.7, false},
      {"1.4 above, ion trap", InstrumentType::IonTrap, 1.4, 0.7, true},
      {"1.1 below", InstrumentType::oTOF, -1.1, 0.7, false},
      {"2.4 wide, time of flight", InstrumentType::oTOF, 0.0, 2.4, true},
      {"2.6 wide, time of flight", InstrumentType::oTOF, 0.0, 2.6, false},
      {"2.1 wide, ion trap", InstrumentType::IonTrap, 0.0, 2.1, false},
  };
  double const a = mzOfMass(1700.0, 2);
  for (auto const& c : cases) {
    MsDeconvolutionParameters const p = searchParameters(c.instrument);
    double const t = MsDeconvolutionV2(p, 0.01, nullptr).getMassTolerance(a, 2);
    SearchFixture f({{isotope(a, 2, -1) + c.shift * t, 700.0f, c.fwhm * t}, {a, 1000.0f}, {isotope(a, 2, 1), 600.0f}},
                    p);
    auto const found = f.find(1, 2);
    ASSERT_TRUE(found) << c.what;
    EXPECT_EQ(found->getPeaks().size(), c.added ? 3u : 2u) << c.what;
  }
}

TEST(FindResolvedIsotopes, LeftCandidateFailingTheHeightCheckMayBeADeamidation) {
  // 1700 Da at charge 2: the left pair needs L > 0.6 H, so 550 fails and 450 fails too; 550 is
  // more than half the anchor and is kept as a possible deamidation, which ends the left walk.
  double const a = mzOfMass(1700.0, 2);
  for (float leftIntensity : {550.0f, 450.0f}) {
    SearchFixture f({{isotope(a, 2, -2), 300.0f},
                     {isotope(a, 2, -1), leftIntensity},
                     {a, 1000.0f},
                     {isotope(a, 2, 1), 600.0f}});
    std::string log;
    std::optional<MsDeconvolutionComponent> c;
    log = capturedLog([&] { c = f.find(2, 2); });
    ASSERT_TRUE(c);
    bool const deamidation = leftIntensity > 500.0f;
    EXPECT_EQ(rowsOf(*c), deamidation ? (Rows{1, 2, 3}) : (Rows{2, 3}));
    EXPECT_EQ(c->possibleDeamidation, deamidation);
    EXPECT_THAT(log, HasSubstr(deamidation ? "findResolvedIsotopes (left): Possible deamidation found at "
                                           : "findResolvedIsotopes (left): inconsistent isotope pattern: "));
  }
}

TEST(FindResolvedIsotopes, LeftDeamidationOnlyWithinTheTolerance) {
  // FTMS accepts left candidates up to 1.2 tolerances above the expected position, but only one
  // within the tolerance can be a deamidation.
  double const a = mzOfMass(1700.0, 2);
  for (double shift : {0.0, 1.1}) {
    SearchFixture f({{isotope(a, 2, -1) + shift * tol, 560.0f}, {a, 1000.0f}, {isotope(a, 2, 1), 600.0f}},
                    searchParameters(InstrumentType::FTMS));
    auto const c = f.find(1, 2);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->possibleDeamidation, shift == 0.0) << shift;
    EXPECT_EQ(c->getPeaks().size(), shift == 0.0 ? 3u : 2u) << shift;
  }
}

TEST(FindResolvedIsotopes, FirstRightCandidateTooHighMayBeADeamidation) {
  // 1200 Da at charge 2 (no left walk): a first isotope 1.5 times the anchor fails the height
  // check, but passes against four times the anchor; 5 times does not.
  double const a = mzOfMass(1200.0, 2);
  for (float firstIntensity : {1500.0f, 5000.0f}) {
    SearchFixture f({{a, 1000.0f}, {isotope(a, 2, 1), firstIntensity}, {isotope(a, 2, 2), 700.0f}});
    std::optional<MsDeconvolutionComponent> c;
    std::string const log = capturedLog([&] { c = f.find(0, 2); });
    if (firstIntensity < 2000.0f) {
      ASSERT_TRUE(c);
      EXPECT_EQ(rowsOf(*c), (Rows{0, 1, 2}));
      EXPECT_TRUE(c->possibleDeamidation);
      EXPECT_THAT(log, HasSubstr("findResolvedIsotopes (right): Possible deamidation found for component with mz = "));
    } else {
      EXPECT_FALSE(c);
      EXPECT_THAT(log, HasSubstr("findResolvedIsotopes (right): inconsistent isotope pattern: "));
    }
  }
}

TEST(FindResolvedIsotopes, ARightDeamidationMovesTheNextPositionHalfWayToTheShiftedPeak) {
  // The deamidated peak lies 0.01 above its place; the next position follows by 0.005, so a peak
  // 0.9 tolerances beyond that is still in reach.
  double const a = mzOfMass(1200.0, 2);
  double const third = isotope(a, 2, 2) + 0.005 + 0.9 * tol;
  SearchFixture f({{a, 1000.0f}, {isotope(a, 2, 1) + 0.01, 1500.0f}, {third, 700.0f}});
  auto const c = f.find(0, 2);
  ASSERT_TRUE(c);
  EXPECT_TRUE(c->possibleDeamidation);
  EXPECT_EQ(rowsOf(*c), (Rows{0, 1, 2}));
}

TEST(FindResolvedIsotopes, LowerLimitEndsTheLeftWalk) {
  double const left = isotope(1001.0, 2, -1);
  struct Case {
    double limit;
    Rows rows;
  };
  Case const cases[] = {{left + tol - 0.001, {0, 1, 2, 3, 4}}, {left + tol + 0.001, {1, 2, 3, 4}}};
  for (auto const& c : cases) {
    SearchFixture f(envelope2000());
    auto const found = f.find(1, 2, c.limit);
    ASSERT_TRUE(found);
    EXPECT_EQ(rowsOf(*found), c.rows) << c.limit;
  }
}

TEST(FindResolvedIsotopes, ClaimedPeaksEndTheLeftWalkButNotTheRightOne) {
  SearchFixture f(envelope2000());
  MsDeconvolutionComponent claimed;
  claimed.addIsotopePeak(f.peak(0));
  claimed.addIsotopePeak(f.peak(2));
  claimed.charge = 1;
  f.list.appendCompound(MsDeconvolutionCompound({claimed}));
  std::optional<MsDeconvolutionComponent> c;
  std::string const log = capturedLog([&] { c = f.find(1, 2); });
  ASSERT_TRUE(c);
  EXPECT_EQ(rowsOf(*c), (Rows{1, 2, 3, 4}));
  EXPECT_THAT(log, HasSubstr("Potential isotope peak at mz = 1001.5 is already assigned. (ignoring this fact)"));
}

TEST(FindResolvedIsotopes, WindowFactorsOfInstrumentsAndWeakPeaks) {
  // Charge 2 near 1200 Da. The shifted peak is either the first right isotope (no left peak, so
  // the component is still empty) or the second one, weak (< 2.5 % of the anchor) or not.
  struct Case {
    char const* what;
    InstrumentType instrument;
    bool highResolution;
    bool second;
    double shift;  // in tolerances
    float intensity;
    std::size_t peaks;  // of the component found (0: nothing)
  };
  Case const cases[] = {
      {"1.1 above, time of flight", InstrumentType::oTOF, true, true, 1.1, 20.0f, 2},
      {"1.1 above, weak, low resolution", InstrumentType::oTOF, false, true, 1.1, 20.0f, 3},
      {"1.1 above, strong, low resolution", InstrumentType::oTOF, false, true, 1.1, 300.0f, 2},
      {"1.3 above, weak, low resolution", InstrumentType::oTOF, false, true, 1.3, 20.0f, 2},
      {"1.4 above, FTMS", InstrumentType::FTMS, true, true, 1.4, 300.0f, 3},
      {"1.1 below, time of flight", InstrumentType::oTOF, true, true, -1.1, 300.0f, 2},
      {"first, 1.4 below, ion trap", InstrumentType::IonTrap, false, false, -1.4, 700.0f, 2},
      {"first, 1.4 below, time of flight", InstrumentType::oTOF, true, false, -1.4, 700.0f, 0},
  };
  double const a = mzOfMass(1200.0, 2);
  for (auto const& c : cases) {
    MsDeconvolutionParameters p = searchParameters(c.instrument);
    p.highResolution = c.highResolution;
    double const t = MsDeconvolutionV2(p, 0.01, nullptr).getMassTolerance(a, 2);
    std::vector<PeakSpec> specs{{a, 1000.0f}};
    if (c.second) specs.push_back({isotope(a, 2, 1), 800.0f});
    specs.push_back({isotope(a, 2, c.second ? 2 : 1) + c.shift * t, c.intensity});
    SearchFixture f(specs, p);
    auto const found = f.find(0, 2);
    EXPECT_EQ(found ? found->getPeaks().size() : 0, c.peaks) << c.what;
  }
}

TEST(FindResolvedIsotopes, SmallMoleculeEnvelopesAndTheirCeiling) {
  MsDeconvolutionParameters const p = searchParameters(InstrumentType::oTOF, false);
  double const a = mzOfMass(500.0, 1);
  SearchFixture f({{a, 1000.0f}, {isotope(a, 1, 1), 300.0f}, {isotope(a, 1, 2), 60.0f}}, p);
  auto const c = f.find(1, 1);
  ASSERT_TRUE(c);
  EXPECT_EQ(rowsOf(*c), (Rows{0, 1, 2}));
  EXPECT_EQ(mainRowOf(*c), 0u);  // the most intense

  double const heavy = mzOfMass(2000.0, 1);
  SearchFixture ceiling({{heavy, 1000.0f}, {isotope(heavy, 1, 1), 950.0f}}, p);
  EXPECT_FALSE(ceiling.find(0, 1));
}

TEST(FindResolvedIsotopes, EqualMzPeaksAreFoundAsAnchorsAndAPeakNotInTheListIsAnError) {
  // Rows 1 and 2 share their m/z exactly; the m/z order may hold either one first, so each
  // must be found among its equals.
  double const a = 1001.0;
  SearchFixture f({{isotope(a, 2, -1), 600.0f},
                   {a, 1000.0f},
                   {a, 900.0f},
                   {isotope(a, 2, 1), 700.0f},
                   {isotope(a, 2, 2), 300.0f}});
  for (std::size_t row : {1u, 2u}) {
    auto const c = f.find(row, 2);
    ASSERT_TRUE(c) << row;
    EXPECT_EQ(rowsOf(*c), (Rows{0, row, 3, 4})) << row;
  }
  // Every peak at every charge, as the deconvolution tries them.
  for (std::size_t row = 0; row < f.table->size(); ++row)
    for (int z = 1; z <= 3; ++z) EXPECT_NO_THROW(f.find(row, z)) << row << " " << z;

  auto const stranger = boost::make_shared<MsDeconvolutionPeakTable>(*f.table);
  std::string message;
  std::string const log = capturedLog(
      [&] { message = messageOf<std::runtime_error>([&] { f.core.findResolvedIsotopes(MsDeconvolutionPeak(stranger, 1), 2); }); });
  EXPECT_EQ(message, "Couldn't find peak in peaklist. Duplicate mass in input list?");
  EXPECT_THAT(log, HasSubstr("[ERROR] qarn.algorithm.MsDeconvolutionV2: Couldn't find peak in peaklist. Duplicate mass "
                             "in input list?"));
}

TEST(MsDeconvolutionV2, InitOrdersByIntensityAndBuildsTheMzOrder) {
  MsDeconvolutionParameters p = searchParameters(InstrumentType::IonTrap);
  p.relativeAbundanceThreshold = 0.05;
  SearchFixture f({{300.0, 20.0f}, {100.0, 50.0f}, {200.0, 1000.0f}, {150.0, 5.0f}}, p, 0.3);
  EXPECT_EQ(test::indicesOf(f.list.peaks), (std::vector<std::uint64_t>{102, 101, 100, 103}));
  std::vector<double> mzs;
  for (std::uint64_t position : f.core.getMzOrder()) mzs.push_back(f.list.peaks.getRow(position).get<tags::MZ>());
  EXPECT_EQ(mzs, (std::vector<double>{100.0, 150.0, 200.0, 300.0}));
  EXPECT_EQ(f.list.adductName, "+H");
  EXPECT_EQ(f.list.adductMass, hydrogenAtomMass);
  EXPECT_EQ(f.core.getParameters().peakWidth, 0.3);
  EXPECT_EQ(f.core.getAnchorThreshold(), 50.0);
  EXPECT_EQ(f.core.getMonoisotopicMassLimit(), 700.0);

  MsDeconvolutionCompoundList list;
  MsDeconvolutionV2 core(p, 0.3, nullptr);
  core.init(MsDeconvolutionPeakList(), p, list);
  EXPECT_EQ(messageOf<std::out_of_range>([&] { core.computeAnchorLimits(); }),
            "RowwiseHandleTable<T>::getRow: i >= rows->size()");
}

}  // namespace
}  // namespace qarn::algorithm
