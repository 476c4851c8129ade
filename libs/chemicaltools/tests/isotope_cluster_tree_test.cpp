// The isotope-cluster tree against a brute-force enumeration of every isotopologue
// (isotope_reference.hpp) and, for large carbon counts, against binomial probabilities.

#include <chemicaltools/isotopepatterns/isotope_cluster_tree.hpp>

#include "isotope_reference.hpp"
#include "table_fixture.hpp"

#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <numeric>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace qarn::algorithm {
namespace {

using test::builtinTable;
using test::ReferenceFormula;
using test::ReferenceIsotopologue;

// Electron mass in atomic mass units, the scale of the isotope masses. A positive ion has lost
// electrons and is lighter than its molecule, a negative one is heavier.
constexpr double electron = 0.00054857990946;

// One description feeds both sides of a comparison: compositionFor makes the tree's input from it
// and referenceFor the enumeration's, with the atoms in the same order.
struct Formula {
  char const* name;
  std::vector<std::pair<char const*, unsigned>> atoms;
};

// Small enough to enumerate every isotopologue. Iron's lightest isotope, 54, is far rarer than 56,
// so with iron the first peak is not the strongest.
std::vector<Formula> const smallFormulas{
    {"C6H12O6", {{"C", 6}, {"H", 12}, {"O", 6}}},
    {"C2H5Cl", {{"C", 2}, {"H", 5}, {"Cl", 1}}},
    {"CH4S2", {{"C", 1}, {"H", 4}, {"S", 2}}},
    {"C3H7FeNO2S", {{"C", 3}, {"H", 7}, {"Fe", 1}, {"N", 1}, {"O", 2}, {"S", 1}}},
};

AtomComposition_t compositionFor(Formula const& f) {
  AtomComposition_t composition;
  for (auto const& [symbol, n] : f.atoms) composition.emplace_back(builtinTable().GetConstElement(symbol), n);
  return composition;
}

// The formula holds raw pointers without owning them. It relies on the table keeping its elements
// once the temporary smart pointer is gone.
ReferenceFormula referenceFor(Formula const& f) {
  ReferenceFormula formula;
  for (auto const& [symbol, n] : f.atoms) formula.emplace_back(builtinTable().GetConstElement(symbol).get(), n);
  return formula;
}

// Charge 0 gives the mass itself. For mass 180 at charge -2 the electrons are added: (180 + 2 x
// 0.00054858) / 2 = 90.00054858.
double mzOf(long double mass, int charge) {
  auto const m = static_cast<double>(mass);
  return charge == 0 ? m : (m - charge * electron) / std::abs(charge);
}

// Nominal mass of the molecule made of the lightest isotopes, from which the group offsets count:
// C2H5Cl gives 2 x 12 + 5 x 1 + 35 = 64. The masses must be stored in ascending order, because the
// search stops at the first isotope of positive abundance.
long double lowestNominal(Formula const& f) {
  long double sum = 0.0L;
  for (auto const& [symbol, n] : f.atoms) {
    Element const& e = *builtinTable().GetConstElement(symbol);
    for (std::size_t i = 0; i < e.isoMasses.size(); ++i) {
      if (e.abundances[i] > 0.0) {
        sum += n * std::lround(e.isoMasses[i]);
        break;
      }
    }
  }
  return sum;
}

struct Peaks {
  std::vector<double> mz;
  std::vector<double> intensities;
  std::vector<std::string> formulas;
};

// The tree must have been calculated or loaded before. Intensities come out relative to the
// strongest peak, so loaded values 2, 4, 1 read as 0.5, 1, 0.25.
Peaks peaksOf(IsotopeClusterTree const& tree) {
  Peaks p;
  tree.getClusteredPeaks(p.mz, p.intensities, p.formulas);
  return p;
}

TEST(IsotopeClusterTree, FineStructureAtAResolutionThatMergesNothing) {
  // Threshold 1e-9: cluster elements keep combinations above 1e-10, peaks above 1e-9 of the
  // strongest. Every isotopologue meeting both appears with its exact mass, probability and formula.
  double const threshold = 1e-9;
  for (Formula const& f : smallFormulas) {
    std::vector<ReferenceIsotopologue> all = test::enumerateIsotopologues(referenceFor(f));
    std::erase_if(all, [&](ReferenceIsotopologue const& i) {
      // The tree prunes each element's combinations separately, before molecules are assembled.
      // One element at or below 1e-10 therefore removes the isotopologue, however likely its other
      // elements are.
      return std::any_of(i.elementProbabilities.begin(), i.elementProbabilities.end(),
                         [&](long double p) { return !(p > threshold / 10.0); });
    });
    long double largest = 0.0L;
    for (auto const& i : all) largest = std::max(largest, i.probability);
    // The second cut is relative to the strongest isotopologue that is left, as the tree's peak
    // threshold is.
    std::erase_if(all, [&](ReferenceIsotopologue const& i) { return !(i.probability / largest > threshold); });
    // Peaks and isotopologues are compared by index below, so both must rise in mass.
    std::sort(all.begin(), all.end(), [](auto const& a, auto const& b) { return a.mass < b.mass; });

    // The charge may only move the peaks along the m/z axis; their number, intensities and
    // formulas must be the same for all three.
    for (int charge : {1, 0, -2}) {
      // At R 1e12 a peak at mass 100 is only about 1e-10 wide, so each isotopologue keeps its own
      // peak.
      IsotopeClusterTree tree(compositionFor(f), 1e12, threshold, charge);
      tree.calc();
      Peaks const p = peaksOf(tree);
      // An ASSERT, since the loop below would read past the end of the peaks if there were fewer
      // of them than isotopologues.
      ASSERT_EQ(p.mz.size(), all.size()) << f.name << " charge " << charge;
      for (std::size_t i = 0; i < all.size(); ++i) {
        double const mz = mzOf(all[i].mass, charge);
        EXPECT_NEAR(p.mz[i], mz, 1e-12 * mz) << f.name << " " << all[i].formula;
        double const relative = static_cast<double>(all[i].probability / largest);
        EXPECT_NEAR(p.intensities[i], relative, 1e-12 * relative) << f.name << " " << all[i].formula;
        EXPECT_EQ(p.formulas[i], all[i].formula) << f.name;
      }
    }
  }
}

TEST(IsotopeClusterTree, AtOrdinaryResolutionEveryNominalGroupIsOnePeak) {
  // At R 5000 the fine structure of these small molecules merges per nominal mass: one peak per
  // nominal group, at the group's centroid with its relative intensity, named by the group's
  // strongest isotopologue. Threshold 1e-6 (combinations pruned at 1e-7) for the groups compared,
  // which lie above 1e-3.
  for (Formula const& f : smallFormulas) {
    // Nothing is pruned on this side. The tolerances of 1e-6 further down leave room for the rare
    // combinations that the tree drops.
    std::vector<ReferenceIsotopologue> const all = test::enumerateIsotopologues(referenceFor(f));
    long double const lowest = lowestNominal(f);
    std::map<long, std::vector<ReferenceIsotopologue const*>> groups;
    // Mass defects are small here, so rounding the distance from the lowest nominal mass gives the
    // number of extra neutrons: C2H5Cl with one chlorine-37 weighs about 66.005 and goes to group
    // 2. The groups point into the enumeration, which must not change after this.
    for (auto const& i : all) groups[std::lround(static_cast<double>(i.mass - lowest))].push_back(&i);
    long double largest = 0.0L;
    for (auto const& [offset, members] : groups) {
      long double sum = 0.0L;
      for (auto const* m : members) sum += m->probability;
      // Intensities are relative to the largest group sum here, not to the strongest single
      // isotopologue as in the test before.
      largest = std::max(largest, sum);
    }
    IsotopeClusterTree tree(compositionFor(f), 5000.0, 1e-6, 1);
    tree.calc();
    Peaks const p = peaksOf(tree);
    // Neighbouring groups lie about 1 apart at charge 1. A smaller gap would mean fine structure
    // left unmerged.
    for (std::size_t i = 1; i < p.mz.size(); ++i) EXPECT_GT(p.mz[i] - p.mz[i - 1], 0.9) << f.name;
    std::size_t compared = 0;
    for (auto const& [offset, members] : groups) {
      long double sum = 0.0L;
      long double weighted = 0.0L;
      ReferenceIsotopologue const* strongest = members.front();
      for (auto const* m : members) {
        sum += m->probability;
        // Weighting mass by probability gives the centroid once divided by the sum; only then is
        // it turned into m/z.
        weighted += m->probability * m->mass;
        if (m->probability > strongest->probability) strongest = m;
      }
      double const relative = static_cast<double>(sum / largest);
      if (!(relative > 1e-3)) continue;
      double const centroid = mzOf(weighted / sum, 1);
      // Half a unit to either side is enough to find the group's peak, yet wide enough that a
      // wrong centroid is reported by the tighter check below and not as a missing peak.
      auto const peak = std::find_if(p.mz.begin(), p.mz.end(), [&](double mz) { return std::abs(mz - centroid) < 0.5; });
      ASSERT_NE(peak, p.mz.end()) << f.name << " +" << offset;
      auto const i = static_cast<std::size_t>(peak - p.mz.begin());
      EXPECT_NEAR(p.mz[i], centroid, 1e-6) << f.name << " +" << offset;
      EXPECT_NEAR(p.intensities[i], relative, 1e-6) << f.name << " +" << offset;
      EXPECT_EQ(p.formulas[i], strongest->formula) << f.name << " +" << offset;
      ++compared;
    }
    // Guards against a loop that skips nearly every group and so passes without comparing
    // anything.
    EXPECT_GE(compared, 3u) << f.name;
  }
}

TEST(IsotopeClusterTree, MergedPeaksAreTheSumsOfTheirIsotopologues) {
  // At R 30000 some fine structure merges and some does not. Whatever merged, each peak holds
  // isotopologues of the enumeration, and its centroid and intensity are their weighted sums.
  Formula const f{"C20H30Br2S", {{"C", 20}, {"H", 30}, {"Br", 2}, {"S", 1}}};
  std::map<std::string, ReferenceIsotopologue> byFormula;
  // The formula text is the key, so the lookup works only as long as the tree and the enumeration
  // write isotopes and counts alike.
  for (auto const& i : test::enumerateIsotopologues(referenceFor(f))) byFormula.emplace(i.formula, i);
  IsotopeClusterTree tree(compositionFor(f), 30000.0, 1e-3, 1);
  tree.calc();
  std::vector<double> mz, intensities;
  std::vector<std::vector<double>> childMz, childIntensities;
  std::vector<std::vector<std::string>> childFormulas;
  tree.getNormalizedPeaks(mz, intensities, childMz, childIntensities, childFormulas);
  ASSERT_EQ(childFormulas.size(), mz.size());
  std::vector<long double> sums;
  std::size_t merged = 0;
  for (std::size_t p = 0; p < mz.size(); ++p) {
    long double sum = 0.0L;
    long double weighted = 0.0L;
    // Counts peaks with more than one isotopologue; the check after the loop needs at least one,
    // or the sums would be trivial.
    merged += childFormulas[p].size() > 1 ? 1 : 0;
    for (std::size_t c = 0; c < childFormulas[p].size(); ++c) {
      auto const found = byFormula.find(childFormulas[p][c]);
      ASSERT_NE(found, byFormula.end()) << childFormulas[p][c];
      // Intensities of the isotopologues are plain probabilities, unlike those of the peaks, which
      // are scaled to the largest. That is why the sums below have to be divided by their maximum.
      EXPECT_NEAR(childIntensities[p][c], static_cast<double>(found->second.probability),
                  1e-12 * childIntensities[p][c]);
      EXPECT_NEAR(childMz[p][c], mzOf(found->second.mass, 1), 1e-9);
      if (c > 0) {
        // Isotopologues within a peak are listed strongest first.
        EXPECT_GE(childIntensities[p][c - 1], childIntensities[p][c]);
      }
      sum += childIntensities[p][c];
      weighted += childIntensities[p][c] * found->second.mass;
    }
    // Only the listed isotopologues enter the centroid, so it matches the tree even where rare
    // ones were pruned.
    EXPECT_NEAR(mz[p], mzOf(weighted / sum, 1), 1e-9) << p;
    sums.push_back(sum);
  }
  EXPECT_GT(merged, 0u);
  long double const largest = *std::max_element(sums.begin(), sums.end());
  for (std::size_t p = 0; p < mz.size(); ++p) EXPECT_NEAR(intensities[p], static_cast<double>(sums[p] / largest), 1e-12);
}

/// ln C(n, k).
long double logChoose(long double n, long double k) { return std::lgamma(n + 1) - std::lgamma(k + 1) - std::lgamma(n - k + 1); }

TEST(IsotopeClusterTree, SplitBoundariesOfOneElementsAtomCount) {
  // Carbon alone: peak k is the binomial probability of k carbon-13 atoms at mass 12n + k x delta.
  Element const& carbon = *builtinTable().GetConstElement("C");
  double const a12 = carbon.GetIsotopeAbundance(12);
  double const a13 = carbon.GetIsotopeAbundance(13);
  double const m12 = carbon.GetIsotopeMass(12);
  double const m13 = carbon.GetIsotopeMass(13);
  struct Case {
    double count;
    std::vector<std::string> keys;
    double tolerance;  // the halves are pruned separately
  };
  // Counts around the split. Up to 1012 atoms of an element stay together, 1013 become 506 and
  // 507, 1500 become two equal halves, and 2023 is the last count whose halves, 1011 and 1012,
  // both stay within 1012.
  for (Case const& c : {Case{1012, {"C1012"}, 1e-9}, Case{1013, {"C506", "C507"}, 5e-4},
                        Case{1500, {"C750", "C750"}, 5e-4}, Case{2023, {"C1011", "C1012"}, 5e-4}}) {
    auto const n = static_cast<unsigned>(c.count);
    IsotopeClusterTree tree({{builtinTable().GetConstElement("C"), c.count}}, 30000.0, 1e-3, 1);
    EXPECT_TRUE(IsotopeClusterTree::canCalculate({{builtinTable().GetConstElement("C"), c.count}}));
    EXPECT_EQ(tree.getElementKeys(), c.keys) << n;
    tree.calc();
    Peaks const p = peaksOf(tree);
    std::vector<long double> probability(n + 1);
    long double largest = 0.0L;
    for (unsigned k = 0; k <= n; ++k) {
      // Worked in logarithms, because a coefficient such as C(2023, 1011), about 10^607, is beyond
      // the range of a double.
      probability[k] = std::exp(logChoose(n, k) + k * std::log((long double)a13) + (n - k) * std::log((long double)a12));
      largest = std::max(largest, probability[k]);
    }
    // This index only moves forward, since peaks and k both rise in mass. Peaks more than half a
    // unit below the expected m/z are stepped over.
    std::size_t peak = 0;
    for (unsigned k = 0; k <= n; ++k) {
      double const relative = static_cast<double>(probability[k] / largest);
      // The limit is twice the tree's threshold of 1e-3, so a peak close to the cut, which pruning
      // may tip either way, is not demanded.
      if (!(relative > 2e-3)) continue;
      while (peak < p.mz.size() && p.mz[peak] < n * m12 + k * (m13 - m12) - electron - 0.5) ++peak;
      ASSERT_LT(peak, p.mz.size()) << n << " k " << k;
      EXPECT_NEAR(p.mz[peak], n * m12 + k * (m13 - m12) - electron, 1e-7) << n << " k " << k;
      EXPECT_NEAR(p.intensities[peak], relative, c.tolerance) << n << " k " << k;
      ++peak;
    }
    // A formula names carbon once per half of different size, once for equal halves.
    std::string const& top = p.formulas[static_cast<std::size_t>(
        std::max_element(p.intensities.begin(), p.intensities.end()) - p.intensities.begin())];
    std::size_t twelves = 0;
    for (std::size_t at = top.find("^12C"); at != std::string::npos; at = top.find("^12C", at + 1)) ++twelves;
    EXPECT_EQ(twelves, c.keys.size() == 2 && c.keys[0] != c.keys[1] ? 2u : 1u) << top;
  }

  // 2024 atoms and more: nothing; from 2023.5 on the rounded count is 2024.
  for (double count : {2024.0, 2023.7, 3000.0}) {
    AtomComposition_t const composition{{builtinTable().GetConstElement("C"), count}};
    // At 2023.7 the two answers differ: canCalculate accepts the composition, while the tree, with
    // its rounded count of 2024, has no elements and no peaks.
    EXPECT_EQ(IsotopeClusterTree::canCalculate(composition), count < 2024.0) << count;
    IsotopeClusterTree tree(composition, 30000.0, 1e-3, 1);
    EXPECT_TRUE(tree.getElementKeys().empty());
    // Calculating a tree without elements must return quietly with no peaks.
    tree.calc();
    EXPECT_TRUE(tree.getPeaks().empty()) << count;
  }
}

TEST(IsotopeClusterTree, EqualHalvesNameTheStrongestIsotopologue) {
  // C1500S5: in a peak, 13C(k) competes with 13C(k - 2) 34S. The joined halves of the carbon carry
  // the arrangements of both halves, so the strongest isotopologue wins, as the binomials say.
  Element const& c = *builtinTable().GetConstElement("C");
  Element const& s = *builtinTable().GetConstElement("S");
  AtomComposition_t const composition{{builtinTable().GetConstElement("C"), 1500.0},
                                      {builtinTable().GetConstElement("S"), 5.0}};
  IsotopeClusterTree tree(composition, 30000.0, 1e-3, 1);
  tree.calc();
  Peaks const p = peaksOf(tree);
  // Position of the strongest peak, used below for both its m/z and its formula.
  auto const strongest = static_cast<std::size_t>(std::max_element(p.intensities.begin(), p.intensities.end()) -
                                                  p.intensities.begin());
  // All isotopologues of the strongest peak's nominal offset, by binomial and multinomial terms.
  long const offset = std::lround(p.mz[strongest] + electron - (1500 * 12.0 + 5 * 31.97207117));
  std::vector<int> const sulfurNominal{32, 33, 34, 36};
  long double best = 0.0L;
  bool found = false;
  std::string bestFormula;
  for (int n33 = 0; n33 <= 5; ++n33) {
    for (int n34 = 0; n33 + n34 <= 5; ++n34) {
      for (int n36 = 0; n33 + n34 + n36 <= 5; ++n36) {
        int const n32 = 5 - n33 - n34 - n36;
        // Whatever the sulfur isotopes do not add to the nominal mass must come from carbon-13. At
        // offset 17 one sulfur-34 adds 2 and leaves k = 15.
        long const k = offset - n33 - 2 * n34 - 4 * n36;
        if (k < 0 || k > 1500) continue;
        long double logP = logChoose(1500, k) + k * std::log((long double)c.GetIsotopeAbundance(13)) +
                           (1500 - k) * std::log((long double)c.GetIsotopeAbundance(12));
        logP += std::lgamma(6.0L) - std::lgamma(n32 + 1.0L) - std::lgamma(n33 + 1.0L) - std::lgamma(n34 + 1.0L) -
                std::lgamma(n36 + 1.0L);
        int const counts[4] = {n32, n33, n34, n36};
        std::string sulfur;
        for (int i = 0; i < 4; ++i) {
          // Isotopes that do not occur are left out of the text, as in the tree's formulas; their
          // factor in the probability is 1.
          if (counts[i] == 0) continue;
          logP += counts[i] * std::log((long double)s.GetIsotopeAbundance(sulfurNominal[i]));
          sulfur += "^" + std::to_string(sulfurNominal[i]) + "S" + (counts[i] > 1 ? std::to_string(counts[i]) : "");
        }
        // Logarithms rank the candidates just as the probabilities would. They are negative, so
        // none could beat the initial 0; the flag lets the first candidate in.
        if (!found || logP > best) {
          found = true;
          best = logP;
          std::string carbon = "^12C" + std::to_string(1500 - k);
          // A count of 1 is not written: k = 1 gives "^13C", k = 2 gives "^13C2".
          if (k > 0) carbon += "^13C" + (k > 1 ? std::to_string(k) : std::string());
          bestFormula = carbon + sulfur;
        }
      }
    }
  }
  EXPECT_EQ(p.formulas[strongest], bestFormula);
}

TEST(IsotopeClusterTree, JoinedHalvesCarryTheMultinomialProbabilities) {
  // 1100 atoms of one element are two equal halves of 550, joined into one child of each molecule.
  // At a resolution that merges nothing the molecules of one nominal offset still share a mass,
  // so each is a group whose isotopologues are the splits of the atoms between the halves; their
  // probabilities must add up to the isotopologue's multinomial probability. They do so only when
  // a joined combination keeps the arrangements of both halves (a multiplicity of 1 would drop the
  // multinomial coefficients of the halves and give abundance powers alone).
  for (char const* symbol : {"C", "O"}) {
    AtomComposition_t const composition{{builtinTable().GetConstElement(symbol), 1100.0}};
    IsotopeClusterTree tree(composition, 1e12, 1e-9, 0);
    // The rest of the test rests on the two halves being equal, since only those are joined.
    ASSERT_EQ(tree.getElementKeys(), (std::vector<std::string>{std::string(symbol) + "550", std::string(symbol) + "550"}));
    tree.calc();

    std::map<std::string, long double> flattened;
    for (auto const& molecule : tree.getMolecules()) {
      std::vector<std::string> formulas;
      std::vector<double> intensities;
      std::vector<double> masses;
      molecule->getChildProperties(formulas, intensities, masses);
      // The same isotopologue arises from several splits, such as 5 + 3 and 4 + 4 carbon-13 atoms,
      // so the contributions are added per formula.
      for (std::size_t i = 0; i < formulas.size(); ++i) flattened[formulas[i]] += intensities[i];
    }

    // The isotopologues with up to 30 atoms of each heavier isotope (all above 1e-4 of the
    // strongest), by their multinomial probabilities.
    Element const& e = *builtinTable().GetConstElement(symbol);
    std::vector<std::size_t> isotopes;
    for (std::size_t i = 0; i < e.abundances.size(); ++i) {
      // An abundance of zero would bring in log(0), and zero atoms times minus infinity is not a
      // number.
      if (e.abundances[i] > 0.0) isotopes.push_back(i);
    }
    std::vector<std::pair<std::string, long double>> expected;
    std::vector<unsigned> heavy(isotopes.size(), 0);  // position 0 unused: the lightest takes the rest
    // Runs through the counts like an odometer, 0 to 30 at each position: 31 isotopologues for
    // carbon with one heavier isotope, 31 x 31 = 961 for oxygen with two.
    while (true) {
      unsigned const rest = 1100u - std::accumulate(heavy.begin(), heavy.end(), 0u);
      // Begins the multinomial term n! / (n0! n1! ...) x a0^n0 x a1^n1 ... in logarithms, with
      // lgamma(n + 1) as ln n!. The loop below adds the heavier isotopes.
      long double logP = std::lgamma(1101.0L) - std::lgamma(rest + 1.0L) + rest * std::log((long double)e.abundances[isotopes[0]]);
      std::string formula = "^" + std::to_string(std::lround(e.isoMasses[isotopes[0]])) + symbol + std::to_string(rest);
      for (std::size_t j = 1; j < isotopes.size(); ++j) {
        logP += heavy[j] * std::log((long double)e.abundances[isotopes[j]]) - std::lgamma(heavy[j] + 1.0L);
        if (heavy[j] == 0) continue;
        formula += "^" + std::to_string(std::lround(e.isoMasses[isotopes[j]])) + symbol + (heavy[j] > 1 ? std::to_string(heavy[j]) : "");
      }
      expected.emplace_back(formula, std::exp(logP));
      std::size_t j = 1;
      while (j < heavy.size() && heavy[j] == 30) heavy[j++] = 0;
      // Every position has rolled over from 30 to 0, so all combinations have been visited.
      if (j == heavy.size()) break;
      ++heavy[j];
    }
    long double largest = 0.0L;
    for (auto const& [formula, probability] : expected) largest = std::max(largest, probability);
    std::size_t compared = 0;
    for (auto const& [formula, probability] : expected) {
      if (!(probability / largest > 1e-4)) continue;
      ++compared;
      auto const found = flattened.find(formula);
      ASSERT_NE(found, flattened.end()) << formula;
      // The ratio is compared with 1, so weak isotopologues are held to the same relative
      // precision as strong ones.
      EXPECT_NEAR(static_cast<double>(found->second / probability), 1.0, 1e-7) << formula;
    }
    // Oxygen's two heavier isotopes allow more combinations above the limit than carbon's one,
    // hence the higher minimum.
    EXPECT_GE(compared, std::string(symbol) == "C" ? 20u : 40u) << symbol;
  }
}

TEST(IsotopeClusterTree, ASecondCalcIsRefusedAndTheTreeStaysIntact) {
  Formula const f{"C6H12O6", {{"C", 6}, {"H", 12}, {"O", 6}}};
  IsotopeClusterTree tree(compositionFor(f), 30000.0, 1e-3, 1);
  tree.calc();
  Peaks const before = peaksOf(tree);
  std::size_t const molecules = tree.getMolecules().size();
  // A try block instead of EXPECT_THROW, because the message is checked as well.
  try {
    tree.calc();
    ADD_FAILURE() << "second calc";
  } catch (std::runtime_error const& e) {
    EXPECT_NE(std::string(e.what()).find("calculates once"), std::string::npos) << e.what();
  }
  // The refusal must come before anything is cleared or appended, so peaks and molecules are
  // compared with their state before the call.
  Peaks const after = peaksOf(tree);
  EXPECT_EQ(after.mz, before.mz);
  EXPECT_EQ(after.intensities, before.intensities);
  EXPECT_EQ(tree.getMolecules().size(), molecules);

  // A tree loaded with other peaks does not calculate either.
  IsotopeClusterTree loaded(compositionFor(f));
  // Loading counts as having a result: calc must refuse and leave the two loaded peaks in place.
  loaded.setValues({181.07, 182.07}, {1.0, 0.07});
  EXPECT_THROW(loaded.calc(), std::runtime_error);
  EXPECT_EQ(loaded.getPeaks().size(), 2u);
}

TEST(IsotopeClusterTree, ConstructionKeysResolutionAndLimits) {
  PerioTab const& t = builtinTable();
  IsotopeClusterTree const empty({});
  EXPECT_TRUE(empty.getElementKeys().empty());
  // The defaults when only a composition is given: R 30000, threshold 0.001, charge 1.
  EXPECT_EQ(empty.getResolution(), 30000.0);
  EXPECT_EQ(empty.getThreshold(), 0.001);
  EXPECT_EQ(empty.getCharge(), 1);
  IsotopeClusterTree emptyCalculated({});
  emptyCalculated.calc();
  EXPECT_TRUE(emptyCalculated.getPeaks().empty());
  // Without peaks there is no monoisotopic m/z; callers get NaN, which compares unequal even to
  // itself, and an empty formula.
  EXPECT_TRUE(std::isnan(emptyCalculated.getMonoisotopicMZ()));
  EXPECT_EQ(emptyCalculated.getMonoisotopicFormula(), "");

  IsotopeClusterTree const counts(test::compositionOf({{"C", 2.5}, {"H", 0.4}, {"O", 1}, {"C", 2.5}}, t));
  // Counts are rounded: 2.5 becomes 3, and 0.4 becomes 0, which drops hydrogen. The repeated
  // carbon keeps its own key, but both C3 entries share one cluster element, so three keys go with
  // two elements.
  EXPECT_EQ(counts.getElementKeys(), (std::vector<std::string>{"C3", "O1", "C3"}));
  EXPECT_EQ(counts.getClusterElements().size(), 2u);
  // Carbon decides the maximum, since a single oxygen atom has only 3 combinations.
  EXPECT_EQ(counts.maxUniqueCombinations, 4u);  // C(3 + 2 - 1, 3)

  // Average mass 1000 at R 100: the peak width is kept at 0.9970349.
  auto const heavy = boost::make_shared<Element const>("Yy", 0, std::vector<IsotopeBase>{{1000.0, 1.0}}, std::vector<int>{});
  // R 100 would make the peak 1000 / 100 = 10 wide, so the resolution is raised to about 1003. At
  // R 2000 the width is 0.5, within the limit, and the value stands.
  EXPECT_DOUBLE_EQ(IsotopeClusterTree({{heavy, 1.0}}, 100.0, 1e-3, 1).getResolution(), 1000.0 / 0.9970349);
  EXPECT_EQ(IsotopeClusterTree({{heavy, 1.0}}, 2000.0, 1e-3, 1).getResolution(), 2000.0);

  AtomComposition_t broken = test::compositionOf({{"C", 1}}, t);
  // The null entry follows a valid one, so checking the first entry alone would not be enough.
  broken.emplace_back(nullptr, 2.0);
  try {
    IsotopeClusterTree tree(broken);
    ADD_FAILURE();
  } catch (std::runtime_error const& e) {
    EXPECT_STREQ(e.what(), "IsotopeClusterTree::initClusterElements: CAtom in AtomComposition_t is a null pointer!");
  }

  // Too many molecules are refused with their count, not assembled.
  IsotopeClusterTree huge(test::compositionOf({{"C", 100}, {"H", 200}, {"N", 50}, {"O", 50}, {"S", 20}}, t), 1e9,
                          1e-30, 1);
  try {
    huge.calc();
    ADD_FAILURE();
  } catch (IsotopeClusterTree::MoleculeLimitExceeded const& e) {
    EXPECT_NE(std::string(e.what()).find("molecules exceed the limit"), std::string::npos) << e.what();
  }
  // A refused calculation must leave no partial result that a caller could take for a complete
  // one.
  EXPECT_TRUE(huge.getMolecules().empty());
  EXPECT_TRUE(huge.getPeaks().empty());
}

TEST(IsotopeClusterTree, ChargesAndTheIsotopeRunReader) {
  PerioTab const& t = builtinTable();
  AtomComposition_t const composition = test::compositionOf({{"C", 30}, {"H", 50}, {"S", 2}}, t);
  IsotopeClusterTree neutral(composition, 1e7, 1e-4, 0);
  neutral.calc();
  IsotopeClusterTree negative(composition, 1e7, 1e-4, -2);
  negative.calc();
  std::vector<double> m0, m2, i0, i2;
  neutral.getClusteredPeaks(m0, i0);
  negative.getClusteredPeaks(m2, i2);
  ASSERT_EQ(m0.size(), m2.size());
  // The neutral m/z is the mass itself, so the value at charge -2 follows from it: two electrons
  // are added and the total is halved.
  for (std::size_t i = 0; i < m0.size(); ++i) EXPECT_DOUBLE_EQ(m2[i], (m0[i] + 2 * electron) / 2);
  // Exact equality, because the charge must not enter the probabilities at all.
  EXPECT_EQ(i0, i2);

  // Isotope 1 at charge -2: around the first m/z + 0.5 within 0.25, the run of fine structure.
  std::vector<double> run, runIntensities;
  // Isotope n is looked for at the first m/z + n / |z|, within 0.5 / |z|.
  negative.getClusteredPeaks(run, runIntensities, 1);
  ASSERT_GE(run.size(), 3u);
  for (double mz : run) EXPECT_LT(std::abs(mz - (m2.front() + 0.5)), 0.25);
  std::size_t expected = 0;
  // Counts the same window over the full list, so a reader that leaves out a peak of the run is
  // noticed.
  for (double mz : m2) expected += std::abs(mz - (m2.front() + 0.5)) < 0.25 ? 1 : 0;
  EXPECT_EQ(run.size(), expected);
  // At charge 0 the reader takes z = 1.
  neutral.getClusteredPeaks(run, runIntensities, 2);
  ASSERT_FALSE(run.empty());
  for (double mz : run) EXPECT_LT(std::abs(mz - (m0.front() + 2.0)), 0.5);
  // No peak lies 40 units up. The vectors still hold the run read before, so the reader has to
  // clear them.
  neutral.getClusteredPeaks(run, runIntensities, 40);
  EXPECT_TRUE(run.empty());
}

TEST(IsotopeClusterTree, ThresholdIsStrictAndLoadedPeaksKeepTheirOrder) {
  // Isotopes of abundance 0.5, 0.25, 0.25: relative 0.5 for the two heavier ones.
  auto const element = boost::make_shared<Element const>(
      "Yx", 0, std::vector<IsotopeBase>{{10.0, 0.5}, {11.0, 0.25}, {12.0, 0.25}}, std::vector<int>{});
  // Relative to the first isotope the others are at exactly 0.5. A threshold of 0.5 drops both and
  // leaves one peak, while 0.49 keeps all three.
  IsotopeClusterTree atHalf({{element, 1.0}}, 30000.0, 0.5, 0);
  atHalf.calc();
  EXPECT_EQ(atHalf.getPeaks().size(), 1u);
  IsotopeClusterTree below({{element, 1.0}}, 30000.0, 0.49, 0);
  below.calc();
  EXPECT_EQ(below.getPeaks().size(), 3u);

  IsotopeClusterTree loaded({{element, 1.0}}, 30000.0, 0.5, 1);
  // Loaded peaks are neither sorted nor cut: the last one, at 1 / 4 = 0.25, stays although the
  // threshold is 0.5.
  loaded.setValues({12.0, 10.0, 11.0}, {2.0, 4.0, 1.0});
  Peaks const p = peaksOf(loaded);
  EXPECT_EQ(p.mz, (std::vector<double>{12.0, 10.0, 11.0}));
  EXPECT_EQ(p.intensities, (std::vector<double>{0.5, 1.0, 0.25}));
  EXPECT_EQ(p.formulas, (std::vector<std::string>{"", "", ""}));
  // A negative intensity and lists of unequal length are reported by different exception types.
  EXPECT_THROW(loaded.setValues({1.0}, {-1.0}), std::runtime_error);
  EXPECT_THROW(loaded.setValues({1.0, 2.0}, {1.0}), std::invalid_argument);

  // Loading works even for 2030 atoms, which the tree could not calculate. The formula list is
  // then empty instead of holding one empty text per peak.
  IsotopeClusterTree beyond({{builtinTable().GetConstElement("C"), 2030.0}}, 30000.0, 1e-3, 1);
  beyond.setValues({24000.0, 24001.0}, {1.0, 0.5});
  Peaks const q = peaksOf(beyond);
  EXPECT_EQ(q.mz.size(), 2u);
  EXPECT_TRUE(q.formulas.empty());
}

TEST(IsotopeClusterTree, NormalizedPeaksListIsotopologuesUpTo1012Atoms) {
  for (double count : {1012.0, 1013.0}) {
    IsotopeClusterTree tree({{builtinTable().GetConstElement("C"), count}}, 30000.0, 1e-2, 1);
    tree.calc();
    std::vector<double> mz, intensities;
    // childMz starts with a leftover value, so the 1013 case shows that the call clears the list
    // and does not merely leave it unfilled.
    std::vector<std::vector<double>> childMz{{1.0}}, childIntensities;
    std::vector<std::vector<std::string>> childFormulas;
    tree.getNormalizedPeaks(mz, intensities, childMz, childIntensities, childFormulas);
    EXPECT_FALSE(mz.empty());
    if (count == 1012.0) {
      // Pure carbon: one isotopologue per peak, the one the peak is named after.
      Peaks const p = peaksOf(tree);
      ASSERT_EQ(childFormulas.size(), mz.size());
      for (std::size_t i = 0; i < mz.size(); ++i) {
        ASSERT_EQ(childFormulas[i].size(), 1u);
        EXPECT_EQ(childFormulas[i][0], p.formulas[i]);
        EXPECT_NEAR(childMz[i][0], mz[i], 1e-9);
      }
    } else {
      // Above 1012 atoms only the isotopologue lists are withheld; the peaks themselves are still
      // returned.
      EXPECT_TRUE(childMz.empty());
      EXPECT_TRUE(childFormulas.empty());
    }
  }
}

TEST(IsotopeClusterTree, PrintListsMoleculesAndIsotopologues) {
  auto const element = boost::make_shared<Element const>("Yx", 0, std::vector<IsotopeBase>{{10.0, 0.75}, {11.0, 0.25}},
                                                         std::vector<int>{});
  // Two atoms at 0.75 and 0.25 give 0.75 x 0.75 = 0.5625, 2 x 0.75 x 0.25 = 0.375 and 0.25 x 0.25
  // = 0.0625. All lie above the threshold of 0.01, and at charge 0 the printed positions are the
  // masses 20, 21 and 22.
  IsotopeClusterTree tree({{element, 2.0}}, 30000.0, 0.01, 0);
  tree.calc();
  std::ostringstream text;
  tree.print(text);
  EXPECT_EQ(text.str(),
            "Yx2 Isotope Cluster Tree at R=30000, charge = 0\n"
            "^10Yx2\t20\t0.5625\n   ---> ^10Yx2\t20\t0.5625\n"
            "^10Yx^11Yx\t21\t0.375\n   ---> ^10Yx^11Yx\t21\t0.375\n"
            "^11Yx2\t22\t0.0625\n   ---> ^11Yx2\t22\t0.0625\n");
}

}  // namespace
}  // namespace qarn::algorithm
