// Isotope combinations of one element against counts and multinomial coefficients worked out
// here, merging at a resolution, thresholds, recalculation and the shared Pascal triangle.

#include <chemicaltools/isotopepatterns/cluster_element.hpp>
#include <chemicaltools/isotopepatterns/pascal_triangle.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cmath>
#include <functional>
#include <numeric>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace qarn::algorithm {
namespace {

using chemicaltools_detail::ClusterElement;

/// n! / prod(c_i!) by long-double factorials.
long double multinomial(std::vector<std::uint64_t> const& counts) {
  // For 0 and 1 the loop body does not run and the result is 1, so an isotope without atoms leaves
  // the denominator alone.
  auto factorial = [](std::uint64_t n) {
    long double f = 1.0L;
    for (std::uint64_t i = 2; i <= n; ++i) f *= static_cast<long double>(i);
    return f;
  };
  std::uint64_t n = 0;
  long double denominator = 1.0L;
  for (std::uint64_t c : counts) {
    n += c;
    denominator *= factorial(c);
  }
  // Counts {0, 1, 1} give 2! / (0! * 1! * 1!) = 2: either of the two atoms can be the one on the
  // middle isotope.
  return factorial(n) / denominator;
}

/// C(a, b) by the multiplicative formula in long double.
long double choose(std::uint64_t a, std::uint64_t b) {
  long double r = 1.0L;
  for (std::uint64_t j = 1; j <= b; ++j) r = r * static_cast<long double>(a - b + j) / static_cast<long double>(j);
  return r;
}

// Isotopes are entered in list order, and that order fixes which position of isotopeCounts belongs
// to which isotope. The nominal mass is the rounded exact mass, 13.0033548 giving 13.
ClusterElement elementWith(std::uint64_t n, std::vector<std::pair<double, double>> const& isotopes) {
  ClusterElement e("Yt", n);
  for (auto const& [mass, abundance] : isotopes) e.addIsotope(static_cast<std::uint64_t>(std::lround(mass)), mass, abundance, "Yt");
  return e;
}

// Returns the exception text so that a test can compare it whole. A call that returns normally
// yields "no error", which makes a missing throw show up as a readable mismatch. Anything not
// derived from std::exception passes through.
std::string errorOf(std::function<void()> const& call) {
  try {
    call();
  } catch (std::exception const& e) {
    return e.what();
  }
  return "no error";
}

TEST(ClusterElement, TwoAtomsOfTwoIsotopes) {
  double const m0 = 12.0, m1 = 13.0033548, a0 = 0.989, a1 = 0.011;
  ClusterElement e = elementWith(2, {{m0, a0}, {m1, a1}});
  e.createCombinations();
  // Counts and multiplicities exist after createCombinations; mass and intensity are read after
  // this second step.
  e.calculateProperties();
  ASSERT_EQ(e.componentCount(), 3u);
  struct Expected {
    std::vector<std::uint64_t> counts;
    double multiplicity, mass, intensity;
  };
  // The list starts with both atoms on the last isotope. The intensities 0.000121, 0.021758 and
  // 0.978121 add up to 1, since they are the terms of (a0 + a1)^2.
  std::vector<Expected> const expected{
      {{0, 2}, 1, 2 * m1, a1 * a1}, {{1, 1}, 2, m0 + m1, 2 * a0 * a1}, {{2, 0}, 1, 2 * m0, a0 * a0}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    auto const c = e.componentAt(i);
    EXPECT_EQ(c->isotopeCounts, expected[i].counts) << i;
    EXPECT_EQ(c->multiplicity, expected[i].multiplicity) << i;
    EXPECT_DOUBLE_EQ(c->mass, expected[i].mass) << i;
    EXPECT_DOUBLE_EQ(c->intensity, expected[i].intensity) << i;
  }
  EXPECT_EQ(e.componentAt(0)->isotopes, e.getIsotopes());
}

TEST(ClusterElement, EnumerationOrderAndCountsMatchTheMultinomials) {
  ClusterElement three = elementWith(2, {{10, 0.5}, {11, 0.3}, {12, 0.2}});
  three.createCombinations();
  std::vector<std::vector<std::uint64_t>> order;
  for (std::uint64_t i = 0; i < three.componentCount(); ++i) order.push_back(three.componentAt(i)->isotopeCounts);
  // The last isotope's count falls slowest, from 2 to 0; among equal last counts the middle one
  // falls from its highest value. Code that addresses combinations by index before calc reorders
  // them depends on this sequence.
  EXPECT_EQ(order, (std::vector<std::vector<std::uint64_t>>{{0, 0, 2}, {0, 1, 1}, {1, 0, 1}, {0, 2, 0}, {1, 1, 0}, {2, 0, 0}}));

  for (std::size_t k = 1; k <= 11; ++k) {
    for (std::uint64_t n : {0u, 1u, 2u, 5u, 9u}) {
      // Keeps the enumeration small: the largest case left is 11 isotopes with 5 atoms, C(15, 5) =
      // 3003 combinations, while 11 with 9 would need 92378.
      if (k > 6 && n > 5) continue;
      std::vector<std::pair<double, double>> isotopes;
      for (std::size_t i = 0; i < k; ++i) isotopes.emplace_back(40.0 + i, 1.0 / k);
      ClusterElement e = elementWith(n, isotopes);
      e.createCombinations();
      // Sharing n like atoms among k isotopes can be done in C(n + k - 1, n) ways: 3 isotopes and
      // 2 atoms give C(4, 2) = 6, the length of the list above.
      long double const unique = choose(n + k - 1, n);
      ASSERT_EQ(e.componentCount(), static_cast<std::uint64_t>(unique)) << k << " " << n;
      EXPECT_DOUBLE_EQ(e.UniqueCombinations(), static_cast<double>(unique));
      long double arrangements = 0.0L;
      std::set<std::vector<std::uint64_t>> distinct;
      for (std::uint64_t i = 0; i < e.componentCount(); ++i) {
        auto const c = e.componentAt(i);
        ASSERT_EQ(std::accumulate(c->isotopeCounts.begin(), c->isotopeCounts.end(), std::uint64_t{0}), n);
        EXPECT_NEAR(c->multiplicity, static_cast<double>(multinomial(c->isotopeCounts)), 1e-9 * c->multiplicity);
        // Multinomials over all ways to share n atoms add up to k^n. For 3 isotopes and 2 atoms
        // that is 1 + 2 + 2 + 1 + 2 + 1 = 9, so a lost or repeated combination would also shift
        // this sum.
        arrangements += c->multiplicity;
        distinct.insert(c->isotopeCounts);
      }
      // The set drops repeats, so equal sizes mean that no count vector was produced twice.
      EXPECT_EQ(distinct.size(), e.componentCount());
      EXPECT_NEAR(static_cast<double>(arrangements), e.TotalNumbersOfCombinations(), 1e-6 * e.TotalNumbersOfCombinations());
    }
  }

  // No atoms: one combination of mass 0 and intensity 1.
  ClusterElement none = elementWith(0, {{10, 0.5}, {11, 0.5}});
  none.createCombinations();
  none.calculateProperties();
  ASSERT_EQ(none.componentCount(), 1u);
  EXPECT_EQ(none.componentAt(0)->isotopeCounts, (std::vector<std::uint64_t>{0, 0}));
  EXPECT_EQ(none.componentAt(0)->mass, 0.0);
  EXPECT_EQ(none.componentAt(0)->intensity, 1.0);

  std::vector<std::pair<double, double>> twelve;
  for (int i = 0; i < 12; ++i) twelve.emplace_back(50.0 + i, 1.0 / 12);
  ClusterElement tooMany = elementWith(3, twelve);
  // Twelve isotopes, one more than the largest k enumerated above, leave the element without
  // combinations and raise no exception.
  tooMany.createCombinations();
  EXPECT_EQ(tooMany.componentCount(), 0u);
  ClusterElement empty = elementWith(3, {});
  // Three atoms cannot be placed on zero isotopes, so there are 0 ways; zero atoms have exactly
  // one way, the empty one. Here n + k - 1 would fall below zero for n = k = 0.
  EXPECT_EQ(empty.UniqueCombinations(), 0.0);
  EXPECT_EQ(elementWith(0, {}).UniqueCombinations(), 1.0);
}

TEST(ClusterElement, UniqueCombinationsBeyondTheTriangle) {
  // Four identical isotopes still count as four: the result depends on how many there are, not on
  // their masses, and C(4, 1) = 4.
  std::vector<std::pair<double, double>> four(4, {10.0, 0.25});
  EXPECT_EQ(elementWith(1, four).UniqueCombinations(), 4.0);
  std::vector<std::pair<double, double>> thirty;
  for (int i = 0; i < 30; ++i) thirty.emplace_back(10.0 + i, 1.0 / 30);
  // C(1029, 1000) lies beyond the triangle's rows: log-gamma.
  long double logExpected = 0.0L;
  // C(1029, 1000) equals C(1029, 29), the product of (1000 + j) / j for j up to 29. Comparing
  // logarithms turns the tolerance of 1e-9 into a relative one, which a number near 1e56 needs.
  for (int j = 1; j <= 29; ++j) logExpected += std::log(static_cast<long double>(1000 + j)) - std::log(static_cast<long double>(j));
  double const unique = elementWith(1000, thirty).UniqueCombinations();
  EXPECT_NEAR(std::log(unique), static_cast<double>(logExpected), 1e-9);
  // Row 1027 is the last one in the triangle and is compared exactly. Row 1028 is the first
  // outside it, hence the tolerance on the next line.
  EXPECT_EQ(ClusterElement::binomial(1027, 2), 1027.0 * 1026.0 / 2.0);
  EXPECT_NEAR(ClusterElement::binomial(1028, 2), 1028.0 * 1027.0 / 2.0, 1e-6);
  EXPECT_EQ(ClusterElement::binomial(5, 7), 0.0);
  EXPECT_EQ(ClusterElement::binomial(9, 1), 9.0);
}

TEST(ClusterElement, CalcMergesAndPrunes) {
  // Two isotopes 0.001 u apart merge at R 1000; intensities add up.
  ClusterElement close = elementWith(2, {{10.0, 0.6}, {10.001, 0.4}});
  // The three combinations lie at 20.000, 20.001 and 20.002 with intensities 0.36, 0.48 and 0.16.
  // The merged one keeps their sum, 1, and their intensity-weighted mean mass, 20.0008.
  close.calc(0.001, 1000.0);
  ASSERT_EQ(close.componentCount(), 1u);
  EXPECT_NEAR(close.componentAt(0)->intensity, 1.0, 1e-12);
  EXPECT_NEAR(close.componentAt(0)->mass, 2 * (0.6 * 10.0 + 0.4 * 10.001), 1e-9);

  // The limit is min(1e-4, threshold). Three atoms with abundances 0.97 and 0.03: the heavy triple
  // has intensity 2.7e-5, the next one 2.6e-3.
  auto combinationsAbove = [](double threshold) {
    ClusterElement e = elementWith(3, {{12.0, 0.97}, {13.0033548, 0.03}});
    e.calc(threshold, 1e6);
    std::vector<double> intensities;
    for (std::uint64_t i = 0; i < e.componentCount(); ++i) intensities.push_back(e.componentAt(i)->intensity);
    return intensities;
  };
  std::vector<double> const at3 = combinationsAbove(0.001);
  ASSERT_EQ(at3.size(), 3u);
  // Ascending when read backwards means that calc leaves the most intense combination first.
  EXPECT_TRUE(std::is_sorted(at3.rbegin(), at3.rend()));
  EXPECT_EQ(combinationsAbove(1e-5).size(), 4u);
  EXPECT_EQ(combinationsAbove(5e-5).size(), 3u);
  // The third combination, 2.6e-3, lies below 0.01 and still stays, because the limit is capped at
  // 1e-4.
  EXPECT_EQ(combinationsAbove(0.01).size(), 3u);

  // Recalculation replaces the combinations; the threshold of the last calc is remembered.
  ClusterElement e = elementWith(3, {{12.0, 0.9893}, {13.0033548, 0.0107}});
  // The heavy triple has 0.0107^3 = 1.2e-6, above 1e-7, so it stays. The later calc with 0.001
  // works at the limit 1e-4 and drops it, while 3.4e-4 for two heavy atoms survives.
  e.calc(1e-7, 1e6);
  EXPECT_EQ(e.componentCount(), 4u);
  EXPECT_TRUE(e.calculatedAt(1e-7));
  // Even a difference of 1e-15 counts as another threshold, so a caller has to ask with the same
  // value it passed to calc.
  EXPECT_FALSE(e.calculatedAt(1e-7 + 1e-15));
  e.calc(0.001, 1e6);
  EXPECT_EQ(e.componentCount(), 3u);
  EXPECT_EQ(e.getResolution(), 1e6);
}

TEST(ClusterElement, Failures) {
  ClusterElement e = elementWith(3, {{12.0, 0.9893}, {13.0033548, 0.0107}});
  EXPECT_EQ(errorOf([&] { e.calc(0.001, 0.0); }), "Resolution can not be <= 0.0, but is 0");
  EXPECT_EQ(errorOf([&] { e.calc(0.001, -0.1); }), "Resolution can not be <= 0.0, but is -0.10000000000000001");
  // The resolution is stored before it is checked, so the rejected value can be read back although
  // no combinations were made.
  EXPECT_EQ(e.getResolution(), -0.1);
  EXPECT_EQ(e.componentCount(), 0u);
  EXPECT_EQ(errorOf([&] { e.componentAt(0); }), "ClusterElement::componentAt(...): Index out of range: 0");
  // The same element can be calculated after a failed calc. The index equal to the count is the
  // first one refused.
  e.calc(0.001, 1000.0);
  EXPECT_EQ(errorOf([&] { e.componentAt(e.componentCount()); }),
            "ClusterElement::componentAt(...): Index out of range: " + std::to_string(e.componentCount()));
  // Without isotopes: nothing to do, not even with resolution 0.
  ClusterElement bare("Yt", 5);
  EXPECT_NO_THROW(bare.calc(0.001, 0.0));
  // The threshold is recorded even when there is nothing to calculate.
  EXPECT_EQ(bare.getThreshold(), 0.001);
  // A negative threshold: merged and ordered, not pruned.
  ClusterElement negative = elementWith(3, {{12.0, 0.9893}, {13.0033548, 0.0107}});
  EXPECT_EQ(errorOf([&] { negative.calc(-1.0, 1e6); }), "TreeComponent constructor: Masses and probabilities must be >= 0.0!");
  ASSERT_EQ(negative.componentCount(), 4u);  // merged and ordered, nothing removed
  EXPECT_GT(negative.componentAt(0)->intensity, negative.componentAt(3)->intensity);
  // More combinations than one element may hold are refused, not enumerated.
  std::vector<std::pair<double, double>> eleven;
  for (int i = 0; i < 11; ++i) eleven.emplace_back(100.0 + i, 1.0 / 11);
  // Eleven isotopes are accepted above with few atoms; here the number of combinations is the
  // obstacle, C(70, 60) or about 4e11. Unlike the twelve-isotope case this one throws.
  ClusterElement huge = elementWith(60, eleven);
  EXPECT_THROW(huge.calc(0.001, 1000.0), std::length_error);
}

TEST(PascalTriangle, RowsAreBinomials) {
  auto const& triangle = math::math_detail::PascalTriangleSingleton::getPascalTriangle();
  ASSERT_EQ(triangle->rows(), 1028u);
  // Entries of row 60 reach about 1.2e17, beyond the whole numbers a double holds exactly, so the
  // comparison is relative.
  for (std::size_t r : {0u, 1u, 5u, 40u, 60u}) {
    for (std::size_t j = 0; j <= r; ++j) {
      EXPECT_NEAR((*triangle)(r, j), static_cast<double>(choose(r, j)), 1e-12 * static_cast<double>(choose(r, j)));
    }
  }
  EXPECT_EQ((*triangle)(1027, 0), 1.0);
  EXPECT_EQ((*triangle)(1027, 1027), 1.0);
  EXPECT_EQ((*triangle)(1027, 1), 1027.0);
}

TEST(PascalTriangleDeathTest, BuiltOnceWhenManyThreadsAskFirstTogether) {
  // In a fresh process nobody has asked yet; sixteen threads ask at once.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The exit code tells the cases apart: 2 if a triangle existed before the threads started, 1 if
  // the pointers differ, are null or more than one was constructed, 0 for success.
  EXPECT_EXIT(
      {
        if (math::math_detail::PascalTriangle::constructions() != 0) std::exit(2);
        std::vector<std::thread> threads;
        std::vector<math::math_detail::PascalTriangle const*> seen(16, nullptr);
        std::atomic<int> ready{0};
        for (int t = 0; t < 16; ++t) {
          threads.emplace_back([&, t] {
            ready.fetch_add(1);
            // Spinning until all sixteen have arrived makes the first requests overlap; otherwise
            // an early thread could finish the construction before the others start.
            while (ready.load() < 16) {
            }
            // Each thread writes its own slot, and the slots are read after the joins, so the
            // vector needs no lock.
            seen[t] = math::math_detail::PascalTriangleSingleton::getPascalTriangle().get();
          });
        }
        for (auto& thread : threads) thread.join();
        bool const same = std::all_of(seen.begin(), seen.end(), [&](auto p) { return p == seen[0] && p; });
        std::exit(same && math::math_detail::PascalTriangle::constructions() == 1 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace qarn::algorithm
