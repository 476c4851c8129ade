// The Fourier-transform isotope distributions against an enumeration of every isotope
// combination (isotope_reference.hpp), which shares no code with them.

#include <chemicaltools/isotopepatterns/complex_multiplication.hpp>
#include <chemicaltools/isotopepatterns/rockwood.hpp>

#include "isotope_reference.hpp"
#include "log_capture.hpp"
#include "table_fixture.hpp"

#include <fft/fft_mkl.hpp>

#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace qarn::algorithm {
namespace {

using test::builtinTable;
using test::capturedLog;
using test::compositionOf;
using test::countOf;
using test::enumerateIsotopeCombinations;
using test::expectedPattern;
using test::ReferenceFormula;
using test::ReferencePeak;
using test::referenceFormulaOf;
using test::samePattern;

constexpr double electron = 0.00054857990946;

struct Formula {
  char const* name;
  std::vector<std::pair<char const*, unsigned>> atoms;
};

// Small enough to enumerate, with elements of two to six isotopes and gaps of one and two.
std::vector<Formula> const formulas{
    {"C6H12O6", {{"C", 6}, {"H", 12}, {"O", 6}}},
    {"C2H5Cl", {{"C", 2}, {"H", 5}, {"Cl", 1}}},
    {"CH4S2", {{"C", 1}, {"H", 4}, {"S", 2}}},
    {"C10H16N5O13P3", {{"C", 10}, {"H", 16}, {"N", 5}, {"O", 13}, {"P", 3}}},
    {"C5H9Br2Se", {{"C", 5}, {"H", 9}, {"Br", 2}, {"Se", 1}}},
    {"C3H7FeNO2S", {{"C", 3}, {"H", 7}, {"Fe", 1}, {"N", 1}, {"O", 2}, {"S", 1}}},
    {"C40", {{"C", 40}}},
};

AtomComposition_t compositionFor(Formula const& f) {
  AtomComposition_t composition;
  for (auto const& [symbol, n] : f.atoms) composition.emplace_back(builtinTable().GetConstElement(symbol), n);
  return composition;
}

ReferenceFormula referenceFor(Formula const& f) {
  ReferenceFormula formula;
  for (auto const& [symbol, n] : f.atoms) formula.emplace_back(builtinTable().GetConstElement(symbol).get(), n);
  return formula;
}

/// The peaks of the enumeration above `threshold`, with their offsets (nominal mass minus the
/// lightest combination's).
struct ExpectedWithOffset {
  std::size_t offset;
  double mz;
  double intensity;
};

std::vector<ExpectedWithOffset> expectedWithOffsets(std::vector<ReferencePeak> const& peaks, int charge,
                                                    double threshold) {
  std::vector<double> const relative = test::relativeProbabilities(peaks);
  std::vector<ExpectedWithOffset> out;
  for (std::size_t k = 0; k < peaks.size(); ++k) {
    if (!(relative[k] > threshold)) continue;
    double const mass = static_cast<double>(peaks[k].mass);
    out.push_back({k, charge == 0 ? mass : (mass - charge * electron) / std::abs(charge), relative[k]});
  }
  return out;
}

TEST(Rockwood, GridLengthFromTheVariance) {
  struct Case {
    double variance;
    int length;
  };
  for (Case c : {Case{0.0, 32}, Case{24.0, 128}, Case{-1.0, 1}, Case{-5.0, 1}, Case{std::nan(""), 1},
                 Case{0.5, 32}, Case{0.7, 64}, Case{1e30, 1 << 30}}) {
    EXPECT_EQ(Rockwood::calcMassRange(c.variance), c.length) << c.variance;
  }
}

TEST(Rockwood, HalfAngleSineAndCosine) {
  Rockwood const r({}, 0, 0.0, 0.0);
  for (double angle : {0.0, 0.3, -2.0, 3.0, 10.0, -17.5, 1e3}) {
    double s = 0.0;
    double c = 0.0;
    r.sincos(angle, s, c);
    EXPECT_NEAR(s, std::sin(angle), 1e-12) << angle;
    EXPECT_NEAR(c, std::cos(angle), 1e-12) << angle;
  }
}

TEST(Rockwood, ComplexMultiplicationChecksLengthsInOrder) {
  using V = std::vector<double>;
  V re{1, 2}, im{3, 4};
  math::complexMultiplication(re, im, V{5, 6}, V{7, 8});
  EXPECT_EQ(re, (V{1 * 5 - 3 * 7, 2 * 6 - 4 * 8}));
  EXPECT_EQ(im, (V{1 * 7 + 3 * 5, 2 * 8 + 4 * 6}));
  V const a{1, 2}, b{3, 4};
  V rre(2), rim(2);
  math::complexMultiplication(a, b, V{5, 6}, V{7, 8}, rre, rim);
  EXPECT_EQ(rre, (V{-16, -20}));
  EXPECT_EQ(rim, (V{22, 40}));

  std::string const prefix = "compexMultiplication: ";
  struct Case {
    V re, im, mre, mim, rre, rim;
    char const* message;
  };
  for (Case c : {
           Case{V(4), V(3), V(4), V(4), V(4), V(4), "real values vector size does not match imag values vector size."},
           Case{V(4), V(4), V(4), V(3), V(4), V(4),
                "real multiplier vector size does not match imag multiplier vector size."},
           Case{V(4), V(4), V(3), V(3), V(4), V(4), "real multiplier vector size does not match real values vector size."},
           Case{V(4), V(3), V(3), V(2), V(1), V(0), "real values vector size does not match imag values vector size."},
           Case{V(4), V(4), V(4), V(4), V(3), V(4), "real result vector size does not match real values vector size."},
           Case{V(4), V(4), V(4), V(4), V(4), V(5), "real result vector size does not match imag result vector size."},
       }) {
    try {
      math::complexMultiplication(c.re, c.im, c.mre, c.mim, c.rre, c.rim);
      ADD_FAILURE() << c.message;
    } catch (std::runtime_error const& e) {
      EXPECT_EQ(e.what(), prefix + c.message);
    }
  }
  V r4(4), i4(4);
  try {
    math::complexMultiplication(r4, i4, V(4), V(3));
    ADD_FAILURE();
  } catch (std::runtime_error const& e) {
    EXPECT_EQ(e.what(), prefix + "real multiplier vector size does not match imag multiplier vector size.");
  }
}

TEST(Rockwood, NominalDistributionEqualsTheEnumeration) {
  for (Formula const& f : formulas) {
    std::vector<ReferencePeak> const reference = enumerateIsotopeCombinations(referenceFor(f));
    long double total = 0.0L;
    for (auto const& p : reference) total += p.probability;
    Rockwood r(compositionFor(f), 1, 0.0, 0.0);
    std::vector<double> distribution(256);
    r.CalcPeaksCore(compositionFor(f), distribution, false);
    for (std::size_t k = 0; k < distribution.size(); ++k) {
      double const expected = k < reference.size() ? static_cast<double>(reference[k].probability / total) : 0.0;
      EXPECT_NEAR(distribution[k], expected, 1e-13) << f.name << " offset " << k;
    }
    std::vector<double> relative(256);
    r.CalcPeaksCore(compositionFor(f), relative, true);
    EXPECT_DOUBLE_EQ(*std::max_element(relative.begin(), relative.end()), 1.0) << f.name;
  }
}

TEST(Rockwood, Method2003MuIntensitiesAndMeanMassesEqualTheEnumeration) {
  for (Formula const& f : formulas) {
    std::vector<ReferencePeak> const reference = enumerateIsotopeCombinations(referenceFor(f));
    for (int charge : {1, 0, -2, 3}) {
      Rockwood r(compositionFor(f), charge, 5e-4, 15000.0);
      std::vector<double> mz{1.0, 2.0};
      std::vector<double> intensities{1.0, 2.0};
      r.calculate2003mu(mz, intensities);
      EXPECT_TRUE(samePattern(mz, intensities, expectedPattern(reference, charge, 5e-4), 1e-4 / std::max(1, std::abs(charge)),
                              1e-6))
          << f.name << " charge " << charge;
    }
  }
}

TEST(Rockwood, Method2003IntensitiesAndMeanMassesEqualTheEnumeration) {
  for (Formula const& f : formulas) {
    std::vector<ReferencePeak> const reference = enumerateIsotopeCombinations(referenceFor(f));
    for (int charge : {1, -2, 3}) {
      Rockwood r(compositionFor(f), charge, 5e-4, 15000.0);
      std::vector<double> mz{1.0};
      std::vector<double> intensities{1.0};
      r.calculate2003(mz, intensities);
      EXPECT_TRUE(samePattern(mz, intensities, expectedPattern(reference, charge, 5e-4), 1e-4 / std::abs(charge), 1e-6))
          << f.name << " charge " << charge;
      AtomComposition_t const after = r.getAtomComposition();
      AtomComposition_t const before = compositionFor(f);
      for (std::size_t i = 0; i < before.size(); ++i) EXPECT_EQ(after[i].second, before[i].second) << f.name;
    }
  }
}

/// Nominal mass of the element's lightest isotope of positive abundance, from its isotope list.
long lightestAbundantNominal(Element const& e) {
  for (std::size_t i = 0; i < e.isoMasses.size(); ++i) {
    if (e.abundances[i] > 0.0) return std::lround(e.isoMasses[i]);
  }
  return 0;
}

/// The largest and smallest mass step per nominal unit between any two abundant isotopes of the
/// formula's elements.
std::pair<double, double> massStepRange(Formula const& f) {
  double lo = std::numeric_limits<double>::infinity();
  double hi = -lo;
  for (auto const& [symbol, n] : f.atoms) {
    Element const& e = *builtinTable().GetConstElement(symbol);
    for (std::size_t i = 0; i < e.isoMasses.size(); ++i) {
      for (std::size_t j = i + 1; j < e.isoMasses.size(); ++j) {
        if (!(e.abundances[i] > 0.0) || !(e.abundances[j] > 0.0)) continue;
        double const step = (e.isoMasses[j] - e.isoMasses[i]) / double(std::lround(e.isoMasses[j]) - std::lround(e.isoMasses[i]));
        lo = std::min(lo, step);
        hi = std::max(hi, step);
      }
    }
  }
  return {lo, hi};
}

TEST(Rockwood, Method1996IntensitiesExactMassesWithinItsSpreadModel) {
  // The 1996 method puts nominal peak k at A + (k - (A_int - L)) s, a straight line through the
  // average mass. The true mean mass of peak k is L_mass + k x (a weighted mean of the formula's
  // per-unit isotope steps); the average mass is the same with k = A_int - L, and the slope s lies
  // between the smallest and the largest step. So the error of peak k is at most
  // (k + A_int - L) x (largest step - smallest step), and 0 for a single two-isotope element.
  for (Formula const& f : formulas) {
    std::vector<ReferencePeak> const reference = enumerateIsotopeCombinations(referenceFor(f));
    auto const [lo, hi] = massStepRange(f);
    double integerExcess = 0.0;  // A_int - L from the isotope lists
    for (auto const& [symbol, n] : f.atoms) {
      Element const& e = *builtinTable().GetConstElement(symbol);
      double mean = 0.0;
      for (std::size_t i = 0; i < e.isoMasses.size(); ++i) mean += e.abundances[i] * std::lround(e.isoMasses[i]);
      integerExcess += n * (mean - lightestAbundantNominal(e));
    }
    for (int charge : {1, 0, -2}) {
      Rockwood r(compositionFor(f), charge, 0.0, 0.0);
      std::vector<double> mz;
      std::vector<double> intensities;
      r.calculate1996(mz, intensities);
      EXPECT_EQ(r.getThreshold(), 0.001);
      std::vector<ExpectedWithOffset> const expected = expectedWithOffsets(reference, charge, 0.001);
      ASSERT_EQ(mz.size(), expected.size()) << f.name;
      for (std::size_t i = 0; i < expected.size(); ++i) {
        double const bound = (expected[i].offset + integerExcess) * (hi - lo) / std::max(1, std::abs(charge)) + 1e-9;
        EXPECT_NEAR(mz[i], expected[i].mz, bound) << f.name << " peak " << i << " charge " << charge;
        EXPECT_NEAR(intensities[i], expected[i].intensity, 1e-6) << f.name << " peak " << i;
      }
    }
  }
}

TEST(Rockwood, Method1996AppendsAndAnEmptyCompositionIsOnePeakAtZero) {
  Rockwood r({}, 0, 0.5, 0.0);
  std::vector<double> mz{7.0};
  std::vector<double> intensities{0.25};
  r.calculate1996(mz, intensities);
  EXPECT_EQ(mz, (std::vector<double>{7.0, 0.0}));
  EXPECT_EQ(intensities, (std::vector<double>{0.25, 1.0}));
  EXPECT_EQ(r.getThreshold(), 0.5);  // only raised, never lowered

  // The 2003 methods drop the single peak of mean mass 0.
  Rockwood mu({}, 0, 0.0, 0.0);
  mu.calculate2003mu(mz, intensities);
  EXPECT_TRUE(mz.empty());
  EXPECT_EQ(mu.getThreshold(), 0.0001);
  Rockwood method2003({}, 1, 0.0, 15000.0);
  method2003.calculate2003(mz, intensities);
  EXPECT_TRUE(mz.empty());
}

TEST(Rockwood, Method2003NeedsItsResolutionConditionAndSaysSo) {
  constexpr char const* logger = "[WARN ] qarn.algorithm.chemicaltools.Rockwood.calculate2003";
  AtomComposition_t const c83 = compositionOf({{"C", 83}}, builtinTable());  // first mean mass 996
  struct Case {
    int charge;
    double resolution;
    bool peaks;
  };
  for (Case c : {Case{0, 15000.0, false}, Case{1, 1.0, false}, Case{1, 99.0, false}, Case{1, 15000.0, true},
                 Case{-1, 100.0, true}, Case{1, 0.0, false}}) {
    Rockwood r(c83, c.charge, 1e-3, c.resolution);
    std::vector<double> mz{1.0};
    std::vector<double> intensities{1.0};
    std::string const log = capturedLog([&] { r.calculate2003(mz, intensities); });
    EXPECT_EQ(!mz.empty(), c.peaks) << c.charge << " " << c.resolution;
    EXPECT_EQ(mz.size(), intensities.size());
    EXPECT_EQ(countOf(log, logger), c.peaks ? 0u : 1u) << log;
  }
}

TEST(Rockwood, ThresholdFloorsStick) {
  AtomComposition_t const water = compositionOf({{"H", 2}, {"O", 1}}, builtinTable());
  std::vector<double> mz;
  std::vector<double> intensities;
  Rockwood r1996(water, 1, -1.0, 0.0);
  r1996.calculate1996(mz, intensities);
  EXPECT_EQ(r1996.getThreshold(), 0.001);
  Rockwood rMu(water, 1, 1e-5, 0.0);
  rMu.calculate2003mu(mz, intensities);
  EXPECT_EQ(rMu.getThreshold(), 0.0001);
  Rockwood rFull(water, 1, 0.0, 0.0);
  rFull.calculateFullResolution(mz, intensities);
  EXPECT_EQ(rFull.getThreshold(), 0.001);
  Rockwood r2003(water, 1, 1e-7, 15000.0);
  r2003.calculate2003(mz, intensities);
  EXPECT_EQ(r2003.getThreshold(), 1e-7);
}

TEST(Rockwood, AnIsotopeBeyondTheVarianceGridEnlargesIt) {
  // 0.12 % of an isotope 66 u above the main one: the variance asks for 64 points only, so on
  // that grid the heavy isotope would wrap around to offset 2.
  auto const element = boost::make_shared<Element const>("Yw", 0, std::vector<IsotopeBase>{{12.0, 0.9988}, {78.0, 0.0012}},
                                                         std::vector<int>{});
  ASSERT_EQ(Rockwood::calcMassRange(element->varianceAve), 64);
  AtomComposition_t const composition{{element, 1.0}};
  Rockwood r(composition, 0, 0.0, 0.0);
  std::vector<double> mz;
  std::vector<double> intensities;
  r.calculate2003mu(mz, intensities);
  ASSERT_EQ(mz.size(), 2u);
  EXPECT_NEAR(mz[0], 12.0, 1e-9);
  EXPECT_NEAR(mz[1], 78.0, 1e-9);
  EXPECT_NEAR(intensities[1], 0.0012 / 0.9988, 1e-9);
  r.calculate1996(mz, intensities);
  mz.clear();
  intensities.clear();
  r.calculate1996(mz, intensities);
  ASSERT_EQ(mz.size(), 2u);
  EXPECT_NEAR(mz[1], 78.0, 1e-9);

  // A grid the caller chooses too short keeps every isotope on it (cyclically).
  std::vector<double> shortGrid(32);
  r.CalcPeaksCore(composition, shortGrid, false);
  EXPECT_NEAR(shortGrid[0], 0.9988, 1e-12);
  EXPECT_NEAR(shortGrid[66 % 32], 0.0012, 1e-12);
}

TEST(Rockwood, CountsOfZeroAndNegativeCounts) {
  PerioTab const& t = builtinTable();
  AtomComposition_t const plain = compositionOf({{"C", 4}, {"O", 2}}, t);
  AtomComposition_t const withZero = compositionOf({{"C", 4}, {"Cl", 0}, {"O", 2}}, t);
  Rockwood r(plain, 1, 0.0, 0.0);
  std::vector<double> a(64);
  std::vector<double> b(64);
  r.CalcPeaksCore(plain, a, false);
  r.CalcPeaksCore(withZero, b, false);
  for (std::size_t k = 0; k < a.size(); ++k) EXPECT_NEAR(a[k], b[k], 1e-15) << k;

  std::vector<std::vector<double>> reduced{{1.0}};
  r.CalcPeaksCore(withZero, b, reduced);
  ASSERT_EQ(reduced.size(), 2u);  // C and O listed, Cl not
  // C4O2 without one carbon is C3O2.
  std::vector<double> c3o2(64);
  r.CalcPeaksCore(compositionOf({{"C", 3}, {"O", 2}}, t), c3o2, false);
  for (std::size_t k = 0; k < c3o2.size(); ++k) EXPECT_NEAR(reduced[0][k], c3o2[k], 1e-15) << k;

  // A negative count divides: C4O2 with C -1 is C3O2.
  std::vector<double> divided(64);
  r.CalcPeaksCore(compositionOf({{"C", 4}, {"O", 2}, {"C", -1}}, t), divided, false);
  for (std::size_t k = 0; k < c3o2.size(); ++k) EXPECT_NEAR(divided[k], c3o2[k], 1e-13) << k;
}

TEST(Rockwood, FailuresNameTheirCause) {
  AtomComposition_t broken = compositionOf({{"C", 2}}, builtinTable());
  broken.emplace_back(nullptr, 1.0);
  std::string const nullMessage = "Rockwood::CalcPeaksCore: Nullptr atom found in atom composition.";
  Rockwood r(broken, 1, 0.0, 15000.0);
  EXPECT_FALSE(r.validAtomComposition(broken));
  std::vector<double> mz;
  std::vector<double> intensities;
  std::vector<double> grid(32);
  std::vector<std::vector<double>> reduced;
  std::vector<double> im;
  for (auto const& call : std::vector<std::function<void()>>{
           [&] { r.calculate1996(mz, intensities); }, [&] { r.calculate2003(mz, intensities); },
           [&] { r.calculate2003mu(mz, intensities); }, [&] { r.calculateFullResolution(mz, intensities); },
           [&] { r.CalcPeaksCore(broken, grid, true); }, [&] { r.CalcPeaksCore(broken, grid, reduced); },
           [&] { r.genMuDomainIntResolution(broken, grid, im, 32, 0); },
           [&] { r.genMuDomainFullDist(broken, grid, im, 32); }}) {
    try {
      call();
      ADD_FAILURE() << "no error";
    } catch (std::runtime_error const& e) {
      EXPECT_EQ(e.what(), nullMessage);
    }
  }

  // Isotopes out of mass order: the lightest abundant index is 0 (13 u), index 1 holds 12 u.
  auto const unordered = boost::make_shared<Element const>("Yv", 0, std::vector<IsotopeBase>{{13.0, 0.5}, {12.0, 0.5}},
                                                           std::vector<int>{});
  Rockwood u({{unordered, 2.0}}, 1, 0.0, 15000.0);
  try {
    u.calculate2003(mz, intensities);
    ADD_FAILURE();
  } catch (std::runtime_error const& e) {
    EXPECT_STREQ(e.what(), "Rockwood::calculate2003: Isotope shift < 0. Aborting.");
  }
  EXPECT_EQ(u.getAtomComposition()[0].second, 2.0);
  try {
    u.calculate2003mu(mz, intensities);
    ADD_FAILURE();
  } catch (std::runtime_error const& e) {
    EXPECT_STREQ(e.what(), "Rockwood::calculate2003mu: isotope shift < 0");
  }
}

TEST(Rockwood, MeanMassesStayFiniteWhereTheDistributionVanishes) {
  // Only even offsets carry probability (isotopes 2 u apart), so every odd grid point, and every
  // point beyond the heaviest combination, is 0 up to rounding noise. With a negative threshold
  // the 2003 methods report those points too. Their mean mass is the nominal mass plus at most
  // count x the largest mass defect; a share divided by a vanishing point must not move it.
  auto const element = boost::make_shared<Element const>(
      "Yu", 0, std::vector<IsotopeBase>{{39.9625909, 0.6}, {41.9586183, 0.4}}, std::vector<int>{});
  double const largestDefect = 0.0414;
  for (double count : {1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0, 9.0, 10.0, 11.0}) {
    AtomComposition_t const composition{{element, count}};
    for (bool mu : {false, true}) {
      Rockwood r(composition, 1, -1.0, 15000.0);
      std::vector<double> mz;
      std::vector<double> intensities;
      if (mu) {
        r.calculate2003mu(mz, intensities);
      } else {
        r.calculate2003(mz, intensities);
      }
      ASSERT_FALSE(mz.empty());
      for (std::size_t i = 0; i < mz.size(); ++i) {
        double const mass = mz[i] + electron;
        double const nominal = std::round(mass);
        EXPECT_LE(std::abs(mass - nominal), count * largestDefect + 1e-9)
            << "count " << count << (mu ? " mu" : " 2003") << " peak " << i << " mass " << mass;
      }
    }
  }
}

TEST(Rockwood, FullResolutionEqualsTheEnumeratedFineStructure) {
  for (Formula const& f : {Formula{"H2O", {{"H", 2}, {"O", 1}}}, Formula{"CH4O", {{"C", 1}, {"H", 4}, {"O", 1}}},
                           Formula{"C2H6OS", {{"C", 2}, {"H", 6}, {"O", 1}, {"S", 1}}},
                           Formula{"C3H7Cl", {{"C", 3}, {"H", 7}, {"Cl", 1}}}}) {
    // The enumeration is bounded by the heaviest 1996 peak: nominal groups above 0.001 of the
    // strongest one.
    std::vector<double> const groups = test::relativeProbabilities(enumerateIsotopeCombinations(referenceFor(f)));
    long heaviestGroup = 0;
    for (std::size_t k = 0; k < groups.size(); ++k) {
      if (groups[k] > 0.001) heaviestGroup = static_cast<long>(k);
    }
    long lowestNominal = 0;
    for (auto const& [symbol, n] : f.atoms) {
      lowestNominal += n * lightestAbundantNominal(*builtinTable().GetConstElement(symbol));
    }
    std::vector<test::ReferenceIsotopologue> all = test::enumerateIsotopologues(referenceFor(f));
    std::sort(all.begin(), all.end(), [](auto const& a, auto const& b) { return a.mass < b.mass; });
    std::erase_if(all, [&](auto const& i) { return std::lround(static_cast<double>(i.mass)) > lowestNominal + heaviestGroup; });
    ASSERT_FALSE(all.empty());
    for (int charge : {0, 1, -2}) {
      Rockwood r(compositionFor(f), charge, 0.0, 0.0);
      std::vector<double> mz{5.0};
      std::vector<double> intensities{5.0};
      r.calculateFullResolution(mz, intensities);
      std::vector<test::ExpectedPeak> expected;
      for (auto const& i : all) {
        if (!(i.probability > 1e-6)) continue;  // the squared threshold
        double const mass = static_cast<double>(i.mass);
        expected.push_back({charge == 0 ? mass : (mass - charge * electron) / std::abs(charge),
                            static_cast<double>(i.probability)});
      }
      EXPECT_TRUE(samePattern(mz, intensities, expected, 1e-9, 1e-12)) << f.name << " charge " << charge;
    }
  }
}

TEST(Rockwood, AnalyticTransformsAgreeWithTheEnumeration) {
  Formula const f{"C2H5Cl", {{"C", 2}, {"H", 5}, {"Cl", 1}}};
  AtomComposition_t const composition = compositionFor(f);
  std::vector<ReferencePeak> const reference = enumerateIsotopeCombinations(referenceFor(f));
  int const n = 32;
  int const lowest = 2 * 12 + 5 * 1 + 35;
  Rockwood r(composition, 0, 0.0, 0.0);

  // On absolute nominal masses, shifted back by the lowest nominal mass, the transform is that of
  // the distribution over offsets.
  std::vector<double> re(n);
  std::vector<double> im;
  r.genMuDomainIntResolution(composition, re, im, n, -lowest);
  std::vector<double> distribution;
  fft::FFTmkl<double>().backward(re, im, distribution);
  for (int k = 0; k < n; ++k) {
    double const expected = k < int(reference.size()) ? static_cast<double>(reference[k].probability) : 0.0;
    EXPECT_NEAR(distribution[k] / n, expected, 1e-12) << k;
  }

  // The transform on wrapped exact masses: every isotopologue contributes p exp(-2 pi i k W / n),
  // W its summed wrapped offsets (average minus mass, plus n below 0), so the whole is the product
  // over the elements of their isotope sums raised to the counts.
  auto wrapped = [&](Element const& e, double mass) {
    double sum = 0.0;
    double weight = 0.0;
    for (std::size_t i = 0; i < e.isoMasses.size(); ++i) {
      sum += e.abundances[i] * e.isoMasses[i];
      weight += e.abundances[i];
    }
    double w = sum / weight - mass;
    return w < 0.0 ? w + n : w;
  };
  Element const& c = *builtinTable().GetConstElement("C");
  Element const& h = *builtinTable().GetConstElement("H");
  Element const& cl = *builtinTable().GetConstElement("Cl");
  std::vector<double> fullRe(n);
  std::vector<double> fullIm;
  r.genMuDomainFullDist(composition, fullRe, fullIm, n);
  auto abundant = [](Element const& e) {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < e.abundances.size(); ++i) {
      if (e.abundances[i] > 0.0) out.push_back(i);
    }
    return out;
  };
  for (int k = 0; k < n; k += 5) {
    // Per element: the sum over isotopes of a exp(-2 pi i k W / n), raised to the count.
    auto factor = [&](Element const& e, int count) {
      std::complex<long double> s = 0.0L;
      for (std::size_t i : abundant(e)) {
        long double const angle = -2.0L * 3.14159265358979323846L * k * wrapped(e, e.isoMasses[i]) / n;
        s += static_cast<long double>(e.abundances[i]) * std::complex<long double>(std::cos(angle), std::sin(angle));
      }
      return std::pow(s, count);
    };
    std::complex<long double> const expected = factor(c, 2) * factor(h, 5) * factor(cl, 1);
    EXPECT_NEAR(fullRe[k], static_cast<double>(expected.real()), 1e-9) << k;
    EXPECT_NEAR(fullIm[k], static_cast<double>(expected.imag()), 1e-9) << k;
  }
}

}  // namespace
}  // namespace qarn::algorithm
